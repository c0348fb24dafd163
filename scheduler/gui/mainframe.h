// The scheduler's main window: tool bar, a status bar with the message pane, the schedule list
// as its view; the one-second timer, finished runs, tray clicks and closing.
#pragma once

#include "platform/gui/frame.h"
#include "scheduler/gui/itemlist.h"

constexpr UINT WM_TRAYNOTIFY = 0x8064;
constexpr UINT IDT_SCHEDULE_TICK = 1;
constexpr UINT ID_TRAY_ICON = 128;

class CMainDoc;

class CMainFrame : public CFrameWnd
{
public:
    CMainFrame();
    ~CMainFrame() override;
    static CMainFrame* Get();

    // Creates the window hidden: the placement restored (which may change the show command),
    // menus, tool bar and status bar, the list bound to the document's items, the handle
    // published for the run threads. showCmd: the application's show command, in and out.
    bool Create(CMainDoc* document, int& showCmd);
    CMainList* List() const { return m_list; }

    // The placement record under "Settings\Frame".
    void SavePlacement();

    // The timer: due items run unless the scheduler is suspended.
    void OnTimer(UINT id);
    LRESULT OnRunFinished(WPARAM slot, LPARAM how);
    LRESULT OnTrayNotify(WPARAM id, LPARAM mouseMessage);
    // Shows the window normally and brings it to the top.
    void ShowAndRaise();

    bool OnCommand(uint32_t id) override;

protected:
    void OnClose() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void RestorePlacement(int& showCmd);
    void OnHelp();

    CMainDoc* m_document = nullptr;
    CMainList* m_list = nullptr;
};
