// The main window: creation, its commands, its timers and messages, closing, and the host face
// the document talks through.
#include "ui/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/net/connection.h"
#include "platform/gui/desktop.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/guitext.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/splitter.h"
#include "platform/gui/toolbar.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/programpaths.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "ui/app.h"
#include "ui/filelist.h"
#include "ui/messages.h"
#include "ui/pagetree.h"
#include "ui/progressdlg.h"
#include "ui/projectname.h"
#include "ui/resources.h"
#include "ui/startaddrdlg.h"

namespace
{

// The window CMainFrame::Get returns. The constructor sets it, and the destructor clears it only
// if no later window has taken its place.
CMainFrame* g_mainFrame = nullptr;

enum : UINT {
    IDS_IDLE = 7079,
    IDS_NO_TIMER = 7104,
};

const char kSettings[] = "Settings";

// Another program, shown normally, by its own path and with no arguments; a failure is not told.
void StartShown(const std::string& path, const std::string& folder)
{
    SpawnOptions options;
    options.showCommand = SW_SHOWNORMAL;
    options.workingFolder = folder;
    // The path is the single element of an argument list, so a path with spaces stays one
    // argument.
    StartDetachedProcess({path}, options);
}

// The program's help in the browser; a missing help file is told, as the desktop would only say
// that some file could not be opened.
void OpenHelp(const std::string& path)
{
    // Tests that the file can be read, not just that it exists, so a help file without read
    // permission gets the same message as a missing one.
    if (::access(path.c_str(), R_OK) != 0) {
        CString text;
        text.Format(QuarnString(IDS_NO_HELP_FILE), path.c_str());
        AfxMessageBox(BytesToDisplay(text.GetString()), MB_OK | MB_ICONWARNING);
        return;
    }
    Desktop().OpenFile(path);
}

} // namespace

CMainFrame::CMainFrame()
{
    g_mainFrame = this;
    for (int i = 0; i < THREAD_SLOTS; ++i) {
        m_slotText[i][0] = '\0';
        m_slotLength[i] = 0;
        m_slotImage[i] = 0;
        m_slotImageDirty[i] = false;
    }
}

// The document may outlive the window, so its host pointer is cleared, but only if it still points
// here; another host that took over is left alone.
CMainFrame::~CMainFrame()
{
    Destroy();
    if (g_pQuarnDoc && g_pQuarnDoc->GetHost() == this)
        g_pQuarnDoc->SetHost(nullptr);
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

CMainFrame* CMainFrame::Get()
{
    return g_mainFrame;
}

// Builds the window in an order later steps rely on: the bars and panes exist before texts go into
// them, and both views exist before the document is given them. A false return leaves the window
// partly built, without views or pulse timer, so it must not be used further.
bool CMainFrame::Create()
{
    // 1-2. Frame, menu, keys, tool bar and status bar.
    if (!LoadFrame(IDR_MAINFRAME, QStringLiteral("Toolbar")) || !ToolBar())
        return false;
    setWindowIcon(LoadIcon(IDR_MAINFRAME));
    ToolBar()->setAllowedAreas(Qt::AllToolBarAreas);
    // 3-4. The ThreadBar, ten buttons showing image 0, each slot "Idle".
    m_threadBar = new CToolBar(LoadResString(IDS_THREAD_BAR), this);
    // Qt's saveState and restoreState recognise a tool bar by its object name, so a changed name
    // would no longer match a layout saved under the old one.
    m_threadBar->setObjectName(QStringLiteral("threadbar"));
    if (!m_threadBar->LoadToolBar(IDR_THREADBAR, LoadImageList(IDR_THREADBAR, 16)))
        return false;
    // A click on a slot button takes the same way as a menu entry or a WM_COMMAND message, through
    // ExecuteCommand.
    m_threadBar->SetCommandHandler([this](uint32_t id) { ExecuteCommand(id); });
    m_threadBar->SetToolTipProvider([this](uint32_t id) {
        // The button ids run in slot order, so ID_THREAD_FIRST + 3 asks for slot 3. The text is
        // read when the tip is wanted, not when the bar is built, and at most 79 of its bytes are
        // shown.
        const std::string text = SlotText(static_cast<int>(id - ID_THREAD_FIRST));
        return BytesToDisplay(text.data(), CutPointAtMost(text.data(), text.size(), 79));
    });
    const char* idle = QuarnString(IDS_IDLE);
    for (int i = 0; i < THREAD_SLOTS; ++i) {
        m_slotLength[i] = std::strlen(idle);
        // The extra byte brings the terminating zero along; m_slotLength counts the text without
        // it.
        std::memcpy(m_slotText[i], idle, m_slotLength[i] + 1);
    }
    // 5. Five panes: the message pane, then run state, queued files, requests, transfer rate. They
    // are 90 pixels in the small font they were made for; wide enough for nine digits in this one.
    int paneWidth = 90;
    // All panes get one width, so the widest sample decides. If the samples measure 70, 101 and 84
    // pixels, the width becomes 101 + 12 = 113; if none passes 78, it stays 90.
    for (UINT id : {7126u, 7127u, 7129u}) {
        QString sample = LoadResString(id);
        sample.replace(QStringLiteral("%s"), QStringLiteral("888888888"));
        paneWidth = std::max(paneWidth, statusBar()->fontMetrics().horizontalAdvance(sample) + 12);
    }
    if (!m_panes.Create(statusBar(), STATUS_PANES, paneWidth))
        return false;
    m_panes.SetPaneText(1, LoadResString(IDS_IDLE));
    // 6. The ThreadBar docks just right of the tool bar.
    addToolBar(Qt::TopToolBarArea, m_threadBar);
    // The splitter: the address tree of the stored width, then the file list.
    m_leftWidth = static_cast<int>(GetProfileInt(kSettings, "Splitter", 200));
    // Keeps a stored width from hiding either pane: 20 becomes 100 and 900 becomes 550. A stored
    // number too large for an int turns negative in the cast and also ends at 100.
    m_leftWidth = std::clamp(m_leftWidth, 100, 550);
    m_splitter = new CSplitterWnd(this);
    m_tree = new CPageTree(m_splitter);
    m_fileList = new CFileList(m_splitter);
    m_splitter->CreateStatic(m_tree, m_fileList, m_leftWidth);
    // Without a document the views are still made, but nothing is connected to them here.
    if (g_pQuarnDoc) {
        g_pQuarnDoc->SetTree(m_tree);
        g_pQuarnDoc->SetFileList(m_fileList);
    }
    AddCommandTarget(&m_shellCommands);
    setCentralWidget(m_splitter);
    // A starting size only; it is set before the placement is restored, so that a restored one has
    // the last word.
    resize(760, 520);
    // 7. Placement, then the bars' layout.
    RestorePlacement();
    RestoreBarLayout();
    // 9. The pulse.
    SetPulseTimer();
    // 10. The file list's view.
    SetDetailView(GetProfileInt(kSettings, "Details", 0) != 0);
    BuildRecentFileMenu();
    return true;
}

// The menu resource brings only the first recent entry; this finds the menu that holds it and adds
// entries two to four behind it. If the action or its menu is not found, m_recentActions stays
// null and UpdateRecentFileMenu has nothing to change.
void CMainFrame::BuildRecentFileMenu()
{
    QAction* first = Action(ID_FILE_MRU_FILE1);
    if (!first)
        return;
    QMenu* menu = nullptr;
    // An action can sit in a tool bar as well as in a menu, so its owners are searched for the
    // first QMenu.
    for (QObject* owner : first->associatedObjects()) {
        if ((menu = qobject_cast<QMenu*>(owner)))
            break;
    }
    if (!menu)
        return;
    m_recentActions[0] = first;
    const QList<QAction*> entries = menu->actions();
    const qsizetype at = entries.indexOf(first);
    // Each new entry goes in front of the same action, the one that followed the first, which
    // leaves them in the order 2, 3, 4. When the first entry was the last of the menu, before is
    // null and insertAction appends instead.
    QAction* before = at + 1 < entries.size() ? entries[at + 1] : nullptr;
    for (int i = 1; i < 4; ++i) {
        // The four ids must be consecutive, as the entry's position is added to the first id.
        const uint32_t id = ID_FILE_MRU_FILE1 + static_cast<uint32_t>(i);
        auto* action = new QAction(this);
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id]() { ExecuteCommand(id); });
        menu->insertAction(before, action);
        m_recentActions[i] = action;
    }
    // The list may change while the program runs, so the entries are brought up to date each time
    // the menu is about to open.
    connect(menu, &QMenu::aboutToShow, this, [this]() { UpdateRecentFileMenu(); });
    UpdateRecentFileMenu();
}

void CMainFrame::UpdateRecentFileMenu()
{
    CQuarnApp* app = QuarnApp();
    // Without an application the count is 0, and that keeps the loop below from ever using the
    // null app.
    const size_t count = app ? app->m_recentFiles.Files().size() : 0;
    for (size_t i = 0; i < 4; ++i) {
        QAction* action = m_recentActions[i];
        if (!action)
            continue;
        if (i < count) {
            // The name as a menu shows it: an '&' of the path is no mnemonic.
            QString path = BytesToDisplay(app->m_recentFiles.Files()[i]);
            path.replace(QLatin1Char('&'), QStringLiteral("&&"));
            // The leading '&' makes the digit the key: for the first file "/work/a&b" the text is
            // "&1 /work/a&&b", shown as "1 /work/a&b".
            action->setText(QStringLiteral("&") + QString::number(i + 1) + QLatin1Char(' ') + path);
            action->setVisible(true);
            // The first entry may have been disabled as the placeholder of an empty list, so
            // enabling it again is needed.
            action->setEnabled(true);
        } else if (i == 0) {
            action->setText(QStringLiteral("Recent File"));
            action->setVisible(true);
            action->setEnabled(false);
        } else {
            action->setVisible(false);
        }
    }
}

// Tries up to nine times, sleeping 100 ms after each failure, so a complete failure holds up the
// calling thread for about 0.9 seconds before the user is told. OnClose calls it again when the
// window stays open, so it must work more than once.
void CMainFrame::SetPulseTimer()
{
    for (int attempt = 0; attempt < 9; ++attempt) {
        if (::SetTimer(GetSafeHwnd(), IDT_PULSE, 250)) {
            m_pulseSet = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_pulseSet = false;
    ::ShowInfoMessage(QuarnString(IDS_NO_TIMER));
}

// The choice is kept even without a file list, so the menu checks and the value saved on closing
// follow it.
void CMainFrame::SetDetailView(bool detail)
{
    m_detailView = detail;
    if (m_fileList)
        m_fileList->SetReportView(detail);
}

// A pane number outside 0 to 4 is ignored, which also guards the index into m_pendingPane.
void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane >= STATUS_PANES)
        return;
    // A text set now wins over what the workers left for the next refresh.
    m_pendingPane[pane].dirty = false;
    m_pendingPane[pane].length = sizeof m_pendingPane[pane].text;
    m_panes.SetPaneText(pane, text);
}

QString CMainFrame::GetPaneText(int pane) const
{
    return m_panes.GetPaneText(pane);
}

void CMainFrame::ShowThreadBar(bool show)
{
    if (m_threadBar)
        m_threadBar->setVisible(show);
}

void CMainFrame::UpdateTitle()
{
    QString title = QStringLiteral("Tarnwick Quarn");
    if (g_pQuarnDoc)
        title = BytesToDisplay(g_pQuarnDoc->GetTitle().GetString()) + QStringLiteral(" - ") + title;
    // OnTimer comes here on every pulse, so the title is set only when it differs.
    if (windowTitle() != title)
        setWindowTitle(title);
}

// ---- Messages and timers ----

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CONN_STATE:
        return OnConnState(reinterpret_cast<const CConnection*>(wParam), static_cast<int>(lParam));
    case WM_TIMER:
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_COMMAND:
        ExecuteCommand(static_cast<uint32_t>(wParam));
        return 0;
    case WM_RECONNECT:
        return OnReconnect();
    case WM_TRAYNOTIFY:
        if (lParam == WM_LBUTTONDOWN || lParam == WM_RBUTTONDOWN)
            RestoreFromTray();
        return 0;
    default:
        return CFrameWnd::WindowProc(msg, wParam, lParam);
    }
}

void CMainFrame::OnTimer(UINT id)
{
    // A window timer repeats until it is killed, so the restart timer is killed on its first tick
    // to start the project once. The start is posted, not called, so it runs after this handler
    // has returned.
    if (id == IDT_RESTART) {
        ::KillTimer(GetSafeHwnd(), IDT_RESTART);
        m_restartSet = false;
        PostMessage(GetSafeHwnd(), WM_COMMAND, ID_PROJECT_START, 0);
    }
    // The pulse lets idle processing run; the screen catches up with the workers here.
    RefreshFromWorkers();
    UpdateTitle();
}

// ---- Closing ----

void CMainFrame::OnClose()
{
    // Ignores a further close request once the window is already being destroyed.
    if (m_closing)
        return;
    // A run under way ends first, as an Abort would end it.
    if (g_pQuarnDoc && g_pQuarnDoc->IsRunning()) {
        // The run must be over before SaveModified asks below, so that the workers no longer
        // change the project being saved. Answering that question with a cancel keeps the window
        // but does not bring the run back.
        g_pQuarnDoc->OnProjectAbort();
        g_pQuarnDoc->EndRun();
    }
    // The layout is written before the question about saving, so it is kept even if the user then
    // decides to stay.
    WriteProfileInt(kSettings, "Details", m_detailView ? 1 : 0);
    ::KillTimer(GetSafeHwnd(), IDT_PULSE);
    m_pulseSet = false;
    SavePlacement();
    if (m_splitter)
        WriteProfileInt(kSettings, "Splitter", static_cast<uint32_t>(m_splitter->GetColumnWidth(0)));
    CQuarnApp* app = QuarnApp();
    // False means the user or a failed save stopped the closing. m_closing is still clear then, so
    // a later close starts from the beginning.
    if (app && !app->SaveModified()) {
        // The window stays: so does its pulse.
        SetPulseTimer();
        return;
    }
    m_closing = true;
    // The icon goes while the window it reports to still exists.
    m_trayIcon.Delete();
    DestroyWindow();
    // The program does not end with its last window, as main turns that off, so the loop has to be
    // told to quit here.
    if (app)
        app->QuitMessageLoop();
    else
        QApplication::quit();
}

// ---- Commands ----

bool CMainFrame::OnCommand(uint32_t id)
{
    CQuarnApp* app = QuarnApp();
    switch (id) {
    case ID_VIEW_DETAILS:
        SetDetailView(true);
        return true;
    case ID_VIEW_LIST:
        SetDetailView(false);
        return true;
    case ID_NEW_PROJECT_WIZARD:
        OnNewProjectWizard();
        return true;
    case ID_NEW_WINDOW:
        // An empty program path means there is nothing to start; the command still counts as
        // handled.
        if (app && !app->m_programPath.empty())
            StartShown(app->m_programPath, ".");
        return true;
    case ID_TECHNICAL_SUPPORT:
        if (app && app->m_dialogs.technicalSupport)
            app->m_dialogs.technicalSupport();
        return true;
    case ID_HELP_FINDER:
        if (app)
            OpenHelp(app->m_helpFilePath);
        return true;
    case ID_SELECT_ALL_FILES:
        if (m_fileList)
            m_fileList->SelectAllRows();
        return true;
    case ID_SCHEDULE:
        // The scheduler beside this program, by its own path and with no arguments: no shell.
        if (app)
            StartShown(std::string(app->m_programFolder.GetText()) + "quarnplan", app->m_programFolder.GetText());
        return true;
    case ID_VIEW_THREADBAR:
        // Asks isHidden, not isVisible: a bar that is switched on is not visible while its window
        // is hidden, yet it is not hidden itself. Without a bar this passes false, and
        // ShowThreadBar does nothing.
        ShowThreadBar(m_threadBar && m_threadBar->isHidden());
        return true;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        // With two panes, next and previous are the same move: from the tree to the list, and from
        // anywhere else to the tree. The cast gives both branches one pointer type.
        if (m_tree && m_fileList)
            (m_tree->hasFocus() ? static_cast<QWidget*>(m_fileList) : m_tree)->setFocus();
        return true;
    default:
        return CFrameWnd::OnCommand(id);
    }
}

// Sets the check mark or enabled state of a command before it is shown; true means that the state
// has been settled here.
bool CMainFrame::OnUpdateCommand(CCmdUI& ui)
{
    CQuarnApp* app = QuarnApp();
    switch (ui.m_nID) {
    case ID_VIEW_DETAILS:
        ui.SetCheck(m_detailView ? 1 : 0);
        return true;
    case ID_VIEW_LIST:
        ui.SetCheck(m_detailView ? 0 : 1);
        return true;
    case ID_VIEW_THREADBAR:
        ui.SetCheck(m_threadBar && !m_threadBar->isHidden());
        return true;
    case ID_TECHNICAL_SUPPORT:
        ui.Enable(app && app->m_dialogs.technicalSupport);
        return true;
    case ID_NEW_PROJECT_WIZARD:
        ui.Enable(app && app->m_dialogs.wizard);
        return true;
    case ID_NEW_WINDOW:
    case ID_HELP_FINDER:
    case ID_SELECT_ALL_FILES:
    case ID_SCHEDULE:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        ui.Enable(true);
        return true;
    default:
        // The slot buttons must leave before the last lines, which would disable them as commands
        // without a handler.
        if (ui.m_nID >= ID_THREAD_FIRST && ui.m_nID <= ID_THREAD_LAST)
            return false;
        if (CFrameWnd::OnUpdateCommand(ui))
            return true;
        // A command nobody handles is disabled, as its menu entry should show.
        ui.Enable(false);
        return true;
    }
}

void CMainFrame::OnNewProjectWizard()
{
    CQuarnApp* app = QuarnApp();
    CQuarnDoc* doc = g_pQuarnDoc;
    if (!app || !doc)
        return;
    bool finished = false;
    // The order matters: the user can still keep the old project's changes before OnNewDocument
    // replaces it, and the wizard then fills a fresh document. Any step that fails leaves finished
    // false.
    if (app->SaveModified() && doc->OnNewDocument() && app->m_dialogs.wizard) {
        std::string address;
        finished = app->m_dialogs.wizard(*doc, address);
        if (finished) {
            // The project takes its name from the address the wizard returned, and it is set
            // before the save.
            const CString name = ProjectNameFromAddress(address.c_str());
            doc->SetTitleString(name);
            doc->SaveProject();
        } else {
            // Throws away whatever the cancelled wizard had already put into the document.
            doc->OnNewDocument();
        }
    }
    UpdateTitle();
    app->m_lastRunProject = doc->GetPathName();
    // A wizard that was not finished made nothing, although the fresh project it leaves holds no
    // changes.
    app->m_lastRunResult = !finished || doc->IsModified() ? "canceled" : "saved";
    // A scheduled wizard run has nobody to close the window, so it closes itself. The message is
    // posted to let this command finish first.
    if (app->m_cmdInfo.m_scheduled && app->m_cmdInfo.m_wizard)
        PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

// ---- The document's host ----

void CMainFrame::ShowInfoMessage(const CString& text)
{
    ::ShowInfoMessage(text);
}

// The leading :: in the body reaches the free function of the same name; without it the method
// would call itself for ever. The other message methods here do the same.
void CMainFrame::ShowRunMessage(const CString& text, bool appendCounts, bool forceBox, int error)
{
    ::ShowRunMessage(text, appendCounts, forceBox, error);
}

void CMainFrame::SetStatusText(const CString& text)
{
    SetPaneText(0, BytesToDisplay(text.GetString()));
}

void CMainFrame::ReportException(const CException& e)
{
    // As an information message: a program that nobody watches must not wait for a click.
    m_lastReported = e.GetErrorMessage();
    ::ShowInfoMessage(m_lastReported);
}

bool CMainFrame::AskOkCancel(const CString& text)
{
    return AfxMessageBox(BytesToDisplay(text.GetString()), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// The path goes both ways: it comes in as the suggested name and is replaced only when the dialog
// is confirmed. CFileDialog takes true for opening, hence !save.
bool CMainFrame::AskFileName(bool save, const CString& title, const CString& filter, const char* defaultExt,
                             CString& path)
{
    CFileDialog dialog(!save, defaultExt, path.GetString(), filter.GetString(), this);
    dialog.m_title = BytesToDisplay(title.GetString());
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName().c_str();
    return true;
}

std::unique_ptr<CDocProgress> CMainFrame::CreateProgress(const CString& caption, bool showBar, bool showPercent,
                                                         int delayMs)
{
    return CreateDocProgress(this, caption, showBar, showPercent, delayMs);
}

// Qt stacks override cursors, so each call needs its own EndWaitCursor; one left out keeps the
// wait cursor on.
void CMainFrame::BeginWaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CMainFrame::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void CMainFrame::ResetStatusPanes()
{
    SetPaneText(1, LoadResString(IDS_IDLE));
    SetPaneText(2, QString());
    SetPaneText(3, QString());
}

void CMainFrame::SetLastProject(const CString& path)
{
    if (CQuarnApp* app = QuarnApp())
        app->m_lastProject = path;
}

void CMainFrame::SetLastRunProject(const CString& path)
{
    if (CQuarnApp* app = QuarnApp())
        app->m_lastRunProject = path;
}

// 0 stands in when there is no application object; the other getters that read the application
// fall back in a like way, to 0, false or an empty value.
int CMainFrame::GetRunMode()
{
    CQuarnApp* app = QuarnApp();
    return app ? app->m_cmdInfo.m_runMode : 0;
}

void CMainFrame::SetRunMode(int mode)
{
    if (CQuarnApp* app = QuarnApp())
        app->m_cmdInfo.m_runMode = mode;
}

DWORD CMainFrame::GetTimeLimit()
{
    CQuarnApp* app = QuarnApp();
    return app ? static_cast<DWORD>(app->m_cmdInfo.m_timeLimit) : 0;
}

// The application keeps the limit as a signed 32-bit number; GetTimeLimit casts it back, so the
// value returns unchanged.
void CMainFrame::SetTimeLimit(DWORD minutes)
{
    if (CQuarnApp* app = QuarnApp())
        app->m_cmdInfo.m_timeLimit = static_cast<int32_t>(minutes);
}

bool CMainFrame::GetExitWhenDone()
{
    CQuarnApp* app = QuarnApp();
    return app && app->m_cmdInfo.m_exitWhenDone;
}

// Posted, so the document code that asks for the exit returns before OnClose ends the run and
// destroys the window.
void CMainFrame::RequestExit()
{
    PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CMainFrame::PostCommand(UINT command)
{
    PostMessage(GetSafeHwnd(), WM_COMMAND, command, 0);
}

void CMainFrame::PostClose()
{
    PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CMainFrame::ResetRunButtons()
{
    // The ids are cast to one type because a braced list in a range for needs equal element types.
    for (uint32_t id : {uint32_t(ID_PROJECT_START), uint32_t(ID_PROJECT_PAUSE), uint32_t(ID_PROJECT_ABORT),
                        uint32_t(ID_PROJECT_STOP)}) {
        if (QAction* action = Action(id)) {
            // setChecked does not emit triggered, so putting a button back does not run its
            // command.
            action->setChecked(false);
            action->setEnabled(true);
        }
    }
}

void CMainFrame::SetPaneText(int pane, const CString& text)
{
    SetPaneText(pane, BytesToDisplay(text.GetString()));
}

bool CMainFrame::SetRestartTimer(UINT ms)
{
    // The flag follows the result, so IsRestartTimerSet stays false when no timer could be had.
    // OnTimer clears it again when the timer fires.
    m_restartSet = ::SetTimer(GetSafeHwnd(), IDT_RESTART, ms) != 0;
    return m_restartSet;
}

void CMainFrame::KillRestartTimer()
{
    ::KillTimer(GetSafeHwnd(), IDT_RESTART);
    m_restartSet = false;
}

bool CMainFrame::AskOkCancelPlain(const CString& text)
{
    return AfxMessageBox(BytesToDisplay(text.GetString()), MB_OKCANCEL) == IDOK;
}

bool CMainFrame::EditStartAddress(CStartAddrData& data, bool addressEditable)
{
    return RunStartAddrDlg(data, addressEditable, this);
}

bool CMainFrame::IsRelinkRequested()
{
    CQuarnApp* app = QuarnApp();
    return app && app->m_cmdInfo.m_relink;
}

bool CMainFrame::AskYesNo(const CString& text)
{
    return AfxMessageBox(BytesToDisplay(text.GetString()), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CMainFrame::ShowTimedMessage(const CString& text, int seconds)
{
    ::ShowTimedMessage(text, seconds);
}

void CMainFrame::ClearRunMessageShown()
{
    if (CQuarnApp* app = QuarnApp())
        app->m_runMessageShown = 0;
}

// The direct way into the code that also serves WM_CONN_STATE, for a caller that has the
// connection at hand.
void CMainFrame::OnConnectionState(const CConnection& conn, int state)
{
    OnConnState(&conn, state);
}

CString CMainFrame::GetSlotText(int slot)
{
    const std::string text = SlotText(slot);
    // The length is handed over, so the copy does not depend on a terminating zero.
    return CString(text.data(), static_cast<int>(text.size()));
}

void CMainFrame::TrackThreadMenu(int slot, const CString& text)
{
    QMenu* menu = LoadPopupMenu(IDR_THREAD_MENU, 0);
    if (!menu)
        return;
    // The first entry shows what the connection does; as a menu text, an '&' is no mnemonic.
    const QList<QAction*> entries = menu->actions();
    if (!entries.isEmpty()) {
        QString shown = BytesToDisplay(text.GetString());
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        entries.first()->setText(shown);
    }
    // The window's top left corner is the fallback; when the slot's button has a widget, the menu
    // opens at that button's lower left corner instead.
    QPoint at = mapToGlobal(QPoint(0, 0));
    if (m_threadBar) {
        if (QWidget* button = m_threadBar->widgetForAction(m_threadBar->ButtonAction(slot)))
            at = button->mapToGlobal(QPoint(0, button->height()));
    }
    TrackPopupMenu(menu, at);
    // LoadPopupMenu leaves the menu to its caller. It is deleted right after tracking, so nothing
    // may keep a pointer to it or its entries.
    delete menu;
}

CDialupSettings CMainFrame::GetDialupSettings()
{
    CDialupSettings settings;
    // Without an application the settings go back as CDialupSettings initialises them.
    if (CQuarnApp* app = QuarnApp()) {
        settings.use = app->m_dialer.use;
        settings.entry = app->m_dialer.entry.c_str();
        settings.autoDisconnect = app->m_dialer.autoDisconnect;
        settings.autoReconnect = app->m_dialer.autoReconnect != 0;
        settings.confirmDisconnect = app->m_dialer.confirmDisconnect != 0;
    }
    return settings;
}

LONG CMainFrame::GetFreeSpaceMB()
{
    CQuarnApp* app = QuarnApp();
    return app ? app->m_freeSpaceMB : 0;
}

void CMainFrame::CountRetrievedFile()
{
    if (CQuarnApp* app = QuarnApp())
        ++app->m_retrievedCount;
}

CString CMainFrame::GetProbeAddress(int which)
{
    CQuarnApp* app = QuarnApp();
    // The range test comes before the array access, so any number but 0 and 1 goes to the base
    // class, as does an address the application has left empty.
    if (app && (which == 0 || which == 1) && !app->m_probeAddress[which].empty())
        return app->m_probeAddress[which].c_str();
    return CDocHost::GetProbeAddress(which);
}

CString CMainFrame::GetReportPath()
{
    CQuarnApp* app = QuarnApp();
    if (!app)
        return CString();
    CBuf path(app->m_reportPath);
    return CString(path.GetText());
}

void CMainFrame::SetReportPath(const CString& path)
{
    if (CQuarnApp* app = QuarnApp())
        app->m_reportPath.Assign(path.GetString());
}
