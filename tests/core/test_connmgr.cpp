// ctest-label: thread
// The connection manager and the connections' worker threads against listeners on 127.0.0.1:
// the order of the worker messages, slots, closing, stopping, counting and the time-out sweep.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "tests/core/connharness.h"
#include "tests/core/rawserver.h"
#include "tests/support/servers.h"

using namespace quarntest;

namespace
{

const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

class ConnMgr : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theConnectionManager.Reset();
        m_wakeEvents = CountWakeEvents();
    }
    void TearDown() override
    {
        rec.onMessage = nullptr;
        ResetManager();
        // Every worker ends and deletes its connection; messages still queued are handled here.
        EXPECT_TRUE(RunLoopUntil([] { return GetWorkerThreadCount() == 0; }, 5000));
        EXPECT_EQ(CountWakeEvents(), m_wakeEvents) << "a connection was left undeleted";
    }

    // Starts a request to a held-open listener and pumps until it has reached the state.
    void StartHeld(Request r, int state = CONN_PROGRESS)
    {
        r.owner = rec.hwnd();
        ASSERT_TRUE(StartRequest(r));
        size_t want = ++m_started;
        ASSERT_TRUE(RunLoopUntil([&] { return CountReached(state) >= want; }, 5000));
    }

    size_t CountReached(int state)
    {
        std::vector<CConnection*> seen;
        for (const Event& e : rec.events)
            if (e.msg == WM_CONN_STATE && e.lParam == state &&
                std::find(seen.begin(), seen.end(), e.conn) == seen.end())
                seen.push_back(e.conn);
        return seen.size();
    }

    std::vector<int> Slots()
    {
        CSingleLock hold(theConnectionManager.m_lock);
        std::vector<int> found;
        for (CConnection* c : theConnectionManager.m_connections)
            found.push_back(c->m_slot);
        return found;
    }

    Recorder rec;
    size_t m_started = 0;
    int m_wakeEvents = 0;
};

std::vector<RawStep> HeldReply(const std::string& header = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n")
{
    return {{header + "x", 0}};
}

TEST_F(ConnMgr, MessagesOfAConnectByNameArriveInOrder)
{
    RawServer server;
    ASSERT_TRUE(server.Start({{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nab", 0}, {"cd", 80}}));
    Request r;
    r.url = "http://localhost:" + std::to_string(server.Port()) + "/";
    // The worker must wait for this handler: had it gone on, its request would have reached the
    // server (and been read, which takes a quiet 60 ms after the blank line) while it sleeps.
    bool addrBeforeRequest = false;
    // What each handler finds in the connection: the fields as the worker leaves them when it
    // sends that message (the connect time is stored once the address has been handled, the idle
    // state once the end has).
    std::vector<std::pair<int, bool>> seen; // (m_state, connected) per message
    rec.onMessage = [&](UINT msg, CConnection* conn, LPARAM) {
        seen.emplace_back(conn->m_state.load(), conn->m_connectTime.load() != 0);
        if (msg == WM_CONN_SERVER_ADDR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            addrBeforeRequest = server.Requests().empty();
        }
    };
    DoneRecord d = Fetch(r, rec);
    ASSERT_NE(d.conn, nullptr);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "abcd");
    EXPECT_EQ(d.serverAddr, MakeIPv4(127, 0, 0, 1));
    EXPECT_TRUE(addrBeforeRequest);

    EXPECT_GE(CheckConnectByNameSequence(rec.EventsOf(d.conn)), 1) << "no progress between the two pieces";
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0], std::make_pair(static_cast<int>(CONN_CONNECTING), false));
    EXPECT_EQ(seen[1], std::make_pair(static_cast<int>(CONN_CONNECTING), false)); // the server's address
    EXPECT_EQ(seen[2], std::make_pair(static_cast<int>(CONN_REQUESTING), true));
    EXPECT_EQ(seen[3], std::make_pair(static_cast<int>(CONN_RECEIVING), true));
    EXPECT_EQ(seen[seen.size() - 2], std::make_pair(static_cast<int>(CONN_PROGRESS), true)); // the end
    EXPECT_EQ(seen.back(), std::make_pair(static_cast<int>(CONN_IDLE), true));
    EXPECT_EQ(theConnectionManager.GetCount(), 0);
    EXPECT_TRUE(theConnectionManager.m_requestSent.load());
}

TEST_F(ConnMgr, AKnownAddressIsConnectedWithoutLookupOrReport)
{
    RawServer server;
    ASSERT_TRUE(server.Start({{kOk, 0}}));
    Request r;
    r.url = "http://never-looked-up.invalid:" + std::to_string(server.Port()) + "/x.html";
    r.serverAddr = MakeIPv4(127, 0, 0, 1);
    DoneRecord d = Fetch(r, rec);
    EXPECT_EQ(d.status, 200);
    for (const Event& e : rec.events)
        EXPECT_NE(e.msg, WM_CONN_SERVER_ADDR);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].find("\r\nHost: never-looked-up.invalid:" + std::to_string(server.Port()) + "\r\n"),
              std::string::npos);
}

TEST_F(ConnMgr, WithoutAnOwnerNothingIsSentAndTheConnectionStillGoes)
{
    RawServer server;
    ASSERT_TRUE(server.Start({{kOk, 0}}));
    Request r;
    r.url = server.Url("/");
    ASSERT_TRUE(StartRequest(r));
    EXPECT_TRUE(RunLoopUntil([] { return theConnectionManager.GetCount() == 0 && GetWorkerThreadCount() == 0; }));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(rec.events.empty());
}

// The connecting state is queued by the manager for the worker it starts: an owner that goes
// before handling it lets the worker go on as a send to a window that has gone would, so the
// request still runs and the connection is deleted.
TEST_F(ConnMgr, AConnectionWhoseOwnerGoesBeforeItsFirstStateStillRunsAndGoes)
{
    RawServer server;
    ASSERT_TRUE(server.Start({{kOk, 0}}));
    int handled = 0;
    HWND owner = CreateMessageTarget([&](UINT, WPARAM, LPARAM) -> LRESULT {
        ++handled;
        return 1;
    });
    ASSERT_NE(owner, 0u);
    Request r;
    r.url = server.Url("/");
    r.owner = owner;
    ASSERT_TRUE(StartRequest(r));
    EXPECT_EQ(theConnectionManager.GetCount(), 1);
    DestroyMessageTarget(owner); // this thread has not pumped: the state was never handled
    EXPECT_TRUE(RunLoopUntil([] { return theConnectionManager.GetCount() == 0 && GetWorkerThreadCount() == 0; }));
    EXPECT_TRUE(server.WaitForRequests(1, 5000));
    EXPECT_EQ(handled, 0);
}

// From a thread at idle priority no kept thread can be held (one it made would be at idle
// priority for good): its worker sends its connecting state itself, in the same order.
TEST_F(ConnMgr, AConnectionStartedAtIdlePrioritySendsItsOwnConnectingState)
{
    RawServer server;
    ASSERT_TRUE(server.Start({{kOk, 0}}));
    Request r;
    r.url = "http://localhost:" + std::to_string(server.Port()) + "/";
    r.owner = rec.hwnd();
    bool started = false;
    std::thread([&] {
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        started = StartRequest(r);
    }).join();
    ASSERT_TRUE(started);
    ASSERT_TRUE(rec.WaitDone(1));
    EXPECT_EQ(rec.done[0].status, 200);
    EXPECT_EQ(rec.done[0].body, "ok");
    EXPECT_GE(CheckConnectByNameSequence(rec.EventsOf(rec.done[0].conn)), 0);
}

TEST_F(ConnMgr, ConnectFailures)
{
    RawServer server;
    ASSERT_TRUE(server.Start({{kOk, 0}}));
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string url;
        WORD status;
    };
    std::vector<Case> cases = {
        {"https://127.0.0.1:" + port + "/", 0},
        {"news:comp.lang.c", 0},
        {"mailto:someone@127.0.0.1", 0},
        {"gopher://127.0.0.1:" + port + "/", 0},
        {"http://127.0.0.1:" + std::to_string(FreePort()) + "/", RS_CONNECT_FAILED},
    };
    for (const Case& c : cases) {
        Request r;
        r.url = c.url;
        DoneRecord d = Fetch(r, rec);
        ASSERT_NE(d.conn, nullptr) << c.url;
        EXPECT_EQ(d.status, c.status) << c.url;
        std::vector<Event> ev = rec.EventsOf(d.conn);
        ASSERT_EQ(ev.size(), 3u) << c.url;
        EXPECT_EQ(ev[0].lParam, CONN_CONNECTING) << c.url;
        EXPECT_EQ(ev[1].msg, WM_CONN_DONE) << c.url;
        EXPECT_EQ(ev[2].lParam, CONN_IDLE) << c.url;
        rec.events.clear();
    }
    EXPECT_EQ(server.Accepted(), 0);
}

// Names the test's own lookup knows: every one of them is the loopback listener.
std::mutex g_lookupLock;
std::vector<std::string> g_lookups;

int LoopbackLookup(const char* host, std::uint32_t* addrs, int max)
{
    std::lock_guard<std::mutex> hold(g_lookupLock);
    g_lookups.push_back(host);
    std::string name = host;
    if (max < 1 || name.size() < 5 || name.compare(name.size() - 5, 5, ".test") != 0)
        return 0;
    addrs[0] = MakeIPv4(127, 0, 0, 1);
    return 1;
}

std::vector<std::string> Lookups()
{
    std::lock_guard<std::mutex> hold(g_lookupLock);
    return g_lookups;
}

TEST_F(ConnMgr, AHostIsRefusedOnlyForBytesNoServerNameCanHold)
{
    RawServer server;
    ASSERT_TRUE(server.Start({{kOk, 0}}));
    const std::string port = std::to_string(server.Port());
    struct HookScope {
        HookScope() { SetResolveHook(LoopbackLookup); }
        ~HookScope() { SetResolveHook(nullptr); }
    } hook;
    struct Case {
        std::string host;
        bool knownAddress; // connected by address, without a lookup
        WORD status;
        bool lookedUp;
    };
    std::vector<Case> cases = {
        {"under_score.test", false, 200, true},
        {"_leading.test", false, 200, true},
        {"caf\xc3\xa9.test", false, 200, true},
        {"with_underscore.invalid", true, 200, false},
        {"no_such.name", false, RS_CONNECT_FAILED, true}, // the lookup knows none
        {"a b.test", false, RS_CONNECT_FAILED, false},
        {"a\tb.test", false, RS_CONNECT_FAILED, false},
        {"a\x7f"
         "b.test",
         false, RS_CONNECT_FAILED, false},
        {"user@under_score.test", false, RS_CONNECT_FAILED, false},
        {"a:b.test", false, RS_CONNECT_FAILED, false},
        {"a/b.test", false, RS_CONNECT_FAILED, false},
        {"a\\b.test", false, RS_CONNECT_FAILED, false},
        {"a?b.test", false, RS_CONNECT_FAILED, false},
        {"a#b.test", false, RS_CONNECT_FAILED, false},
        {"[a].test", false, RS_CONNECT_FAILED, false},
        {"a\x01"
         "b.test",
         true, RS_CONNECT_FAILED, false}, // however it is connected
    };
    size_t requests = 0;
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> hold(g_lookupLock);
            g_lookups.clear();
        }
        Request r;
        // As parts, unparsed: a parse would clean some of these bytes away or split at them.
        r.parts = CUrl(SCHEME_HTTP, static_cast<WORD>(server.Port()), c.host.c_str(), "/", "x.html");
        if (c.knownAddress)
            r.serverAddr = MakeIPv4(127, 0, 0, 1);
        rec.events.clear();
        DoneRecord d = Fetch(r, rec);
        ASSERT_NE(d.conn, nullptr) << c.host;
        EXPECT_EQ(d.status, c.status) << c.host;
        std::vector<std::string> asked = Lookups();
        EXPECT_EQ(!asked.empty(), c.lookedUp) << c.host;
        if (c.lookedUp) {
            EXPECT_EQ(asked[0], c.host);
        }
        if (c.status == 200) {
            ASSERT_EQ(server.Requests().size(), ++requests) << c.host;
            EXPECT_NE(server.Requests().back().find("\r\nHost: " + c.host + ":" + port + "\r\n"), std::string::npos)
                << server.Requests().back();
            if (!c.knownAddress) {
                EXPECT_GE(CheckConnectByNameSequence(rec.EventsOf(d.conn)), 0) << c.host;
            }
        }
    }
    EXPECT_EQ(server.Requests().size(), requests);
}

TEST_F(ConnMgr, ThroughAProxyTheKnownAddressStaysAndIsNotReported)
{
    RawServer proxy;
    ASSERT_TRUE(proxy.Start({{kOk, 0}}));
    theConnectionManager.m_useProxy = 1;
    theConnectionManager.m_proxyServer = "localhost";
    theConnectionManager.m_proxyPort = proxy.Port();
    Request r;
    r.url = "http://127.0.0.1:" + std::to_string(FreePort()) + "/p.html";
    r.serverAddr = MakeIPv4(127, 0, 0, 1);
    DoneRecord d = Fetch(r, rec);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.serverAddr, MakeIPv4(127, 0, 0, 1));
    EXPECT_EQ(proxy.Requests().size(), 1u);
    for (const Event& e : rec.events)
        EXPECT_NE(e.msg, WM_CONN_SERVER_ADDR);
    // A proxy that is not there fails the connect.
    proxy.Stop();
    theConnectionManager.m_proxyPort = FreePort();
    EXPECT_EQ(Fetch(r, rec).status, RS_CONNECT_FAILED);
}

// The Proxy dialog's OK during a run: the fields change on this thread while workers run. Each
// connection goes on with the settings it started with; a worker that read the manager's fields
// would meet a proxy that is not there (808), the wrong account, and a data race on the strings.
TEST_F(ConnMgr, EachConnectionKeepsTheProxySettingsItStartedWith)
{
    RawServer proxy;
    ASSERT_TRUE(proxy.Start({{kOk, 0}}));
    const int deadPort = FreePort();
    int rewrites = 0;
    auto rewrite = [&] {
        ++rewrites;
        theConnectionManager.m_useProxy = rewrites % 2;
        theConnectionManager.m_proxyServer = ("dead-" + std::string(static_cast<size_t>(rewrites % 40), 'x')).c_str();
        theConnectionManager.m_proxyPort = deadPort;
        theConnectionManager.m_proxyAccount = ("other" + std::to_string(rewrites)).c_str();
        theConnectionManager.m_proxyPassword = std::string(static_cast<size_t>(rewrites % 50), 'p').c_str();
    };
    rec.onMessage = [&](UINT, CConnection*, LPARAM) { rewrite(); };
    const int kRequests = 12;
    for (int i = 0; i < kRequests; ++i) {
        theConnectionManager.m_useProxy = 1;
        theConnectionManager.m_proxyServer = "127.0.0.1";
        theConnectionManager.m_proxyPort = proxy.Port();
        theConnectionManager.m_proxyAccount = ("user" + std::to_string(i)).c_str();
        theConnectionManager.m_proxyPassword = ("pw" + std::to_string(i)).c_str();
        Request r;
        r.url = "http://site.invalid/" + std::to_string(i) + ".html"; // only the proxy can reach it
        r.owner = rec.hwnd();
        ASSERT_TRUE(StartRequest(r));
        rewrite(); // before the worker's first message has been handled
    }
    ASSERT_TRUE(rec.WaitDone(kRequests));
    EXPECT_GT(rewrites, kRequests);
    for (const DoneRecord& d : rec.done)
        EXPECT_EQ(d.status, 200);
    std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), static_cast<size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        const std::string line = "GET http://site.invalid/" + std::to_string(i) + ".html HTTP/1.0\r\n";
        auto it = std::find_if(requests.begin(), requests.end(),
                               [&](const std::string& q) { return q.compare(0, line.size(), line) == 0; });
        ASSERT_NE(it, requests.end()) << i;
        const std::string user = "user" + std::to_string(i), password = "pw" + std::to_string(i);
        CBuf credentials = MakeBasicCredentials(user.c_str(), password.c_str());
        EXPECT_NE(it->find("\r\nProxy-Authorization: Basic " + Text(credentials) + "\r\n"), std::string::npos) << *it;
    }
}

TEST_F(ConnMgr, SlotsCloseAndStop)
{
    RawServer server;
    ASSERT_TRUE(server.Start(HeldReply(), RawServer::End::Hold));
    Request r;
    r.url = server.Url("/");
    for (int slot : {0, 1, 3}) {
        r.slot = slot;
        StartHeld(r);
    }
    r.slot = -1;
    StartHeld(r);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(theConnectionManager.FindFreeSlot(), 4);
    r.slot = ROBOTS_SLOT;
    StartHeld(r);
    EXPECT_EQ(theConnectionManager.FindFreeSlot(), 4);

    EXPECT_FALSE(theConnectionManager.CloseSlot(7));
    CConnection* second = nullptr;
    {
        CSingleLock hold(theConnectionManager.m_lock);
        second = theConnectionManager.m_connections[1];
    }
    EXPECT_TRUE(theConnectionManager.CloseConnection(second));
    size_t eventsAfterClose = rec.EventsOf(second).size();
    EXPECT_EQ(rec.EventsOf(second).back().lParam, CONN_IDLE);
    EXPECT_FALSE(theConnectionManager.CloseConnection(second)); // no longer registered
    EXPECT_EQ(rec.EventsOf(second).size(), eventsAfterClose);
    EXPECT_EQ(Slots(), (std::vector<int>{0, 3, 2, ROBOTS_SLOT}));
    EXPECT_EQ(theConnectionManager.FindFreeSlot(), 1);

    theConnectionManager.StopAll();
    EXPECT_TRUE(theConnectionManager.m_stopping.load());
    EXPECT_EQ(theConnectionManager.GetCount(), 0);
    ASSERT_TRUE(rec.WaitDone(5, 5000));
    for (const DoneRecord& d : rec.done)
        EXPECT_EQ(d.status, RS_ABORTED);
    // Each connection reported its end once and went.
    std::vector<CConnection*> ends;
    for (const Event& e : rec.events)
        if (e.msg == WM_CONN_DONE) {
            EXPECT_EQ(std::count(ends.begin(), ends.end(), e.conn), 0);
            ends.push_back(e.conn);
        }
    EXPECT_EQ(ends.size(), 5u);
    theConnectionManager.Reset();
    EXPECT_FALSE(theConnectionManager.m_stopping.load());
    EXPECT_FALSE(theConnectionManager.m_requestSent.load());
}

// The address space capped just above what the process uses: a new thread's stack cannot be
// mapped, while the connection itself still fits.
TEST_F(ConnMgr, AConnectionWhoseThreadCannotStartIsNotKept)
{
#if QUARN_TEST_NO_THREAD_STARVATION
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    RawServer server;
    ASSERT_TRUE(server.Start({{kOk, 0}}));
    Request r;
    r.url = server.Url("/");
    r.owner = rec.hwnd();
    NoNewThreads starved;
    const bool held = starved.Hold();
    bool started = held && StartRequest(r);
    starved.Release();
    ASSERT_TRUE(held) << "threads could still be made under the cap";
    EXPECT_FALSE(started);
    EXPECT_EQ(theConnectionManager.GetCount(), 0);
    EXPECT_EQ(theConnectionManager.CountActive(false), 0);
    EXPECT_EQ(GetWorkerThreadCount(), 0);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(Fetch(r, rec).status, 200); // and the next one runs
#endif
}

TEST_F(ConnMgr, StopAllWithoutConnectionsOnlySetsTheFlag)
{
    theConnectionManager.m_requestSent = true;
    theConnectionManager.StopAll();
    EXPECT_TRUE(theConnectionManager.m_stopping.load());
    EXPECT_TRUE(theConnectionManager.m_requestSent.load());
    EXPECT_EQ(theConnectionManager.GetCount(), 0);
    EXPECT_FALSE(theConnectionManager.CloseSlot(0));
    EXPECT_FALSE(theConnectionManager.RemoveConnection(nullptr));
}

TEST_F(ConnMgr, CountActiveLeavesOutRobotsAndProbesAndCanCountLargeTransfersTwice)
{
    RawServer large, limit;
    ASSERT_TRUE(large.Start(HeldReply("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n"), RawServer::End::Hold));
    ASSERT_TRUE(limit.Start(HeldReply("HTTP/1.0 200 OK\r\nContent-Length: 4096\r\n\r\n"), RawServer::End::Hold));
    Request r;
    r.url = limit.Url("/");
    StartHeld(r);
    r.tag = -1; // a robots file, however large
    r.url = large.Url("/robots.txt");
    StartHeld(r);
    EXPECT_EQ(theConnectionManager.CountActive(false), 1);
    EXPECT_EQ(theConnectionManager.CountActive(true), 1); // exactly 4096 bytes is not large
    r.tag = 5;
    r.url = large.Url("/big.bin");
    StartHeld(r);
    EXPECT_EQ(theConnectionManager.GetCount(), 3);
    EXPECT_EQ(theConnectionManager.CountActive(false), 2);
    EXPECT_EQ(theConnectionManager.CountActive(true), 3);
    r.tag = -2;
    StartHeld(r);
    EXPECT_EQ(theConnectionManager.CountActive(true), 3);
}

TEST_F(ConnMgr, IsHostBusyComparesTheHostWithCase)
{
    RawServer server;
    ASSERT_TRUE(server.Start(HeldReply(), RawServer::End::Hold));
    Request r;
    r.url = "http://localhost:" + std::to_string(server.Port()) + "/";
    StartHeld(r);
    EXPECT_TRUE(theConnectionManager.IsHostBusy("localhost"));
    EXPECT_FALSE(theConnectionManager.IsHostBusy("Localhost"));
    EXPECT_FALSE(theConnectionManager.IsHostBusy("localhos"));
    EXPECT_FALSE(theConnectionManager.IsHostBusy(nullptr));
    theConnectionManager.CloseSlot(0);
    EXPECT_FALSE(theConnectionManager.IsHostBusy("localhost"));
}

TEST_F(ConnMgr, CheckTimeoutsCountsPastTheLimitAndNeverTheUnconnected)
{
    RawServer server;
    ASSERT_TRUE(server.Start(HeldReply(), RawServer::End::Hold));
    Request r;
    r.url = server.Url("/");
    StartHeld(r);
    CConnection* conn = rec.events.back().conn;
    CTime changed(conn->m_stateTime.load()); // the server is silent now: no further change
    EXPECT_EQ(theConnectionManager.CheckTimeouts(changed + CTimeSpan(360), 360, true), 0);
    EXPECT_EQ(theConnectionManager.CheckTimeouts(changed + CTimeSpan(361), 360, false), 1);
    EXPECT_EQ(theConnectionManager.GetCount(), 1);

    // A second connection that has not connected yet: its first state message waits for this
    // thread, which does not pump until the sweep is done.
    r.owner = rec.hwnd();
    ASSERT_TRUE(StartRequest(r));
    EXPECT_EQ(theConnectionManager.GetCount(), 2);
    EXPECT_EQ(theConnectionManager.CheckTimeouts(changed + CTimeSpan(100000), 360, false), 1);
    EXPECT_EQ(theConnectionManager.CheckTimeouts(changed + CTimeSpan(361), 360, true), 1);
    EXPECT_EQ(theConnectionManager.GetCount(), 1);
    ASSERT_TRUE(RunLoopUntil([&] { return rec.done.size() == 1; }, 5000));
    EXPECT_EQ(rec.done[0].conn, conn);
    EXPECT_EQ(rec.done[0].status, RS_TIMED_OUT);
    theConnectionManager.StopAll();
    ASSERT_TRUE(rec.WaitDone(2, 5000));
    EXPECT_EQ(rec.done[1].status, RS_ABORTED);
}

TEST_F(ConnMgr, StopAllEndsTenSlowTransfersWithinASecond)
{
    RawServer server;
    std::vector<RawStep> slow = {{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n", 0}};
    for (int i = 0; i < 100; ++i)
        slow.push_back({std::string(100, 's'), 100});
    ASSERT_TRUE(server.Start(slow));
    Request r;
    r.url = server.Url("/");
    for (int i = 0; i < 10; ++i)
        StartHeld(r);
    EXPECT_EQ(theConnectionManager.CountActive(false), 10);
    auto start = std::chrono::steady_clock::now();
    theConnectionManager.StopAll();
    ASSERT_TRUE(rec.WaitDone(10, 1000));
    EXPECT_LT(MsSince(start), 1000);
    for (const DoneRecord& d : rec.done)
        EXPECT_EQ(d.status, RS_ABORTED);
}

TEST_F(ConnMgr, AnOwnerThatStopsPumpingHoldsTheWorkerAQuarterSecondPerState)
{
    RawServer server;
    std::vector<RawStep> steps = {{"HTTP/1.0 200 OK\r\nContent-Length: 75\r\n\r\nx", 0}};
    for (int i = 0; i < 74; ++i)
        steps.push_back({"y", 20});
    ASSERT_TRUE(server.Start(steps));
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> handled;
    Clock::time_point blockEnd{};
    bool blocked = false;
    rec.onMessage = [&](UINT msg, CConnection* conn, LPARAM l) {
        if (msg == WM_CONN_STATE && l == CONN_PROGRESS) {
            handled.push_back(Clock::now());
            EXPECT_EQ(conn->m_url.GetPort(), server.Port()); // the connection is still alive
            if (!blocked) {
                blocked = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                blockEnd = Clock::now();
            }
        }
    };
    Request r;
    r.url = server.Url("/");
    DoneRecord d = Fetch(r, rec);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "x" + std::string(74, 'y'));
    // The sends that gave up while the owner slept are handled back to back right after it:
    // about one per 250 ms (3 or 4, and the worker's next one), not one per 20 ms piece (50).
    // A worker held for the whole second would have queued none: after the sleep only its next
    // send comes at once, and another at most with the next piece, 20 ms apart.
    int burst = 0;
    for (const auto& t : handled)
        if (t >= blockEnd && t < blockEnd + std::chrono::milliseconds(10))
            ++burst;
    EXPECT_GE(burst, 3);
    EXPECT_LE(burst, 12);
    // Every late state came before the end.
    std::vector<Event> ev = rec.EventsOf(d.conn);
    size_t doneAt = 0;
    for (size_t i = 0; i < ev.size(); ++i)
        if (ev[i].msg == WM_CONN_DONE)
            doneAt = i;
    ASSERT_EQ(doneAt + 2, ev.size());
    for (size_t i = 0; i < doneAt; ++i)
        EXPECT_EQ(ev[i].msg == WM_CONN_DONE, false);
}

} // namespace
