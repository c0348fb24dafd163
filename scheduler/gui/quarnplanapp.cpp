/*
 * Starts the scheduler and joins its document, main window, tray icon, timer and autostart entry.
 * Start-up settles which copy runs, then makes the document and its host, then the frame, and only
 * then loads the schedule, because loading gives items their rows. Commands reach the document
 * through DocCommands or go to the application object, while the document calls back through Host
 * for dialogs and questions. The activated and suspended states are kept as members and also
 * published through scheduler-wide setters, so both have to change together.
 */
#include "scheduler/gui/quarnplanapp.h"

#include <QApplication>

#include "platform/fileops.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/guitext.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/process.h"
#include "platform/programpaths.h"
#include "scheduler/gui/mainframe.h"
#include "scheduler/gui/newproject.h"
#include "scheduler/gui/prefsdlg.h"
#include "scheduler/gui/propsheet.h"
#include "scheduler/gui/resources.h"
#include "scheduler/pathutil.h"
#include "scheduler/regpath.h"
#include "scheduler/regvalue.h"
#include "scheduler/runcontext.h"
#include "scheduler/stringtable.h"
#include "scheduler/tempstring.h"

namespace
{

CQuarnplanApp* g_app = nullptr;

const char kResultsKey[] = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\";

QString Shown(const CStrRef& bytes)
{
    return BytesToDisplay(bytes.Data(), bytes.Length());
}

CDynString Dyn(const std::string& s)
{
    return CDynString(s.data(), static_cast<uint32_t>(s.size()));
}

// A command-line flag: "-x..." always; "/x..." only with no second "/" and naming no file.
bool IsFlag(const std::string& argument)
{
    // A lone "-" or "/" is no flag; this also lets InitInstance read argument[1] of whatever
    // passes.
    if (argument.size() < 2)
        return false;
    if (argument[0] == '-')
        return true;
    // "/home/x.ini" has a second slash and counts as a path, while "/a" goes on to the file check.
    if (argument[0] != '/' || argument.find('/', 1) != std::string::npos)
        return false;
    // "/a" is also an absolute path, so it is a flag only when nothing exists under that name.
    return !PathExists(Dyn(argument));
}

QString TrayTip(bool suspended)
{
    QString tip = QStringLiteral("Tarnwick Quarn ") + LoadResString(IDS_SCHEDULER);
    if (suspended)
        tip += LoadResString(IDS_SUSPENDED_TIP);
    return tip;
}

} // namespace

// The window side of the document.
class CQuarnplanApp::Host : public CMainDocHost
{
public:
    explicit Host(CQuarnplanApp& app) : m_app(app) {}

    void RedrawList() override
    {
        if (CMainList* list = CMainList::Get())
            list->Redraw();
    }
    bool AskYesNo(const CStrRef& question) override
    {
        return AfxMessageBox(Shown(question), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    void ReportSaveFailure(const CStrRef& path) override { m_app.ReportSaveFailure(path); }
    int GetSelectedItem() override
    {
        CMainList* list = CMainList::Get();
        return list ? list->GetSelectedData() : -1;
    }
    // A negative leftOut means a new item, whose sheet gets presets; otherwise the sheet is filled
    // from the item, and the number keeps that item out of the list of other projects. The sheet
    // works on its own values and the item is written only after OK, so Cancel leaves it as it
    // was.
    bool ShowScheduleSheet(CScheduleItem& item, int leftOut) override
    {
        CMainDoc* doc = m_app.Document();
        const CTimeValue now = CTimeValue::GetCurrentTime();
        CPropSheet sheet(m_app.EntryNames(), m_app.m_pMainWnd);
        sheet.m_values.leftOut = leftOut;
        doc->FillOtherProjects(sheet.m_values.otherProjects, leftOut);
        if (leftOut < 0)
            doc->PresetNewItemSheet(sheet.m_values, now);
        else
            doc->ItemToSheet(sheet.m_values, item, now, m_app.EntryNames());
        sheet.m_page1.m_newProject = [](CDynString& project) { return RunNewProjectFlow(project); };
        const bool ok = sheet.DoModal() == IDOK;
        if (ok)
            doc->ItemFromSheet(item, sheet.m_values, m_app.EntryNames());
        // A save may have failed while the sheet was open; DoModal has returned, so the message
        // can be shown now.
        m_app.ShowPendingReports();
        return ok;
    }
    bool ShowPreferences(int32_t& conflictMode, uint32_t& waitMinutes) override
    {
        CPreferencesDlg dialog(m_app.m_pMainWnd);
        dialog.m_conflictMode = conflictMode;
        dialog.m_waitMinutes = waitMinutes;
        const bool ok = dialog.DoModal() == IDOK;
        if (ok) {
            conflictMode = dialog.m_conflictMode;
            waitMinutes = dialog.m_waitMinutes;
        }
        m_app.ShowPendingReports();
        return ok;
    }

private:
    CQuarnplanApp& m_app;
};

// The document's commands as the frame routes them.
class CQuarnplanApp::DocCommands : public CCmdTarget
{
public:
    explicit DocCommands(CMainDoc& doc) : m_doc(doc) {}
    bool OnCommand(uint32_t id) override
    {
        switch (id) {
        case ID_ADD_PROJECT:
            m_doc.OnAddProject();
            return true;
        case ID_EDIT_PROJECT:
            m_doc.OnEditProject();
            return true;
        case ID_DELETE_PROJECT:
            m_doc.OnDeleteProject();
            return true;
        case ID_RUN_PROJECT:
            m_doc.OnRunNow();
            return true;
        case ID_PREFERENCES:
            m_doc.OnPreferences();
            return true;
        default:
            return false;
        }
    }
    bool OnUpdateCommand(CCmdUI& ui) override
    {
        switch (ui.m_nID) {
        // These three act on the selected item, so they follow the selection; adding a project and
        // the preferences need none and are left alone.
        case ID_EDIT_PROJECT:
        case ID_DELETE_PROJECT:
        case ID_RUN_PROJECT:
            ui.Enable(m_doc.OnUpdateNeedSelection());
            return true;
        default:
            return false;
        }
    }

private:
    CMainDoc& m_doc;
};

CQuarnplanApp::CQuarnplanApp()
{
    g_app = this;
    SetSchedulerStarting(true);
    SetStringResourceLookup(SchedulerString);
    SetResources(&QuarnplanResources());
}

// Tears down in order of dependence: the timer goes while its window still exists, the frame goes
// before the document and command target it was given, and the document lets go of the host before
// the host is freed. Another order could leave pointers to freed objects.
CQuarnplanApp::~CQuarnplanApp()
{
    m_instance.reset(); // no request can reach a window that is going
    if (m_frame && m_frame->GetSafeHwnd())
        KillTimer(m_frame->GetSafeHwnd(), IDT_SCHEDULE_TICK);
    m_tray.Delete();
    m_frame.reset();
    if (m_document)
        m_document->SetHost(nullptr);
    m_commands.reset();
    m_host.reset();
    m_document.reset();
    SetSchedulerActivated(false);
    SetSchedulerSuspended(false);
    SetSchedulerStarting(false);
    if (g_app == this)
        g_app = nullptr;
}

CQuarnplanApp* CQuarnplanApp::Get()
{
    return g_app;
}

bool CQuarnplanApp::InitInstance(const std::vector<std::string>& arguments)
{
    // One copy per user: a later one asks the running one to show its window and ends.
    m_instance = std::make_unique<CSingleInstance>(kInstanceName);
    if (m_instance->Acquire() == InstanceState::OtherRuns) {
        CSingleInstance::RequestShow(kInstanceName, 5000);
        m_exitCode = 0;
        return false;
    }
    SetSchedulerStarting(true);
    // Qt would otherwise quit when the last visible window closes, even though the main window may
    // only be hidden behind the tray icon.
    QApplication::setQuitOnLastWindowClosed(false);
    SetRegApplicationName(CStrRef(kProductName));
    // Result keys left by runs of an earlier session mean nothing now.
    RegDeletePathKey(HKEY_LOCAL_MACHINE, CStrRef(kResultsKey));

    m_programFolder = Dyn(ProgramFolder());
    m_mainProgramPath = GetMainProgramPath();
    m_projectsFolder = Dyn(ProjectsFolder());
    m_helpFile = Concat(m_programFolder, CStrRef("quarnplan.html"));
    if (!PathExists(m_mainProgramPath)) {
        AfxMessageBox(LoadResString(IDS_NO_MAIN_PROGRAM), MB_OK | MB_ICONERROR);
        SetSchedulerStarting(false);
        return false;
    }

    bool activate = false, suspend = false;
    for (const std::string& argument : arguments) {
        if (!IsFlag(argument))
            continue;
        // Setting bit 0x20 turns an ASCII capital into its small letter: 'A' (0x41) becomes 'a'
        // (0x61). Only this letter counts, so "-activate" equals "-a".
        const char letter = static_cast<char>(argument[1] | 0x20);
        // Suspended implies activated: "-s" alone sets both, and "-a" with "-s" gives the same in
        // either order.
        if (letter == 'a')
            activate = true;
        else if (letter == 's')
            activate = suspend = true;
    }

    const std::string schedulePath = ScheduleFilePath();
    fileops::MakeFolderPath(QuarnConfigFolder().c_str(), 0700);
    m_document = std::make_unique<CMainDoc>();
    m_document->SetPathName(Dyn(schedulePath));
    // A first start writes the file, so that the Load further down has one to read.
    if (!PathExists(Dyn(schedulePath)))
        m_document->Save(); // an empty schedule
    m_host = std::make_unique<Host>(*this);
    m_commands = std::make_unique<DocCommands>(*m_document);
    m_document->SetHost(m_host.get());

    // An activated start keeps the window hidden, unless no tray could bring it back.
    if (activate)
        m_nCmdShow = CTrayIcon::IsTrayAvailable() ? SW_HIDE : SW_SHOWMINIMIZED;
    m_frame = std::make_unique<CMainFrame>();
    if (!m_frame->Create(m_document.get(), m_nCmdShow)) {
        SetSchedulerStarting(false);
        return false;
    }
    m_pMainWnd = m_frame.get();
    // A later copy's request shows the window as a click on the tray icon does.
    m_instance->Listen(m_frame->GetSafeHwnd(), WM_TRAYNOTIFY, ID_TRAY_ICON, WM_LBUTTONDOWN);
    m_frame->AddCommandTarget(m_commands.get());
    m_frame->AddCommandTarget(this);
    // Loading gives every item its row (and at-startup items their due time: still starting).
    m_document->Load(CTimeValue::GetCurrentTime());
    m_frame->ShowWindow(m_nCmdShow);

    // OnActivate toggles, and m_activated is still false here, so the call switches on. Suspending
    // comes second because OnSuspend changes the tray icon that OnActivate adds.
    if (activate)
        OnActivate();
    if (suspend)
        OnSuspend();
    // Cleared last, so that loading and the recomputations in both toggles still count as
    // start-up.
    SetSchedulerStarting(false);
    return true;
}

int CQuarnplanApp::ExitInstance()
{
    if (m_frame && m_frame->GetSafeHwnd())
        KillTimer(m_frame->GetSafeHwnd(), IDT_SCHEDULE_TICK);
    m_tray.Delete();
    return 0;
}

void CQuarnplanApp::Redraw()
{
    if (CMainList* list = CMainList::Get())
        list->Redraw();
}

// Publishes the new state and recomputes the next runs before the timer starts, so the first tick
// finds current times. Switching on adds the timer, tray icon and autostart entry; switching off
// takes all three away.
void CQuarnplanApp::OnActivate()
{
    m_activated = !m_activated;
    SetSchedulerActivated(m_activated);
    if (m_document)
        m_document->RecomputeNextRuns(CTimeValue::GetCurrentTime());
    Redraw();
    const HWND window = m_frame ? m_frame->GetSafeHwnd() : 0;
    if (m_activated) {
        // The interval is in milliseconds, one tick a second. A failure takes the state back and
        // returns before the tray icon and autostart entry are made.
        if (!SetTimer(window, IDT_SCHEDULE_TICK, 1000)) {
            AfxMessageBox(LoadResString(IDS_NO_TIMER), MB_OK | MB_ICONWARNING);
            m_activated = false;
            SetSchedulerActivated(false);
            Redraw();
            return;
        }
        m_tray.Add(window, WM_TRAYNOTIFY, ID_TRAY_ICON, LoadIcon(IDR_MAINFRAME_RES), TrayTip(false));
        m_tray.SetIconKey(IDR_MAINFRAME_RES);
        WriteAutostart();
    } else {
        m_tray.Delete();
        RemoveAutostartEntry(kInstanceName);
        KillTimer(window, IDT_SCHEDULE_TICK);
    }
}

// The timer keeps ticking; what changes for the document is the published flag and the recomputed
// run times.
void CQuarnplanApp::OnSuspend()
{
    m_suspended = !m_suspended;
    SetSchedulerSuspended(m_suspended);
    if (m_document)
        m_document->RecomputeNextRuns(CTimeValue::GetCurrentTime());
    Redraw();
    const uint32_t icon = m_suspended ? IDI_SUSPENDED : IDR_MAINFRAME_RES;
    // The key is recorded only when the tray took the new icon, so the two stay in step.
    if (m_tray.Modify(LoadIcon(icon), TrayTip(m_suspended)))
        m_tray.SetIconKey(icon);
    // The entry carries the flags, so it is rewritten: an activated scheduler that is now
    // suspended gets "-a" and "-s", and the next automatic start comes up suspended.
    WriteAutostart();
}

void CQuarnplanApp::WriteAutostart()
{
    // Failing to write it is not told: the scheduler goes on.
    WriteAutostartEntry(kInstanceName, kProductName, GetAutostartArguments());
}

// Uses "-" flags because IsFlag accepts them without looking for a file of that name. The path is
// one element of the vector and needs no quotes.
std::vector<std::string> CQuarnplanApp::GetAutostartArguments() const
{
    std::vector<std::string> arguments{ProgramPath()};
    if (m_activated)
        arguments.push_back("-a");
    if (m_suspended)
        arguments.push_back("-s");
    return arguments;
}

CDynString CQuarnplanApp::GetAutostartCommandLine() const
{
    CDynString line("\"");
    line.Append(Dyn(ProgramPath()));
    line.Append("\"");
    if (m_activated)
        line.Append(" /a");
    if (m_suspended)
        line.Append(" /s");
    return line;
}

void CQuarnplanApp::OnAppAbout()
{
    CAboutDlg about(m_pMainWnd);
    about.DoModal();
}

void CQuarnplanApp::ReportSaveFailure(const CStrRef& path)
{
    // A timer tick inside a modal window never opens a second one.
    if (GetModalDepth() > 0) {
        // Only the latest path is kept: two failures during one modal window give one message.
        m_pendingSaveFailure = path;
        return;
    }
    AfxMessageBox(LoadResString(IDP_FAILED_TO_SAVE_DOC) + QLatin1Char('\n') + Shown(path), MB_OK | MB_ICONWARNING);
}

void CQuarnplanApp::ShowPendingReports()
{
    if (m_pendingSaveFailure.IsEmpty() || GetModalDepth() > 0)
        return;
    const CDynString path = m_pendingSaveFailure;
    // Emptied before the message opens, since clearing it afterwards would wipe a failure stored
    // in the meantime. The local copy keeps the path for the call.
    m_pendingSaveFailure.Empty();
    ReportSaveFailure(path);
}

void CQuarnplanApp::OnFileOpen()
{
    // Loading clears the run state of every item: runs under way would be lost.
    if (m_document->GetLiveRunCount() > 0) {
        AfxMessageBox(LoadResString(IDS_OPEN_WHILE_RUNNING), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CFileDialog dialog(true, "ini", nullptr, "Scheduler Documents (*.ini)|*.ini||", m_pMainWnd);
    if (dialog.DoModal() != IDOK)
        return;
    m_document->SetPathName(Dyn(dialog.GetPathName()));
    m_document->Load(CTimeValue::GetCurrentTime());
    Redraw();
}

void CQuarnplanApp::OnFileSave()
{
    if (!m_document->Save())
        ReportSaveFailure(m_document->GetPathName());
}

bool CQuarnplanApp::OnCommand(uint32_t id)
{
    switch (id) {
    case ID_ACTIVATE:
        OnActivate();
        return true;
    case ID_SUSPEND:
        OnSuspend();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_FILE_SAVE:
        OnFileSave();
        return true;
    default:
        return false;
    }
}

bool CQuarnplanApp::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.m_nID) {
    case ID_ACTIVATE:
        ui.SetCheck(m_activated ? 1 : 0);
        return true;
    case ID_SUSPEND:
        // Offered only while activated, because OnSuspend alters the tray icon and autostart entry
        // that OnActivate makes.
        ui.Enable(m_activated);
        ui.SetCheck(m_suspended ? 1 : 0);
        return true;
    default:
        return false;
    }
}
