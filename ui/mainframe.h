// CMainFrame: the main program's window. It holds the splitter with the address tree and the file
// list, the tool bar, the ThreadBar (one button per connection slot) and the five-pane status
// bar; every worker thread reports to it, and it hands what concerns the project to the
// document. It owns the pulse timer that keeps a run going, the restart timer, the tray icon and
// the persistence of its own layout, and it is the host through which the document reaches the
// user and the application.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/frame.h"
#include "platform/gui/statuspanes.h"
#include "platform/gui/tray.h"
#include "project/docviews.h"
#include "ui/shell.h"

class CConnection;
class CFileList;
class CPageTree;
class CSplitterWnd;
class CToolBar;
class CQuarnDoc;

// Window messages of the program beside the workers' (core/net/connection.h, core/page/linkinfo.h).
constexpr UINT WM_RECONNECT = 0x0403;
constexpr UINT WM_TRAYNOTIFY = 0x8064;

// Timers of the main window.
enum : UINT {
    IDT_PULSE = 1,
    IDT_RESTART = 2,
};

// The pop-up menu of a ThreadBar button.
constexpr uint32_t IDR_THREAD_MENU = 135;

constexpr int THREAD_SLOTS = 10;
constexpr int STATUS_PANES = 5;

// A window-placement record as the profile keeps it: "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d" (flags, show
// command, minimised x and y, maximised x and y, normal left, top, right, bottom).
std::string FormatPlacement(const WindowPlacement& placement);
// False unless the text gives all ten numbers.
bool ParsePlacement(const std::string& text, WindowPlacement& placement);

class CMainFrame : public CFrameWnd, public CDocHost
{
public:
    CMainFrame();
    ~CMainFrame() override;
    static CMainFrame* Get();

    // The frame, its bars and panes, the splitter, the placement, the pulse timer; false when a
    // bar or a pane cannot be made.
    bool Create();

    // ---- Status bar ----
    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;
    CStatusPanes& Panes() { return m_panes; }

    // ---- ThreadBar and the worker messages ----
    CToolBar* ThreadBar() const { return m_threadBar; }
    // The slot's text and image as the last state message left them.
    std::string SlotText(int slot) const;
    int SlotImage(int slot) const;
    // Puts what the worker messages left since the last refresh on the screen (the pulse
    // timer does this four times a second).
    void RefreshFromWorkers();
    LRESULT OnConnState(const CConnection* conn, int state);

    // ---- Views ----
    CPageTree* Tree() const { return m_tree; }
    CFileList* FileList() const { return m_fileList; }
    CSplitterWnd* Splitter() const { return m_splitter; }
    bool IsDetailView() const { return m_detailView; }
    void SetDetailView(bool detail);

    // ---- Placement and layout ----
    void RestorePlacement();
    void SavePlacement();
    bool IsPulseTimerSet() const { return m_pulseSet; }
    bool IsRestartTimerSet() const { return m_restartSet; }

    // ---- Tray ----
    // Hides the window behind a tray icon; false (the window stays) where there is no tray.
    bool HideToTray();
    void RestoreFromTray();
    bool IsHiddenToTray() const { return m_inTray; }
    CTrayIcon& Tray() { return m_trayIcon; }

    // ---- Commands ----
    void OnNewProjectWizard();
    void OnDropFiles(const std::vector<std::string>& paths) override;
    bool OnCommand(uint32_t id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;
    // The window's title from the document's.
    void UpdateTitle();
    // The recent projects in the File menu: "&1 path" and so on, or a disabled "Recent File".
    void UpdateRecentFileMenu();

    // ---- CDocHost ----
    void ShowInfoMessage(const CString& text) override;
    void ShowRunMessage(const CString& text, bool appendCounts, bool forceBox, int error) override;
    void SetStatusText(const CString& text) override;
    void ReportException(const CException& e) override;
    bool AskOkCancel(const CString& text) override;
    bool AskOkCancelPlain(const CString& text) override;
    bool EditStartAddress(CStartAddrData& data, bool addressEditable) override;
    bool IsRelinkRequested() override;
    bool AskFileName(bool save, const CString& title, const CString& filter, const char* defaultExt,
                     CString& path) override;
    std::unique_ptr<CDocProgress> CreateProgress(const CString& caption, bool showBar, bool showPercent,
                                                 int delayMs) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ResetStatusPanes() override;
    void SetLastProject(const CString& path) override;
    void SetLastRunProject(const CString& path) override;
    int GetRunMode() override;
    void SetRunMode(int mode) override;
    DWORD GetTimeLimit() override;
    void SetTimeLimit(DWORD minutes) override;
    bool GetExitWhenDone() override;
    void RequestExit() override;
    void PostCommand(UINT command) override;
    void PostClose() override;
    void ResetRunButtons() override;
    void SetPaneText(int pane, const CString& text) override;
    bool SetRestartTimer(UINT ms) override;
    void KillRestartTimer() override;
    bool AskYesNo(const CString& text) override;
    void ShowTimedMessage(const CString& text, int seconds) override;
    void ClearRunMessageShown() override;
    void OnConnectionState(const CConnection& conn, int state) override;
    CString GetSlotText(int slot) override;
    void TrackThreadMenu(int slot, const CString& text) override;
    CDialupSettings GetDialupSettings() override;
    LONG GetFreeSpaceMB() override;
    // Dial-up (ui/mainframe_dialup.cpp): the application's entry dialled with the Connecting
    // window, redialled when its line has dropped.
    bool ConnectDialup() override;
    bool Reconnect() override;
    // WM_RECONNECT: 1 when the entry is connected again; else, with a dial-up service, the user is
    // told and the project aborted (0).
    LRESULT OnReconnect();
    void CountRetrievedFile() override;
    CString GetProbeAddress(int which) override;
    CString GetReportPath() override;
    void SetReportPath(const CString& path) override;
    // The text of the last failure reported through ReportException.
    const CString& LastReportedError() const { return m_lastReported; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void changeEvent(QEvent* event) override;

private:
    struct PendingText {
        char text[256];
        size_t length = 0;
        bool dirty = false;
        void Set(const char* bytes, size_t n);
    };
    void SetSlotImage(int slot, int image);
    void SetPendingMessage(const char* bytes, size_t n);
    void OnTimer(UINT id);
    void SetPulseTimer();
    void RestoreBarLayout();
    void ShowThreadBar(bool show);
    void BuildRecentFileMenu();

    CSplitterWnd* m_splitter = nullptr;
    CStatusPanes m_panes;
    CToolBar* m_threadBar = nullptr;
    CPageTree* m_tree = nullptr;
    CFileList* m_fileList = nullptr;
    // The ten slot texts, as bytes, and the image each slot's button should show.
    char m_slotText[THREAD_SLOTS][320];
    size_t m_slotLength[THREAD_SLOTS];
    int m_slotImage[THREAD_SLOTS];
    bool m_slotImageDirty[THREAD_SLOTS];
    PendingText m_pendingPane[STATUS_PANES];
    int m_leftWidth = 200;
    bool m_detailView = false;
    bool m_pulseSet = false;
    bool m_restartSet = false;
    bool m_inTray = false;
    bool m_closing = false;
    CTrayIcon m_trayIcon;
    CShellCommands m_shellCommands; // opening files and addresses, the project folder, favourites
    CString m_lastReported;
    QAction* m_recentActions[4] = {nullptr, nullptr, nullptr, nullptr};
};
