// Blocking IPv4 TCP sockets that a stop can interrupt. Every wait is a poll on the socket and on
// the connection's wake event, so Wake from any thread makes the blocked call (and every later
// one) return SOCK_WOKEN at once. Addresses are 32-bit values in network byte order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Results of the blocking calls besides a byte count or 0.
constexpr long SOCK_ERROR = -1;    // the call failed; GetLastError() has the errno value
constexpr long SOCK_WOKEN = -2;    // the wake event was set: the connection is being stopped
constexpr long SOCK_TIMEDOUT = -3; // the time-out passed first

// No wait lasts longer than this; a negative time-out means this limit.
constexpr int SOCK_MAX_TIMEOUT_MS = 3600 * 1000;

// A sticky wake-up shared by the sockets of one connection: once set it stays set.
class CWakeEvent
{
public:
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    // Safe from any thread, any number of times.
    void Wake();
    // Wake events that exist now, in the whole process.
    static int GetLiveCount();
    bool IsWoken() const { return m_woken.load(std::memory_order_acquire); }
    // The descriptor that becomes readable when woken; -1 when none could be made (waits then
    // look at the flag every few milliseconds instead).
    int Fd() const { return m_fd; }

private:
    int m_fd;
    std::atomic<bool> m_woken{false};
};

class CSocket
{
public:
    CSocket() = default;
    ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // The wake event that interrupts this socket's calls (not owned; null = none).
    void SetWakeEvent(CWakeEvent* wake) { m_wake = wake; }
    CWakeEvent* GetWakeEvent() const { return m_wake; }

    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }
    // errno of the last failed call (ECONNREFUSED, ETIMEDOUT, ...); 0 after a success.
    int GetLastError() const { return m_error; }

    // Connects a new socket to addr:port. 0, or SOCK_ERROR, SOCK_WOKEN, SOCK_TIMEDOUT.
    long Connect(std::uint32_t addr, std::uint16_t port, int timeoutMs);
    // Connects to a host name or dotted address, trying its IPv4 addresses in turn within the
    // time-out; the address connected to goes to *connected when given. The name lookup itself
    // cannot be interrupted.
    long ConnectHost(const char* host, std::uint16_t port, int timeoutMs, std::uint32_t* connected = nullptr);
    // Sends every byte. len, or SOCK_ERROR, SOCK_WOKEN, SOCK_TIMEDOUT (the time-out covers the
    // whole call).
    long SendAll(const void* data, std::size_t len, int timeoutMs);
    // Receives what has arrived, waiting for at least one byte. The count, 0 when the peer has
    // ended the data, or SOCK_ERROR, SOCK_WOKEN, SOCK_TIMEDOUT.
    long Receive(void* buf, std::size_t len, int timeoutMs);
    // Waits until something can be received (data, the end of the data or an error, which the
    // next Receive reports), reading nothing. 0, or SOCK_ERROR, SOCK_WOKEN, SOCK_TIMEDOUT.
    long WaitReadable(int timeoutMs);

    // A listening socket on addr:port (port 0 = any free port). False on failure.
    bool Listen(std::uint32_t addr, std::uint16_t port, int backlog = 8);
    // Takes the next connection into out (which gets this socket's wake event unless it has its
    // own). 0, or SOCK_ERROR, SOCK_WOKEN, SOCK_TIMEDOUT.
    long Accept(CSocket& out, int timeoutMs);

    bool GetLocalAddress(std::uint32_t* addr, std::uint16_t* port) const;
    bool GetPeerAddress(std::uint32_t* addr, std::uint16_t* port) const;

    // Ends the sending direction (the peer reads the end of data); the socket stays open.
    void ShutdownSend();
    void Close();

private:
    long Fail(int error);
    long Wait(short events, long long deadlineMs);
    long AfterFailedCall(int error, short events, long long deadlineMs);

    int m_fd = -1;
    int m_error = 0;
    CWakeEvent* m_wake = nullptr;
};

// The IPv4 address of a dotted address or host name, in network byte order; false when there is
// none.
bool ResolveIPv4(const char* host, std::uint32_t* addr);

// A name lookup in place of the system's: fills at most max addresses (network byte order) for a
// host name and returns their count, 0 when it knows none. Dotted addresses never reach it.
using ResolveHook = int (*)(const char* host, std::uint32_t* addrs, int max);
// Installs the lookup that every later connect by name uses (null: the system's resolver again);
// for tests that must reach a loopback listener through a chosen name. Safe from any thread.
void SetResolveHook(ResolveHook hook);
// a.b.c.d in network byte order.
std::uint32_t MakeIPv4(unsigned a, unsigned b, unsigned c, unsigned d);
// The dotted form of an address in network byte order.
std::string FormatIPv4(std::uint32_t addr);
