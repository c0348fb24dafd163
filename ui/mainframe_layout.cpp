// The main window's placement and bar layout in the profile, its tray icon and dropped files.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QToolBar>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/gui/toolbar.h"
#include "platform/profile.h"
#include "ui/app.h"
#include "ui/mainframe.h"
#include "ui/resources.h"

namespace
{

const char kSettings[] = "Settings";

// Compares the text after the last dot with an extension given without its dot. Only the letters A
// to Z are folded, so the result doesn't depend on the locale. A path with no dot has an empty
// extension, and a dot in a folder name does no harm: "a.b/c" gives "b/c", which has the wrong
// length for "kvd".
bool SameExtensionNoCase(const std::string& path, const char* extension)
{
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    const size_t n = std::char_traits<char>::length(extension);
    if (ext.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char a = ext[i], b = extension[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

// The order of the ten numbers is the stored format and has to stay the same as in ParsePlacement,
// or profiles already written are misread. Ten numbers of at most 11 characters and nine commas
// make 119, so the buffer can't overflow.
std::string FormatPlacement(const WindowPlacement& p)
{
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY, p.maxX,
                  p.maxY, p.left, p.top, p.right, p.bottom);
    return text;
}

// Reads back what FormatPlacement wrote. The result is assigned only after all ten numbers have
// been read, so a failure, which includes an empty text, leaves the caller's placement as it was.
// Text after the tenth number is ignored.
bool ParsePlacement(const std::string& text, WindowPlacement& placement)
{
    long long values[10];
    const char* p = text.c_str();
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            if (*p != ',')
                return false;
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        values[i] = std::strtoll(p, &end, 10);
        // One range serves both the unsigned fields and the signed ones, so a coordinate may also
        // come in its unsigned form: 4294967295 ends up as -1.
        if (end == p || errno == ERANGE || values[i] < INT32_MIN || values[i] > UINT32_MAX)
            return false;
        p = end;
    }
    WindowPlacement out;
    out.flags = static_cast<uint32_t>(values[0]);
    out.showCmd = static_cast<uint32_t>(values[1]);
    int32_t* fields[8] = {&out.minX, &out.minY, &out.maxX, &out.maxY, &out.left, &out.top, &out.right, &out.bottom};
    for (int i = 0; i < 8; ++i)
        *fields[i] = static_cast<int32_t>(values[i + 2]);
    placement = out;
    return true;
}

void CMainFrame::RestorePlacement()
{
    CQuarnApp* app = QuarnApp();
    const int startShow = app ? app->m_nCmdShow : SW_SHOWNORMAL;
    WindowPlacement placement;
    if (!ParsePlacement(GetProfileString(kSettings, "Windows"), placement)) {
        ShowWindow(startShow);
        return;
    }
    if (placement.minX == -1)
        placement.minX = 0;
    if (placement.maxX == -1)
        placement.maxX = -2;
    if (startShow != SW_SHOWNORMAL)
        return;
    // A stored maximized or minimized state is not applied here; it only sets the application's
    // show command. A window stored as minimized therefore starts as a normal one.
    if (placement.showCmd == SW_SHOWMAXIMIZED) {
        if (app)
            app->m_nCmdShow = SW_SHOWMAXIMIZED;
    } else if (placement.showCmd == SW_SHOWMINIMIZED) {
        if (app)
            app->m_nCmdShow = SW_SHOWNORMAL;
    } else {
        SetWindowPlacement(placement);
        ShowWindow(static_cast<int>(placement.showCmd));
    }
}

// A minimized window or one in the tray saves nothing, neither placement nor bars, so the values
// from the last ordinary state stay in the profile.
void CMainFrame::SavePlacement()
{
    WindowPlacement placement;
    if (!GetWindowPlacement(placement) || isMinimized() || m_inTray)
        return;
    placement.flags = isMaximized() ? WindowPlacement::WPF_RESTORETOMAXIMIZED : 0;
    WriteProfileString(kSettings, "Windows", FormatPlacement(placement));
    const QByteArray layout = SaveBarState();
    WriteProfileBinary(kSettings, "Layout", std::string(layout.constData(), static_cast<size_t>(layout.size())));
}

void CMainFrame::RestoreBarLayout()
{
    std::string layout;
    if (GetProfileBinary(kSettings, "Layout", layout) && !layout.empty())
        RestoreBarState(QByteArray(layout.data(), static_cast<qsizetype>(layout.size())));
}

// ---- Tray ----

bool CMainFrame::HideToTray()
{
    // Only a desktop that shows the icon gets the window hidden behind it.
    if (!CTrayIcon::IsTrayAvailable())
        return false;
    // The icon has to be in place before the window is hidden. If adding it fails, the window
    // stays on the screen and the user still has a way to reach it.
    if (!m_trayIcon.Add(GetSafeHwnd(), WM_TRAYNOTIFY, IDR_MAINFRAME, LoadIcon(IDR_MAINFRAME),
                        QStringLiteral("Tarnwick Quarn")))
        return false;
    m_trayIcon.SetIconKey(IDR_MAINFRAME);
    // While this is set, SavePlacement writes nothing and changeEvent starts no second hiding;
    // RestoreFromTray clears it.
    m_inTray = true;
    hide();
    return true;
}

void CMainFrame::RestoreFromTray()
{
    m_trayIcon.Delete();
    m_inTray = false;
    // Only the minimized bit is taken out, so a window that was maximized before comes back
    // maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void CMainFrame::changeEvent(QEvent* event)
{
    CFrameWnd::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || m_inTray)
        return;
    CQuarnApp* app = QuarnApp();
    if (app && app->m_useTaskbar)
        // Hidden once the state change is over, as the window system expects.
        QTimer::singleShot(0, this, [this]() {
            // The state is tested again because the window may have been restored, or hidden by
            // another call, before the timer ran.
            if (isMinimized() && !m_inTray)
                HideToTray();
        });
}

// ---- Dropped files ----

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    bool any = false;
    for (const std::string& path : paths)
        any = any || SameExtensionNoCase(path, "kvd");
    if (!any)
        return;
    CQuarnApp* app = QuarnApp();
    if (!app)
        return;
    // Every dropped file is opened in turn as the project; the last one stays open.
    for (const std::string& path : paths)
        app->OpenDocumentFile(path.c_str());
}
