// ctest-label: thread
// HTTP through the connection manager against nginx and tinyproxy, started by the tests on free
// ports of 127.0.0.1 with the configurations kept in tests/support.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "tests/core/connharness.h"
#include "tests/support/proxies.h"
#include "tests/support/servers.h"
#include "tests/support/testenv.h"

using namespace quarntest;

namespace
{

// Fills the string from a 32-bit linear congruential generator, where unsigned overflow simply
// wraps. Only the top byte of each state is kept, because the low bits of such a generator repeat
// after short periods. The same size and seed give the same bytes, zero bytes included.
std::string Bytes(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    unsigned x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// One nginx for the whole suite, serving a folder made here.
class HttpServers : public ::testing::Test
{
protected:
    // gtest runs this once, before the first test of the suite. The files are written before nginx
    // starts, and a failed start is only remembered in started, so that SetUp can fail each test
    // with the server's log.
    static void SetUpTestSuite()
    {
        root = new TempDir("quarn-nginx-root");
        WriteFile(root->File("index.html"), "<html><body>index</body></html>");
        WriteFile(root->File("image.gif"), Bytes(70000, 1));
        // 20 MiB + 17 is 20,971,537 bytes, so the length is no multiple of a power-of-two buffer
        // size and the last piece comes up short.
        WriteFile(root->File("large.bin"), Bytes(20 * 1024 * 1024 + 17, 2));
        WriteFile(root->File("cookie.html"), "<html>cookie</html>");
        mkdir(root->File("dir").c_str(), 0755);
        WriteFile(root->File("dir/index.html"), "<html>dir</html>");
        mkdir(root->File("private").c_str(), 0755);
        WriteFile(root->File("private/secret.html"), "<html>secret</html>");
        // The {PLAIN} scheme makes nginx compare the password as written, so no hash has to be
        // computed here.
        WriteFile(root->File("htpasswd"), "user:{PLAIN}s3cret\n");
        nginx = new NginxServer();
        // nginx expands $server_port for each request, which makes /moved.html redirect to itself
        // on whatever free port was picked.
        std::string extra = "location = /moved.html { return 301 http://127.0.0.1:$server_port/moved.html; }\n"
                            "location = /form { return 200 \"posted $request_method\"; }\n"
                            "location /private/ { auth_basic \"test\"; auth_basic_user_file " +
                            root->File("htpasswd") +
                            "; }\n"
                            "location = /cookie.html { add_header Set-Cookie \"id=42; path=/shop/\"; }\n";
        started = nginx->Start(root->Path(), extra);
    }
    static void TearDownTestSuite()
    {
        // The server goes first, since it serves from the folder and reads its password file
        // there.
        delete nginx;
        delete root;
        nginx = nullptr;
        root = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(started) << (nginx ? nginx->Log() : std::string());
        theConnectionManager.Reset();
        // The baseline is taken after the reset, so that TearDown compares against the state the
        // test itself started from.
        m_wakeEvents = CountWakeEvents();
    }
    void TearDown() override
    {
        ResetManager();
        // Worker threads get up to 5 seconds to end before the wake events are counted, as a
        // connection still finishing would otherwise look like a leak.
        EXPECT_TRUE(RunLoopUntil([] { return GetWorkerThreadCount() == 0; }, 5000));
        EXPECT_EQ(CountWakeEvents(), m_wakeEvents) << "a connection was left undeleted";
    }

    // The request is taken by value and its url overwritten, so a test can keep its own Request,
    // change one field and send it again.
    DoneRecord Get(const std::string& path, Request r = Request())
    {
        r.url = nginx->BaseUrl() + path;
        return Fetch(r, rec, 30000);
    }

    // Whole seconds are enough, because HTTP dates carry no fractions.
    static CTime MTime(const std::string& path)
    {
        struct stat st {
        };
        stat(path.c_str(), &st);
        return CTime(static_cast<std::int64_t>(st.st_mtime));
    }

    static TempDir* root;
    static NginxServer* nginx;
    static bool started;
    Recorder rec;
    int m_wakeEvents = 0;
};

TempDir* HttpServers::root = nullptr;
NginxServer* HttpServers::nginx = nullptr;
bool HttpServers::started = false;

TEST_F(HttpServers, StatusesAndBodies)
{
    DoneRecord d = Get("/index.html");
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "<html><body>index</body></html>");
    EXPECT_EQ(d.contentType, "text/html");
    EXPECT_EQ(d.contentLength, d.body.size());
    EXPECT_EQ(d.lastModified, MTime(root->File("index.html")));

    d = Get("/image.gif");
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.contentType, "image/gif");
    // Compared inside EXPECT_TRUE so that a mismatch does not print 70,000 binary bytes.
    EXPECT_TRUE(d.body == ReadFile(root->File("image.gif")));

    d = Get("/missing.html"); // nginx's own page: read to its end
    EXPECT_EQ(d.status, 404);
    EXPECT_NE(d.body.find("</html>"), std::string::npos);

    // A redirect to another address is handed back as a 301 with its absolute target, while the
    // one below, which leads to the address just asked for, is reported as a loop.
    d = Get("/dir");
    EXPECT_EQ(d.status, 301);
    EXPECT_EQ(d.redirect, nginx->BaseUrl() + "/dir/");

    d = Get("/moved.html");
    EXPECT_EQ(d.status, RS_REDIRECT_LOOP);
}

TEST_F(HttpServers, IfModifiedSinceGivesNotModified)
{
    CTime mtime = MTime(root->File("index.html"));
    Request r;
    r.modifiedSince = mtime;
    DoneRecord d = Get("/index.html", r);
    EXPECT_EQ(d.status, 304);
    EXPECT_EQ(d.body, "");
    // An hour before the file's own time, the file counts as changed and the body is sent again.
    r.modifiedSince = mtime - CTimeSpan(3600);
    d = Get("/index.html", r);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "<html><body>index</body></html>");
}

TEST_F(HttpServers, ALargeFileArrivesWholeInMemoryOrSpilled)
{
    const std::string expect = ReadFile(root->File("large.bin"));
    DoneRecord d = Get("/large.bin");
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.received, expect.size());
    EXPECT_TRUE(d.body == expect);

    TempDir spill;
    Request r;
    r.spillFolder = spill.Path() + "/";
    // A limit of 1 MiB against a body of over 20 MiB forces the spill, which leaves the body in
    // memory empty.
    r.memoryLimit = 1024 * 1024;
    d = Get("/large.bin", r);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "");
    // The 4 added to the folder's length is the length of "/kvd", so only the start of the path is
    // compared and the rest of the file name is free.
    EXPECT_EQ(d.spillPath.compare(0, spill.Path().size() + 4, spill.Path() + "/kvd"), 0) << d.spillPath;
    EXPECT_TRUE(ReadFile(d.spillPath) == expect);
}

TEST_F(HttpServers, ABodyPastTheReservationCapGrowsGeometrically)
{
    // 80 MB in memory: past the 32 MiB reservation, steps of 16 KiB would copy the body some
    // 3,000 times (over 100 s here, against 1 s); growing by half again each time copies it a
    // few times. Measured against the 20 MB file fetched just before, which needs no growth, so
    // that a slow or busy machine does not fail it.
    const std::string path = root->File("huge.bin");
    // 80,000,000 bytes are about 76.3 MiB. Growing by half from 32 MiB gives 48, 72 and then 108
    // MiB, so three growths are enough.
    ASSERT_TRUE(WriteFile(path, Bytes(80 * 1000 * 1000, 3)));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get("/large.bin").status, 200);
    const long linearMs = MsSince(start);
    start = std::chrono::steady_clock::now();
    Request r;
    r.url = nginx->BaseUrl() + "/huge.bin";
    // Calls Fetch directly because Get would stop at its 30-second limit.
    DoneRecord d = Fetch(r, rec, 300000);
    // The body is about four times as long, so a factor of 20 leaves ample room. With 100 ms for
    // the 20 MB file the limit is 4,000 ms, and the fixed 2,000 ms keep a very small first timing
    // from making it too tight.
    EXPECT_LT(MsSince(start), 20 * linearMs + 2000) << "20 MB took " << linearMs << " ms";
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.received, 80u * 1000 * 1000);
    EXPECT_TRUE(d.body == ReadFile(path));
    std::remove(path.c_str());
}

TEST_F(HttpServers, PostAndBasicAuthorization)
{
    Request r;
    r.post = true;
    r.postBody = "a=1&b=2";
    DoneRecord d = Get("/form", r);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "posted POST");

    EXPECT_EQ(Get("/private/secret.html").status, 401);
    // A fresh Request drops the post fields, so the requests below are plain GETs.
    r = Request();
    r.account = "user";
    r.password = "wrong";
    EXPECT_EQ(Get("/private/secret.html", r).status, 401);
    r.password = "s3cret";
    d = Get("/private/secret.html", r);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "<html>secret</html>");
}

TEST_F(HttpServers, SetCookieLinesStayInTheHeader)
{
    DoneRecord d = Get("/cookie.html");
    EXPECT_EQ(d.status, 200);
    // The line breaks on both sides make this match one whole header line, unchanged.
    EXPECT_NE(d.header.find("\r\nSet-Cookie: id=42; path=/shop/\r\n"), std::string::npos) << d.header;
    // The document hands a Cookie line back through the extra header lines.
    Request r;
    r.extraHeaders = "Cookie: id=42";
    EXPECT_EQ(Get("/index.html", r).status, 200);
}

TEST_F(HttpServers, ThroughTinyproxyWithBasicAuth)
{
    TinyproxyServer proxy;
    ASSERT_TRUE(proxy.Start("proxyuser", "proxypw")) << proxy.Log();
    // These settings belong to the global manager, so they hold for every later Get in this test,
    // and the credentials are filled in step by step between the requests.
    theConnectionManager.m_useProxy = 1;
    theConnectionManager.m_proxyServer = "127.0.0.1";
    theConnectionManager.m_proxyPort = proxy.Port();
    // No proxy account is set yet, so the 407 comes from the proxy.
    DoneRecord refused = Get("/index.html");
    EXPECT_EQ(refused.status, 407) << refused.header;
    theConnectionManager.m_proxyAccount = "proxyuser";
    theConnectionManager.m_proxyPassword = "wrong";
    WORD wrong = Get("/index.html").status; // this proxy answers wrong credentials with 401
    EXPECT_TRUE(wrong == 401 || wrong == 407) << wrong;
    theConnectionManager.m_proxyPassword = "proxypw";
    DoneRecord d = Get("/index.html");
    EXPECT_EQ(d.status, 200) << proxy.Log();
    EXPECT_EQ(d.body, "<html><body>index</body></html>");
    // With a proxy in between, no server address may be reported among the recorded events.
    for (const Event& e : rec.events)
        EXPECT_NE(e.msg, WM_CONN_SERVER_ADDR);
    d = Get("/image.gif");
    EXPECT_TRUE(d.body == ReadFile(root->File("image.gif")));
}

} // namespace
