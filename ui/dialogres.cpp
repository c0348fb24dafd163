// Templates of the small windows, as data.
#include "ui/dialogres.h"

// Both texts are defined ahead of the templates because kTechSupport shows them as labels beside
// its buttons.
const char QUARN_SUPPORT_WEB[] = "https://www.corvantis.example/support/quarn/";
const char QUARN_SUPPORT_MAIL[] = "support@corvantis.example";

namespace
{

// Takes the array by reference, so the compiler supplies its length and a plain pointer is
// refused. Each DialogRes gets its count this way, so a row added to a table is counted without a
// second change.
template <class T, size_t N> constexpr size_t Count(const T (&)[N])
{
    return N;
}

// Everything but the button is painted; the dialog takes the picture's size.
const CtlRes kAbout[] = {
    {CtlKind::DefPushButton, IDOK, "ok", 226, 126, 44, 14, CS_GROUP, 0},
};
// The button ends at 270 across and 140 down, just inside the 280 by 146 window; the title is
// empty.
const DialogRes kAboutRes = {"", 280, 146, kAbout, Count(kAbout)};

// The four numbers after a row's text are its left, top, width and height, followed by its style
// flags. The version and system rows have no text of their own and carry ids through which it can
// be set, whereas the fixed labels share IDC_STATIC. The version is a read-only edit, so its text
// can be selected and copied.
const CtlRes kTechSupport[] = {
    {CtlKind::Label, IDC_STATIC, "Tarnwick Quarn is supported by Corvantis Technical Support.", 10, 8, 262, 8, 0, 0},
    {CtlKind::Label, IDC_STATIC,
     "Before you write to us, please look at the help pages (Help menu, Help...).  When you write, tell us the "
     "version and the system shown below, what the project was doing, and the exact text of any message.",
     10, 22, 262, 26, 0, 0},
    {CtlKind::Label, IDC_STATIC, "Version:", 10, 56, 40, 8, 0, 0},
    {CtlKind::Edit, IDC_SUPPORT_VERSION, nullptr, 56, 54, 150, 12, CS_READONLY, 0},
    {CtlKind::Label, IDC_STATIC, "System:", 10, 72, 40, 8, 0, 0},
    {CtlKind::Label, IDC_SUPPORT_SYSTEM, nullptr, 56, 72, 216, 18, 0, 0},
    {CtlKind::Line, IDC_STATIC, nullptr, 10, 96, 262, 2, 0, 0},
    {CtlKind::PushButton, IDC_SUPPORT_WEB, "Support &Web Page", 10, 104, 84, 14, CS_GROUP, 0},
    {CtlKind::Label, IDC_STATIC, QUARN_SUPPORT_WEB, 100, 107, 172, 8, 0, 0},
    {CtlKind::PushButton, IDC_SUPPORT_MAIL, "&Mail Support", 10, 122, 84, 14, 0, 0},
    {CtlKind::Label, IDC_STATIC, QUARN_SUPPORT_MAIL, 100, 125, 172, 8, 0, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 222, 146, 50, 14, CS_GROUP, 0},
};
// The OK button ends at 272, in line with the right edge of the texts, which start at 10 and are
// 262 wide.
const DialogRes kTechSupportRes = {"Technical Support", 282, 168, kTechSupport, Count(kTechSupport)};

// The line break in the first label splits it into two lines, and its height of 20 gives them room
// where single lines take 8.
const CtlRes kFreeSpace[] = {
    {CtlKind::Label, IDC_STATIC,
     "Stop running the project if the amount of free space on disk drops below\n(Enter zero to disable free space "
     "checking.)",
     7, 7, 296, 20, 0, 0},
    {CtlKind::Edit, IDC_FREE_SPACE_MB, nullptr, 7, 32, 44, 12, CS_RIGHT | CS_GROUP, 0},
    {CtlKind::Label, IDC_STATIC, "megabytes.", 56, 34, 60, 8, 0, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 198, 52, 50, 14, CS_GROUP, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 253, 52, 50, 14, 0, 0},
};
// OK ends at 248 and Cancel starts at 253; Cancel ends at 303, where the label above ends as well.
const DialogRes kFreeSpaceRes = {"Free Space Limit", 310, 74, kFreeSpace, Count(kFreeSpace)};

// As in a Windows template, the access key of a label leads to the control after it, so
// "&Address:" and its like have to stay directly before their edits. The colon at 183 sits between
// the address, which ends at 180, and the port, which starts at 189. The password edit hides what
// is typed.
const CtlRes kProxy[] = {
    {CtlKind::CheckBox, IDC_PROXY_USE, "&Connect to the Internet through this proxy server:", 7, 8, 226, 10, CS_GROUP,
     0},
    {CtlKind::Label, IDC_STATIC, "&Address:", 18, 26, 34, 8, 0, 0},
    {CtlKind::Edit, IDC_PROXY_ADDRESS, nullptr, 54, 24, 126, 12, 0, 0},
    {CtlKind::Label, IDC_STATIC, ":", 183, 26, 4, 8, 0, 0},
    {CtlKind::Edit, IDC_PROXY_PORT, nullptr, 189, 24, 40, 12, CS_RIGHT, 0},
    {CtlKind::Label, IDC_STATIC, "If your proxy requires a password, enter it here:", 7, 46, 226, 8, 0, 0},
    {CtlKind::Label, IDC_STATIC, "Proxy Accou&nt", 18, 62, 60, 8, 0, 0},
    {CtlKind::Edit, IDC_PROXY_ACCOUNT, nullptr, 80, 60, 100, 12, 0, 0},
    {CtlKind::Label, IDC_STATIC, "Proxy Pass&word", 18, 78, 60, 8, 0, 0},
    {CtlKind::Edit, IDC_PROXY_PASSWORD, nullptr, 80, 76, 100, 12, CS_PASSWORD, 0},
    {CtlKind::PushButton, IDC_PROXY_AUTOCONFIGURE, "Autoconfigure", 7, 100, 60, 14, CS_GROUP, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 125, 100, 50, 14, 0, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 180, 100, 50, 14, 0, 0},
};
const DialogRes kProxyRes = {"Proxy Server", 238, 122, kProxy, Count(kProxy)};

// The status row has no text here; CConnectingDlg::SetStatusText fills it while the session dials.
// The button is IDCANCEL, so a click reaches OnCancel and cancels the session. It is centred: 68
// on either side of its 50 make the width of 186.
const CtlRes kConnecting[] = {
    {CtlKind::Label, IDC_CONNECTING_STATUS, nullptr, 10, 12, 166, 8, CS_CENTER, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 68, 32, 50, 14, CS_GROUP, 0},
};
const DialogRes kConnectingRes = {"Connecting...", 186, 54, kConnecting, Count(kConnecting)};

// The order of the radio buttons is also their stored value. CS_GROUP starts a group, and
// DDX_Radio counts from its first button: IDC_DIAL_DEFAULT is 0 and IDC_DIAL_THIS_ENTRY 1, then
// IDC_DIAL_NEVER is 0, IDC_DIAL_AT_PROJECT_END 1 and IDC_DIAL_AT_EXIT 2. The CS_GROUP on the drop
// list and on the confirmation box closes the group before it. Moving a button or dropping a flag
// would change what the numbers mean. The 40 that ends three edit rows equals
// CConnectionsDlg::MAX_TEXT, so change them together.
const CtlRes kConnections[] = {
    {CtlKind::RadioButton, IDC_DIAL_DEFAULT, "Use your &default Internet connection", 7, 8, 200, 10, CS_GROUP, 0},
    {CtlKind::RadioButton, IDC_DIAL_THIS_ENTRY, "&Use this connection:", 7, 23, 90, 10, 0, 0},
    {CtlKind::DropList, IDC_DIAL_ENTRY, nullptr, 100, 21, 160, 80, CS_GROUP, 0},
    {CtlKind::Label, IDC_STATIC, "&Account:", 20, 41, 70, 8, 0, 0},
    {CtlKind::Edit, IDC_DIAL_ACCOUNT, nullptr, 100, 39, 110, 12, 0, 40},
    {CtlKind::Label, IDC_STATIC, "&Password:", 20, 57, 70, 8, 0, 0},
    {CtlKind::Edit, IDC_DIAL_PASSWORD, nullptr, 100, 55, 110, 12, CS_PASSWORD, 40},
    {CtlKind::Label, IDC_STATIC, "P&hone number:", 20, 73, 70, 8, 0, 0},
    {CtlKind::Edit, IDC_DIAL_NUMBER, nullptr, 100, 71, 110, 12, 0, 40},
    {CtlKind::Label, IDC_STATIC, "&Redial attempts:", 20, 89, 70, 8, 0, 0},
    {CtlKind::Edit, IDC_DIAL_RETRIES, nullptr, 100, 87, 36, 12, CS_RIGHT, 0},
    {CtlKind::CheckBox, IDC_DIAL_HANG_UP_OTHERS, "Disconnect all &other open connections before opening this one", 20,
     105, 260, 10, 0, 0},
    {CtlKind::CheckBox, IDC_DIAL_RECONNECT, "If the connection is closed prematurely, reconnect automatically", 20, 119,
     260, 10, 0, 0},
    {CtlKind::Line, IDC_STATIC, nullptr, 7, 136, 276, 2, 0, 0},
    {CtlKind::RadioButton, IDC_DIAL_NEVER, "Don't d&isconnect", 7, 144, 200, 10, CS_GROUP, 0},
    {CtlKind::RadioButton, IDC_DIAL_AT_PROJECT_END, "Disconnect whenever a project is &completed or stopped", 7, 157,
     240, 10, 0, 0},
    {CtlKind::RadioButton, IDC_DIAL_AT_EXIT, "Disconnect when Tarnwick Quarn &terminates", 7, 170, 240, 10, 0, 0},
    {CtlKind::CheckBox, IDC_DIAL_CONFIRM, "Ask before disconnecting", 7, 186, 200, 10, CS_GROUP, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 178, 200, 50, 14, CS_GROUP, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 233, 200, 50, 14, 0, 0},
};
// The height of 222 leaves 8 below the buttons, which end at 214.
const DialogRes kConnectionsRes = {"Connections", 290, 222, kConnections, Count(kConnections)};

} // namespace

// Has to run before one of these dialogs looks up its template, since the dialog classes name
// theirs only by id. The templates and their rows are static data, so they stay valid for the
// whole run of the program.
void AddDialogResources(CResourceTable& table)
{
    table.AddDialog(IDD_ABOUTBOX, kAboutRes);
    table.AddDialog(IDD_TECH_SUPPORT, kTechSupportRes);
    table.AddDialog(IDD_FREE_SPACE, kFreeSpaceRes);
    table.AddDialog(IDD_PROXY, kProxyRes);
    table.AddDialog(IDD_CONNECTING, kConnectingRes);
    table.AddDialog(IDD_CONNECTIONS, kConnectionsRes);
}
