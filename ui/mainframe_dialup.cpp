// The main window's dial-up operations: connecting the application's dial-up entry before a run
// and again when its line has dropped during one.
#include <QString>

#include <climits>
#include <memory>

#include "platform/gui/guitext.h"
#include "project/dialup.h"
#include "project/stringtable.h"
#include "ui/app.h"
#include "ui/connectingdlg.h"
#include "ui/mainframe.h"
#include "ui/messages.h"

namespace
{

enum : UINT {
    IDS_RECONNECT_FAILED = 7149,
};

} // namespace

bool CMainFrame::ConnectDialup()
{
    CQuarnApp* app = QuarnApp();
    if (!g_bDialerAvailable || !app)
        return false;
    const CDialerFields& dialer = app->m_dialer;
    if (DialerIsConnectedByName(dialer.entry.c_str()))
        return true;
    CDialRequest request;
    request.entry = dialer.entry.c_str();
    // The redials after the first attempt; a stored count past the top still gives a number.
    request.tries = dialer.retries >= INT_MAX ? INT_MAX : dialer.retries + 1;
    request.account = dialer.account.c_str();
    request.password = dialer.password.c_str();
    request.number = dialer.number.c_str();
    request.hangUpOthers = dialer.disconnectAll != 0;
    auto window = std::make_unique<CConnectingDlg>(request, this);
    const bool connected = window->Run() == CDialSession::RESULT_CONNECTED;
    if (connected) {
        // The system's own status window of the connection, if one came up, goes out of the way.
        const QString title = QStringLiteral("Connected to ") + BytesToDisplay(dialer.entry);
        if (QWidget* status = FindWindowByTitle(title)) {
            status->setAttribute(Qt::WA_ShowWithoutActivating);
            status->showMinimized();
        }
    }
    window.reset();
    return connected;
}

bool CMainFrame::Reconnect()
{
    if (QWidget* asking = FindWindowByTitle(QStringLiteral("Reestablish Connection")))
        asking->close();
    return ConnectDialup();
}

LRESULT CMainFrame::OnReconnect()
{
    if (!g_bDialerAvailable)
        return 0;
    if (ConnectDialup())
        return 1;
    ::ShowInfoMessage(QuarnString(IDS_RECONNECT_FAILED));
    PostMessage(GetSafeHwnd(), WM_COMMAND, ID_PROJECT_ABORT, 0);
    return 0;
}
