/*
 * Turns menu, key and tool-bar resources into actions and routes their command ids to handlers. A
 * map holds one action per id, so a menu entry, a key and a button for the same command share text
 * and state. A triggered action goes to ExecuteCommand, which settles the command's state, then
 * offers it to the added targets in order and to the frame last. LoadFrame fills the map and so
 * comes before the calls that look up or update actions. Closing runs through closeEvent, where
 * two flags let an overridden OnClose keep the window open.
 */
#include "platform/gui/frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <cstring>

#include "platform/gui/guitext.h"
#include "platform/gui/modal.h"

namespace
{

void PutLe(unsigned char* out, uint32_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetLe(const unsigned char* in)
{
    // Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// The menu text without the key name after "\t" (the shortcut shows it).
QString MenuText(const char* text)
{
    QString shown = BytesToDisplay(text);
    const qsizetype tab = shown.indexOf(QLatin1Char('\t'));
    return tab < 0 ? shown : shown.left(tab);
}

} // namespace

void WindowPlacement::ToBytes(unsigned char out[44]) const
{
    const uint32_t fields[11] = {length,
                                 flags,
                                 showCmd,
                                 static_cast<uint32_t>(minX),
                                 static_cast<uint32_t>(minY),
                                 static_cast<uint32_t>(maxX),
                                 static_cast<uint32_t>(maxY),
                                 static_cast<uint32_t>(left),
                                 static_cast<uint32_t>(top),
                                 static_cast<uint32_t>(right),
                                 static_cast<uint32_t>(bottom)};
    // Field i starts at byte 4 * i: left is field 7 and lands at byte 28, where FromBytes reads
    // it. A position of -1 becomes four bytes of FF.
    for (int i = 0; i < 11; ++i)
        PutLe(out + 4 * i, fields[i]);
}

void WindowPlacement::FromBytes(const unsigned char in[44])
{
    // The length is taken as it stands; SetWindowPlacement is where a record with another length
    // than 44 is refused.
    length = GetLe(in);
    flags = GetLe(in + 4);
    showCmd = GetLe(in + 8);
    minX = static_cast<int32_t>(GetLe(in + 12));
    minY = static_cast<int32_t>(GetLe(in + 16));
    maxX = static_cast<int32_t>(GetLe(in + 20));
    maxY = static_cast<int32_t>(GetLe(in + 24));
    left = static_cast<int32_t>(GetLe(in + 28));
    top = static_cast<int32_t>(GetLe(in + 32));
    right = static_cast<int32_t>(GetLe(in + 36));
    bottom = static_cast<int32_t>(GetLe(in + 40));
}

CFrameWnd::CFrameWnd()
{
    setObjectName(QStringLiteral("frame"));
    SetMainWindowWidget(this);
}

CFrameWnd::~CFrameWnd()
{
    Destroy();
}

QAction* CFrameWnd::ActionFor(uint32_t id, const QString& text)
{
    auto it = m_actions.find(id);
    if (it != m_actions.end()) {
        // An action first made without a text gets it from a later caller. A text that is already
        // there stays, so the first menu entry names the command.
        if (!text.isEmpty() && it->second->text().isEmpty())
            it->second->setText(text);
        return it->second;
    }
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    const QString prompt = CommandPrompt(id);
    if (!prompt.isEmpty())
        action->setStatusTip(prompt);
    const QString tip = CommandTip(id);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    // The id is captured by value, as the connection outlives this call.
    connect(action, &QAction::triggered, this, [this, id]() { ExecuteCommand(id); });
    m_actions[id] = action;
    return action;
}

// Adds the entries of one depth and leaves at on the first entry that belongs to the caller. An
// entry is a submenu when the next one is deeper: with depths 1, 2, 2, 1 the first entry opens a
// submenu, the recursion takes the two at depth 2, and the last 1 ends it and is added here.
// Because at is shared by reference, no entry is added twice.
void CFrameWnd::BuildMenu(QMenu* into, const MenuRes& res, size_t& at, int depth)
{
    while (at < res.count && res.items[at].depth == depth) {
        const MenuItemRes& item = res.items[at++];
        const bool popup = at < res.count && res.items[at].depth > depth;
        if (!item.text) {
            into->addSeparator();
        } else if (popup) {
            QMenu* sub = into->addMenu(MenuText(item.text));
            BuildMenu(sub, res, at, depth + 1);
        } else {
            into->addAction(ActionFor(item.id, MenuText(item.text)));
        }
    }
}

bool CFrameWnd::LoadFrame(uint32_t resourceId, const QString& barTitle)
{
    if (!Create())
        return false;
    if (const MenuRes* menu = Resources()->Menu(resourceId)) {
        size_t at = 0;
        while (at < menu->count) {
            const MenuItemRes& top = menu->items[at++];
            QMenu* popup = menuBar()->addMenu(MenuText(top.text));
            // Connected for top-level popups only; the update covers the whole map and with it the
            // entries of their submenus.
            connect(popup, &QMenu::aboutToShow, this, [this]() { UpdateCommandUI(); });
            BuildMenu(popup, *menu, at, top.depth + 1);
        }
    }
    if (const AccelTableRes* keys = Resources()->Accelerators(resourceId)) {
        for (size_t i = 0; i < keys->count; ++i) {
            // The menu was read first, so this usually finds its action; the empty text leaves the
            // entry's text alone.
            QAction* action = ActionFor(keys->items[i].id, QString());
            // setShortcuts replaces the whole list, so the new key is appended to the present
            // ones. A command with two rows in the table keeps both keys.
            QList<QKeySequence> shortcuts = action->shortcuts();
            shortcuts.append(QKeySequence(QString::fromLatin1(keys->items[i].keys), QKeySequence::PortableText));
            action->setShortcuts(shortcuts);
            action->setShortcutContext(Qt::WindowShortcut);
            addAction(action); // keys work also for commands that are on no menu
        }
    }
    if (const ToolbarRes* bar = Resources()->Toolbar(resourceId)) {
        m_toolBar = addToolBar(barTitle);
        // Qt's saveState and restoreState recognise a tool bar by its object name; a changed name
        // would orphan saved layouts.
        m_toolBar->setObjectName(QStringLiteral("toolbar"));
        m_toolBar->setMovable(true);
        m_toolBar->setIconSize(QSize(16, 16));
        for (size_t i = 0; i < bar->count; ++i) {
            const uint32_t id = bar->buttons[i];
            if (id == 0) {
                m_toolBar->addSeparator();
                continue;
            }
            QAction* action = ActionFor(id, QString());
            action->setIcon(LoadIcon(id));
            m_toolBar->addAction(action);
        }
    }
    statusBar()->setObjectName(QStringLiteral("statusbar"));
    statusBar()->showMessage(LoadResString(IDS_IDLEMESSAGE));
    // The status bar reports an empty text when a temporary message, such as a menu entry's status
    // tip, goes away. The idle message then takes its place.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            statusBar()->showMessage(LoadResString(IDS_IDLEMESSAGE));
    });
    return true;
}

// Only the pointer is kept, without ownership, and nothing here takes it out again, so a target
// must stay alive as long as the frame routes commands. The order of the calls is the order of
// routing.
void CFrameWnd::AddCommandTarget(CCmdTarget* target)
{
    if (target)
        m_targets.push_back(target);
}

bool CFrameWnd::ExecuteCommand(uint32_t id)
{
    // The state first: a command that is disabled now does nothing (a key pressed before the
    // states were last brought up to date).
    CCmdUI ui(id);
    for (CCmdTarget* target : m_targets) {
        if (target->OnUpdateCommand(ui))
            break;
    }
    if (!ui.m_decided)
        OnUpdateCommand(ui);
    // A command on which nobody decided counts as enabled and goes on to the handlers.
    if (ui.m_decided && !ui.m_enabled)
        return false;
    for (CCmdTarget* target : m_targets) {
        if (target->OnCommand(id))
            return true;
    }
    return OnCommand(id);
}

// Each command gets a fresh CCmdUI, so no state leaks from one to the next. The first target that
// returns true settles it; the frame is asked only when none did.
void CFrameWnd::UpdateCommandUI()
{
    for (auto& [id, action] : m_actions) {
        CCmdUI ui(id);
        bool decided = false;
        for (CCmdTarget* target : m_targets) {
            if (target->OnUpdateCommand(ui)) {
                decided = true;
                break;
            }
        }
        if (!decided)
            OnUpdateCommand(ui);
        action->setEnabled(ui.m_enabled);
        // A check of -1 leaves the action's check state untouched. Setting it here does not run
        // the command, since setChecked emits toggled but not triggered.
        if (ui.m_check >= 0) {
            action->setCheckable(true);
            action->setChecked(ui.m_check != 0);
        }
    }
}

QAction* CFrameWnd::Action(uint32_t id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

bool CFrameWnd::IsCommandEnabled(uint32_t id) const
{
    QAction* action = Action(id);
    return action && action->isEnabled();
}

bool CFrameWnd::IsCommandChecked(uint32_t id) const
{
    QAction* action = Action(id);
    return action && action->isChecked();
}

void CFrameWnd::SetMessageText(const QString& text)
{
    statusBar()->showMessage(text.isEmpty() ? LoadResString(IDS_IDLEMESSAGE) : text);
}

QString CFrameWnd::MessageText() const
{
    return statusBar()->currentMessage();
}

QMenu* CFrameWnd::LoadPopupMenu(uint32_t menuId, int popupIndex)
{
    const MenuRes* res = Resources()->Menu(menuId);
    if (!res)
        return nullptr;
    size_t at = 0;
    int index = 0;
    while (at < res->count) {
        const MenuItemRes& top = res->items[at++];
        if (top.depth != 0)
            continue;
        // Only depth-0 entries are counted. With depths 0, 1, 1, 0, 1 and popupIndex 1, the entry
        // at position 3 matches and the one at position 4 fills the menu.
        if (index++ != popupIndex)
            continue;
        auto* menu = new QMenu(BytesToDisplay(top.text));
        // Entries of its own, so that the same command can stand in several menus.
        while (at < res->count && res->items[at].depth > 0) {
            const MenuItemRes& item = res->items[at++];
            if (!item.text) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(MenuText(item.text));
            action->setObjectName(QString::number(item.id));
            // TrackPopupMenu reads the command id back from here. These actions are not connected
            // to ExecuteCommand, so a chosen entry runs once, through that method.
            action->setData(item.id);
            CCmdUI ui(item.id);
            for (CCmdTarget* target : m_targets) {
                if (target->OnUpdateCommand(ui))
                    break;
            }
            if (!ui.m_decided)
                OnUpdateCommand(ui);
            action->setEnabled(ui.m_enabled);
        }
        return menu;
    }
    return nullptr;
}

void CFrameWnd::TrackPopupMenu(QMenu* menu, const QPoint& globalPosition)
{
    if (!menu)
        return;
    // exec returns after the menu has closed, and gives null when nothing was chosen.
    QAction* chosen = menu->exec(globalPosition);
    if (chosen && chosen->data().isValid())
        ExecuteCommand(chosen->data().toUInt());
}

bool CFrameWnd::GetWindowPlacement(WindowPlacement& placement) const
{
    // The normal rectangle is wanted even while the window is maximised or minimised; geometry()
    // serves when Qt has no valid one.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    placement = WindowPlacement();
    placement.showCmd = isMinimized() ? SW_SHOWMINIMIZED : isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.left = normal.left();
    placement.top = normal.top();
    // The edge is exclusive, unlike QRect::right(), which is one less. A left of 100 and a width
    // of 640 give 740, and SetWindowPlacement gets 640 back by subtraction.
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    return true;
}

bool CFrameWnd::SetWindowPlacement(const WindowPlacement& placement)
{
    const int width = placement.right - placement.left;
    const int height = placement.bottom - placement.top;
    // An empty or inverted rectangle is refused and the window stays as it was.
    if (placement.length != 44 || width <= 0 || height <= 0)
        return false;
    setGeometry(placement.left, placement.top, width, height);
    return true;
}

void CFrameWnd::ShowWindow(int showCmd)
{
    switch (showCmd) {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    case SW_SHOW:
        show();
        break;
    // SW_SHOWNORMAL and SW_RESTORE end here, as does a value not listed above.
    default:
        showNormal();
        break;
    }
}

QByteArray CFrameWnd::SaveBarState() const
{
    return saveState();
}

bool CFrameWnd::RestoreBarState(const QByteArray& state)
{
    // The bars have to exist already, so LoadFrame comes first.
    return restoreState(state);
}

bool CFrameWnd::OnCommand(uint32_t id)
{
    switch (id) {
    case ID_VIEW_TOOLBAR:
        if (m_toolBar)
            m_toolBar->setVisible(!m_toolBar->isVisible());
        return true;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(!statusBar()->isVisible());
        return true;
    case ID_APP_EXIT:
        // Goes through closeEvent and so through OnClose, which may keep the window open.
        close();
        return true;
    default:
        return false;
    }
}

bool CFrameWnd::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.m_nID) {
    case ID_VIEW_TOOLBAR:
        ui.Enable(m_toolBar != nullptr);
        // isHidden tells the bar's own state: it stays false for a bar that is merely not on
        // screen because the frame is not shown yet.
        ui.SetCheck(m_toolBar && !m_toolBar->isHidden());
        return true;
    case ID_VIEW_STATUS_BAR:
        ui.SetCheck(!statusBar()->isHidden());
        return true;
    default:
        return false;
    }
}

void CFrameWnd::OnClose()
{
    DestroyWindow();
}

void CFrameWnd::DestroyWindow()
{
    // The flag is set before close(), so that closeEvent accepts at once and does not ask OnClose.
    // When OnClose itself called this, a closeEvent is already running and sees the flag on
    // return; a second close() would be nested in it.
    m_destroying = true;
    if (!m_inClose)
        close();
}

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_CLOSE)
        close();
    return 0;
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    if (m_destroying) {
        event->accept();
        return;
    }
    // OnClose answers by what it does: if it called DestroyWindow, m_destroying is set and the
    // event is accepted; if it returned without that, the window stays.
    m_inClose = true;
    OnClose();
    m_inClose = false;
    if (m_destroying)
        event->accept();
    else
        event->ignore();
}

void CFrameWnd::DragAcceptFiles(bool accept)
{
    setAcceptDrops(accept);
}

namespace
{

std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Web addresses and other non-local URLs are left out, so a mixed drop yields just its
        // files, and a drop without files yields an empty list.
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

} // namespace

void CFrameWnd::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptDrops() && !LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFrameWnd::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = LocalFiles(event->mimeData());
    // Checked again at the drop, as OnDropFiles is to be called with at least one path.
    if (!acceptDrops() || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OnDropFiles(paths);
}
