// ctest-label: thread
// Blocking sockets against loopback listeners of the test itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Counts whole milliseconds, rounded down, on the steady clock, so a change of the system time
// during a test cannot upset the bounds checked with it.
long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

const std::uint32_t kLoopback = MakeIPv4(127, 0, 0, 1);

bool CloseOnExec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    // A bad descriptor makes fcntl return -1, which has every bit set; without the sign test it
    // would pass as close-on-exec.
    return flags >= 0 && (flags & FD_CLOEXEC);
}

// A listener on a free loopback port, a client connected to it and the accepted end.
struct Pair {
    CSocket listener;
    CSocket client;
    CSocket server;
    std::uint16_t port = 0;

    // The ASSERT macros leave only Open, not the test that called it, so the first step to fail is
    // the one reported here and the later steps are skipped.
    void Open(CWakeEvent* clientWake = nullptr)
    {
        // Port 0 lets the system choose a free port, which is then read back, so tests running
        // side by side do not fight over a fixed number.
        ASSERT_TRUE(listener.Listen(kLoopback, 0));
        ASSERT_TRUE(listener.GetLocalAddress(nullptr, &port));
        ASSERT_NE(port, 0);
        // Set before Connect, so that a wake covers the connecting too. Only the client gets the
        // event; the other two sockets stay without one.
        client.SetWakeEvent(clientWake);
        // One thread can do both steps: the system completes the connection from the listener's
        // queue, before Accept takes it out.
        ASSERT_EQ(client.Connect(kLoopback, port, 2000), 0);
        ASSERT_EQ(listener.Accept(server, 2000), 0);
    }
};

std::string ReceiveAll(CSocket& s, std::size_t want)
{
    std::string got;
    char buf[4096];
    // Stops at want bytes, at the end of data or at an error, and returns what came until then, so
    // callers must compare the content. The 2000 ms apply to each Receive, not to the whole. With
    // want 100 and a peer that sends "reply" and shuts down, the 5 bytes come first, then 0 ends
    // the loop.
    while (got.size() < want) {
        long n = s.Receive(buf, sizeof buf, 2000);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Runs call on a worker, checks that it is still blocked after settleMs, wakes it and checks that
// it returned SOCK_WOKEN promptly.
void ExpectWokenPromptly(CWakeEvent& wake, const std::function<long()>& call, int settleMs = 100)
{
    // 1 means "not returned yet", so call must be one that cannot itself end with 1, or the check
    // after the pause proves nothing.
    std::atomic<long> result{1};
    std::thread worker([&]() { result = call(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    EXPECT_EQ(result.load(), 1) << "the call must still be waiting";
    auto start = Clock::now();
    wake.Wake();
    // The join has no limit of its own. If the wake were missed, it would last until the call's
    // own time-out, and the checks below would then fail.
    worker.join();
    EXPECT_EQ(result.load(), SOCK_WOKEN);
    EXPECT_LT(MsSince(start), 200);
    EXPECT_TRUE(wake.IsWoken());
}

TEST(Socket, AddressesAreNetworkOrderValues)
{
    std::uint32_t addr = 0;
    EXPECT_TRUE(ResolveIPv4("127.0.0.1", &addr));
    EXPECT_EQ(addr, kLoopback);
    // Looks at the bytes as they lie in memory: 127 must come first whatever the byte order of the
    // machine.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&addr);
    EXPECT_EQ(bytes[0], 127);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(FormatIPv4(MakeIPv4(10, 200, 3, 4)), "10.200.3.4");
    EXPECT_TRUE(ResolveIPv4("localhost", &addr));
    EXPECT_EQ(addr, kLoopback);
    EXPECT_FALSE(ResolveIPv4("", &addr));
    EXPECT_FALSE(ResolveIPv4(nullptr, &addr));
}

// Two addresses for one chosen name, none for any other.
int TwoForOneName(const char* host, std::uint32_t* addrs, int max)
{
    if (std::string(host) != "two_addresses.test")
        return 0;
    const std::uint32_t both[2] = {MakeIPv4(10, 0, 0, 9), kLoopback};
    int n = max < 2 ? max : 2;
    for (int i = 0; i < n; ++i)
        addrs[i] = both[i];
    return 2;
}

TEST(Socket, AResolveHookTakesNameLookupsOver)
{
    SetResolveHook(TwoForOneName);
    std::uint32_t addr = 0;
    EXPECT_TRUE(ResolveIPv4("two_addresses.test", &addr));
    // Of the two addresses the hook offers, the first is the one returned.
    EXPECT_EQ(addr, MakeIPv4(10, 0, 0, 9));
    EXPECT_FALSE(ResolveIPv4("localhost", &addr)); // the system's names are not asked
    EXPECT_TRUE(ResolveIPv4("127.0.0.1", &addr));  // dotted addresses never reach the hook
    EXPECT_EQ(addr, kLoopback);
    // The hook holds for the whole process, so it has to be taken out again or later tests could
    // not look up localhost.
    SetResolveHook(nullptr);
    EXPECT_TRUE(ResolveIPv4("localhost", &addr));
    EXPECT_FALSE(ResolveIPv4("two_addresses.test", &addr));
}

TEST(Socket, ConnectSendReceiveAndEndOfData)
{
    CWakeEvent wake;
    Pair p;
    p.Open(&wake);
    EXPECT_TRUE(CloseOnExec(p.listener.Handle()));
    EXPECT_TRUE(CloseOnExec(p.client.Handle()));
    EXPECT_TRUE(CloseOnExec(p.server.Handle()));
    EXPECT_TRUE(CloseOnExec(wake.Fd()));
    EXPECT_EQ(p.server.GetWakeEvent(), nullptr);

    std::uint32_t addr = 0;
    std::uint16_t port = 0;
    ASSERT_TRUE(p.client.GetPeerAddress(&addr, &port));
    EXPECT_EQ(addr, kLoopback);
    EXPECT_EQ(port, p.port);
    std::uint16_t clientPort = 0;
    ASSERT_TRUE(p.client.GetLocalAddress(nullptr, &clientPort));
    ASSERT_TRUE(p.server.GetPeerAddress(&addr, &port));
    EXPECT_EQ(port, clientPort);

    // More than a socket buffer, so that sending has to wait for the reader.
    std::string big(3 * 1024 * 1024, '\0');
    // 131 is odd, so the bytes run through all 256 values before they repeat (7, 138, 13, ...).
    // Data shifted by a few bytes therefore no longer matches.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + 7);
    std::string received;
    // The reader needs its own thread: with nobody reading, SendAll would fill the buffers and
    // wait until its time-out. received may be looked at only after the join.
    std::thread reader([&]() { received = ReceiveAll(p.server, big.size()); });
    EXPECT_EQ(p.client.SendAll(big.data(), big.size(), 10000), static_cast<long>(big.size()));
    reader.join();
    EXPECT_TRUE(received == big);

    EXPECT_EQ(p.server.SendAll("reply", 5, 1000), 5);
    // Ends the server's sending side, so that ReceiveAll below, which asks for 100 bytes, returns
    // after 5 instead of waiting for its time-out.
    p.server.ShutdownSend();
    EXPECT_EQ(ReceiveAll(p.client, 100), "reply");
    char c;
    EXPECT_EQ(p.client.Receive(&c, 1, 1000), 0) << "the end of data is 0, not an error or a wake";
}

TEST(Socket, ConnectByNameReportsTheAddress)
{
    CSocket listener;
    ASSERT_TRUE(listener.Listen(kLoopback, 0));
    std::uint16_t port = 0;
    listener.GetLocalAddress(nullptr, &port);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        CSocket client;
        std::uint32_t connected = 0;
        EXPECT_EQ(client.ConnectHost(host, port, 2000, &connected), 0) << host;
        EXPECT_EQ(connected, kLoopback) << host;
        CSocket accepted;
        EXPECT_EQ(listener.Accept(accepted, 2000), 0);
    }
    CSocket client;
    EXPECT_EQ(client.ConnectHost("", port, 2000), SOCK_ERROR);
}

TEST(Socket, AWakeFromAnotherThreadEndsABlockedReceiveAtOnceAndStays)
{
    // Declared before the pair so that it is destroyed after it: the client holds a pointer to
    // this event.
    CWakeEvent wake;
    Pair p;
    p.Open(&wake);
    ExpectWokenPromptly(wake, [&]() {
        char buf[100];
        return p.client.Receive(buf, sizeof buf, 60000);
    });
    // Sticky: data that arrives later is not read, and every call says woken at once.
    EXPECT_EQ(p.server.SendAll("x", 1, 1000), 1);
    char c;
    auto start = Clock::now();
    EXPECT_EQ(p.client.Receive(&c, 1, 5000), SOCK_WOKEN);
    EXPECT_EQ(p.client.SendAll("y", 1, 5000), SOCK_WOKEN);
    CSocket other;
    // A socket that was not there at the time of the wake is stopped as well, because the woken
    // state belongs to the event and not to the socket.
    other.SetWakeEvent(&wake);
    EXPECT_EQ(other.Connect(kLoopback, p.port, 5000), SOCK_WOKEN);
    // One bound for all three calls. Each could wait 5000 ms, so a single one that really waited
    // would break it.
    EXPECT_LT(MsSince(start), 100);
    wake.Wake(); // again: harmless
}

TEST(Socket, AWakeEndsASendBlockedOnAFullBuffer)
{
    CWakeEvent wake;
    Pair p;
    p.Open(&wake);
    std::vector<char> big(64 * 1024 * 1024, 'z'); // the reader never reads: the buffers fill
    // The longer pause gives the buffers time to fill before the send is checked to be waiting.
    // The result is SOCK_WOKEN even though part of the data has already gone out.
    ExpectWokenPromptly(
        wake, [&]() { return p.client.SendAll(big.data(), big.size(), 60000); }, 150);
}

TEST(Socket, TimeOutsAreReportedAsSuch)
{
    Pair p;
    p.Open();
    char c;
    auto start = Clock::now();
    EXPECT_EQ(p.client.Receive(&c, 1, 200), SOCK_TIMEDOUT);
    long took = MsSince(start);
    // The lower bounds lie 10 ms under the time-outs, which leaves room for rounding; the upper
    // one only shows that the wait was not much longer than asked.
    EXPECT_GE(took, 190);
    EXPECT_LT(took, 1000);
    EXPECT_EQ(p.client.GetLastError(), ETIMEDOUT);
    CSocket none;
    start = Clock::now();
    EXPECT_EQ(p.listener.Accept(none, 100), SOCK_TIMEDOUT);
    EXPECT_GE(MsSince(start), 90);
    EXPECT_FALSE(none.IsOpen());
    // The connection still works after a time-out.
    EXPECT_EQ(p.server.SendAll("k", 1, 1000), 1);
    EXPECT_EQ(p.client.Receive(&c, 1, 1000), 1);
    EXPECT_EQ(c, 'k');
}

TEST(Socket, ARefusedConnectIsAnError)
{
    std::uint16_t port = 0;
    {
        // Closing the probe at the end of this block gives the port back, so the connect below
        // meets a port without a listener and is refused.
        CSocket probe; // a port that was free a moment ago, with nobody listening now
        ASSERT_TRUE(probe.Listen(kLoopback, 0));
        probe.GetLocalAddress(nullptr, &port);
    }
    // Never woken: with an event attached, a refusal must still come back as SOCK_ERROR and not as
    // a wake.
    CWakeEvent wake;
    CSocket client;
    client.SetWakeEvent(&wake);
    EXPECT_EQ(client.Connect(kLoopback, port, 2000), SOCK_ERROR);
    EXPECT_EQ(client.GetLastError(), ECONNREFUSED);
    EXPECT_FALSE(client.IsOpen());
    char c;
    EXPECT_EQ(client.Receive(&c, 1, 10), SOCK_ERROR);
    EXPECT_EQ(client.SendAll("a", 1, 10), SOCK_ERROR);
}

// A listener whose queue is full drops further connection requests, so a connect to it waits:
// that wait must end by its time-out or by a wake.
TEST(Socket, AHangingConnectEndsByTimeOutOrWake)
{
    CSocket listener;
    ASSERT_TRUE(listener.Listen(kLoopback, 0, 0));
    std::uint16_t port = 0;
    listener.GetLocalAddress(nullptr, &port);
    std::vector<std::unique_ptr<CSocket>> queued;
    bool hanging = false;
    // How many connections fit into the queue is up to the system, so the loop goes on until the
    // first connect that times out, with 16 tries as the limit.
    for (int i = 0; i < 16 && !hanging; ++i) {
        auto s = std::make_unique<CSocket>();
        long r = s->Connect(kLoopback, port, 300);
        if (r == SOCK_TIMEDOUT)
            hanging = true;
        else
            ASSERT_EQ(r, 0);
        queued.push_back(std::move(s));
    }
    ASSERT_TRUE(hanging) << "the full listener accepted every connection";

    CWakeEvent wake;
    CSocket client;
    client.SetWakeEvent(&wake);
    ExpectWokenPromptly(wake, [&]() { return client.Connect(kLoopback, port, 60000); });
    // A connect ended by a wake leaves the socket closed, not half connected.
    EXPECT_FALSE(client.IsOpen());
}

TEST(Socket, AWakeEndsABlockedAccept)
{
    CWakeEvent wake;
    CSocket listener;
    listener.SetWakeEvent(&wake);
    ASSERT_TRUE(listener.Listen(kLoopback, 0));
    CSocket accepted;
    ExpectWokenPromptly(
        wake, [&]() { return listener.Accept(accepted, 60000); }, 50);
    EXPECT_FALSE(accepted.IsOpen());
}

// Wake events hand their descriptors on to later ones; a woken one must not pass its wake on.
TEST(Socket, AWakeEventReusingADescriptorStartsUnset)
{
    // Counts are compared with this starting value, so events that already live elsewhere in the
    // process do no harm.
    const int before = CWakeEvent::GetLiveCount();
    std::vector<int> seen;
    for (int round = 0; round < 3; ++round) {
        CWakeEvent wake;
        EXPECT_EQ(CWakeEvent::GetLiveCount(), before + 1);
        ASSERT_GE(wake.Fd(), 0);
        seen.push_back(wake.Fd());
        EXPECT_FALSE(wake.IsWoken());
        // Polls the descriptor itself, without waiting, besides asking IsWoken: a wake left over
        // from the round before would show here as readable.
        pollfd fd{wake.Fd(), POLLIN, 0};
        EXPECT_EQ(poll(&fd, 1, 0), 0) << "round " << round << ": the descriptor came readable";
        // Woken twice, so that the next round starts clean only if both wakes are gone from the
        // descriptor.
        wake.Wake();
        wake.Wake();
        fd.revents = 0;
        EXPECT_EQ(poll(&fd, 1, 0), 1);
    }
    EXPECT_EQ(CWakeEvent::GetLiveCount(), before);
    EXPECT_EQ(seen[1], seen[0]) << "the descriptor was not handed on";
    EXPECT_EQ(seen[2], seen[0]);
}

} // namespace
