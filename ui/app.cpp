// The application object: start-up, idle processing, shutdown and the program's own commands.
#include "ui/app.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <limits.h>
#include <unistd.h>

#include "core/base/regutil.h"
#include "core/net/connmgr.h"
#include "platform/fileops.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/guitext.h"
#include "platform/gui/msgbox.h"
#include "platform/programpaths.h"
#include "project/dialup.h"
#include "project/quarndoc.h"
#include "project/runstrings.h"
#include "project/stringtable.h"
#include "ui/appdialogs.h"
#include "ui/doccommands.h"
#include "ui/mainframe.h"
#include "ui/messages.h"
#include "ui/resources.h"
#include "ui/startcommands.h"
#include "ui/wizard.h"

const char QUARN_MAKER_KEY[] = "Corvantis";

namespace
{

// Set by the constructor and cleared by the destructor; the object is not owned through it.
CQuarnApp* g_quarnApp = nullptr;

enum : UINT {
    IDS_PROXY_DETECTED = 7073,
    IDS_SOCKETS_FAILED = 7098,
    IDS_NO_DIALER = 7100,
    IDS_PROJECTS = 7106,
    IDS_OPEN_PROJECT = 7107,
    IDS_ALL_FILES_TEXT = 7090,
    IDS_OLE_FAILED = 7226,
    IDS_DISCONNECT = 7047,
};

const char kProxy[] = "Proxy";
const char kDialer[] = "Dialer";
const char kUser[] = "User";
const char kSettings[] = "Settings";

// The program's own path, "" when it cannot be read.
std::string ExecutablePath()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length. Failure
    // (-1) and an empty result both end as "".
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Reads the unsigned profile value as signed, so a stored 4294967295 comes back as -1.
int32_t Int(const char* section, const char* entry, uint32_t defaultValue = 0)
{
    return static_cast<int32_t>(GetProfileInt(section, entry, defaultValue));
}

// Only the low byte counts: a stored 256 reads as 0 and 257 as 1.
BYTE LowByte(const char* section, const char* entry)
{
    return static_cast<BYTE>(GetProfileInt(section, entry, 0) & 0xFF);
}

// A secret of the profile; one still kept in plain text is written back protected at once.
std::string Secret(const char* section, const char* entry)
{
    bool plain = false;
    std::string value = GetProfileSecret(section, entry, &plain);
    if (plain)
        WriteProfileSecret(section, entry, value);
    return value;
}

// The connection manager takes the proxy fields; the use flag as its low byte.
void CopyProxyToManager(const CProxyFields& proxy)
{
    theConnectionManager.m_useProxy = static_cast<BYTE>(proxy.use & 0xFF);
    theConnectionManager.m_proxyServer = proxy.server.c_str();
    theConnectionManager.m_proxyPort = proxy.port;
    theConnectionManager.m_proxyAccount = proxy.account.c_str();
    theConnectionManager.m_proxyPassword = proxy.password.c_str();
}

} // namespace

CQuarnApp* QuarnApp()
{
    return g_quarnApp;
}

CQuarnApp::CQuarnApp()
{
    g_quarnApp = this;
    InstallQuarnDialogs(m_dialogs);
    m_productName.Assign(QUARN_PRODUCT_NAME);
    // Assigned after InstallQuarnDialogs, so this value for the wizard is the one that stands.
    m_dialogs.wizard = &RunNewProjectWizard;
}

// The document lets go of its host before the window is destroyed, and the window goes before the
// document. The command targets and the clipboard are members and are destroyed after this body,
// so their destructors must not reach for the document or the window.
CQuarnApp::~CQuarnApp()
{
    if (m_doc)
        m_doc->SetHost(nullptr);
    m_pMainWnd = nullptr;
    m_frame.reset();
    m_doc.reset();
    // If another application object has registered itself meanwhile, its pointer is left alone.
    if (g_quarnApp == this)
        g_quarnApp = nullptr;
}

CQuarnApp* CQuarnApp::Get()
{
    return g_quarnApp;
}

void CQuarnApp::SetCommandLine(int argc, const char* const* argv)
{
    // Starts from a fresh object, so a second call keeps no switches from the first.
    m_cmdInfo = CQuarnCommandLineInfo();
    ParseCommandLine(m_cmdInfo, argc, argv);
}

void CQuarnApp::QuitMessageLoop()
{
    QApplication::quit();
}

CMainFrame* CQuarnApp::GetMainFrame() const
{
    return m_frame.get();
}

// The order of the steps matters. The profile key must be set before anything reads the profile,
// the settings must be read before the command line overrides some of them, and the window must
// exist before a command can be posted to it. False comes back when object linking, the sockets or
// the shell command fails.
bool CQuarnApp::InitInstance()
{
    // 1.
    if (!InitObjectLinking()) {
        AfxMessageBox(IDS_OLE_FAILED, MB_OK);
        return false;
    }
    // 2-3.
    SetProfileKey(QUARN_MAKER_KEY, QUARN_PRODUCT_NAME);
    m_productName.Assign(QUARN_PRODUCT_NAME);
    m_programPath = ExecutablePath();
    WriteProfileString(kSettings, "Location", m_programPath);
    m_recentFiles.ReadList();
    // 4-5.
    ReadProfileSettings();
    m_programFolder.Assign(ProgramFolder().c_str());
    // No separator is added, because the program folder already ends in "/".
    m_helpFilePath = std::string(m_programFolder.GetText()) + "quarn.html";
    // 7. The command line was given by SetCommandLine. 8.
    if (!StartSockets()) {
        ::ShowRunMessage(QuarnString(IDS_SOCKETS_FAILED), false, false, 0);
        return false;
    }
    // 10. This platform has no dial-up service: the program runs on the default connection.
    DialerLoad();
    // 11. The connection manager works with the profile's proxy.
    CopyProxyToManager(m_proxy);
    // 12. The file type is registered once, by the install step, not at every start. 13.
    ApplyCommandLineDialer();
    // 14-15.
    if (!ProcessShellCommand())
        return false;
    // The window is there by now: ProcessShellCommand returns true only after
    // CreateDocumentAndFrame has succeeded.
    m_frame->DragAcceptFiles(true);
    // 16.
    if (m_cmdInfo.m_wizard)
        PostToMainWindow(WM_COMMAND, 33006);
    else if (m_cmdInfo.m_relink)
        PostToMainWindow(WM_COMMAND, 33022);
    // 17.
    DetectProxyOnFirstStart();
    return true;
}

// Posts the message instead of calling the handler, so the work is done later by the message loop
// and not inside start-up or idle processing. Without a window the message is dropped.
void CQuarnApp::PostToMainWindow(UINT msg, WPARAM wParam)
{
    if (m_frame)
        PostMessage(m_frame->GetSafeHwnd(), msg, wParam, 0);
}

// Needs the profile key to be set. Missing numbers read as 0, except the proxy port (80) and the
// free space limit (24), which match the initial values of the fields.
void CQuarnApp::ReadProfileSettings()
{
    m_proxy.use = Int(kProxy, "Use");
    m_proxy.server = GetProfileString(kProxy, "Server");
    m_proxy.port = Int(kProxy, "Port", 80);
    m_proxy.account = GetProfileString(kProxy, "Account");
    m_proxy.password = Secret(kProxy, "Password");
    m_dialer.use = Int(kDialer, "Use");
    m_dialer.entry = GetProfileString(kDialer, "Entry");
    m_dialer.retries = Int(kDialer, "Retries");
    m_dialer.account = GetProfileString(kDialer, "Account");
    m_dialer.password = Secret(kDialer, "Password");
    m_dialer.number = GetProfileString(kDialer, "Number");
    m_dialer.disconnectAll = LowByte(kDialer, "DisconnectAll");
    m_dialer.autoDisconnect = Int(kDialer, "AutoDisconnect");
    m_dialer.autoReconnect = LowByte(kDialer, "AutoReconnect");
    m_dialer.confirmDisconnect = LowByte(kDialer, "ConfirmDisconnect");
    // The three counters bypass Int and stay unsigned; a count of 3000000000 would turn negative
    // there.
    m_bytesCount = GetProfileInt(kUser, "Bytes", 0);
    m_exploredCount = GetProfileInt(kUser, "Explored", 0);
    m_retrievedCount = GetProfileInt(kUser, "Retrieved", 0);
    m_freeSpaceMB = Int(kUser, "FreeSpace", 24);
    m_lastProject = GetProfileString(kUser, "LastProject").c_str();
    m_useTaskbar = LowByte(kUser, "UseTaskbar");
}

// Covers the User section only. The proxy and dialer values are written by OnCommand, when their
// dialogs are confirmed.
void CQuarnApp::WriteUserSettings() const
{
    WriteProfileInt(kUser, "Bytes", m_bytesCount);
    WriteProfileInt(kUser, "Explored", m_exploredCount);
    WriteProfileInt(kUser, "Retrieved", m_retrievedCount);
    WriteProfileInt(kUser, "FreeSpace", static_cast<uint32_t>(m_freeSpaceMB));
    WriteProfileString(kUser, "LastProject", m_lastProject.GetString());
    WriteProfileInt(kUser, "UseTaskbar", m_useTaskbar ? 1 : 0);
}

void CQuarnApp::ApplyCommandLineDialer()
{
    if (m_cmdInfo.m_dialEntry.empty() && !m_cmdInfo.m_disconnect)
        return;
    // Either switch replaces both fields. An entry given without the disconnect switch sets
    // autoDisconnect to 0 even when the profile says 2, and the disconnect switch alone empties
    // the entry. The change lives in memory and reaches the profile only if the Connections dialog
    // is confirmed during this session.
    m_dialer.entry = m_cmdInfo.m_dialEntry;
    m_dialer.autoDisconnect = m_cmdInfo.m_disconnect ? 1 : 0;
}

void CQuarnApp::DetectProxyOnFirstStart()
{
    // A missing value reads as 0, so detection runs on the first start. The flag is set at the end
    // whether or not a proxy was found, which stops later starts here.
    if ((GetProfileInt(kProxy, "Checked", 0) & 0xFF) != 0)
        return;
    theConnectionManager.DetectProxy(0);
    if (theConnectionManager.m_useProxy) {
        char port[16];
        std::snprintf(port, sizeof port, "%d", theConnectionManager.m_proxyPort);
        CString text;
        // The port is passed as text, so the message string must hold two string placeholders,
        // server first and port second.
        text.Format(QuarnString(IDS_PROXY_DETECTED), theConnectionManager.m_proxyServer.GetString(), port);
        // Nobody may be there to click: an unattended program gets the self-closing form.
        if (IsUnattended(false))
            ShowTimedMessage(text, 5);
        else
            AfxMessageBox(BytesToDisplay(text.GetString()), MB_OK);
    }
    WriteProfileInt(kProxy, "Checked", 1);
}

// Any non-zero autoDisconnect goes on, both 1 and 2. With the dialer in use, nothing happens
// unless the named connection is up; with it not in use, that check is skipped. When asked, any
// answer but Yes keeps the line. If hanging up by name fails, all connections are dropped.
void CQuarnApp::HangUpAtExit()
{
    if (m_dialer.autoDisconnect == 0 || !g_bDialerAvailable)
        return;
    if (m_dialer.use != 0 && !DialerIsConnectedByName(m_dialer.entry.c_str()))
        return;
    if (m_dialer.confirmDisconnect && AfxMessageBox(IDS_DISCONNECT, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!DialerHangUpByName(m_dialer.entry.c_str()))
        DialerHangUpAll();
}

void CQuarnApp::WriteScheduleResult() const
{
    char key[96];
    // The fixed part takes 52 characters and an int at most 11, so the key fits in 96 with its
    // terminator.
    std::snprintf(key, sizeof key, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule%d",
                  static_cast<int>(m_cmdInfo.m_slot));
    // An empty project or result is stored as a single space, so whoever reads the key must take "
    // " to mean none.
    const char* project = m_lastRunProject.IsEmpty() ? " " : m_lastRunProject.GetString();
    const char* result = m_lastRunResult.IsEmpty() ? " " : m_lastRunResult.GetString();
    RegWriteString(HKEY_LOCAL_MACHINE, key, "Project", project);
    RegWriteString(HKEY_LOCAL_MACHINE, key, "Result", result);
    RegWriteDword(HKEY_LOCAL_MACHINE, key, "Error", static_cast<DWORD>(m_lastRunError));
}

int CQuarnApp::ExitInstance()
{
    // A second call does nothing, so the settings are not written twice and the user is not asked
    // twice about hanging up.
    if (m_exited)
        return 0;
    m_exited = true;
    // Saved before HangUpAtExit, which may stop to ask a question.
    WriteUserSettings();
    HangUpAtExit();
    if (m_cmdInfo.m_scheduled)
        WriteScheduleResult();
    m_recentFiles.WriteList();
    return 0;
}

// Drives a run from idle time. A running document gets a tick; a pending start is turned into one
// posted command; and once a started run is over, the window is closed if the document or the
// command line asked for that. The result is the base class's in every case, so a run does not
// itself ask for more idle calls.
bool CQuarnApp::OnIdle(LONG count)
{
    const bool more = CWinApp::OnIdle(count);
    CQuarnDoc* doc = m_doc.get();
    if (!doc)
        return more;
    if (doc->IsRunning()) {
        doc->OnIdleTick();
    } else if (doc->m_startPending && m_frame) {
        PostToMainWindow(WM_COMMAND, 32775);
        doc->m_runWasStarted = 1;
        // Cleared at once, or each further idle call before the run begins would post the start
        // command again.
        doc->m_startPending = 0;
    } else if (doc->m_runWasStarted && (doc->m_exitWhenDone || m_cmdInfo.m_exitWhenDone) && m_frame) {
        PostToMainWindow(WM_CLOSE, 0);
        // Only the document's request is used up. The command line's flag stays set, so a later
        // pending start also ends by closing the window.
        doc->m_exitWhenDone = 0;
        // Once: a close the user cancels (the save prompt) is not asked again at every tick.
        doc->m_runWasStarted = 0;
    }
    return more;
}

// ---- Document and window ----

bool CQuarnApp::CreateDocumentAndFrame()
{
    if (m_frame)
        return true;
    // A document left from an attempt whose window could not be made is used again.
    if (!m_doc)
        m_doc = std::make_unique<CQuarnDoc>();
    auto frame = std::make_unique<CMainFrame>();
    m_frame = std::move(frame);
    m_pMainWnd = m_frame.get();
    m_doc->SetHost(m_frame.get());
    m_docCommands = std::make_unique<CDocCommands>(m_doc.get(), m_frame.get());
    // The window receives bare pointers; the application keeps the command objects alive through
    // its own members.
    m_frame->AddCommandTarget(m_docCommands.get());
    m_startCommands = std::make_unique<CStartCommands>(m_doc.get());
    m_frame->AddCommandTarget(m_startCommands.get());
    if (!m_clipboard)
        m_clipboard = std::make_unique<CStartClipboard>();
    m_doc->SetClipboard(m_clipboard.get());
    m_frame->AddCommandTarget(this);
    if (!m_frame->Create()) {
        // Undoes the links made above, since the document and m_pMainWnd would otherwise point to
        // a destroyed window.
        m_doc->SetHost(nullptr);
        m_pMainWnd = nullptr;
        m_frame.reset();
        return false;
    }
    return true;
}

bool CQuarnApp::ProcessShellCommand()
{
    if (!CreateDocumentAndFrame())
        return false;
    bool ok;
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen)
        ok = OpenDocumentFile(m_cmdInfo.m_strFileName.c_str());
    else
        ok = NewDocument();
    if (!ok) {
        // A scheduled run that cannot even open its project tells the scheduler why.
        if (m_lastRunResult.IsEmpty() && m_frame) {
            // Filled only when still empty, so a reason recorded earlier is kept.
            // WriteScheduleResult passes it on at exit.
            m_lastRunResult = m_frame->LastReportedError();
            m_lastRunError = 1;
        }
        return false;
    }
    // A hidden window is shown in the requested state. One that is already visible is touched only
    // to maximize it, and with SW_HIDE a hidden window stays hidden and is not activated.
    if (m_nCmdShow != SW_HIDE && !m_frame->isVisible())
        m_frame->ShowWindow(m_nCmdShow);
    else if (m_nCmdShow == SW_SHOWMAXIMIZED)
        m_frame->ShowWindow(SW_SHOWMAXIMIZED);
    if (m_frame->isVisible())
        m_frame->activateWindow();
    m_frame->UpdateTitle();
    return true;
}

// No document or an unmodified one passes without a question. After Yes the answer is
// SaveProject's own result, so a failed save also stops the caller from replacing the project.
bool CQuarnApp::SaveModified()
{
    CQuarnDoc* doc = m_doc.get();
    if (!doc || !doc->IsModified())
        return true;
    const QString text = FormatMessageText(IDP_ASK_TO_SAVE, BytesToDisplay(doc->GetTitle().GetString()));
    switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
        return doc->SaveProject();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool CQuarnApp::OpenDocumentFile(const char* path)
{
    // The path is tested before SaveModified, so an empty one is refused without prompting the
    // user.
    if (!m_doc || !path || !*path || !SaveModified())
        return false;
    // A project named from the working folder is known by its full path from here on: the last
    // project, the recent files and the scheduler's result must name it from anywhere.
    const CString full = fileops::FullPath(path);
    if (full.IsEmpty() || !m_doc->OnOpenDocument(full))
        return false;
    if (!m_doc->GetPathName().IsEmpty())
        m_recentFiles.Add(m_doc->GetPathName().GetString());
    if (m_frame)
        m_frame->UpdateTitle();
    return true;
}

bool CQuarnApp::NewDocument()
{
    if (!m_doc || !SaveModified())
        return false;
    const bool ok = m_doc->OnNewDocument();
    // The title is refreshed even when OnNewDocument fails, unlike in OpenDocumentFile, which
    // returns before that step.
    if (m_frame)
        m_frame->UpdateTitle();
    return ok;
}

void CQuarnApp::OnOpenProject()
{
    // The filter is made of pairs, a label and its pattern, each closed by a bar, with one more
    // bar to end the list.
    std::string filter = std::string("Tarnwick Quarn ") + QuarnString(IDS_PROJECTS) + " (*.kvd)|*.kvd|" +
                         QuarnString(IDS_ALL_FILES_TEXT) + " (*.*)|*.*||";
    CFileDialog dialog(true, "kvd", nullptr, filter.c_str(), m_frame.get());
    CString title;
    title.Format(QuarnString(IDS_OPEN_PROJECT), QUARN_PRODUCT_NAME);
    dialog.m_title = BytesToDisplay(title.GetString());
    // For "/home/a/x.kvd" the dialog starts in "/home/a/". Without a slash the result is -1 and no
    // folder is preset.
    const int slash = m_lastProject.ReverseFind('/');
    if (slash >= 0)
        dialog.m_initialFolder = m_lastProject.Left(slash + 1).GetString();
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName().c_str());
}

// ---- Commands ----

bool CQuarnApp::OnCommand(uint32_t id)
{
    // True means that the id belongs here, even if the dialog was cancelled or is missing; false
    // leaves the command to others.
    switch (id) {
    case ID_APP_ABOUT:
        if (m_dialogs.about)
            m_dialogs.about();
        return true;
    case ID_PROXY_SERVER: {
        // The dialog edits a copy, so cancelling leaves m_proxy, the connection manager and the
        // profile as they were.
        CProxyFields fields = m_proxy;
        if (!m_dialogs.proxy || !m_dialogs.proxy(fields))
            return true;
        // Port 0 is replaced before anything is stored, so the manager and the profile both
        // receive 80.
        if (fields.port == 0)
            fields.port = 80;
        m_proxy = fields;
        CopyProxyToManager(m_proxy);
        WriteProfileInt(kProxy, "Use", static_cast<uint32_t>(m_proxy.use));
        WriteProfileString(kProxy, "Server", m_proxy.server);
        WriteProfileInt(kProxy, "Port", static_cast<uint32_t>(m_proxy.port));
        WriteProfileString(kProxy, "Account", m_proxy.account);
        WriteProfileSecret(kProxy, "Password", m_proxy.password);
        return true;
    }
    case ID_CONNECTIONS: {
        if (!g_bDialerAvailable) {
            AfxMessageBox(IDS_NO_DIALER, MB_OK | MB_ICONINFORMATION);
            return true;
        }
        CDialerFields fields = m_dialer;
        if (!m_dialogs.connections || !m_dialogs.connections(fields))
            return true;
        m_dialer = fields;
        WriteProfileInt(kDialer, "Use", static_cast<uint32_t>(m_dialer.use));
        WriteProfileString(kDialer, "Entry", m_dialer.entry);
        WriteProfileInt(kDialer, "Retries", static_cast<uint32_t>(m_dialer.retries));
        WriteProfileString(kDialer, "Account", m_dialer.account);
        WriteProfileSecret(kDialer, "Password", m_dialer.password);
        WriteProfileString(kDialer, "Number", m_dialer.number);
        WriteProfileInt(kDialer, "DisconnectAll", m_dialer.disconnectAll);
        WriteProfileInt(kDialer, "AutoDisconnect", static_cast<uint32_t>(m_dialer.autoDisconnect));
        WriteProfileInt(kDialer, "AutoReconnect", m_dialer.autoReconnect);
        WriteProfileInt(kDialer, "ConfirmDisconnect", m_dialer.confirmDisconnect);
        return true;
    }
    case ID_FILE_OPEN:
        OnOpenProject();
        return true;
    case ID_FILE_NEW:
        NewDocument();
        return true;
    case ID_FREE_SPACE_LIMIT: {
        int32_t value = m_freeSpaceMB;
        // Changed in memory only; WriteUserSettings stores it at exit, as it does the flag toggled
        // by ID_MINIMIZE_TO_TRAY.
        if (m_dialogs.freeSpace && m_dialogs.freeSpace(value))
            m_freeSpaceMB = value;
        return true;
    }
    case ID_MINIMIZE_TO_TRAY:
        m_useTaskbar = m_useTaskbar ? 0 : 1;
        return true;
    default:
        // The four ids match the capacity of m_recentFiles. The third id gives index 2; an index
        // past the end of a shorter list is accepted but does nothing.
        if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 4) {
            const size_t index = id - ID_FILE_MRU_FILE1;
            if (index < m_recentFiles.Files().size()) {
                // Copied, not referenced, because a successful open adds to the list and may move
                // its entries.
                const std::string path = m_recentFiles.Files()[index];
                // The entry goes only if the open failed and the file no longer exists. Cancelling
                // the save prompt also counts as a failed open, but then an existing file stays
                // listed. The index is still good here, as a failed open adds nothing.
                if (!OpenDocumentFile(path.c_str()) && ::access(path.c_str(), F_OK) != 0)
                    m_recentFiles.Remove(static_cast<int>(index));
            }
            return true;
        }
        return false;
    }
}

bool CQuarnApp::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.m_nID) {
    case ID_APP_ABOUT:
        ui.Enable(static_cast<bool>(m_dialogs.about));
        return true;
    case ID_PROXY_SERVER:
        ui.Enable(static_cast<bool>(m_dialogs.proxy));
        return true;
    // Connections stays enabled even without a dialer, because OnCommand then explains the
    // situation in a message.
    case ID_CONNECTIONS:
    case ID_FILE_OPEN:
    case ID_FILE_NEW:
        ui.Enable(true);
        return true;
    case ID_FREE_SPACE_LIMIT:
        ui.Enable(static_cast<bool>(m_dialogs.freeSpace));
        return true;
    case ID_MINIMIZE_TO_TRAY:
        ui.SetCheck(m_useTaskbar ? 1 : 0);
        return true;
    default:
        if (ui.m_nID >= ID_FILE_MRU_FILE1 && ui.m_nID < ID_FILE_MRU_FILE1 + 4) {
            // With two recent files, positions 0 and 1 are enabled and positions 2 and 3 are grey.
            ui.Enable(ui.m_nID - ID_FILE_MRU_FILE1 < m_recentFiles.Files().size());
            return true;
        }
        return false;
    }
}
