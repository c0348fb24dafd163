// ctest-label: thread
// HTTP against a scripted raw listener on 127.0.0.1: the exact request bytes, every header-end
// variant however the reads split it, bodies that end by length, early closes, trickles, stops,
// redirects and the request's limits.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "tests/core/connharness.h"
#include "tests/core/rawserver.h"
#include "tests/support/testenv.h"

using namespace quarntest;

namespace
{

const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
// Sun, 06 Nov 1994 08:49:37 GMT
const CTime kNov1994(784111777);

class HttpRaw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theConnectionManager.Reset();
        m_wakeEvents = CountWakeEvents();
    }
    void TearDown() override
    {
        ResetManager();
        EXPECT_TRUE(RunLoopUntil([] { return GetWorkerThreadCount() == 0; }, 5000));
        EXPECT_EQ(CountWakeEvents(), m_wakeEvents) << "a connection was left undeleted";
    }

    // One request against a server answering with the script; the request bytes it read.
    DoneRecord Run(const std::vector<RawStep>& script, Request r, std::string* requestSeen = nullptr,
                   RawServer::End end = RawServer::End::Close)
    {
        RawServer server;
        EXPECT_TRUE(server.Start(script, end));
        if (r.url.empty() || r.url[0] == '/')
            r.url = server.Url(r.url.empty() ? "/" : r.url);
        DoneRecord d = Fetch(r, rec);
        server.Stop();
        if (requestSeen)
            *requestSeen = server.Requests().empty() ? std::string() : server.Requests()[0];
        return d;
    }

    DoneRecord RunReply(const std::string& reply, Request r = Request()) { return Run({{reply, 0}}, r); }

    // The reply in pieces of one byte, a few milliseconds apart.
    DoneRecord RunTrickled(const std::string& reply, Request r = Request())
    {
        std::vector<RawStep> steps;
        for (char c : reply)
            steps.push_back({std::string(1, c), 2});
        return Run(steps, r);
    }

    std::string Host(const RawServer& s) const { return "Host: 127.0.0.1:" + std::to_string(s.Port()) + "\r\n"; }

    Recorder rec;
    int m_wakeEvents = 0;
};

// ---- The request ----

TEST_F(HttpRaw, RequestBytesFollowTheLayout)
{
    struct Case {
        const char* name;
        Request req;
        std::string expectAfterHost; // everything after the Host line
        std::string target = "/dir/page.html?q=1";
    };
    Request plain;
    plain.url = "/dir/page.html?q=1";

    Request full = plain;
    full.userAgent = "Tarnwick/1.0";
    full.referer = "http://127.0.0.1/from.html";
    full.modifiedSince = kNov1994;
    full.account = "Aladdin";
    full.password = "open sesame";
    full.extraHeaders = "\r\nAccept: text/html\r\nX-A: 1\r\n\r\n";

    Request lower = plain; // the date bound wins over the stored copy's date
    lower.notBefore = kNov1994;
    lower.modifiedSince = CTime(900000000);
    lower.extraHeaders = "X-B: 2\naccept: image/gif";

    Request post = plain;
    post.post = true;
    post.postBody = "a=1&b=2";
    post.extraHeaders = "X-C: 3";

    std::vector<Case> cases = {
        {"plain", plain, "Accept: */*\r\n\r\n"},
        {"full", full,
         "User-Agent: Tarnwick/1.0\r\nReferer: http://127.0.0.1/from.html\r\n"
         "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
         "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\nAccept: text/html\r\nX-A: 1\r\n\r\n"},
        {"lower bound", lower,
         "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\nX-B: 2\r\naccept: image/gif\r\n\r\n"},
        {"post", post,
         "Accept: */*\r\nX-C: 3\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"
         "Pragma: No-Cache\r\n\r\na=1&b=2\r\n\r\n"},
    };
    for (const Case& c : cases) {
        RawServer server;
        ASSERT_TRUE(server.Start({{kOk, 0}}));
        Request r = c.req;
        r.url = server.Url(r.url);
        DoneRecord d = Fetch(r, rec);
        server.Stop();
        ASSERT_EQ(server.Requests().size(), 1u) << c.name;
        std::string method = c.req.post ? "POST " : "GET ";
        EXPECT_EQ(server.Requests()[0],
                  method + c.target + " HTTP/1.0\r\nConnection: Keep-Alive\r\n" + Host(server) + c.expectAfterHost)
            << c.name;
        EXPECT_EQ(d.status, 200) << c.name;
        EXPECT_EQ(d.body, "ok") << c.name;
    }
}

TEST_F(HttpRaw, LongCredentialsStayOneAuthorizationLine)
{
    Request r;
    r.account = std::string(30, 'a');
    r.password = std::string(30, 'p');
    std::string seen;
    Run({{kOk, 0}}, r, &seen);
    CBuf expect = MakeBasicCredentials(r.account.c_str(), r.password.c_str());
    EXPECT_EQ(Text(expect).find('\r'), std::string::npos);
    EXPECT_EQ(Text(expect).size(), 84u); // 61 bytes in base64, unbroken
    EXPECT_NE(seen.find("\r\nAuthorization: Basic " + Text(expect) + "\r\n"), std::string::npos) << seen;
}

TEST_F(HttpRaw, HeaderValuesCannotStartNewLines)
{
    Request r;
    r.userAgent = "agent\r\nX-Injected: 1";
    r.referer = "http://127.0.0.1/a\nb\rc";
    r.extraHeaders = std::string("X-D: 4\r\n\r\nX-E: \0005\r\n", 19);
    std::string seen;
    Run({{kOk, 0}}, r, &seen);
    EXPECT_NE(seen.find("\r\nUser-Agent: agentX-Injected: 1\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\nReferer: http://127.0.0.1/abc\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\nX-D: 4\r\nX-E: 5\r\n\r\n"), std::string::npos) << seen;
    // Exactly one blank line: the one that ends the header.
    EXPECT_EQ(seen.find("\r\n\r\n"), seen.size() - 4) << seen;
}

TEST_F(HttpRaw, ThroughAProxyTheTargetIsTheWholeAddressWithoutBlanks)
{
    RawServer proxy;
    ASSERT_TRUE(proxy.Start({{kOk, 0}}));
    theConnectionManager.m_useProxy = 1;
    theConnectionManager.m_proxyServer = "127.0.0.1";
    theConnectionManager.m_proxyPort = proxy.Port();
    theConnectionManager.m_proxyAccount = "user";
    theConnectionManager.m_proxyPassword = "pw";
    Request r;
    r.url = "ftp://files.example/pub/a b/c\x7f.txt"; // never resolved: the proxy gets it
    DoneRecord d = Fetch(r, rec);
    proxy.Stop();
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0], "GET ftp://files.example/pub/a%20b/c%7F.txt HTTP/1.0\r\n"
                                   "Connection: Keep-Alive\r\nHost: files.example:21\r\nAccept: */*\r\n"
                                   "Proxy-Authorization: Basic dXNlcjpwdw==\r\n\r\n");
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "ok");
    EXPECT_EQ(d.serverAddr, 0u);
    for (const Event& e : rec.events)
        EXPECT_NE(e.msg, WM_CONN_SERVER_ADDR);
}

// ---- The header ----

struct HeaderCase {
    const char* name;
    std::string reply;
    std::string header;
    std::string body;
    WORD status;
    bool noHeader;
};

std::vector<HeaderCase> HeaderCases()
{
    std::string pad8k = "HTTP/1.0 200 OK\r\nX-Pad: ";
    std::string exact = pad8k + std::string(8192 - pad8k.size() - 4, 'x') + "\r\n\r\n";
    std::string over = pad8k + std::string(8193 - pad8k.size() - 4, 'x') + "\r\n\r\n";
    return {
        {"crlf", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nbody",
         "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n", "body", 200, false},
        {"lf first", "HTTP/1.0 200 OK\nX: 1\n\nbody\r\n\r\nmore", "HTTP/1.0 200 OK\nX: 1\n\n", "body\r\n\r\nmore", 200,
         false},
        {"cr cr lf", "HTTP/1.0 200 OK\r\r\nX: 1\r\r\nbody", "HTTP/1.0 200 OK\r\r", "\nX: 1\r\r\nbody", 200, false},
        {"cr cr lf, then lf lf", "HTTP/1.0 200 OK\r\r\nX: 1\n\nbody", "HTTP/1.0 200 OK\r\r\nX: 1\n\n", "body", 200,
         false},
        {"lf cr lf cr", "HTTP/1.0 200 OK\n\r\n\rbody", "HTTP/1.0 200 OK\n\r\n\r", "body", 200, false},
        {"cr cr", "HTTP/1.0 201 Made\r\rbody", "HTTP/1.0 201 Made\r\r", "body", 201, false},
        {"no status line", "<html><body>hi</body></html>", "", "<html><body>hi</body></html>", 200, true},
        {"8192-byte header", exact + "tail", exact, "tail", 200, false},
        {"header past 8192 bytes", over + "tail", "", over + "tail", 200, false},
        {"html 404 read to the end", "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>gone</html>",
         "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n", "<html>gone</html>", 404, false},
    };
}

TEST_F(HttpRaw, HeaderEndsAtTheFirstSeparatorWhole)
{
    for (const HeaderCase& c : HeaderCases()) {
        DoneRecord d = RunReply(c.reply);
        EXPECT_EQ(d.header, c.header) << c.name;
        EXPECT_EQ(d.body, c.body) << c.name;
        EXPECT_EQ(d.status, c.status) << c.name;
        EXPECT_EQ(d.noHeader != 0, c.noHeader) << c.name;
        EXPECT_EQ(d.received, c.body.size()) << c.name;
    }
}

TEST_F(HttpRaw, HeaderEndsInTheSamePlaceHoweverTheReadsSplitIt)
{
    for (const HeaderCase& c : HeaderCases()) {
        if (c.reply.size() > 1000)
            continue; // the long ones go in large pieces below
        DoneRecord d = RunTrickled(c.reply);
        EXPECT_EQ(d.header, c.header) << c.name;
        EXPECT_EQ(d.body, c.body) << c.name;
        EXPECT_EQ(d.status, c.status) << c.name;
    }
    // A read that ends right after "\r\r" whose "\n" comes in the next one: that "\r\r" does
    // not count, and the header goes on to the "\n\n".
    DoneRecord d = Run({{"HTTP/1.0 200 OK\r\r", 0}, {"\nX: 1\n\nbody", 150}}, Request());
    EXPECT_EQ(d.header, "HTTP/1.0 200 OK\r\r\nX: 1\n\n");
    EXPECT_EQ(d.body, "body");
    // An 8192-byte header in three reads, the last of which passes the first 8192 bytes.
    for (const HeaderCase& c : HeaderCases()) {
        if (c.reply.size() < 8000)
            continue;
        DoneRecord d2 = Run(
            {{c.reply.substr(0, 5000), 0}, {c.reply.substr(5000, 3000), 60}, {c.reply.substr(8000), 60}}, Request());
        EXPECT_EQ(d2.header, c.header) << c.name;
        EXPECT_EQ(d2.body, c.body) << c.name;
        EXPECT_EQ(d2.status, 200) << c.name;
    }
}

TEST_F(HttpRaw, ContentTypeAndDatesAreRead)
{
    DoneRecord d = RunReply("HTTP/1.0 200 OK\r\nContent-Type:  Text/HTML ; charset=utf-8\r\n"
                            "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Mon, 07 Nov 1994 08:49:37 GMT\r\n"
                            "\r\n<p>x</p>");
    EXPECT_EQ(d.contentType, "text/html");
    EXPECT_EQ(d.lastModified, kNov1994);
    EXPECT_EQ(d.dateText, "Sun, 06 Nov 1994 08:49:37 GMT");
    d = RunReply("HTTP/1.0 200 OK\r\nDate: Mon, 07 Nov 1994 08:49:37 GMT\r\n\r\nx");
    EXPECT_EQ(d.lastModified, CTime(784111777 + 86400));
    EXPECT_EQ(d.dateText, "Mon, 07 Nov 1994 08:49:37 GMT");
    // A text/plain body that looks like markup is taken for a page.
    d = RunReply("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nsome <b>bold</b> text");
    EXPECT_EQ(d.contentType, "text/html");
    d = RunReply("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nplain text only");
    EXPECT_EQ(d.contentType, "text/plain");
}

// ---- Where the body ends ----

TEST_F(HttpRaw, ABodyOfGivenLengthEndsWhenItHasArrivedThoughTheServerStaysOpen)
{
    struct Case {
        const char* name;
        std::string reply;
        WORD status;
        std::string body;
    };
    std::vector<Case> cases = {
        {"length 5", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
        {"length 0", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 200, ""},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"304", "HTTP/1.1 304 Not Modified\r\n\r\n", 304, ""},
        {"1xx", "HTTP/1.1 100 Continue\r\n\r\n", 100, ""},
    };
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        DoneRecord d = Run({{c.reply, 0}}, Request(), nullptr, RawServer::End::Hold);
        EXPECT_LT(MsSince(start), 3000) << c.name << ": waited for the server to close";
        EXPECT_EQ(d.status, c.status) << c.name;
        EXPECT_EQ(d.body, c.body) << c.name;
    }
}

TEST_F(HttpRaw, EarlyCloseOrSilenceIsNoCompleteBody)
{
    DoneRecord d = Run({{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(50, 'a'), 0}}, Request());
    EXPECT_EQ(d.status, RS_RECEIVE_FAILED);
    EXPECT_EQ(d.received, 50u);
    // A server that closes without a byte.
    d = Run({}, Request());
    EXPECT_EQ(d.status, RS_NO_REPLY);
    // Without a length the close ends the body normally.
    d = RunReply("HTTP/1.0 200 OK\r\n\r\n" + std::string(50, 'a'));
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, std::string(50, 'a'));
}

TEST_F(HttpRaw, SlowTrickleArrivesWholeWithProgressAfterEachRead)
{
    std::vector<RawStep> steps = {{"HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n", 0}};
    std::string body;
    for (int i = 0; i < 5; ++i) {
        std::string piece(1000, static_cast<char>('a' + i));
        steps.push_back({piece, 60});
        body += piece;
    }
    DoneRecord d = Run(steps, Request(), nullptr, RawServer::End::Hold);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, body);
    int progress = 0;
    for (const Event& e : rec.EventsOf(d.conn))
        if (e.msg == WM_CONN_STATE && e.lParam == CONN_PROGRESS)
            ++progress;
    // After every read past the header but the last, which completes the body: pieces sent 60 ms
    // apart, more than the progress interval, rarely merge into one read.
    EXPECT_GE(progress, 3);
    EXPECT_LE(progress, 4);
}

// Pieces 5 ms apart, then a pause, then the last piece: progress states go out at most once per
// interval instead of after each of 60 reads; the first at once, and the one held back when the
// pause began goes out in the pause, with the count then reached, before the end.
TEST_F(HttpRaw, ProgressStatesAreSpacedOutAndTheLastDueOneStillGoes)
{
    const int pieces = 60, pieceSize = 500;
    const int total = (pieces + 1) * pieceSize;
    std::vector<RawStep> steps = {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n", 0}};
    for (int i = 0; i < pieces; ++i)
        steps.push_back({std::string(static_cast<size_t>(pieceSize), static_cast<char>('a' + i % 26)), 5});
    steps.push_back({std::string(static_cast<size_t>(pieceSize), 'z'), 600});
    using Clock = std::chrono::steady_clock;
    struct Progress {
        Clock::time_point at;
        DWORD received;
    };
    std::vector<Progress> progress;
    Clock::time_point doneAt{};
    rec.onMessage = [&](UINT msg, CConnection* conn, LPARAM l) {
        if (msg == WM_CONN_STATE && l == CONN_PROGRESS)
            progress.push_back({Clock::now(), conn->m_received});
        if (msg == WM_CONN_DONE)
            doneAt = Clock::now();
    };
    DoneRecord d = Run(steps, Request());
    rec.onMessage = nullptr;
    ASSERT_EQ(d.status, 200);
    ASSERT_EQ(d.received, static_cast<DWORD>(total));
    // The 60 pieces take 300 ms or more: about one state per 50 ms, not one per read.
    EXPECT_GE(progress.size(), 2u);
    EXPECT_LE(progress.size(), 15u);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].received, progress[i - 1].received);
    // The last progress shows every piece before the pause and came well before the end.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().received, static_cast<DWORD>(pieces * pieceSize));
    EXPECT_GT(doneAt - progress.back().at, std::chrono::milliseconds(300));
    EXPECT_GE(CheckConnectByNameSequence(rec.EventsOf(d.conn)), 2);
}

// A state handler slower than the worker's 250 ms wait reads the received count while the worker,
// gone on, still adds to it: the count is shared between the two threads (ThreadSanitizer shows a
// plain count as a race here).
TEST_F(HttpRaw, ALateStateHandlerReadsTheCountWhileTheWorkerGoesOn)
{
    std::vector<RawStep> steps = {{"HTTP/1.0 200 OK\r\nContent-Length: 20000\r\n\r\n", 0}};
    for (int i = 0; i < 40; ++i)
        steps.push_back({std::string(500, 'a'), 15});
    bool slowed = false;
    DWORD seenFirst = 0, seenLast = 0;
    rec.onMessage = [&](UINT msg, CConnection* conn, LPARAM l) {
        if (msg != WM_CONN_STATE || l != CONN_PROGRESS || slowed)
            return;
        slowed = true;
        seenFirst = conn->m_received;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until)
            seenLast = conn->m_received;
    };
    DoneRecord d = Run(steps, Request());
    rec.onMessage = nullptr;
    ASSERT_TRUE(slowed);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.received, 20000u);
    // The worker went on reading while the handler still ran.
    EXPECT_GT(seenLast, seenFirst);
}

// ---- Stops ----

// The server sends part of a body and then nothing; the test's action stops the connection once
// the first progress message arrives.
DoneRecord StopMidBody(Recorder& rec, const std::string& reply, const std::function<void()>& stop)
{
    RawServer server;
    EXPECT_TRUE(server.Start({{reply, 0}}, RawServer::End::Hold));
    bool stopped = false;
    rec.onMessage = [&](UINT msg, CConnection*, LPARAM l) {
        if (msg == WM_CONN_STATE && l == CONN_PROGRESS && !stopped) {
            stopped = true;
            stop();
        }
    };
    Request r;
    r.url = server.Url("/");
    auto start = std::chrono::steady_clock::now();
    DoneRecord d = Fetch(r, rec, 5000);
    rec.onMessage = nullptr;
    EXPECT_TRUE(stopped);
    EXPECT_LT(MsSince(start), 2000);
    server.Stop();
    return d;
}

TEST_F(HttpRaw, AStopThatWakesARead)
{
    const std::string withLength = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789";
    const std::string withoutLength = "HTTP/1.0 200 OK\r\n\r\n0123456789";
    for (const std::string& reply : {withLength, withoutLength}) {
        DoneRecord d = StopMidBody(rec, reply, [] { theConnectionManager.StopAll(); });
        EXPECT_EQ(d.status, RS_ABORTED);
        theConnectionManager.Reset();
        d = StopMidBody(rec, reply, [] { theConnectionManager.CloseSlot(0); });
        EXPECT_EQ(d.status, RS_ABORTED);
        d = StopMidBody(rec, reply, [] {
            EXPECT_EQ(theConnectionManager.CheckTimeouts(CTime::GetCurrentTime() + CTimeSpan(1000), 360, true), 1);
        });
        EXPECT_EQ(d.status, RS_TIMED_OUT);
    }
}

// A stop before the first byte of the reply is a stop, not a server that sent nothing: 809 would
// have the run ask again for a file whose transfer the user or the time-out sweep ended.
TEST_F(HttpRaw, AStopBeforeAnyByteKeepsItsOwnStatus)
{
    struct Case {
        const char* name;
        std::function<void()> stop;
        WORD status;
    };
    std::vector<Case> cases = {
        {"stop all", [] { theConnectionManager.StopAll(); }, RS_ABORTED},
        {"close", [] { theConnectionManager.CloseSlot(0); }, RS_ABORTED},
        {"time-out", [] { theConnectionManager.CheckTimeouts(CTime::GetCurrentTime() + CTimeSpan(1000), 360, true); },
         RS_TIMED_OUT},
    };
    for (const Case& c : cases) {
        RawServer server;
        ASSERT_TRUE(server.Start({}, RawServer::End::Hold)); // reads the request, then says nothing
        rec.onMessage = [&](UINT msg, CConnection*, LPARAM l) {
            if (msg == WM_CONN_STATE && l == CONN_RECEIVING)
                c.stop();
        };
        Request r;
        r.url = server.Url("/");
        DoneRecord d = Fetch(r, rec, 5000);
        rec.onMessage = nullptr;
        theConnectionManager.Reset();
        EXPECT_EQ(d.status, c.status) << c.name;
        EXPECT_EQ(d.received, 0u) << c.name;
        EXPECT_EQ(d.header, "") << c.name;
    }
}

// A page is read on to its end past an error status, but not past a stop: the stop ends it at
// once as aborted (reading on would have met the closed socket and recorded a failed read).
TEST_F(HttpRaw, AStopEndsAPageAtOnce)
{
    for (const char* status : {"200 OK", "404 Not Found"}) {
        const std::string reply =
            std::string("HTTP/1.0 ") + status + "\r\nContent-Type: text/html\r\n\r\n<html><body>partial";
        DoneRecord d = StopMidBody(rec, reply, [] { theConnectionManager.StopAll(); });
        EXPECT_EQ(d.status, RS_ABORTED) << status;
        EXPECT_EQ(d.body, "<html><body>partial") << status;
        theConnectionManager.Reset();
        d = StopMidBody(rec, reply, [] { theConnectionManager.CloseSlot(0); });
        EXPECT_EQ(d.status, RS_ABORTED) << status;
    }
}

// A header value is read from its first value byte, a byte from 0x80 included: a UTF-8 or
// Latin-1 address in a Location keeps its first letter.
TEST_F(HttpRaw, AHeaderValueMayBeginWithAHighByte)
{
    struct Case {
        std::string location;
        std::string redirect;
    };
    std::vector<Case> cases = {
        {"\xC3\xA9t\xC3\xA9.html", "/a/\xC3\xA9t\xC3\xA9.html"},
        {"  \xE9t\xE9.html", "/a/\xE9t\xE9.html"},
        {"\xC3\xA9/x.html", "/a/\xC3\xA9/x.html"},
    };
    for (const Case& c : cases) {
        RawServer server;
        ASSERT_TRUE(server.Start({{"HTTP/1.0 302 Found\r\nLocation: " + c.location + "\r\n\r\n", 0}}));
        Request r;
        r.url = server.Url("/a/page.html");
        DoneRecord d = Fetch(r, rec, 5000);
        EXPECT_EQ(d.status, 302) << c.location;
        EXPECT_EQ(d.redirect, "http://127.0.0.1:" + std::to_string(server.Port()) + c.redirect) << c.location;
    }
}

// Memory that runs out while the body arrives ends the transfer; the header's 200 must not stay,
// or the part received would pass for the whole file.
TEST_F(HttpRaw, MemoryRunningOutWhileReceivingIsNoCompleteBody)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    // Past the 32 MiB reserved for its length the body grows by half again, a block too large for
    // the address space left once it has been capped below it.
    RawServer server;
    ASSERT_TRUE(
        server.Start({{"HTTP/1.0 200 OK\r\nContent-Length: 60000000\r\n\r\n", 800}, {std::string(60000000, 'm'), 0}},
                     RawServer::End::Hold));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    bool capped = false;
    WORD status = 0;
    size_t ends = 0;
    // Not the recorder: it would copy the body before the limit is lifted again.
    HWND owner = CreateMessageTarget([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_CONN_STATE && l == CONN_RECEIVING && !capped) {
            unsigned long long used = AddressSpaceInUse();
            rlimit cap = old;
            cap.rlim_cur = used + (8ULL << 20);
            capped = used > 0 && setrlimit(RLIMIT_AS, &cap) == 0;
        }
        if (msg == WM_CONN_DONE) {
            setrlimit(RLIMIT_AS, &old);
            status = reinterpret_cast<CConnection*>(w)->m_status;
            ++ends;
        }
        return 1;
    });
    ASSERT_NE(owner, 0u);
    Request r;
    r.url = server.Url("/");
    r.owner = owner;
    bool started = StartRequest(r);
    bool finished = started && RunLoopUntil([&] { return ends == 1 && GetWorkerThreadCount() == 0; }, 20000);
    setrlimit(RLIMIT_AS, &old);
    DestroyMessageTarget(owner);
    ASSERT_TRUE(started);
    ASSERT_TRUE(capped);
    ASSERT_TRUE(finished);
    EXPECT_EQ(status, RS_RECEIVE_FAILED);
#endif
}

// ---- Statuses the header sets ----

TEST_F(HttpRaw, RedirectsAndLengthsSetTheirCodes)
{
    struct Case {
        const char* name;
        std::string reply;
        WORD status;
        std::string redirect;
    };
    std::vector<Case> cases = {
        {"301 to itself", "HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.1:@PORT@/a/page.html\r\n\r\n",
         RS_REDIRECT_LOOP, "http://127.0.0.1:@PORT@/a/page.html"},
        {"302 without Location", "HTTP/1.0 302 Found\r\n\r\n", RS_BAD_REDIRECT, ""},
        {"302 elsewhere", "HTTP/1.0 302 Found\r\nLocation: other.html\r\n\r\nbody", 302,
         "http://127.0.0.1:@PORT@/a/other.html"},
        {"length 2147483647", "HTTP/1.0 200 OK\r\nContent-Length: 2147483647\r\n\r\nx", RS_TOO_LARGE, ""},
        {"length -1", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nx", RS_TOO_LARGE, ""},
        // Announced and never sent: no 2 GiB are reserved, and the short body is no file.
        {"length 2147483646", "HTTP/1.0 200 OK\r\nContent-Length: 2147483646\r\n\r\nx", RS_RECEIVE_FAILED, ""},
    };
    for (const Case& c : cases) {
        RawServer server;
        // Held open: a redirect or a refused length must end the read by itself. The short
        // body is ended by the server's close.
        ASSERT_TRUE(
            server.Start({{c.reply, 0}}, c.status == RS_RECEIVE_FAILED ? RawServer::End::Close : RawServer::End::Hold));
        Request r;
        r.url = server.Url("/a/page.html");
        DoneRecord d = Fetch(r, rec, 5000);
        server.Stop();
        std::string redirect = c.redirect;
        if (redirect.find("@PORT@") != std::string::npos)
            redirect.replace(redirect.find("@PORT@"), 6, std::to_string(server.Port()));
        EXPECT_EQ(d.status, c.status) << c.name;
        // Whatever the length announces, no more than the cap is reserved ahead of the bytes.
        EXPECT_LE(d.capacity, CONN_MAX_RESERVE + 16384) << c.name;
        if (!redirect.empty()) {
            EXPECT_EQ(d.redirect, redirect) << c.name;
        }
    }
}

TEST_F(HttpRaw, AnErrorPageIsReadToItsEndAndAnyOtherErrorStopsAtOnce)
{
    std::vector<RawStep> html = {{"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html>", 0},
                                 {"gone</html>", 150}};
    std::vector<RawStep> gif = {{"HTTP/1.0 404 Not Found\r\nContent-Type: image/gif\r\n\r\nGIF89a", 0}, {"REST", 150}};
    DoneRecord d = Run(html, Request());
    EXPECT_EQ(d.status, 404);
    EXPECT_EQ(d.body, "<html>gone</html>");
    d = Run(gif, Request(), nullptr, RawServer::End::Hold);
    EXPECT_EQ(d.status, 404);
    EXPECT_EQ(d.body, "GIF89a");
}

TEST_F(HttpRaw, TheRequestsLimitsSetTheirCodes)
{
    const std::string lm = "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n";
    const std::string gif = "Content-Type: image/gif\r\n";
    struct Case {
        const char* name;
        std::string reply;
        Request req;
        WORD status;
    };
    std::vector<Case> cases;
    Request r;
    r.maxSize = 100;
    cases.push_back({"length above the maximum",
                     "HTTP/1.0 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, 'x'), r, RS_ABOVE_MAX_SIZE});
    cases.push_back(
        {"bytes above the maximum", "HTTP/1.0 200 OK\r\n\r\n" + std::string(300, 'x'), r, RS_ABOVE_MAX_SIZE});
    r = Request();
    r.minSize = 500;
    cases.push_back({"length below the minimum",
                     "HTTP/1.0 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, 'x'), r, RS_BELOW_MIN_SIZE});
    cases.push_back(
        {"bytes below the minimum", "HTTP/1.0 200 OK\r\n\r\n" + std::string(200, 'x'), r, RS_BELOW_MIN_SIZE});
    r = Request();
    r.htmlOnly = true;
    cases.push_back({"not a page", "HTTP/1.0 200 OK\r\n" + gif + "\r\nGIF89a", r, RS_NOT_HTML});
    cases.push_back({"a page", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>", r, 200});
    r = Request();
    r.modifiedSince = kNov1994;
    cases.push_back({"not newer than the stored copy", "HTTP/1.0 200 OK\r\n" + lm + "\r\nbody", r, 304});
    r.modifiedSince = kNov1994 - CTimeSpan(1);
    cases.push_back({"newer than the stored copy", "HTTP/1.0 200 OK\r\n" + lm + "\r\nbody", r, 200});
    r = Request();
    r.notBefore = kNov1994 + CTimeSpan(1);
    cases.push_back({"too old", "HTTP/1.0 200 OK\r\n" + lm + "\r\nbody", r, RS_TOO_OLD});
    r = Request();
    r.notAfter = kNov1994;
    cases.push_back({"too new", "HTTP/1.0 200 OK\r\n" + lm + "\r\nbody", r, RS_TOO_NEW});
    r.notAfter = kNov1994 + CTimeSpan(1);
    cases.push_back({"within the upper bound", "HTTP/1.0 200 OK\r\n" + lm + "\r\nbody", r, 200});
    for (const Case& c : cases)
        EXPECT_EQ(RunReply(c.reply, c.req).status, c.status) << c.name;
}

// True when a descriptor of this process is open on the file.
bool IsOpenHere(const std::string& path)
{
    bool found = false;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(dir)) {
            char target[4096] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && path == std::string(target, static_cast<size_t>(n)))
                found = true;
        }
        closedir(dir);
    }
    return found;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

TEST_F(HttpRaw, ALargeBodySpillsToATemporaryFileAndAPageStaysInMemory)
{
    TempDir temp;
    std::string image;
    for (int i = 0; i < 300000; ++i)
        image += static_cast<char>((i * 7 + i / 256) & 0xFF);
    Request r;
    r.spillFolder = temp.Path() + "/spill/deeper"; // made on first use, without the final '/'
    r.memoryLimit = 100000;
    // Once made, the temporary file stays open while the bytes arrive: at every progress state
    // after the first spill this process holds it open.
    int seenOpen = 0, seenClosed = 0;
    rec.onMessage = [&](UINT msg, CConnection* conn, LPARAM l) {
        if (msg == WM_CONN_STATE && l == CONN_PROGRESS && !conn->m_spillPath.IsEmpty())
            ++(IsOpenHere(Text(conn->m_spillPath)) ? seenOpen : seenClosed);
    };
    std::vector<RawStep> trickle = {
        {"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 300000\r\n\r\n", 0}};
    for (size_t at = 0; at < image.size(); at += 30000)
        trickle.push_back({image.substr(at, 30000), 60});
    DoneRecord d = Run(trickle, r);
    rec.onMessage = nullptr;
    EXPECT_GE(seenOpen, 3);
    EXPECT_EQ(seenClosed, 0);
    EXPECT_FALSE(IsOpenHere(d.spillPath)); // closed before the end was reported
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body, "");
    EXPECT_EQ(d.received, 300000u);
    std::vector<std::string> files = ListFolder(temp.Path() + "/spill/deeper");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].compare(0, 3, "kvd"), 0) << files[0];
    EXPECT_EQ(d.spillPath, temp.Path() + "/spill/deeper/" + files[0]);
    EXPECT_TRUE(ReadFile(d.spillPath) == image) << "the spilled bytes differ";

    std::string page = "<html>" + std::string(300000 - 13, 'p') + "</html>";
    d = RunReply("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 300000\r\n\r\n" + page, r);
    EXPECT_EQ(d.status, 200);
    EXPECT_TRUE(d.body == page);
    EXPECT_EQ(d.spillPath, "");
    EXPECT_EQ(ListFolder(temp.Path() + "/spill/deeper").size(), 1u);
}

TEST_F(HttpRaw, ASpillFileThatCannotBeMadeFailsTheTransfer)
{
    TempDir temp;
    ASSERT_TRUE(WriteFile(temp.File("file"), "x"));
    Request r;
    r.spillFolder = temp.File("file") + "/sub"; // below a file: no folder can be made
    r.memoryLimit = 1000;
    DoneRecord d = Run({{"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\n" + std::string(2000, 'g'), 0},
                        {std::string(3000, 'g'), 60}},
                       r);
    EXPECT_EQ(d.status, RS_RECEIVE_FAILED);
}

} // namespace
