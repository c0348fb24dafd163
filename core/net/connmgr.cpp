#include "core/net/connmgr.h"

#include <mutex>
#include <new>

#include "core/net/connection.h"
#include "platform/exception.h"

CConnectionManager theConnectionManager;

CConnectionManager::CConnectionManager()
    : m_useProxy(0), m_proxyPort(80), m_largeTransferLimit(4096), m_stopping(false), m_requestSent(false),
      m_connections(0, 10)
{
}

CConnectionManager::~CConnectionManager() = default;

int CConnectionManager::FindConnection(const CConnection* conn) const
{
    for (int i = 0; i < m_connections.GetCount(); ++i)
        if (m_connections[i] == conn)
            return i;
    return -1;
}

CProxySettings CConnectionManager::GetProxySettings() const
{
    // Copies of the bytes, not shared blocks: nothing of the connection's stays tied to the fields.
    CProxySettings proxy;
    proxy.useProxy = m_useProxy != 0;
    proxy.server = CString(m_proxyServer.GetString(), m_proxyServer.GetLength());
    proxy.port = m_proxyPort;
    proxy.account = CString(m_proxyAccount.GetString(), m_proxyAccount.GetLength());
    proxy.password = CString(m_proxyPassword.GetString(), m_proxyPassword.GetLength());
    return proxy;
}

bool CConnectionManager::StartConnection(const CConnectionRequest& request)
{
    CConnection* conn = nullptr;
    std::unique_lock<CCriticalSection> hold(m_lock, std::defer_lock);
    try {
        // Made before the lock is taken: no one else can reach it yet, and a worker that ends
        // meanwhile need not wait for the copying.
        conn = new CConnection(request, GetProxySettings(), this);
        hold.lock();
        if (conn->m_slot == -1)
            conn->m_slot = FindFreeSlot();
        m_connections.Add(conn);
    } catch (const CException&) {
        delete conn;
        return false;
    } catch (const std::bad_alloc&) {
        delete conn;
        return false;
    }
    // A connection whose thread cannot start must not count as active: it leaves the list again.
    // With an owner, the worker's first message, the connecting state, is queued here on its
    // behalf, with a thread held for it that starts once the state has been handled: the worker
    // would wait for that handler before anything else, and is woken only once so.
    // (Without a thread to hold, as on a thread at idle priority, the worker sends it itself.)
    const bool reserved = conn->m_ownerWnd && ReserveWorkerThread();
    if (!reserved && !StartWorkerThread([conn] { ConnectionThreadProc(conn); })) {
        int index = FindConnection(conn);
        if (index >= 0)
            m_connections.RemoveAt(index);
        delete conn;
        return false;
    }
    if (reserved) {
        conn->StoreState(CONN_CONNECTING);
        conn->m_connectingSent = true;
        PostMessageThen(conn->m_ownerWnd, WM_CONN_STATE, reinterpret_cast<WPARAM>(conn), CONN_CONNECTING,
                        [conn] { RunOnReservedWorkerThread([conn] { ConnectionThreadProc(conn); }); });
    }
    return true;
}

int CConnectionManager::FindFreeSlot()
{
    CSingleLock hold(m_lock);
    for (int slot = 0;; ++slot) {
        bool used = false;
        for (CConnection* conn : m_connections)
            if (conn->m_slot == slot) {
                used = true;
                break;
            }
        if (!used)
            return slot;
    }
}

bool CConnectionManager::RemoveConnection(CConnection* conn)
{
    if (!conn)
        return false;
    {
        CSingleLock hold(m_lock);
        int index = FindConnection(conn);
        if (index >= 0)
            m_connections.RemoveAt(index);
    }
    // Out of the list, nothing else reaches it: closing its sockets need not hold up the others.
    delete conn;
    return true;
}

void CConnectionManager::StopAll()
{
    CSingleLock hold(m_lock);
    m_stopping = true;
    // Each close takes its connection out; walking down by index ends even if one stayed.
    for (int i = m_connections.GetCount() - 1; i >= 0; --i)
        if (i < m_connections.GetCount())
            CloseConnection(m_connections[i]);
}

bool CConnectionManager::CloseConnection(CConnection* conn)
{
    CSingleLock hold(m_lock);
    int index = FindConnection(conn);
    if (index < 0)
        return false;
    if (conn->m_stop.exchange(true))
        return true;
    // Makes the worker's current socket call, and every later one, return at once.
    conn->m_wake.Wake();
    conn->SetState(CONN_IDLE, false);
    conn->m_slot = -1;
    index = FindConnection(conn); // the state handler may have changed the list
    if (index >= 0)
        m_connections.RemoveAt(index);
    return true;
}

bool CConnectionManager::CloseSlot(int slot)
{
    CSingleLock hold(m_lock);
    for (CConnection* conn : m_connections)
        if (conn->m_slot == slot)
            return CloseConnection(conn);
    return false;
}

bool CConnectionManager::IsHostBusy(const char* host)
{
    if (!host)
        return false;
    CSingleLock hold(m_lock);
    for (CConnection* conn : m_connections)
        if (conn->m_state.load() != CONN_IDLE && conn->m_url.GetHost().Equals(host))
            return true;
    return false;
}

int CConnectionManager::GetCount()
{
    CSingleLock hold(m_lock);
    return m_connections.GetCount();
}

int CConnectionManager::CountActive(bool countLargeTwice)
{
    CSingleLock hold(m_lock);
    int count = m_connections.GetCount();
    for (CConnection* conn : m_connections) {
        if (conn->m_tag < 0)
            --count;
        else if (countLargeTwice && conn->m_state.load() > CONN_CONNECTING &&
                 conn->m_contentLength.load() > m_largeTransferLimit)
            ++count;
    }
    return count;
}

void CConnectionManager::Reset()
{
    CSingleLock hold(m_lock);
    StopAll();
    m_requestSent = false;
    m_stopping = false;
}

int CConnectionManager::CheckTimeouts(CTime now, int limitSeconds, bool close)
{
    CSingleLock hold(m_lock);
    int count = 0;
    int i = 0;
    while (i < m_connections.GetCount()) {
        CConnection* conn = m_connections[i];
        std::int64_t connected = conn->m_connectTime.load();
        if (connected == 0 || now.GetTime() - conn->m_stateTime.load() <= limitSeconds) {
            ++i;
            continue;
        }
        ++count;
        if (!close) {
            ++i;
            continue;
        }
        // The worker records RS_TIMED_OUT itself when the wake reaches it.
        conn->m_timedOut = true;
        CloseConnection(conn);
        // Closing took it out of the list: the walk starts again at the first connection.
        i = FindConnection(conn) >= 0 ? i + 1 : 0;
    }
    return count;
}
