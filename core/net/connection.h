// CConnection: one request to one server with everything its response produced, run on a worker
// thread of its own (ConnectionThreadProc) that reports to its owner window by sent messages.
//
// Layers, one per file: the socket that a stop can wake (core/connsocket.cpp), the connect to the
// server or the proxy and the thread's steps (core/connection.cpp), then the protocol: HTTP/1.0
// (core/http.cpp) or FTP (core/ftp.cpp). The registry of running connections is
// CConnectionManager (core/connmgr.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/base/buf.h"
#include "core/base/url.h"
#include "core/net/connrequest.h"
#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/socket.h"
#include "platform/types.h"

class CConnection;
class CConnectionManager;

// Worker messages, sent to the owner window; wParam is the CConnection.
constexpr UINT WM_CONN_STATE = WM_USER + 101;       // lParam: the ConnState
constexpr UINT WM_CONN_SERVER_ADDR = WM_USER + 102; // lParam: the server's IPv4 address (network order)
constexpr UINT WM_CONN_DONE = WM_USER + 103;        // lParam: 0; the connection is deleted right after

// The connection's state (m_state and the lParam of WM_CONN_STATE).
enum ConnState : int {
    CONN_IDLE = 0,       // finished or closed
    CONN_CONNECTING = 1, // connecting to the server or the proxy
    CONN_REQUESTING = 2, // sending the request (or the FTP dialogue)
    CONN_RECEIVING = 3,  // waiting for and reading the response
    CONN_PROGRESS = 4    // receiving, and the byte count has advanced
};

// The program's own codes in m_status.
enum RequestStatus : WORD {
    RS_TOO_LARGE = 800,
    RS_ABOVE_MAX_SIZE = 801,
    RS_BELOW_MIN_SIZE = 802,
    RS_NOT_HTML = 803,
    RS_DUPLICATE = 804, // never set by a connection
    RS_ABORTED = 805,
    RS_RECEIVE_FAILED = 806,
    RS_TIMED_OUT = 807,
    RS_CONNECT_FAILED = 808,
    RS_NO_REPLY = 809,
    RS_TOO_OLD = 810,
    RS_TOO_NEW = 811,
    RS_BAD_REDIRECT = 812,
    RS_REDIRECT_LOOP = 813
};

// Reads of the reply go no further than this per call.
constexpr int CONN_READ_SIZE = 64 * 1024;
// Memory reserved for a body ahead of its bytes, whatever its Content-Length announces; past it the
// buffer grows as the bytes arrive, in place.
constexpr int CONN_MAX_RESERVE = 32 * 1024 * 1024;
// A state message sent while requesting or receiving holds the worker at most this long.
constexpr int CONN_STATE_TIMEOUT_MS = 250;
// Progress states go out at most this often per connection; the first one and the last one that
// fell due always do, in order with the other states.
constexpr int CONN_PROGRESS_INTERVAL_MS = 50;

// A socket of one connection. Its blocking calls return early, as SOCK_WOKEN, once the
// connection is closed (the wake event) or the manager stops every connection.
class CConnSocket : public CSocket
{
public:
    CConnSocket() = default;
    ~CConnSocket();

    // Binds the socket to its connection and that connection's wake event.
    void Attach(CConnection* conn);

    // True when the connection must stop: closed by the manager, or the manager stops all.
    // The socket is closed then, so that nothing more is read from it.
    bool OnMessagePending();

    // Connects to addr:port, or to a host name or dotted address (its address to *connected).
    // 0, or SOCK_ERROR, SOCK_WOKEN, SOCK_TIMEDOUT.
    long ConnectTo(std::uint32_t addr, std::uint16_t port);
    long ConnectToHost(const char* host, std::uint16_t port, std::uint32_t* connected);
    // Sends every byte: len, or SOCK_ERROR, SOCK_WOKEN.
    long Write(const void* data, std::size_t len);
    // Waits for data: the count, 0 when the peer has ended the data, SOCK_ERROR or SOCK_WOKEN;
    // SOCK_TIMEDOUT once maxWaitMs have passed without any (-1: no limit).
    long Read(void* buf, std::size_t len, int maxWaitMs = -1);
    // Waits at most maxWaitMs until data (or the end of it) has arrived, reading nothing: 0, or
    // SOCK_ERROR, SOCK_WOKEN, SOCK_TIMEDOUT.
    long WaitForData(int maxWaitMs);

private:
    CConnection* m_conn = nullptr;
};

class CConnection
{
public:
    // From the request, the manager's proxy settings as they stand now, and the manager.
    CConnection(const CConnectionRequest& request, const CProxySettings& proxy, CConnectionManager* manager);
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // Stores the state and its time and tells the owner window: with the time-out form the
    // worker goes on after 250 ms even when the window has not answered.
    void SetState(int state, bool useTimeout);
    // Stores the state and its time only.
    void StoreState(int state);
    // Resets the response fields and readies the sockets; true on success.
    bool CreateSockets();
    // Connects to the proxy or the server (reporting the server's address after a connect by
    // name); true on success.
    bool Connect();

    // HTTP (core/http.cpp).
    bool SendRequest();         // true when the request was written
    bool Receive();             // true when the final status is below 300
    bool ParseResponseHeader(); // false while the header is not complete
    bool CheckHtml();           // true when the body is accepted as a page
    bool IsXml() const;

    // FTP (core/ftp.cpp): the dialogue on m_ctrlSocket that readies m_socket for the data.
    bool FtpRetrieve();
    bool FtpCommand(const char* command);

    // The status a stop records: RS_TIMED_OUT after the time-out sweep, else RS_ABORTED.
    WORD StopStatus() const { return m_timedOut.load() ? RS_TIMED_OUT : RS_ABORTED; }
    // True once the manager closed this connection or stops all of them.
    bool IsStopping() const;

    // Request (the fields of the request value).
    CUrl m_url;
    DWORD m_serverAddr;
    HWND m_ownerWnd;
    int m_slot;
    int m_tag;
    BYTE m_htmlOnly;
    CString m_referer;
    CString m_userAgent;
    CTime m_modifiedSince;
    DWORD m_minSize;
    DWORD m_maxSize;
    CString m_account;
    CString m_password;
    int m_probeX;
    int m_probeY;
    CTime m_notBefore;
    CTime m_notAfter;
    BYTE m_post;
    CBuf m_postBody;
    CBuf m_extraHeaders;

    // Response.
    CBuf m_body;
    CBuf m_header;
    WORD m_status;
    std::atomic<DWORD> m_contentLength; // also read by CountActive on the user interface thread
    CUrl m_redirect;
    CBuf m_contentType;
    CTime m_requestTime;
    int m_elapsed;
    BYTE m_noHeader;
    CBuf m_dateText;
    CTime m_lastModified;
    CBuf m_spillFolder;
    CBuf m_spillPath;
    DWORD m_memoryLimit;
    std::atomic<DWORD> m_received; // also read by the main window's state handler, which may run late

    // Run.
    CProxySettings m_proxy;        // copied when the request started; the manager's fields are never read
    bool m_connectingSent = false; // the manager sent the connecting state before the worker began
    CConnectionManager* m_manager;
    std::atomic<std::thread::id> m_thread; // default id until the thread has started
    std::atomic<int> m_state;
    std::atomic<std::int64_t> m_connectTime; // seconds; 0 = not connected
    std::atomic<std::int64_t> m_stateTime;   // seconds
    std::atomic<bool> m_stop;                // set once by CConnectionManager::CloseConnection
    std::atomic<bool> m_timedOut;            // set by the time-out sweep before it closes
    CWakeEvent m_wake;                       // interrupts both sockets' calls
    CConnSocket m_socket;                    // HTTP; for FTP the data
    CConnSocket m_ctrlSocket;                // FTP control
    CBuf m_ftpReply;
    int m_ftpCode;

private:
    friend class CConnSocket;
    // HTTP helpers (core/http.cpp).
    bool ParseHeader(bool dataEnded);
    bool SpillBody();
    bool CloseSpillFile();
    void GrowBody();
    bool OverHttp() const;

    CFile m_spillFile; // open from the first spill to the end of Receive

    // The server's address (after a connect by name) and the requesting state go to the owner
    // together, in one exchange.
    void ReportServerAndRequest();

    bool m_serverReportDue = false;
    bool m_headerDone = false;
    bool m_lengthGiven = false; // the reply carried a Content-Length (0 included)
};

// The worker's thread function: connect, send, receive, WM_CONN_DONE, then the connection is
// removed from its manager, which deletes it. 1 when every step succeeded, else 0.
int ConnectionThreadProc(CConnection* conn);

// The standard base64 of "account:password" as one token.
CBuf MakeBasicCredentials(const char* account, const char* password);
