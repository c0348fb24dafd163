/*
 * Runs the scheduler's window and turns its messages into work. Create restores the placement,
 * loads the frame and binds the list to the document, then publishes the window handle. From then
 * on WindowProc hands timer ticks, finished runs and tray clicks to their handlers, which pass
 * them on to the document or the application object. The document is borrowed, and until Create
 * has stored it ticks and finished runs do nothing. Closing saves the placement first, then either
 * puts the window away or ends the program.
 */
#include "scheduler/gui/mainframe.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QWhatsThis>

#include "platform/gui/guitext.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/tray.h"
#include "platform/programpaths.h"
#include "scheduler/gui/newproject.h"
#include "scheduler/gui/quarnplanapp.h"
#include "scheduler/gui/resources.h"
#include "scheduler/maindoc.h"
#include "scheduler/regvalue.h"
#include "scheduler/runcontext.h"
#include "scheduler/strformat.h"
#include "scheduler/stringtable.h"

namespace
{

CMainFrame* g_frame = nullptr;

const char kPlacementValue[] = "Settings\\Frame";

} // namespace

CMainFrame::CMainFrame()
{
    // Get returns this window from here on, before Create has run, so List() can still be null.
    g_frame = this;
    setObjectName(QStringLiteral("mainframe"));
}

CMainFrame::~CMainFrame()
{
    // The handle is withdrawn first, so that run threads no longer pick up a window that is going
    // away.
    PublishMainWindow(0);
    if (g_frame == this)
        g_frame = nullptr;
}

CMainFrame* CMainFrame::Get()
{
    return g_frame;
}

bool CMainFrame::Create(CMainDoc* document, int& showCmd)
{
    m_document = document;
    // The title is the product name alone; the window starts hidden.
    setWindowTitle(LoadResString(IDS_APP_TITLE));
    setWindowIcon(LoadIcon(IDR_MAINFRAME_RES));
    RestorePlacement(showCmd);
    // On failure the list stays null and no handle is published.
    if (!LoadFrame(IDR_MAINFRAME_RES, LoadResString(IDS_TOOLBAR)))
        return false;
    m_list = new CMainList(this);
    setCentralWidget(m_list);
    m_list->SetSource(&document->m_items, true);
    // Comes last, so that a run reporting to this handle finds the document and the list in place.
    PublishMainWindow(GetSafeHwnd());
    return true;
}

void CMainFrame::RestorePlacement(int& showCmd)
{
    unsigned char record[REG_RECORD_SIZE];
    CRegValue value(kPlacementValue);
    // Without a readable record the window gets a default size and showCmd stays as it was given.
    if (!value.ReadRecord(record)) {
        resize(640, 360);
        return;
    }
    WindowPlacement placement;
    placement.FromBytes(record);
    if (placement.minX == -1)
        placement.minX = 0;
    if (placement.maxX == -1)
        placement.maxX = -2;
    // The normal rectangle is applied for every start, so that a window first shown from the
    // tray appears where it was; the stored state only matters for a start shown normally.
    if (!SetWindowPlacement(placement))
        resize(640, 360);
    // Any other command, such as a hidden start, is kept. For a normal start, a record saved
    // maximised turns SW_SHOWNORMAL into SW_SHOWMAXIMIZED, while one saved minimised still opens
    // normally.
    if (showCmd == SW_SHOWNORMAL) {
        if (placement.showCmd == SW_SHOWMAXIMIZED)
            showCmd = SW_SHOWMAXIMIZED;
        else if (placement.showCmd == SW_SHOWMINIMIZED)
            showCmd = SW_SHOWNORMAL;
    }
}

void CMainFrame::SavePlacement()
{
    WindowPlacement placement;
    // A minimised window writes nothing, so the record from the last save stays for the next
    // start.
    if (!GetWindowPlacement(placement) || isMinimized())
        return;
    placement.flags = isMaximized() ? WindowPlacement::WPF_RESTORETOMAXIMIZED : 0;
    unsigned char record[REG_RECORD_SIZE];
    placement.ToBytes(record);
    CRegValue(kPlacementValue).WriteRecord(record);
}

void CMainFrame::OnClose()
{
    SavePlacement();
    CQuarnplanApp* app = CQuarnplanApp::Get();
    // While activated, closing keeps the window object and the program alive, so that items can
    // still come due. Otherwise the window is destroyed and the event loop is told to quit.
    if (app && app->IsActivated()) {
        // Without a tray nothing would bring a hidden window back: it is minimised instead.
        if (CTrayIcon::IsTrayAvailable())
            hide();
        else
            showMinimized();
        return;
    }
    DestroyWindow();
    QCoreApplication::quit();
}

void CMainFrame::OnTimer(UINT id)
{
    if (id != IDT_SCHEDULE_TICK || !m_document)
        return;
    CQuarnplanApp* app = CQuarnplanApp::Get();
    // Done before the suspend check, so pending reports appear even while nothing may start.
    if (app)
        app->ShowPendingReports();
    // Nothing starts while suspended, nor while New... waits for the main program.
    if ((app && app->IsSuspended()) || IsWaitingForNewProject())
        return;
    m_document->RunDueItems(CTimeValue::GetCurrentTime());
}

LRESULT CMainFrame::OnRunFinished(WPARAM slot, LPARAM how)
{
    if (!m_document)
        return 0;
    // The slot says which run ended. The document's answer becomes 1 or 0.
    return m_document->OnRunFinished(static_cast<uint32_t>(slot), how) ? 1 : 0;
}

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM mouseMessage)
{
    if (mouseMessage == WM_LBUTTONDOWN) {
        ShowAndRaise();
    } else if (mouseMessage == WM_RBUTTONDOWN) {
        // Other mouse messages, button releases included, change nothing but are also answered
        // with 1.
        if (CQuarnplanApp* app = CQuarnplanApp::Get())
            app->OnSuspend();
    }
    return 1;
}

void CMainFrame::ShowAndRaise()
{
    showNormal();
    raise();
    activateWindow();
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMER:
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_RUN_FINISHED:
        return OnRunFinished(wParam, lParam);
    case WM_TRAYNOTIFY:
        return OnTrayNotify(wParam, lParam);
    default:
        return CFrameWnd::WindowProc(msg, wParam, lParam);
    }
}

bool CMainFrame::OnCommand(uint32_t id)
{
    switch (id) {
    case ID_HELP:
        OnHelp();
        return true;
    case ID_CONTEXT_HELP:
        QWhatsThis::enterWhatsThisMode();
        return true;
    default:
        return CFrameWnd::OnCommand(id);
    }
}

void CMainFrame::OnHelp()
{
    // The program's help is HTML beside it, opened in the browser at the product's topic.
    const std::string path = ProgramFolder() + "quarnplan.html";
    // The path is held as bytes in the file system's encoding and must be decoded before Qt can
    // use it.
    const QString file = QFile::decodeName(QByteArray::fromStdString(path));
    if (!QFile::exists(file)) {
        AfxMessageBox(BytesToDisplay(FormatString(CStrRef::LoadString(IDS_NO_HELP_FILE), CStrRef(path.c_str())).CStr()),
                      MB_OK | MB_ICONWARNING);
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    url.setFragment(LoadResString(IDS_APP_TITLE));
    QDesktopServices::openUrl(url);
}
