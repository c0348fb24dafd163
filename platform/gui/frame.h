// Frames and command routing. A command id comes from a menu entry, an accelerator, a tool-bar
// button or a context menu; it goes through the frame's command targets in the order they were
// added (the view and the document of a program, then the application) and last to the frame
// itself. Before a menu opens, and in idle time, every target is asked for the state of each
// command (enabled, checked). The frame is also a message target of the message layer (timers,
// messages from worker threads).
#pragma once

#include <QByteArray>
#include <QMainWindow>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gui/resource.h"
#include "platform/message.h"
#include "platform/process.h"

class QAction;
class QMenu;
class QToolBar;

// SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED and SW_SHOWMAXIMIZED come with the processes'
// show states (platform/process.h); these two only a window takes.
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;

class CCmdUI
{
public:
    explicit CCmdUI(uint32_t id) : m_nID(id) {}
    void Enable(bool enable = true)
    {
        m_enabled = enable;
        m_decided = true;
    }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1)
    {
        m_check = check;
        m_decided = true;
    }

    const uint32_t m_nID;
    bool m_enabled = true;
    int m_check = -1; // -1: not a check command
    bool m_decided = false;
};

class CCmdTarget
{
public:
    virtual ~CCmdTarget() = default;
    // True when the command was handled here.
    virtual bool OnCommand(uint32_t id)
    {
        (void)id;
        return false;
    }
    // True when this target decides the command's state (and filled it in).
    virtual bool OnUpdateCommand(CCmdUI& ui)
    {
        (void)ui;
        return false;
    }
};

// The system's 44-byte window-placement record: length, flags, show state, minimised position,
// maximised position, normal rectangle; 32-bit little-endian fields.
struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = SW_SHOWNORMAL;
    int32_t minX = -1, minY = -1;
    int32_t maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    static constexpr uint32_t WPF_RESTORETOMAXIMIZED = 2;
    void ToBytes(unsigned char out[44]) const;
    void FromBytes(const unsigned char in[44]);
};

class CFrameWnd : public QMainWindow, public CMsgTarget, public CCmdTarget
{
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // The menu, accelerators and tool bar of that resource id, a status bar with the message
    // pane, and the message target. The tool bar's title is barTitle.
    bool LoadFrame(uint32_t resourceId, const QString& barTitle = QString());

    void AddCommandTarget(CCmdTarget* target);
    // Routes the command; true when some target handled it.
    bool ExecuteCommand(uint32_t id);
    // Asks every target for the state of every command of the menus and the tool bar.
    void UpdateCommandUI();
    QAction* Action(uint32_t id) const;
    bool IsCommandEnabled(uint32_t id) const;
    bool IsCommandChecked(uint32_t id) const;

    QToolBar* ToolBar() const { return m_toolBar; }
    // The message pane's text; empty shows the idle message.
    void SetMessageText(const QString& text);
    QString MessageText() const;

    // A popup of a menu resource (index of the depth-0 entry), with the frame's actions; the
    // caller owns it. TrackPopupMenu shows it and routes the chosen command after it closed.
    QMenu* LoadPopupMenu(uint32_t menuId, int popupIndex);
    void TrackPopupMenu(QMenu* menu, const QPoint& globalPosition);

    bool GetWindowPlacement(WindowPlacement& placement) const;
    // Applies the normal rectangle; the show state is the caller's to apply with ShowWindow.
    bool SetWindowPlacement(const WindowPlacement& placement);
    void ShowWindow(int showCmd);
    // The layout of the bars, as the binary value a program keeps.
    QByteArray SaveBarState() const;
    bool RestoreBarState(const QByteArray& state);

    bool OnCommand(uint32_t id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // With accept on, local files dropped on the window reach OnDropFiles as paths (bytes), in
    // the order of the drop.
    void DragAcceptFiles(bool accept = true);
    // What a drop does (the default ignores it); public so that tests can drop without a mouse.
    virtual void OnDropFiles(const std::vector<std::string>& paths) { (void)paths; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The window is to close (its close box, Exit, WM_CLOSE). The default closes it.
    virtual void OnClose();
    // Closes for good, past OnClose.
    void DestroyWindow();
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* ActionFor(uint32_t id, const QString& text);
    void BuildMenu(QMenu* into, const MenuRes& res, size_t& at, int depth);

    std::vector<CCmdTarget*> m_targets;
    std::map<uint32_t, QAction*> m_actions;
    QToolBar* m_toolBar = nullptr;
    bool m_destroying = false;
    bool m_inClose = false;
};
