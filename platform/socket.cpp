/*
 * Builds calls that block up to a time limit out of non-blocking IPv4 sockets. A call turns its
 * time-out into one absolute deadline, tries the system call first and, when that would block,
 * goes through AfterFailedCall to Wait, the one place that polls; then it tries again. Wait
 * watches the socket together with the wake event, whose flag is looked at before its descriptor
 * is trusted. Errors travel back as a negative result with the errno value kept in the socket.
 * Descriptors of ended wake events are pooled process-wide under a mutex, and names are resolved
 * by an installable hook or by getaddrinfo.
 */
#include "platform/socket.h"

#include "platform/datetime.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

// When no wake descriptor exists, waits look at the flag this often.
constexpr int kFlagPollMs = 20;
// At most this many addresses of one name are tried.
constexpr int kMaxAddresses = 8;

// Stored with release and loaded with acquire, so a thread that sees a new hook also sees what was
// set up before it was installed.
std::atomic<ResolveHook> g_resolveHook{nullptr};

// An absolute time on the monotonic clock, so that retries share one budget instead of each
// starting the time-out afresh. With the clock at 5000, a time-out of 200 gives 5200; -1 gives
// 5000 + 3600000. The cap also keeps the time left small enough for the int that poll takes.
long long Deadline(int timeoutMs)
{
    if (timeoutMs < 0 || timeoutMs > SOCK_MAX_TIMEOUT_MS)
        timeoutMs = SOCK_MAX_TIMEOUT_MS;
    return GetMonotonicMs() + timeoutMs;
}

sockaddr_in MakeAddr(std::uint32_t addr, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons(port);
    return sa;
}

// The address stays in network byte order while the port is turned to host order. Either pointer
// may be null, and neither target is written on failure.
bool ReadName(int fd, bool peer, std::uint32_t* addr, std::uint16_t* port)
{
    if (fd < 0)
        return false;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int r = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len)
                 : getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    if (r != 0 || sa.sin_family != AF_INET)
        return false;
    if (addr)
        *addr = sa.sin_addr.s_addr;
    if (port)
        *port = ntohs(sa.sin_port);
    return true;
}

// The IPv4 addresses of a dotted address or host name, at most max of them; their count.
int ResolveAll(const char* host, std::uint32_t* addrs, int max)
{
    if (!host || !*host || max <= 0)
        return 0;
    in_addr numeric{};
    // Tried before the hook and the resolver, so a dotted address costs no lookup.
    if (inet_pton(AF_INET, host, &numeric) == 1) {
        addrs[0] = numeric.s_addr;
        return 1;
    }
    if (ResolveHook hook = g_resolveHook.load(std::memory_order_acquire)) {
        int count = hook(host, addrs, max);
        // The hook's count is not taken on faith: with max 8, a result of 12 becomes 8 and -1
        // becomes 0, so callers never read past their array.
        return count < 0 ? 0 : (count > max ? max : count);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo lists the same address once per type, and the repeats
    // would use up the places in addrs.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list)
        return 0;
    int count = 0;
    for (addrinfo* ai = list; ai && count < max; ai = ai->ai_next)
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in))
            addrs[count++] = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    return count;
}

} // namespace

namespace
{

// Descriptors of wake events that have ended, unset again, for the next ones: a run makes a wake
// event per request, and taking one from here costs no system call.
constexpr std::size_t kKeptWakeFds = 64;
std::mutex g_wakeFdLock;
std::vector<int> g_wakeFds;
std::atomic<int> g_liveWakeEvents{0};

int TakeWakeFd()
{
    {
        std::lock_guard<std::mutex> hold(g_wakeFdLock);
        if (!g_wakeFds.empty()) {
            const int fd = g_wakeFds.back();
            g_wakeFds.pop_back();
            return fd;
        }
    }
    // Non-blocking matters to GiveBackWakeFd: a read of an unset eventfd then fails at once
    // instead of hanging. On failure the result is -1, which waits handle by polling the flag.
    return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The event is gone, and no one can wake it any more: a woken descriptor is read back to unset.
void GiveBackWakeFd(int fd, bool woken)
{
    if (woken) {
        std::uint64_t count = 0;
        ssize_t n;
        do
            n = read(fd, &count, sizeof count);
        while (n < 0 && errno == EINTR);
        // The one read resets the whole counter. If it failed, the descriptor may still be or
        // become readable and would rouse the next event's waits, so it is closed rather than
        // kept.
        if (n != static_cast<ssize_t>(sizeof count)) {
            close(fd);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> hold(g_wakeFdLock);
        if (g_wakeFds.size() < kKeptWakeFds) {
            g_wakeFds.push_back(fd);
            return;
        }
    }
    close(fd);
}

} // namespace

CWakeEvent::CWakeEvent() : m_fd(TakeWakeFd())
{
    // Relaxed is enough: the number is only a count, and no other data is published through it.
    g_liveWakeEvents.fetch_add(1, std::memory_order_relaxed);
}

CWakeEvent::~CWakeEvent()
{
    if (m_fd >= 0)
        GiveBackWakeFd(m_fd, m_woken.load(std::memory_order_acquire));
    g_liveWakeEvents.fetch_sub(1, std::memory_order_relaxed);
}

int CWakeEvent::GetLiveCount()
{
    return g_liveWakeEvents.load(std::memory_order_relaxed);
}

void CWakeEvent::Wake()
{
    // Only the first call goes on to write. The flag is set before the descriptor becomes
    // readable, so a waiter roused by the descriptor finds IsWoken true.
    if (m_woken.exchange(true, std::memory_order_acq_rel))
        return;
    if (m_fd >= 0) {
        // Never read back: the descriptor stays readable, so every later wait returns at once.
        std::uint64_t one = 1;
        ssize_t n;
        do
            n = write(m_fd, &one, sizeof one);
        while (n < 0 && errno == EINTR);
    }
}

CSocket::~CSocket()
{
    Close();
}

void CSocket::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        // Makes a second Close harmless: the system may already have given the old number to
        // another descriptor.
        m_fd = -1;
    }
}

void CSocket::ShutdownSend()
{
    if (m_fd >= 0)
        shutdown(m_fd, SHUT_WR);
}

// Returns SOCK_ERROR so that a caller can record the error and leave in one statement.
long CSocket::Fail(int error)
{
    m_error = error;
    return SOCK_ERROR;
}

// Waits until the socket is ready for events, the wake event is set or the deadline passes.
// 0 when ready (an error on the socket counts as ready: the next call reports it).
long CSocket::Wait(short events, long long deadlineMs)
{
    for (;;) {
        // Looked at before the deadline, so a stop wins over a time-out when both hold.
        if (m_wake && m_wake->IsWoken())
            return SOCK_WOKEN;
        long long left = deadlineMs - GetMonotonicMs();
        if (left <= 0) {
            m_error = ETIMEDOUT;
            return SOCK_TIMEDOUT;
        }
        // The second entry starts with descriptor -1, and count stays 1 unless the wake event has
        // a real descriptor.
        pollfd fds[2] = {{m_fd, events, 0}, {-1, POLLIN, 0}};
        int count = 1;
        int slice = static_cast<int>(left);
        if (m_wake) {
            if (m_wake->Fd() >= 0) {
                fds[1].fd = m_wake->Fd();
                count = 2;
            } else if (slice > kFlagPollMs) {
                // Without a descriptor nothing can rouse poll, so it sleeps in short slices: with
                // 500 ms left it waits 20, then the loop looks at the flag and the clock again.
                slice = kFlagPollMs;
            }
        }
        int r = poll(fds, count, slice);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        if (count == 2 && fds[1].revents && m_wake->IsWoken())
            return SOCK_WOKEN;
        if (fds[0].revents)
            return 0;
    }
}

// After a non-blocking call that did not go through: 0 to try it again (interrupted, or the
// socket became ready), else the result that ends the call.
long CSocket::AfterFailedCall(int error, short events, long long deadlineMs)
{
    // No wait and no deadline check here: the caller's loop repeats the call, after looking at the
    // wake flag itself.
    if (error == EINTR)
        return 0;
    if (error != EAGAIN && error != EWOULDBLOCK)
        return Fail(error);
    return Wait(events, deadlineMs);
}

// Any earlier connection is closed first, and every failure leaves the socket closed, so a later
// call can start over.
long CSocket::Connect(std::uint32_t addr, std::uint16_t port, int timeoutMs)
{
    long long deadline = Deadline(timeoutMs);
    Close();
    m_error = 0;
    if (m_wake && m_wake->IsWoken())
        return SOCK_WOKEN;
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return Fail(errno);
    sockaddr_in sa = MakeAddr(addr, port);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return 0;
    // An interrupted connect goes on in the background just like one in progress, so both are
    // waited for rather than issued again.
    if (errno != EINPROGRESS && errno != EINTR) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        Close();
        return Fail(error);
    }
    long r = Wait(POLLOUT, deadline);
    if (r == 0) {
        // Becoming writable only says that the attempt has ended; SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t len = sizeof error;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
        if (error == 0)
            return 0;
        r = Fail(error);
    }
    int error = m_error;
    Close();
    m_error = error;
    return r;
}

long CSocket::ConnectHost(const char* host, std::uint16_t port, int timeoutMs, std::uint32_t* connected)
{
    // Taken before the lookup, so the lookup's time counts. Of 5000 ms, a lookup of 1000 and a
    // first address refused after 500 leave 3500 for the second.
    long long deadline = Deadline(timeoutMs);
    m_error = 0;
    if (!host || !*host)
        return Fail(EINVAL);
    std::uint32_t addrs[kMaxAddresses];
    int count = ResolveAll(host, addrs, kMaxAddresses);
    if (count == 0)
        return Fail(EHOSTUNREACH);
    long r = SOCK_ERROR;
    for (int i = 0; i < count; ++i) {
        long long left = deadline - GetMonotonicMs();
        if (left <= 0) {
            m_error = ETIMEDOUT;
            return SOCK_TIMEDOUT;
        }
        r = Connect(addrs[i], port, static_cast<int>(left));
        if (r == 0) {
            if (connected)
                *connected = addrs[i];
            return 0;
        }
        // The wake event is sticky and the deadline is shared, so further addresses could not do
        // better. Other errors, such as a refusal, move on to the next address, and the last one's
        // error is what remains.
        if (r == SOCK_WOKEN || r == SOCK_TIMEDOUT)
            return r;
    }
    return r;
}

// A send may take only part of the data, so p and left advance until nothing remains. When the
// call ends early, the result does not tell how many bytes had already gone out.
long CSocket::SendAll(const void* data, std::size_t len, int timeoutMs)
{
    long long deadline = Deadline(timeoutMs);
    m_error = 0;
    if (m_fd < 0)
        return Fail(EBADF);
    const char* p = static_cast<const char*>(data);
    std::size_t left = len;
    while (left > 0) {
        if (m_wake && m_wake->IsWoken())
            return SOCK_WOKEN;
        // MSG_NOSIGNAL turns a broken connection into an EPIPE error; otherwise SIGPIPE would by
        // default end the process.
        ssize_t n = send(m_fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        // A result of 0 sets no errno, so it is treated as "would block" and waits for room
        // instead of looping at full speed.
        long r = AfterFailedCall(n < 0 ? errno : EAGAIN, POLLOUT, deadline);
        if (r != 0)
            return r;
    }
    return static_cast<long>(len);
}

long CSocket::Receive(void* buf, std::size_t len, int timeoutMs)
{
    long long deadline = Deadline(timeoutMs);
    m_error = 0;
    if (m_fd < 0)
        return Fail(EBADF);
    // A zero-length receive would return 0, which callers read as the end of the data.
    if (len == 0)
        return Fail(EINVAL);
    for (;;) {
        // A woken connection reads nothing more, even what has already arrived.
        if (m_wake && m_wake->IsWoken())
            return SOCK_WOKEN;
        ssize_t n = recv(m_fd, buf, len, MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<long>(n);
        long r = AfterFailedCall(errno, POLLIN, deadline);
        if (r != 0)
            return r;
    }
}

long CSocket::WaitReadable(int timeoutMs)
{
    long long deadline = Deadline(timeoutMs);
    m_error = 0;
    if (m_fd < 0)
        return Fail(EBADF);
    return Wait(POLLIN, deadline);
}

bool CSocket::Listen(std::uint32_t addr, std::uint16_t port, int backlog)
{
    Close();
    m_error = 0;
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        Fail(errno);
        return false;
    }
    int on = 1;
    // Lets the port be bound again while old connections on it linger in TIME_WAIT. The result is
    // not checked; a port that cannot be had shows up in bind.
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa = MakeAddr(addr, port);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_fd, backlog) != 0) {
        int error = errno;
        Close();
        Fail(error);
        return false;
    }
    return true;
}

long CSocket::Accept(CSocket& out, int timeoutMs)
{
    long long deadline = Deadline(timeoutMs);
    m_error = 0;
    if (m_fd < 0)
        return Fail(EBADF);
    for (;;) {
        if (m_wake && m_wake->IsWoken())
            return SOCK_WOKEN;
        // On Linux an accepted socket does not inherit these flags from the listener, so they are
        // asked for again.
        int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            // Only after a connection has arrived: on failure out keeps whatever it had open.
            out.Close();
            out.m_fd = fd;
            out.m_error = 0;
            if (!out.m_wake)
                out.m_wake = m_wake;
            return 0;
        }
        // A peer that gave up before it was accepted concerns only that connection, so it is
        // mapped to EINTR and the next one is tried.
        long r = AfterFailedCall(errno == ECONNABORTED ? EINTR : errno, POLLIN, deadline);
        if (r != 0)
            return r;
    }
}

// After Listen with port 0, this tells which port the system chose.
bool CSocket::GetLocalAddress(std::uint32_t* addr, std::uint16_t* port) const
{
    return ReadName(m_fd, false, addr, port);
}

bool CSocket::GetPeerAddress(std::uint32_t* addr, std::uint16_t* port) const
{
    return ReadName(m_fd, true, addr, port);
}

// Asks for a single address, so a name with several yields the first one found. addr may be null
// to test only whether the name resolves.
bool ResolveIPv4(const char* host, std::uint32_t* addr)
{
    std::uint32_t found = 0;
    if (ResolveAll(host, &found, 1) == 0)
        return false;
    if (addr)
        *addr = found;
    return true;
}

// A lookup that has already loaded the previous hook still finishes with it.
void SetResolveHook(ResolveHook hook)
{
    g_resolveHook.store(hook, std::memory_order_release);
}

// Only the low eight bits of each part count: 300 becomes 44. 127, 0, 0, 1 forms 0x7F000001 before
// htonl puts it in network order.
std::uint32_t MakeIPv4(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return htonl(((a & 0xFFu) << 24) | ((b & 0xFFu) << 16) | ((c & 0xFFu) << 8) | (d & 0xFFu));
}

std::string FormatIPv4(std::uint32_t addr)
{
    // INET_ADDRSTRLEN covers the longest dotted form with its terminating null.
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = addr;
    if (!inet_ntop(AF_INET, &in, text, sizeof text))
        return std::string();
    return text;
}
