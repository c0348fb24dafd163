/*
 * Lets the user edit proxy settings and closes with OK only when they are usable or the proxy is
 * switched off. DoDataExchange ties the public members to the controls, and ApplyEnabling reads
 * the controls back through it before it greys or enables the four fields. Autoconfigure borrows
 * the global connection manager to detect settings, then puts the manager's values back. OnOK
 * leaves the accepted values in the members and does not write them to the manager.
 */
#include "ui/proxydlg.h"

#include "core/net/connmgr.h"
#include "platform/ascii.h"
#include "platform/gui/ddx.h"
#include "platform/gui/msgbox.h"
#include "ui/dialogres.h"

namespace
{

enum : uint32_t {
    IDS_PROXY_NO_PORT = 7028,
    IDS_PROXY_BAD_ADDRESS = 7029,
};

// The ports a proxy can listen on.
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

// The host-name character set, made once.
const bool* HostNameCharacters()
{
    // Indexed by unsigned char, so a byte of 128 or more stays inside the 256 entries and is
    // refused.
    static const struct Table {
        bool allowed[256] = {};
        Table()
        {
            for (const unsigned char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789.-"))
                allowed[c] = true;
        }
    } table;
    return table.allowed;
}

std::string TrimmedLowerCase(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    // Testing end > begin first makes an all-blank text come out empty instead of running past its
    // start.
    while (end > begin && IsSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::string out = text.substr(begin, end - begin);
    for (char& c : out)
        c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

CProxyDlg::CProxyDlg(QWidget* parent) : CDialog(IDD_PROXY, parent)
{
}

bool CProxyDlg::IsHostName(const std::string& address)
{
    const bool* allowed = HostNameCharacters();
    for (const unsigned char c : address)
        if (!allowed[c])
            return false;
    return true;
}

bool CProxyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyEnabling();
    return true;
}

void CProxyDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_PROXY_ADDRESS, m_address);
    DDX_Check(dx, IDC_PROXY_USE, m_useProxy);
    DDX_Text(dx, IDC_PROXY_PORT, m_port);
    DDX_Text(dx, IDC_PROXY_ACCOUNT, m_account);
    DDX_Text(dx, IDC_PROXY_PASSWORD, m_password);
}

void CProxyDlg::ApplyEnabling()
{
    // m_useProxy must be fresh from the check box before it decides the enabling below.
    UpdateData(true);
    for (uint32_t id : {IDC_PROXY_ADDRESS, IDC_PROXY_PORT, IDC_PROXY_ACCOUNT, IDC_PROXY_PASSWORD})
        EnableItem(id, m_useProxy != 0);
}

bool CProxyDlg::OnCommand(uint32_t id, int code)
{
    if (code != BN_CLICKED)
        return false;
    if (id == IDC_PROXY_USE) {
        ApplyEnabling();
        return true;
    }
    if (id == IDC_PROXY_AUTOCONFIGURE) {
        Autoconfigure();
        return true;
    }
    return false;
}

void CProxyDlg::Autoconfigure()
{
    // The manager's own settings stay as they are until OK.
    const CString server = theConnectionManager.m_proxyServer;
    const int port = theConnectionManager.m_proxyPort;
    const BYTE use = theConnectionManager.m_useProxy;
    // Detection writes into the manager itself, hence the three values saved above and restored
    // below.
    theConnectionManager.DetectProxy(0);
    m_address = theConnectionManager.m_proxyServer.GetString();
    m_port = theConnectionManager.m_proxyPort;
    m_useProxy = theConnectionManager.m_useProxy ? 1 : 0;
    theConnectionManager.m_proxyServer = server;
    theConnectionManager.m_proxyPort = port;
    theConnectionManager.m_useProxy = use;
    // Only the three detected controls change: an account or password typed meanwhile stays.
    SetDlgItemText(IDC_PROXY_ADDRESS, m_address);
    SetDlgItemText(IDC_PROXY_PORT, std::to_string(m_port));
    CheckDlgButton(IDC_PROXY_USE, m_useProxy);
    // This must follow the control updates: it reads the controls back into the members, and stale
    // controls would overwrite the detected values.
    ApplyEnabling();
}

void CProxyDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    if (!m_useProxy) {
        EndDialog(IDOK);
        return;
    }
    // Zero gets its own message, so the range check below is left with values such as -1 or 70000.
    if (m_port == 0) {
        AfxMessageBox(IDS_PROXY_NO_PORT, MB_OK | MB_ICONWARNING);
        if (QWidget* port = GetDlgItem(IDC_PROXY_PORT))
            port->setFocus();
        return;
    }
    // A port no proxy can have gets the standard range message.
    CDataExchange range(this, true);
    range.PrepareCtrl(IDC_PROXY_PORT);
    DDV_MinMaxInt(range, m_port, kLowestPort, kHighestPort);
    if (range.Failed())
        return;
    // Lower-casing has to precede the check, whose table holds no capitals: " Proxy.LAN " becomes
    // "proxy.lan" and passes.
    m_address = TrimmedLowerCase(m_address);
    if (!IsHostName(m_address)) {
        AfxMessageBox(IDS_PROXY_BAD_ADDRESS, MB_OK | MB_ICONWARNING);
        if (QWidget* address = GetDlgItem(IDC_PROXY_ADDRESS))
            address->setFocus();
        return;
    }
    EndDialog(IDOK);
}
