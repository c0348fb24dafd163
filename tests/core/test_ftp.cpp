// ctest-label: thread
// FTP retrieval against scripted listeners and real servers (vsftpd, pyftpdlib), all on
// 127.0.0.1: the dialogue's exact commands, multi-line and split replies, the folder listing,
// refusals and stops.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/url.h"
#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "core/net/ftp.h"
#include "platform/socket.h"
#include "tests/core/fakeftp.h"
#include "tests/support/ftpservers.h"
#include "tests/support/squidserver.h"
#include "tests/support/testenv.h"

namespace
{

std::string Str(const CBuf& buf)
{
    return std::string(buf.GetData() ? buf.GetData() : "", static_cast<size_t>(buf.GetLength()));
}

CUrl FtpUrl(const std::string& text)
{
    CUrl url(text.c_str(), theDefaultUrl, false);
    EXPECT_EQ(url.GetScheme(), SCHEME_FTP) << text;
    return url;
}

std::unique_ptr<CConnection> MakeConnection(const std::string& url, const char* account = "", const char* password = "",
                                            CConnectionManager* manager = nullptr)
{
    CConnectionRequest request;
    request.url = FtpUrl(url);
    request.slot = 0;
    request.account = account;
    request.password = password;
    return std::make_unique<CConnection>(request, manager ? manager->GetProxySettings() : CProxySettings(), manager);
}

// Wakes the connection's sockets after a while, so that a broken dialogue fails the test
// instead of hanging it.
class Watchdog
{
public:
    Watchdog(CConnection& conn, int ms)
        : m_thread([this, &conn, ms] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                  m_fired = true;
                  conn.m_stop = true;
                  conn.m_wake.Wake();
              }
          })
    {
    }
    ~Watchdog() { Finish(); }
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

// The steps a connection's worker runs, on this thread; false when one failed.
bool RunSteps(CConnection& conn, int watchdogMs = 20000)
{
    Watchdog dog(conn, watchdogMs);
    const bool ok = conn.CreateSockets() && conn.Connect() && conn.SendRequest() && conn.Receive();
    EXPECT_FALSE(dog.Finish()) << "the dialogue hung";
    return ok;
}

const std::string kLogin = std::string("USER anonymous\r\nPASS ") + FTP_ANONYMOUS_PASSWORD + "\r\nTYPE I\r\nPASV\r\n";

// ---- The dialogue's pieces ----

TEST(FtpPartsTest, PathIsTheTargetWithEscapesDecoded)
{
    struct Case {
        const char* url;
        bool ok;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"ftp://h.test/pub/file.txt", true, "/pub/file.txt"},
        {"ftp://h.test/dir%20with%20blank/a%2Bb.txt", true, "/dir with blank/a+b.txt"},
        {"ftp://h.test/pub/", true, "/pub/"},
        {"ftp://h.test/100%25/x%zz", true, "/100%/x%zz"},
        {"ftp://h.test/a%0D%0ADELE%20x", false, ""},
        {"ftp://h.test/a%0Ab", false, ""},
        {"ftp://h.test/a%00b", false, ""},
    };
    for (const Case& c : cases) {
        CBuf path;
        EXPECT_EQ(FtpPathOf(FtpUrl(c.url), path), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(Str(path), c.path) << c.url;
        }
    }
}

TEST(FtpPartsTest, ReplyCodesAndCompleteness)
{
    struct Case {
        const char* reply;
        int code;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"220 ready\r\n", 220, true},
        {"220 ready", 220, false},
        {"220 ready\n", 220, false},
        {"220-first\r\n", 220, false},
        {"220-first\r\n220-second\r\n", 220, false},
        {"220-first\r\n220 last", 220, false},
        {"220-first\r\n220 last\r\n", 220, true},
        {"220-first\r\n 220 inside\r\n221 other\r\n", 220, false},
        {"230-a\r\nplain text line\r\n230 done\r\n", 230, true},
        {"22", -1, false},
        {"abc ok\r\n", -1, true},
        {"5x0 bad\r\n", -1, true},
    };
    for (const Case& c : cases) {
        CBuf reply(c.reply);
        EXPECT_EQ(FtpReplyCode(reply), c.code) << c.reply;
        EXPECT_EQ(FtpReplyComplete(reply, c.code), c.complete) << c.reply;
    }
}

TEST(FtpPartsTest, PasvPortComesFromTheFifthAndSixthNumbers)
{
    struct Case {
        const char* reply;
        int port;
    };
    const std::vector<Case> cases = {
        {"227 Entering Passive Mode (10,0,0,5,19,137)\r\n", 5001},
        {"227 Entering Passive Mode (127,0,0,1,200,10).\r\n", 51210},
        {"227 ok (10, 0, 0, 5, 19, 137)\r\n", 5001},
        {"227 ok (10 0 0 5 19 137)\r\n", 5001},
        {"227 Entering Passive Mode 10,0,0,5,19,137\r\n", 0},
        {"227 ok (10,0,0,5,19,137\r\n", 0},
        {"227 ok )10,0,0,5,19,137(\r\n", 0},
        {"227 ok (10,0,0,5,19)\r\n", 0},
        {"227 ok (10,0,0,5,300,1)\r\n", 0},
        {"227 ok (10,0,0,5,-1,1)\r\n", 0},
        {"227 ok (10,0,0,5,0,0)\r\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpPasvPort(CBuf(c.reply)), c.port) << c.reply;
}

// ---- Scripted servers ----

TEST(FtpScriptedTest, SplitMultiLineGreetingIsReadWholeBeforeUser)
{
    quarntest::FakeFtpServer server;
    server.greeting = {"220-Welcome\r\n220-second", " line\r\n220 rea", "dy\r\n"};
    server.retrData = std::string("bin\0\r\n\xff data", 12);
    ASSERT_TRUE(server.Start());
    auto conn = MakeConnection(server.Url("/dir%20one/a%20b.bin"));
    EXPECT_TRUE(RunSteps(*conn));
    EXPECT_EQ(conn->m_status, 200);
    EXPECT_EQ(Str(conn->m_body), server.retrData);
    EXPECT_EQ(Str(conn->m_contentType), "");
    EXPECT_NE(conn->m_lastModified.GetTime(), 0);
    EXPECT_TRUE(conn->m_spillPath.IsEmpty());
    conn.reset();
    EXPECT_FALSE(server.CommandBeforeGreetingEnded());
    // The data came from the control connection's peer, not from the address in the reply.
    EXPECT_EQ(server.Commands(), kLogin + "RETR /dir one/a b.bin\r\n");
}

TEST(FtpScriptedTest, GreetingSplitInsideItsCodeIsReadWhole)
{
    quarntest::FakeFtpServer server;
    server.greeting = {"2", "2", "0-one\r\n22", "0 two\r\n"};
    ASSERT_TRUE(server.Start());
    auto conn = MakeConnection(server.Url("/f.txt"));
    EXPECT_TRUE(RunSteps(*conn));
    EXPECT_EQ(conn->m_status, 200);
    EXPECT_EQ(Str(conn->m_body), server.retrData);
    conn.reset();
    EXPECT_FALSE(server.CommandBeforeGreetingEnded());
    EXPECT_EQ(server.Commands(), kLogin + "RETR /f.txt\r\n");
}

TEST(FtpScriptedTest, EndlessMultiLineReplyIsGivenUpAtItsCap)
{
    quarntest::FakeFtpServer server;
    std::string lines;
    while (lines.size() < static_cast<size_t>(FTP_MAX_REPLY) + 200000)
        lines += "220-and another line of the greeting\r\n";
    server.greeting = {"220-start\r\n", lines};
    ASSERT_TRUE(server.Start());
    auto conn = MakeConnection(server.Url("/f.txt"));
    EXPECT_FALSE(RunSteps(*conn));
    EXPECT_EQ(conn->m_status, RS_CONNECT_FAILED);
    EXPECT_EQ(conn->m_ftpCode, 800);
    EXPECT_GE(conn->m_ftpReply.GetLength(), FTP_MAX_REPLY);
    EXPECT_LT(conn->m_ftpReply.GetLength(), FTP_MAX_REPLY + CONN_READ_SIZE);
    conn.reset();
    EXPECT_EQ(server.Commands(), "");
}

TEST(FtpScriptedTest, FolderAnswered550IsListedWithCrLf)
{
    quarntest::FakeFtpServer server;
    server.replies["RETR"] = "550 Not a plain file.\r\n";
    ASSERT_TRUE(server.Start());
    auto conn = MakeConnection(server.Url("/folder/"));
    EXPECT_TRUE(RunSteps(*conn));
    EXPECT_EQ(conn->m_status, 200);
    EXPECT_EQ(Str(conn->m_contentType), "text/plain");
    EXPECT_EQ(Str(conn->m_body), server.listData);
    conn.reset();
    EXPECT_EQ(server.Commands(), kLogin + "RETR /folder/\r\nLIST /folder/\r\n");
}

struct RefusalCase {
    const char* what;
    std::map<std::string, std::string> replies;
    std::string sent; // after the greeting
};

TEST(FtpScriptedTest, ReplyOf400OrMoreEndsTheDialogue)
{
    const std::vector<RefusalCase> cases = {
        {"user refused", {{"USER", "530 Not here.\r\n"}}, "USER anonymous\r\n"},
        {"password refused",
         {{"PASS", "530 Login incorrect.\r\n"}},
         std::string("USER anonymous\r\nPASS ") + FTP_ANONYMOUS_PASSWORD + "\r\n"},
        {"type refused",
         {{"TYPE", "504 No.\r\n"}},
         std::string("USER anonymous\r\nPASS ") + FTP_ANONYMOUS_PASSWORD + "\r\nTYPE I\r\n"},
        {"passive refused", {{"PASV", "425 No passive.\r\n"}}, kLogin},
        {"no parentheses", {{"PASV", "227 Passive 127,0,0,1,4,1\r\n"}}, kLogin},
        {"retr refused", {{"RETR", "451 Local error.\r\n"}}, kLogin + "RETR /f.txt\r\n"},
        {"list refused too",
         {{"RETR", "550 No.\r\n"}, {"LIST", "550 No.\r\n"}},
         kLogin + "RETR /f.txt\r\nLIST /f.txt\r\n"},
        {"reply without code",
         {{"TYPE", "okay then\r\n"}},
         std::string("USER anonymous\r\nPASS ") + FTP_ANONYMOUS_PASSWORD + "\r\nTYPE I\r\n"},
    };
    for (const RefusalCase& c : cases) {
        quarntest::FakeFtpServer server;
        server.replies = c.replies;
        ASSERT_TRUE(server.Start());
        auto conn = MakeConnection(server.Url("/f.txt"));
        EXPECT_FALSE(RunSteps(*conn)) << c.what;
        EXPECT_EQ(conn->m_status, RS_CONNECT_FAILED) << c.what;
        EXPECT_TRUE(conn->m_body.IsEmpty()) << c.what;
        conn.reset();
        EXPECT_EQ(server.Commands(), c.sent) << c.what;
    }
}

TEST(FtpScriptedTest, CloseAfterTheGreetingIsNoSuccess)
{
    quarntest::FakeFtpServer server;
    server.closeAfterGreeting = true;
    ASSERT_TRUE(server.Start());
    auto conn = MakeConnection(server.Url("/f.txt"));
    EXPECT_FALSE(RunSteps(*conn));
    EXPECT_EQ(conn->m_status, RS_CONNECT_FAILED);
    EXPECT_EQ(conn->m_ftpCode, 800);
}

TEST(FtpScriptedTest, PathWithALineBreakSendsNothing)
{
    quarntest::FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    auto conn = MakeConnection(server.Url("/a%0D%0ADELE%20b"));
    EXPECT_FALSE(RunSteps(*conn));
    EXPECT_EQ(conn->m_status, RS_CONNECT_FAILED);
    conn.reset();
    EXPECT_EQ(server.Commands(), "");
}

TEST(FtpScriptedTest, AccountIsSentInPlaceOfAnonymous)
{
    quarntest::FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    auto conn = MakeConnection(server.Url("/f.txt"), "bob", "s3cret");
    EXPECT_TRUE(RunSteps(*conn));
    conn.reset();
    EXPECT_EQ(server.Commands(), "USER bob\r\nPASS s3cret\r\nTYPE I\r\nPASV\r\nRETR /f.txt\r\n");

    quarntest::FakeFtpServer second;
    ASSERT_TRUE(second.Start());
    auto bad = MakeConnection(second.Url("/f.txt"), "bob", "pw\r\nDELE x");
    EXPECT_FALSE(RunSteps(*bad));
    EXPECT_EQ(bad->m_status, RS_CONNECT_FAILED);
    bad.reset();
    EXPECT_EQ(second.Commands(), "");
}

TEST(FtpScriptedTest, StopWhileWaitingForAReplyRecordsTheStop)
{
    for (bool timedOut : {false, true}) {
        quarntest::FakeFtpServer server;
        server.replies["USER"] = ""; // never answered
        ASSERT_TRUE(server.Start());
        auto conn = MakeConnection(server.Url("/f.txt"));
        std::thread stopper([&conn, timedOut] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            conn->m_timedOut = timedOut;
            conn->m_stop = true;
            conn->m_wake.Wake();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(conn->CreateSockets() && conn->Connect() && conn->SendRequest() && conn->Receive());
        stopper.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(conn->m_status, timedOut ? RS_TIMED_OUT : RS_ABORTED);
    }
}

// ---- Real servers ----

std::string AllBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

// The fixtures wait for the started program itself to listen: a port that another listener took
// between FreePort and the program's bind still answers, and a test would talk to that stranger.
TEST(FtpServerFixtureTest, AForeignListenerOnThePortIsNotTheServer)
{
    quarntest::TempDir tmp;
    CSocket foreign;
    std::uint16_t port = 0;
    ASSERT_TRUE(foreign.Listen(quarntest::FakeFtpServer::Loopback(), 0));
    ASSERT_TRUE(foreign.GetLocalAddress(nullptr, &port));
    const std::string sleep = quarntest::FindProgram("sleep");
    const std::string quit = quarntest::FindProgram("true");
    ASSERT_FALSE(sleep.empty());
    ASSERT_FALSE(quit.empty());

    quarntest::ServerProcess idle;
    ASSERT_TRUE(idle.Start({sleep, "10"}, tmp.File("idle.log")));
    EXPECT_TRUE(quarntest::WaitForPort(port, 1000));                    // the port answers...
    EXPECT_FALSE(quarntest::WaitUntilListening(idle.Pid(), port, 500)); // ...but not from the program

    // A program that has ended is given up at once, not after the whole wait.
    quarntest::ServerProcess ended;
    ASSERT_TRUE(ended.Start({quit}, tmp.File("ended.log")));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(quarntest::WaitUntilListening(ended.Pid(), port, 10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // The real servers pass the same wait on the port they were given.
    quarntest::VsftpdServer server;
    ASSERT_TRUE(server.Start(tmp.Path(), "Hello.\n")) << server.Log();
}

class FtpRealServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        m_root = m_tmp.File("root");
        fs::create_directories(m_root + "/folder/inner");
        fs::create_directories(m_root + "/dir with blank");
        ASSERT_TRUE(quarntest::WriteFile(m_root + "/binary.dat", AllBytes(700000)));
        ASSERT_TRUE(quarntest::WriteFile(m_root + "/folder/listed-one.txt", "one"));
        ASSERT_TRUE(quarntest::WriteFile(m_root + "/folder/listed-two.txt", "two"));
        ASSERT_TRUE(quarntest::WriteFile(m_root + "/dir with blank/file one.txt", "blank\r\nlines\n"));
    }

    // Fetches the address and checks the transfer's outcome; returns the body.
    std::string Fetch(const std::string& url, WORD status, const char* account = "", const char* password = "",
                      std::string* contentType = nullptr, CConnectionManager* proxy = nullptr)
    {
        auto conn = MakeConnection(url, account, password, proxy);
        const bool ok = RunSteps(*conn);
        EXPECT_EQ(ok, status < 300) << url;
        EXPECT_EQ(conn->m_status, status) << url << " reply " << Str(conn->m_ftpReply) << " header "
                                          << Str(conn->m_header) << " received " << conn->m_received;
        if (contentType)
            *contentType = Str(conn->m_contentType);
        return Str(conn->m_body);
    }

    quarntest::TempDir m_tmp;
    std::string m_root;
};

TEST_F(FtpRealServerTest, VsftpdAnonymous)
{
    quarntest::VsftpdServer server;
    ASSERT_TRUE(server.Start(m_root, "Welcome to the test server.\nA second line of greeting.\n")) << server.Log();
    const std::string base = server.BaseUrl();
    std::string type = "unset";

    EXPECT_TRUE(Fetch(base + "/binary.dat", 200, "", "", &type) == AllBytes(700000));
    EXPECT_EQ(type, "");
    EXPECT_EQ(Fetch(base + "/dir%20with%20blank/file%20one.txt", 200), "blank\r\nlines\n");

    const std::string listing = Fetch(base + "/folder/", 200, "", "", &type);
    EXPECT_EQ(type, "text/plain");
    EXPECT_NE(listing.find("listed-one.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("listed-two.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("inner"), std::string::npos) << listing;

    // A missing file is answered 550 and then listed; the listing of nothing is empty.
    EXPECT_EQ(Fetch(base + "/missing.txt", 200, "", "", &type), "");
    EXPECT_EQ(type, "text/plain");
    EXPECT_EQ(Fetch(base + "/a%0D%0ASTAT", RS_CONNECT_FAILED), "");
}

TEST_F(FtpRealServerTest, PyftpdlibWithAUser)
{
    quarntest::PyFtpServer server;
    ASSERT_TRUE(server.Start(m_root, "tester", "pass word")) << server.Log();
    const std::string base = server.BaseUrl();
    std::string type;

    EXPECT_TRUE(Fetch(base + "/binary.dat", 200, "tester", "pass word") == AllBytes(700000));
    EXPECT_EQ(Fetch(base + "/dir%20with%20blank/file%20one.txt", 200, "tester", "pass word"), "blank\r\nlines\n");
    const std::string listing = Fetch(base + "/folder", 200, "tester", "pass word", &type);
    EXPECT_EQ(type, "text/plain");
    EXPECT_NE(listing.find("listed-one.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("listed-two.txt"), std::string::npos) << listing;
    // A missing file: RETR and LIST are both refused.
    EXPECT_EQ(Fetch(base + "/missing.txt", RS_CONNECT_FAILED, "tester", "pass word"), "");
    // A wrong password ends the dialogue.
    EXPECT_EQ(Fetch(base + "/binary.dat", RS_CONNECT_FAILED, "tester", "wrong"), "");
    // Anonymous with its e-mail password.
    EXPECT_EQ(Fetch(base + "/folder/listed-one.txt", 200), "one");
}

TEST_F(FtpRealServerTest, ThroughSquidTheAddressGoesOverHttp)
{
    quarntest::VsftpdServer ftp;
    ASSERT_TRUE(ftp.Start(m_root, "Proxied.\n")) << ftp.Log();
    quarntest::SquidServer squid;
    ASSERT_TRUE(squid.Start(FTP_ANONYMOUS_PASSWORD)) << squid.Log();
    CConnectionManager manager;
    manager.m_useProxy = 1;
    manager.m_proxyServer = "127.0.0.1";
    manager.m_proxyPort = squid.Port();
    const std::string base = ftp.LoginUrl();
    std::string type;

    EXPECT_TRUE(Fetch(base + "/binary.dat", 200, "", "", &type, &manager) == AllBytes(700000));
    EXPECT_EQ(Fetch(base + "/dir%20with%20blank/file%20one.txt", 200, "", "", &type, &manager), "blank\r\nlines\n");
    // The proxy lists a folder as a page of its own.
    const std::string listing = Fetch(base + "/folder/", 200, "", "", &type, &manager);
    EXPECT_EQ(type, "text/html");
    EXPECT_NE(listing.find("listed-one.txt"), std::string::npos) << listing;
    Fetch(base + "/missing.txt", 404, "", "", &type, &manager);
}

} // namespace
