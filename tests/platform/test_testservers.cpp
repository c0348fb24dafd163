// The server fixtures themselves: nginx starts on a free loopback port and serves a file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/support/servers.h"
#include "tests/support/testenv.h"

namespace
{

// A plain HTTP/1.0 GET over a socket of the test's own, so that the fixture is checked without
// the program's client.
std::string RawGet(int port, const std::string& path)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Failures give an empty reply. The callers look for the status line at position 0, which an
    // empty string never has, so their checks fail.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return std::string();
    }
    // Limits each recv to 5 seconds, so a server that stops answering cannot hang the test.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd, req.data(), req.size(), 0) != static_cast<ssize_t>(req.size())) {
        close(fd);
        return std::string();
    }
    std::string reply;
    char buf[4096];
    // At most 1000 reads of up to 4096 bytes, about 4 MB. Normally the loop ends earlier: an
    // HTTP/1.0 request without keep-alive has the server close the connection after its reply, and
    // recv then returns 0.
    for (int i = 0; i < 1000; ++i) {
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        reply.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

} // namespace

TEST(TestServers, NginxServesAFolderOnLoopback)
{
    quarntest::TempDir root;
    ASSERT_TRUE(quarntest::WriteFile(root.File("hello.txt"), "hello from nginx\n"));
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(root.Path(), "location /moved { return 301 /hello.txt; }")) << nginx.Log();
    std::string reply = RawGet(nginx.Port(), "/hello.txt");
    // The request says HTTP/1.0, but nginx puts its own version, 1.1, in the status line. Position
    // 0 means the reply begins with it.
    EXPECT_EQ(0u, reply.find("HTTP/1.1 200 OK")) << reply;
    EXPECT_NE(std::string::npos, reply.find("\r\n\r\nhello from nginx\n"));
    reply = RawGet(nginx.Port(), "/moved");
    EXPECT_EQ(0u, reply.find("HTTP/1.1 301")) << reply;
    EXPECT_EQ(0u, RawGet(nginx.Port(), "/missing").find("HTTP/1.1 404"));
}

TEST(TestServers, FreePortIsFreeAndWaitTimesOut)
{
    int port = quarntest::FreePort();
    ASSERT_GT(port, 0);
    // Nothing listens on the port, so the wait has to give up after its 100 ms and return false.
    EXPECT_FALSE(quarntest::WaitForPort(port, 100));
}
