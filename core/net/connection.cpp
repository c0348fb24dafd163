// A connection's own steps: its fields, the state messages, the connect to the proxy or the
// server, and the worker thread that runs the steps and reports the end.
#include "core/net/connection.h"

#include "core/net/connmgr.h"
#include "platform/ascii.h"
#include "platform/exception.h"

#include <new>

namespace
{

std::int64_t Now()
{
    return CTime::GetCurrentTime().GetTime();
}

// False for a host holding a byte that no server name can hold: control bytes, blanks and DEL,
// which would also break the Host line, and the delimiters of an address's server part (a user
// name, a port, a path, a query). Anything else ('_' of many real names, bytes from 0x80) is
// for the name lookup to judge.
bool CanBeHost(const CBuf& host)
{
    for (int i = 0; i < host.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (c <= 0x20 || c == 0x7F)
            return false;
        switch (c) {
        case '/':
        case '\\':
        case '?':
        case '#':
        case '@':
        case ':':
        case '[':
        case ']':
            return false;
        default:
            break;
        }
    }
    return true;
}

// After a step cut short by a platform exception (memory running out): the status already set
// stays, but a success status would pass the part received off as the whole file.
void CutShort(CConnection* conn)
{
    if (conn->m_status >= 200 && conn->m_status <= 299)
        conn->m_status = RS_RECEIVE_FAILED;
}

} // namespace

CConnection::CConnection(const CConnectionRequest& request, const CProxySettings& proxy, CConnectionManager* manager)
    : m_url(request.url), m_serverAddr(request.serverAddr), m_ownerWnd(request.ownerWnd), m_slot(request.slot),
      m_tag(request.tag), m_htmlOnly(request.htmlOnly ? 1 : 0), m_referer(request.referer),
      m_userAgent(request.userAgent), m_modifiedSince(request.modifiedSince), m_minSize(request.minSize),
      m_maxSize(request.maxSize), m_account(request.account), m_password(request.password), m_probeX(request.probeX),
      m_probeY(request.probeY), m_notBefore(request.notBefore), m_notAfter(request.notAfter),
      m_post(request.post ? 1 : 0), m_postBody(request.postBody), m_extraHeaders(request.extraHeaders),
      m_body(0, 16384), m_status(0), m_contentLength(0), m_redirect(SCHEME_HTTP, 80, "", "/", ""), m_elapsed(0),
      m_noHeader(0), m_spillFolder(request.spillFolder), m_memoryLimit(request.memoryLimit), m_received(0),
      m_proxy(proxy), m_manager(manager), m_thread(std::thread::id()), m_state(CONN_IDLE), m_connectTime(0),
      m_stateTime(0), m_stop(false), m_timedOut(false), m_ftpCode(0)
{
    m_body.SetGrowStep(16384);
}

CConnection::~CConnection()
{
    m_socket.Close();
    m_ctrlSocket.Close();
}

bool CConnection::IsStopping() const
{
    return m_stop.load() || (m_manager && m_manager->m_stopping.load());
}

void CConnection::StoreState(int state)
{
    m_state = state;
    m_stateTime = Now();
}

void CConnection::SetState(int state, bool useTimeout)
{
    StoreState(state);
    if (!m_ownerWnd)
        return;
    WPARAM w = reinterpret_cast<WPARAM>(this);
    if (useTimeout)
        SendMessageTimeout(m_ownerWnd, WM_CONN_STATE, w, state, SMTO_NORMAL, CONN_STATE_TIMEOUT_MS, nullptr);
    else
        SendMessage(m_ownerWnd, WM_CONN_STATE, w, state);
}

bool CConnection::CreateSockets()
{
    m_body.Empty();
    m_contentType.Empty();
    m_redirect.Clear();
    m_contentLength = 0;
    m_status = 0;
    m_received = 0;
    m_headerDone = false;
    m_lengthGiven = false;
    m_socket.Attach(this);
    if (m_url.GetScheme() == SCHEME_FTP)
        m_ctrlSocket.Attach(this);
    return true;
}

bool CConnection::Connect()
{
    // The manager sends the connecting state for a worker it starts with an owner.
    if (!m_connectingSent)
        SetState(CONN_CONNECTING, false);
    m_connectingSent = false;
    UrlScheme scheme = m_url.GetScheme();
    if (scheme != SCHEME_HTTP && scheme != SCHEME_FTP)
        return false;
    const CBuf& host = m_url.GetHost();
    if ((m_serverAddr == 0 && host.IsEmpty()) || !CanBeHost(host)) {
        m_status = RS_CONNECT_FAILED;
        return false;
    }
    const bool viaProxy = m_proxy.useProxy;
    CConnSocket& sock = (viaProxy || scheme == SCHEME_HTTP) ? m_socket : m_ctrlSocket;
    WORD port = m_url.GetPort() ? m_url.GetPort() : CUrl::GetDefaultPort(scheme);
    long r;
    if (viaProxy) {
        const int proxyPort = m_proxy.port;
        r = (proxyPort > 0 && proxyPort <= 0xFFFF)
                ? sock.ConnectToHost(m_proxy.server, static_cast<std::uint16_t>(proxyPort), nullptr)
                : SOCK_ERROR;
    } else if (m_serverAddr) {
        r = sock.ConnectTo(m_serverAddr, port);
    } else {
        CBuf name(host);
        r = sock.ConnectToHost(name.GetText(), port, nullptr);
        std::uint32_t peer = 0;
        if (r == 0 && m_ownerWnd && sock.GetPeerAddress(&peer, nullptr)) {
            m_serverAddr = peer;
            // Reported with the requesting state that comes next (SendRequest), in one exchange.
            m_serverReportDue = true;
        }
    }
    if (r != 0) {
        // A close or a stop that cut the connect short is no failed connect.
        m_status = r == SOCK_WOKEN ? StopStatus() : static_cast<WORD>(RS_CONNECT_FAILED);
        return false;
    }
    if (!m_serverReportDue)
        m_connectTime = Now();
    return true;
}

void CConnection::ReportServerAndRequest()
{
    m_serverReportDue = false;
    const WPARAM w = reinterpret_cast<WPARAM>(this);
    // The address is reported and waited for; then, as if this thread went on after the answer,
    // the connect time and the requesting state are stored and that state goes out with its
    // quarter-second time-out, without this thread being woken in between.
    SendMessagePair(
        m_ownerWnd, WM_CONN_SERVER_ADDR, w, static_cast<LPARAM>(m_serverAddr),
        [this] {
            m_connectTime = Now();
            StoreState(CONN_REQUESTING);
        },
        WM_CONN_STATE, w, CONN_REQUESTING, CONN_STATE_TIMEOUT_MS);
}

int ConnectionThreadProc(CConnection* conn)
{
    if (!conn)
        return 0;
    conn->m_thread = std::this_thread::get_id();
    bool ok = false;
    try {
        ok = conn->CreateSockets() && conn->Connect() && conn->SendRequest() && conn->Receive();
    } catch (const CException&) {
        ok = false;
        CutShort(conn);
    } catch (const std::bad_alloc&) {
        ok = false;
        CutShort(conn);
    }
    // What the owner hands this thread while it handles the end runs once the connection is gone,
    // so that the connection's place is free meanwhile.
    CHandedWorkScope afterEnd;
    if (conn->m_ownerWnd) {
        // The end, then the idle state, in one exchange: the idle state is stored once the end
        // has been handled, as this thread would store it when the answer came.
        const WPARAM w = reinterpret_cast<WPARAM>(conn);
        SendMessagePair(
            conn->m_ownerWnd, WM_CONN_DONE, w, 0, [conn] { conn->StoreState(CONN_IDLE); }, WM_CONN_STATE, w, CONN_IDLE);
    } else {
        conn->StoreState(CONN_IDLE);
    }
    if (conn->m_manager)
        conn->m_manager->RemoveConnection(conn);
    else
        delete conn;
    return ok ? 1 : 0;
}
