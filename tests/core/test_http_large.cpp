// ctest-label: thread
// Large bodies kept in memory, from listeners on 127.0.0.1: the buffer grows where it stands (the
// peak memory stays near the body's size), and a page that reaches the largest block ends as too
// large. These need real memory and the plain allocator, so they skip under the sanitizers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "tests/core/connharness.h"
#include "tests/core/rawserver.h"

using namespace quarntest;

namespace
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A kilobyte figure of /proc/self/status ("VmHWM:", "VmRSS:"), or of /proc/meminfo.
long long KbOf(const char* file, const char* field)
{
    std::ifstream in(file);
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atoll(line.c_str() + n);
    return -1;
}

// Sends a header and then the same block over and over until the client goes or Stop.
class StreamServer
{
public:
    ~StreamServer() { Stop(); }

    bool Start(const std::string& header, const std::string& block)
    {
        m_header = header;
        m_block = block;
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_fd, 4) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return false;
        m_port = ntohs(sa.sin_port);
        m_thread = std::thread([this] { Serve(); });
        return true;
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/page.html"; }
    long long Sent() const { return m_sent.load(); }

private:
    bool SendAll(int fd, const std::string& bytes)
    {
        size_t off = 0;
        while (off < bytes.size() && !m_stop) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                return false;
            off += static_cast<size_t>(n);
        }
        return off == bytes.size();
    }
    void Serve()
    {
        int fd = -1;
        while (!m_stop && fd < 0) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0)
                fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (fd < 0)
            return;
        if (SendAll(fd, m_header))
            while (!m_stop && SendAll(fd, m_block))
                m_sent += static_cast<long long>(m_block.size());
        close(fd);
    }

    std::string m_header, m_block;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_sent{0};
    std::thread m_thread;
};

class HttpLarge : public ::testing::Test
{
protected:
    void SetUp() override { theConnectionManager.Reset(); }
    void TearDown() override
    {
        ResetManager();
        EXPECT_TRUE(RunLoopUntil([] { return GetWorkerThreadCount() == 0; }, 20000));
    }
};

// A body past the reservation cap, with and without a length: the peak memory of the transfer
// stays within 1.15 times the body (a buffer grown by a new block and a copy holds the old and
// the new one at once: 1.5 times and more), and every byte arrives.
TEST_F(HttpLarge, ABodyKeptInMemoryGrowsInPlace)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' allocators copy on every resize";
    const size_t size = 96u << 20;
    for (bool withLength : {true, false}) {
        std::string body(size, '\0');
        for (size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::string header = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
        if (withLength)
            header += "Content-Length: " + std::to_string(size) + "\r\n";
        RawServer server;
        ASSERT_TRUE(server.Start({{header + "\r\n", 0}, {body, 0}}));
        WORD status = 0;
        bool same = false;
        size_t ends = 0;
        HWND owner = CreateMessageTarget([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg == WM_CONN_DONE) {
                const CConnection* conn = reinterpret_cast<CConnection*>(w);
                status = conn->m_status;
                same = static_cast<size_t>(conn->m_body.GetLength()) == size &&
                       std::memcmp(conn->m_body.GetData(), body.data(), size) == 0;
                ++ends;
            }
            return 1;
        });
        Request r;
        r.url = server.Url("/big.bin");
        r.owner = owner;
        const long long before = KbOf("/proc/self/status", "VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        ASSERT_TRUE(StartRequest(r));
        ASSERT_TRUE(RunLoopUntil([&] { return ends == 1 && GetWorkerThreadCount() == 0; }, 60000));
        const long long peak = KbOf("/proc/self/status", "VmHWM:");
        DestroyMessageTarget(owner);
        EXPECT_EQ(status, 200) << withLength;
        EXPECT_TRUE(same) << withLength;
        ASSERT_GT(before, 0);
        EXPECT_LE(static_cast<double>(peak - before) * 1024.0, 1.15 * static_cast<double>(size))
            << withLength << ": " << peak - before << " kB above " << before << " kB";
    }
}

// A page is read on to its end past an error status, but one that fills the largest block a
// buffer can have ends there as too large: reading on would have had no room left, and the
// failed read would have made a transfer the run asks for again out of one it must refuse.
TEST_F(HttpLarge, APageThatFillsTheLargestBlockEndsAsTooLarge)
{
    if (kSanitized)
        GTEST_SKIP() << "two gigabytes in memory";
    const long long availableKb = KbOf("/proc/meminfo", "MemAvailable:");
    if (availableKb < 5LL * 1024 * 1024)
        GTEST_SKIP() << "needs 5 GB of free memory, " << availableKb << " kB available";
    StreamServer server;
    ASSERT_TRUE(server.Start("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>", std::string(1 << 20, 'p')));
    WORD status = 0;
    DWORD received = 0, contentLength = 0;
    size_t ends = 0;
    HWND owner = CreateMessageTarget([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_CONN_DONE) {
            const CConnection* conn = reinterpret_cast<CConnection*>(w);
            status = conn->m_status;
            received = conn->m_received;
            contentLength = conn->m_contentLength.load();
            ++ends;
        }
        return 1;
    });
    Request r;
    r.url = server.Url();
    r.owner = owner;
    ASSERT_TRUE(StartRequest(r));
    const bool finished = RunLoopUntil([&] { return ends == 1 && GetWorkerThreadCount() == 0; }, 120000);
    DestroyMessageTarget(owner);
    server.Stop();
    ASSERT_TRUE(finished);
    EXPECT_EQ(status, RS_TOO_LARGE);
    EXPECT_EQ(received, 2147483647u);
    EXPECT_EQ(contentLength, 2147483646u);
}

} // namespace
