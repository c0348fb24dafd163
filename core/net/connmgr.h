// CConnectionManager: the one registry of running requests, with the proxy settings that every
// connection uses and the shared flags of a run. theConnectionManager lives for the whole process.
#pragma once

#include <atomic>

#include "core/base/buf.h"
#include "core/base/growarray.h"
#include "core/base/url.h"
#include "core/net/connrequest.h"
#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/types.h"

class CConnection;

// Ordinary requests take slots 0, 1, ...; the robots-file request of a newly met server this one.
constexpr int ROBOTS_SLOT = 11;

class CConnectionManager
{
public:
    CConnectionManager();
    ~CConnectionManager();
    CConnectionManager(const CConnectionManager&) = delete;
    CConnectionManager& operator=(const CConnectionManager&) = delete;

    // Starts one request on a worker thread; false when it cannot (nothing is registered then).
    // The connection copies the request and the proxy fields as they stand now: a later change of
    // either reaches only the requests started after it.
    bool StartConnection(const CConnectionRequest& request);
    // The proxy fields as one value, copied (call on the thread that writes them).
    CProxySettings GetProxySettings() const;
    // Smallest slot number that no registered connection has.
    int FindFreeSlot();
    // Unregisters the connection when still registered and deletes it; true for a non-null one.
    bool RemoveConnection(CConnection* conn);
    // Sets m_stopping and closes every registered connection, last registered first.
    void StopAll();
    // Stops one registered connection and unregisters it (its thread still ends and deletes it);
    // false when it is not registered. Call on the owner window's thread: the state message is
    // sent while the lock is held.
    bool CloseConnection(CConnection* conn);
    // CloseConnection on the first registered connection with that slot; false when none.
    bool CloseSlot(int slot);
    // True when a registered connection that is not idle has exactly this host (with case).
    bool IsHostBusy(const char* host);
    int GetCount();
    // Registered connections, less robots files and probes; with countLargeTwice, those past
    // connecting whose content length exceeds m_largeTransferLimit count twice.
    int CountActive(bool countLargeTwice);
    // StopAll, then clears m_requestSent and m_stopping.
    void Reset();
    // Counts the connected connections whose last state change lies more than limitSeconds before
    // now; with close, each is closed as timed out.
    int CheckTimeouts(CTime now, int limitSeconds, bool close);
    // Fills the proxy fields from the user's settings (core/proxydetect.cpp).
    void DetectProxy(int mode);

    // Written on the user interface thread only, and read there: each connection takes its own
    // copy when it starts (StartConnection), so the workers never read them.
    BYTE m_useProxy;
    CString m_proxyServer;
    int m_proxyPort;
    CString m_proxyAccount;
    CString m_proxyPassword;
    DWORD m_largeTransferLimit;

    std::atomic<bool> m_stopping;
    std::atomic<bool> m_requestSent;

    CGrowArray<CConnection*> m_connections;
    CCriticalSection m_lock;

private:
    int FindConnection(const CConnection* conn) const;
};

extern CConnectionManager theConnectionManager;
