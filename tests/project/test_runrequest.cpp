// ctest-label: thread
// Requests of a run against a scripted network: the fields a request carries, the first-request
// gate, the same-server wait, the connectivity test, robots files, cookies, credentials,
// retries, redirects, image-map probes and answers that come after their run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/net/connmgr.h"
#include "tests/project/runfixture.h"

using namespace runtest;

namespace
{

std::string Text(const CBuf& b)
{
    return b.GetLength() ? std::string(b.GetData(), static_cast<size_t>(b.GetLength())) : std::string();
}

std::string Url(const CRunRequest& r)
{
    return Text(CUrl(r.url).GetText());
}

const CRunRequest* FindRequest(const ScriptedNet& net, const std::string& url)
{
    for (const CRunRequest& r : net.requests)
        if (Url(r) == url)
            return &r;
    return nullptr;
}

} // namespace

TEST(RunRequest, ARequestCarriesWhatThePageAndTheProjectGiveIt)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"p.html\">p</a><img src=\"i.gif\"></html>");
    p.net.answers["http://s.test/p.html"] = Page("<html>p</html>");
    p.net.answers["http://s.test/i.gif"] = File("GIF89a", "image/gif");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    const CRunRequest* start = FindRequest(p.net, "http://s.test/");
    const CRunRequest* page = FindRequest(p.net, "http://s.test/p.html");
    ASSERT_TRUE(start && page);
    EXPECT_EQ("", std::string(start->referer)); // a starting address has no referrer
    EXPECT_EQ("http://s.test/", std::string(page->referer));
    EXPECT_EQ(std::string(p.doc.m_settings.GetUserAgent()), std::string(page->userAgent));
    EXPECT_EQ(p.doc.GetRunWindow() == 0, true); // the run's own target is gone with the run
    EXPECT_NE(0u, page->ownerWnd);
    EXPECT_EQ(-1, page->slot);
    EXPECT_EQ(p.Folder() + "kvdtmp", Text(page->spillFolder));
    EXPECT_EQ(65536u, page->memoryLimit);
    EXPECT_EQ(0, page->modifiedSince.GetTime());

    // A referer of the project's own replaces the pages.
    RunProject q;
    q.net.answers = p.net.answers;
    q.doc.m_settings.SetText(PS_REFERER, "http://ref.test/");
    q.AddStart("http://s.test/");
    ASSERT_TRUE(q.Run());
    EXPECT_EQ("http://ref.test/", std::string(FindRequest(q.net, "http://s.test/p.html")->referer));
}

// Until the first request has been sent, no second one starts.
TEST(RunRequest, OnlyOneRequestUntilTheFirstIsSent)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a><a href=\"b.html\">b</a></html>");
    p.AddStart("http://s.test/");
    p.AddStart("http://t.test/");
    p.AddStart("http://u.test/");
    p.net.hold = true;
    p.doc.OnProjectStart();
    p.driver.RunUntil([] { return false; }, 200);
    EXPECT_EQ(1u, p.net.requests.size());
    EXPECT_TRUE(p.doc.m_waitingFirstResponse);
    p.net.sent = true; // the connection got as far as sending
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.requests.size() == 3; }, 5000));
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
}

// Two active connections and a wait between requests to one server: the next request to the same
// server waits; after more than two seconds of waiting the status bar says so.
TEST(RunRequest, ConsecutiveRequestsToOneServerWait)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a><a href=\"b.html\">b</a></html>");
    p.AddStart("http://s.test/");
    p.doc.m_settings.SetNumber(PS_SERVER_WAIT, 5);
    p.doc.m_settings.SetNumber(PS_WAIT_ALL_SERVERS, 1);
    p.doc.m_settings.SetFlag(PS_DOMAIN_DISPERSED, false);
    p.clock.realTick = false;
    p.clock.tick = 100000;
    ASSERT_TRUE(p.driver.RunUntil(
        [&] {
            if (!p.doc.IsRunning() && p.net.requests.empty())
                p.doc.OnProjectStart();
            return p.Status("http://s.test/") == 200 && p.doc.m_activeScanCount == 0;
        },
        5000));
    p.driver.RunUntil([] { return false; }, 100);
    EXPECT_EQ(1u, p.net.requests.size()); // the wait holds the next one
    EXPECT_TRUE(p.host.statusTexts.empty() ||
                p.host.statusTexts.back() != "Delaying consecutive requests to same server...");
    p.clock.tick += 2500; // waited more than two seconds: said
    p.driver.RunUntil([] { return false; }, 300);
    EXPECT_EQ(1u, p.net.requests.size());
    ASSERT_FALSE(p.host.statusTexts.empty());
    EXPECT_EQ("Delaying consecutive requests to same server...", p.host.statusTexts.back());
    p.clock.tick += 2500; // five seconds: the next request goes
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.requests.size() == 2; }, 5000));
    p.clock.tick += 5000;
    ASSERT_TRUE(p.driver.RunToEnd());
}

// With busy servers skipped, the next request is the last entry whose server is neither the last
// one asked nor busy; the walk never looks at the front entry, and when every other entry is
// skipped the last one goes.
TEST(RunRequest, TheWalkSkipsTheLastAndBusyServersButNeverTakesTheFront)
{
    RunProject p;
    const int root = p.AddStart("http://s.test/");
    ASSERT_TRUE(p.StartHeld()); // s.test is asked and busy
    p.net.sent = true;
    ASSERT_TRUE(p.doc.m_settings.GetFlag(PS_DOMAIN_DISPERSED));
    std::vector<std::string> queued = {"http://u.test/p0.html", "http://t.test/p1.html", "http://s.test/p2.html",
                                       "http://s.test/p3.html"};
    for (const std::string& address : queued) {
        CUrl url(address.c_str(), theDefaultUrl, false);
        bool isNew = false;
        CAddrRec* rec = p.doc.m_db.GetRecord(p.doc.m_db.Add(url, LINK_HREF, static_cast<WORD>(root), &isNew));
        ASSERT_TRUE(rec);
        p.doc.QueueAddress(*rec, true); // each at the end: p3 is taken first without the walk
    }
    ASSERT_EQ(4, p.doc.m_primaryQueue.GetCount());
    p.doc.StartNextRequest();
    ASSERT_EQ(2u, p.net.requests.size());
    EXPECT_EQ("http://t.test/p1.html", Url(p.net.requests[1]));
    // Now t.test was the last asked and s.test is busy: only the front entry is on another server,
    // and the walk does not look at it.
    p.doc.StartNextRequest();
    ASSERT_EQ(3u, p.net.requests.size());
    EXPECT_EQ("http://s.test/p3.html", Url(p.net.requests[2]));
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ(1, p.net.CountRequests("http://u.test/p0.html"));
}

// The first request fails to connect before anything was sent: the two public test addresses
// tell a dead server from a lost connection. A test answer counts only while the run waits for its
// first response, that is after a further request started meanwhile; with both tests failing then,
// the run aborts with 7050.
TEST(RunRequest, ConnectivityTestAfterAFailedFirstConnect)
{
    RunProject p;
    const int s = p.AddStart("http://s.test/");
    const int t = p.AddStart("http://t.test/");
    p.net.answerFor = [](const CRunRequest&) { return ConnectFailed(); };
    p.net.hold = true;
    p.doc.OnProjectStart();
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.HasInFlight(t) || p.net.HasInFlight(s); }, 5000));
    const int first = p.net.HasInFlight(s) ? s : t, second = first == s ? t : s;
    ASSERT_TRUE(p.net.ReleaseTag(first)); // fails: the first test request goes out
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.HasInFlight(-2) && p.net.HasInFlight(second); }, 5000));
    EXPECT_TRUE(p.doc.m_waitingFirstResponse); // the second request waits for the first response again
    ASSERT_TRUE(p.net.ReleaseTag(-2));         // fails: the second test request goes out
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.HasInFlight(-3); }, 5000));
    EXPECT_EQ("http://127.0.0.1:9/second", Url(p.net.requests.back()));
    ASSERT_TRUE(p.net.ReleaseTag(-3)); // fails too: no Internet connection
    ASSERT_TRUE(p.driver.RunUntil([&] { return !p.host.postedCommands.empty(); }, 5000));
    EXPECT_EQ(std::vector<UINT>({ID_PROJECT_ABORT}), p.host.postedCommands);
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
    ASSERT_EQ(1u, p.host.finalMessages.size());
    EXPECT_EQ(0u, p.host.finalMessages[0].text.find("Project Aborted:  Tarnwick Quarn cannot connect to the Internet."))
        << p.host.finalMessages[0].text;
    EXPECT_FALSE(p.host.finalMessages[0].counts);
    EXPECT_EQ(1, p.host.finalMessages[0].error);
    // The records keep their status: the failure is this run's only.
    EXPECT_EQ(0, p.Status("http://s.test/"));
    EXPECT_EQ(723, p.doc.GetSessionStatus(first));
    EXPECT_EQ(0u, p.doc.m_requestCount);
}

TEST(RunRequest, ARunWhoseOnlyRequestFailsToConnectReportsNothingRead)
{
    RunProject p;
    p.AddStart("http://s.test/");
    p.net.answerFor = [](const CRunRequest&) { return ConnectFailed(); };
    ASSERT_TRUE(p.Run());
    // Nothing else queued: the run ends at once (test requests are not counted as active).
    ASSERT_EQ(1u, p.host.finalMessages.size());
    EXPECT_EQ(0u,
              p.host.finalMessages[0].text.find("Project Completed:  No files were read during this session.  It is "
                                                "likely"))
        << p.host.finalMessages[0].text;
    EXPECT_EQ(1, p.host.finalMessages[0].error);
}

// A limit that aborts the run while its first request has not yet got as far as sending: the
// transfer cut short tells nothing of the connection, so the run still ends as one that could not
// connect.
TEST(RunRequest, AnAbortBeforeAnythingWasSentEndsAsNoConnection)
{
    RunProject p;
    p.AddStart("http://s.test/");
    p.doc.m_timeLimitOn = 1;
    p.doc.m_timeLimitMinutes = 1;
    p.clock.Freeze();
    ASSERT_TRUE(p.StartHeld());
    EXPECT_TRUE(p.doc.m_waitingFirstResponse);
    p.clock.Advance(61);
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ(std::vector<UINT>({ID_PROJECT_ABORT}), p.host.postedCommands);
    EXPECT_EQ(723, p.doc.GetSessionStatus(0));
    ASSERT_EQ(1u, p.host.finalMessages.size());
    EXPECT_EQ(0u, p.Final().find("Project Aborted:  Tarnwick Quarn cannot connect to the Internet.")) << p.Final();
    EXPECT_EQ(1, p.host.finalMessages[0].error);
}

TEST(RunRequest, EachNewServerGetsOneRobotsRequestAndProbesNone)
{
    RunProject p;
    p.net.answerFor = [](const CRunRequest& r) {
        Answer a;
        a.serverAddr = 0x0100007F;
        if (Text(CUrl(r.url).GetText()) == "http://s.test:8080/")
            a.body = "<html><a href=\"a.html\">a</a><a href=\"b.html\">b</a></html>";
        else if (r.tag == -1) {
            a.contentType = "text/plain";
            a.body = "User-agent: *\nDisallow: /private/\n";
        } else
            a.body = "<html>x</html>";
        return a;
    };
    p.AddStart("http://s.test:8080/");
    ASSERT_TRUE(p.Run());
    int robots = 0;
    for (const CRunRequest& r : p.net.requests) {
        if (r.tag != -1)
            continue;
        ++robots;
        EXPECT_EQ("http://s.test:8080/robots.txt", Url(r)); // the port of the record that led to it
        EXPECT_EQ(ROBOTS_SLOT, r.slot);
        EXPECT_EQ("", std::string(r.userAgent));
        EXPECT_EQ("", std::string(r.referer));
        EXPECT_EQ(0x0100007Fu, r.serverAddr);
    }
    EXPECT_EQ(1, robots);
    const int host = p.doc.m_db.Hosts().Find("s.test");
    ASSERT_GE(host, 0);
    EXPECT_EQ(0x0100007Fu, p.doc.m_db.ServerAddrs()[host]);
    EXPECT_EQ("/private/\n", Text(p.doc.m_db.RobotsTexts()[host]));

    // A robots file or a probe reporting its server records nothing and asks for nothing.
    CRunRequest request;
    request.url = CUrl("http://new.test/robots.txt", theDefaultUrl, false);
    request.tag = -1;
    CConnection conn(request, CProxySettings(), nullptr);
    conn.m_serverAddr = 0x0200007F;
    const size_t before = p.net.requests.size();
    EXPECT_FALSE(p.doc.OnServerRecorded(conn));
    EXPECT_EQ(before, p.net.requests.size());
}

// Cookies set by a server come back with later requests to it.
TEST(RunRequest, CookiesAreReturned)
{
    RunProject p;
    Answer start = Page("<html><a href=\"a.html\">a</a></html>");
    start.header = "HTTP/1.0 200 OK\r\nSet-Cookie: session=abc; path=/\r\nContent-Type: text/html\r\n\r\n";
    p.net.answers["http://s.test/"] = start;
    p.net.answers["http://s.test/a.html"] = Page("<html>a</html>");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    EXPECT_EQ("Cookie: session=abc", Text(FindRequest(p.net, "http://s.test/a.html")->extraHeaders));

    RunProject q; // cookies off
    q.net.answers = p.net.answers;
    q.doc.m_settings.SetFlag(PS_COOKIES_OFF, true);
    q.AddStart("http://s.test/");
    ASSERT_TRUE(q.Run());
    EXPECT_EQ("", Text(FindRequest(q.net, "http://s.test/a.html")->extraHeaders));
}

// A starting address's account goes only to its own scheme, server and port; user names and
// passwords written in an address go to no request line, Host, Referer or stored page.
TEST(RunRequest, CredentialsStayWithTheirServer)
{
    RunProject p;
    p.net.answers["http://s.test/"] =
        Page("<html><a href=\"a.html\">a</a><a href=\"http://other.test/x.html\">x</a>"
             "<a href=\"http://s.test:81/y.html\">y</a><a href=\"ftp://s.test/z.txt\">z</a></html>");
    p.net.answers["http://s.test/a.html"] = Page("<html>a</html>");
    p.AddStart("http://s.test/", 4 /* anywhere within the depth */, 5, "user", "secret");
    ASSERT_TRUE(p.Run());
    for (const CRunRequest& r : p.net.requests) {
        const std::string url = Url(r);
        const bool own = url == "http://s.test/" || url == "http://s.test/a.html" || url == "http://s.test/robots.txt";
        EXPECT_EQ(own && r.tag >= 0 ? "user" : "", std::string(r.account)) << url;
        EXPECT_EQ(own && r.tag >= 0 ? "secret" : "", std::string(r.password)) << url;
    }

    RunProject q; // a user name and password in the starting address itself
    q.net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a></html>");
    q.net.answers["http://s.test/a.html"] = Page("<html>a</html>");
    q.AddStart("http://me:pw@s.test/");
    ASSERT_TRUE(q.Run());
    ASSERT_FALSE(q.net.requests.empty());
    for (const CRunRequest& r : q.net.requests) {
        EXPECT_EQ(std::string::npos, Url(r).find("pw")) << Url(r);
        EXPECT_EQ(std::string::npos, std::string(r.referer).find("pw")) << std::string(r.referer);
    }
}

// Answers to retry: an incomplete one, 503 and 408, a failed receive; the retry is the next
// request, and the count is bounded even when the setting is not.
TEST(RunRequest, RetriesAreBoundedAndTakenFirst)
{
    struct Row {
        Answer answer;
        DWORD retriesDenied, retriesIncomplete;
        int requests;
        WORD status;
    };
    Answer incomplete = File("GIF89a", "image/gif");
    incomplete.contentLength = 100; // announced 100, received 6
    Answer busy = Status(503);
    Answer failed = Status(RS_RECEIVE_FAILED);
    failed.header.clear();
    const Row rows[] = {
        {incomplete, 5, 5, 6, 200}, // five retries: six requests, the last processed as final
        {busy, 2, 5, 3, 503},
        {busy, 200, 5, 16, 503}, // the count has four bits
        {failed, 5, 1, 2, 0},
    };
    for (const Row& row : rows) {
        RunProject p;
        p.net.answers["http://s.test/"] = Page("<html><img src=\"f.gif\"></html>");
        p.net.answers["http://s.test/f.gif"] = row.answer;
        p.doc.m_settings.SetNumber(PS_RETRIES_DENIED, row.retriesDenied);
        p.doc.m_settings.SetNumber(PS_RETRIES_INCOMPLETE, row.retriesIncomplete);
        p.AddStart("http://s.test/");
        ASSERT_TRUE(p.Run());
        EXPECT_EQ(row.requests, p.net.CountRequests("http://s.test/f.gif")) << row.answer.status;
        EXPECT_EQ(row.status, p.Status("http://s.test/f.gif")) << row.answer.status;
    }
}

// Redirects: the target is met as a link of the redirecting page's referrer, links to the
// redirect lead to the target's file, and a loop ends as 729 with "err:bad_redirect" links.
TEST(RunRequest, RedirectsAndLoops)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"old.html\">old</a><a href=\"loop1.html\">l</a></html>");
    Answer moved = Status(301);
    moved.location = "http://s.test/new.html";
    p.net.answers["http://s.test/old.html"] = moved;
    p.net.answers["http://s.test/new.html"] = Page("<html>new</html>");
    Answer l1 = Status(302), l2 = Status(302);
    l1.location = "http://s.test/loop2.html";
    l2.location = "http://s.test/loop1.html";
    p.net.answers["http://s.test/loop1.html"] = l1;
    p.net.answers["http://s.test/loop2.html"] = l2;
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(301, p.Status("http://s.test/old.html"));
    EXPECT_EQ(200, p.Status("http://s.test/new.html"));
    CAddrRec* old = p.Find("http://s.test/old.html");
    CAddrRec* target = p.Find("http://s.test/new.html");
    ASSERT_TRUE(old && target);
    EXPECT_EQ(target->GetIndex(), old->GetRedirectIndex());
    EXPECT_EQ(old->GetReferrerIndex(), target->GetReferrerIndex());
    const std::string start = p.Stored("index.htm");
    EXPECT_NE(std::string::npos, start.find("href=\"new.html\"")) << start;
    // The loop is found by the walk from the record that closed it: it holds 729, and the link
    // to the other one tells why.
    EXPECT_EQ(302, p.Status("http://s.test/loop1.html"));
    EXPECT_EQ(729, p.Status("http://s.test/loop2.html"));
    EXPECT_NE(std::string::npos, start.find("it was redirected to itself.")) << start;
    EXPECT_EQ(1, p.net.CountRequests("http://s.test/loop1.html"));
    EXPECT_EQ(1, p.net.CountRequests("http://s.test/loop2.html"));
}

// An answer that comes after its run finds no run to change: here one that a worker sends only
// after the end of the run gave up waiting for it.
TEST(RunRequest, AnswersAfterTheirRunAreIgnored)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><img src=\"slow.gif\"></html>");
    p.net.answers["http://s.test/slow.gif"] = File("GIF89a", "image/gif");
    p.AddStart("http://s.test/");
    p.doc.SetWorkerWaitMs(100);
    ASSERT_TRUE(p.StartHeld());
    p.net.ReleaseOne();
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.requests.size() == 2; }, 5000));
    p.doc.EndRun();
    EXPECT_FALSE(p.doc.IsRunning());
    const DWORD requests = p.doc.m_requestCount;
    p.net.Release();
    p.driver.RunUntil([] { return false; }, 200);
    EXPECT_EQ(0u, p.net.InFlight());
    EXPECT_EQ(0, p.Status("http://s.test/slow.gif"));
    EXPECT_EQ(requests, p.doc.m_requestCount);
}

// Files on a local drive are read at once, without a connection: a file that is there is a 200,
// an empty or missing one a 404; the server byte count does not grow by them.
TEST(RunRequest, LocalDriveAddressesAreReadWithoutAConnection)
{
    quarntest::TempDir pages("quarn-local");
    ASSERT_TRUE(quarntest::WriteFile(pages.File("index.htm"), "<html><a href=\"b.htm\">b</a><a href=\"empty.htm\">e</a>"
                                                              "<a href=\"gone.htm\">g</a><img src=\"i.gif\"></html>"));
    ASSERT_TRUE(quarntest::WriteFile(pages.File("b.htm"), "<html>b</html>"));
    ASSERT_TRUE(quarntest::WriteFile(pages.File("empty.htm"), ""));
    ASSERT_TRUE(quarntest::WriteFile(pages.File("i.gif"), "GIF89a-local"));
    RunProject p;
    const std::string base = "c:" + pages.Path() + "/";
    p.AddStart(base + "index.htm");
    ASSERT_TRUE(p.Run());
    EXPECT_TRUE(p.net.requests.empty());
    EXPECT_EQ(200, p.Status(base + "index.htm"));
    EXPECT_EQ(200, p.Status(base + "b.htm"));
    EXPECT_EQ(200, p.Status(base + "i.gif"));
    EXPECT_EQ(404, p.Status(base + "empty.htm"));
    EXPECT_EQ(404, p.Status(base + "gone.htm"));
    EXPECT_EQ("GIF89a-local", quarntest::ReadFile(p.Find(base + "i.gif")->GetLocalPath().GetText()));
    EXPECT_EQ(0u, p.doc.m_settings.GetNumber(PS_BYTES_RECEIVED));
    EXPECT_EQ("Project Completed:", p.Final());
}

// An applet's class file is explored for the classes it names, which are then retrieved too; the
// page's link keeps the class name. With exploring off, only the named class comes.
TEST(RunRequest, ClassFilesAreExploredForTheClassesTheyName)
{
    const std::string main = quarntest::ReadFile(quarntest::FixturePath("core/fixtures/applets/pkg.Main.class"));
    ASSERT_FALSE(main.empty());
    for (bool explore : {true, false}) {
        SCOPED_TRACE(explore ? "explored" : "not explored");
        RunProject p;
        p.net.answerFor = [&](const CRunRequest& r) {
            const std::string url = Url(r);
            if (url == "http://s.test/")
                return Page("<html><applet code=\"pkg.Main.class\" width=10 height=10></applet></html>");
            if (url.find("Main.class") != std::string::npos)
                return File(main, "application/octet-stream");
            return File("not a class", "application/octet-stream");
        };
        p.doc.m_settings.SetFlag(PS_APPLETS, explore);
        p.AddStart("http://s.test/");
        ASSERT_TRUE(p.Run());
        int util = 0;
        for (const CRunRequest& r : p.net.requests)
            util += Url(r).find("Util.class") != std::string::npos;
        EXPECT_EQ(explore ? 1 : 0, util);
        EXPECT_NE(std::string::npos, p.Stored("index.htm").find("code=\"pkg.Main.class\"")) << p.Stored("index.htm");
        EXPECT_EQ("Project Completed:", p.Final());
    }
}

// A worker that reports after its document was closed finds no run to report to: nothing is
// touched and nothing breaks (the address sanitizer build sees any use of the closed document).
TEST(RunRequest, AnswersAfterTheirDocumentAreIgnored)
{
    quarntest::TempDir dir("quarn-closed");
    ScriptedNet net;
    RunHost host;
    ManualClock clock;
    net.answers["http://s.test/"] = Page("<html><img src=\"i.gif\"></html>");
    net.hold = true;
    {
        CQuarnDoc doc;
        host.doc = &doc;
        doc.SetHost(&host);
        doc.SetClock(&clock);
        doc.SetNet(&net);
        doc.SetPathName((dir.Path() + "/site.kvd").c_str());
        CUrl url("http://s.test/", theDefaultUrl, false);
        bool isNew = false;
        const int index = doc.m_db.Add(url, LINK_HREF, ADDR_NONE, &isNew);
        doc.m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "", 5, 0, static_cast<DWORD>(index)));
        doc.OnProjectStart();
        ASSERT_TRUE(doc.IsRunning());
        for (int i = 0; i < 20 && net.InFlight() == 0; ++i)
            doc.OnIdleTick();
        ASSERT_EQ(1u, net.InFlight());
        host.doc = nullptr;
    }
    net.Release();
    for (int i = 0; i < 20 && net.InFlight() > 0; ++i)
        WaitAndPumpMessages(10);
    EXPECT_EQ(0u, net.InFlight());
    EXPECT_EQ(1u, net.requests.size()); // the answer started nothing more
}

namespace
{

// A page whose image is a server-side map; probes left of x = 300 lead to left.html, the others
// to right.html.
void MapSite(ScriptedNet& net)
{
    net.answerFor = [](const CRunRequest& r) {
        const std::string url = Url(r);
        if (url == "http://s.test/")
            return Page("<html><a href=\"map.cgi\"><img src=\"m.gif\" ismap></a></html>");
        if (url.find("http://s.test/map.cgi?") == 0) {
            Answer a = Status(302);
            a.location = r.probeX * 30 + 15 < 300 ? "http://s.test/left.html" : "http://s.test/right.html";
            return a;
        }
        if (url == "http://s.test/m.gif")
            return File("GIF89a", "image/gif");
        return Page("<html>" + url + "</html>");
    };
}

int CountProbes(const ScriptedNet& net)
{
    int n = 0;
    for (const CRunRequest& r : net.requests)
        n += Url(r).find("map.cgi?") != std::string::npos;
    return n;
}

// Starts the run and stops it once probes probes have been asked for. From the answer to the
// last of those on, answers are held until the stop, so however fast the loop turns the map is
// never done before it.
void StopAfterProbes(RunProject& p, int probes)
{
    const auto answer = p.net.answerFor;
    auto answered = std::make_shared<int>(0);
    p.net.answerFor = [&p, answer, answered, probes](const CRunRequest& r) {
        if (Url(r).find("map.cgi?") != std::string::npos && ++*answered >= probes)
            p.net.hold = true;
        return answer(r);
    };
    p.doc.OnProjectStart();
    ASSERT_TRUE(p.driver.RunUntil([&] { return CountProbes(p.net) >= probes; }, 10000));
    p.doc.OnProjectStop();
    p.net.Release(); // the requests under way end as Stop lets them
}

} // namespace

// A server-side map is probed on its grid; the answers become a client-side map in the stored
// page, and the targets are retrieved.
TEST(RunRequest, ServerSideImageMapsBecomeClientSideMaps)
{
    RunProject p;
    MapSite(p.net);
    p.doc.m_settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, true);
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run(60000));
    EXPECT_EQ(21 * 16, CountProbes(p.net));
    const CRunRequest* first = FindRequest(p.net, "http://s.test/map.cgi?15,15");
    ASSERT_TRUE(first);
    EXPECT_EQ(1u, first->maxSize);
    EXPECT_EQ(0, first->probeX);
    // The link around the image names the map first, as a page: it may be requested once before
    // the map's own report turns it into a map; that answer is not taken as a probe's.
    EXPECT_LE(p.net.CountRequests("http://s.test/map.cgi"), 1);
    EXPECT_EQ(200, p.Status("http://s.test/map.cgi"));
    EXPECT_EQ(200, p.Status("http://s.test/left.html"));
    EXPECT_EQ(200, p.Status("http://s.test/right.html"));
    const std::string page = p.Stored("index.htm");
    EXPECT_NE(std::string::npos, page.find("USEMAP=#KVDMAP0")) << page;
    EXPECT_NE(std::string::npos, page.find("<AREA SHAPE=RECT COORDS=0,0,300,480 HREF=\"left.html\"")) << page;
    EXPECT_NE(std::string::npos, page.find("<AREA SHAPE=RECT COORDS=300,0,630,480 HREF=\"right.html\"")) << page;
}

// The grid follows the probe step kept within 2 to 480; Stop ends the probing; a probe that
// cannot start is counted off. Each run ends.
TEST(RunRequest, ImageMapProbingAlwaysEnds)
{
    {
        RunProject p; // a step of 1000 is 480: one column and one row
        MapSite(p.net);
        p.doc.m_settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, true);
        p.doc.m_settings.SetNumber(PS_PROBE_STEP, 1000);
        p.AddStart("http://s.test/");
        ASSERT_TRUE(p.Run());
        EXPECT_EQ(1, CountProbes(p.net));
        EXPECT_TRUE(FindRequest(p.net, "http://s.test/map.cgi?240,240"));
        EXPECT_EQ(200, p.Status("http://s.test/map.cgi"));
    }
    {
        RunProject p; // a step of 0 is 2: cells 2 pixels apart, from (1, 1); Stop ends it
        MapSite(p.net);
        p.doc.m_settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, true);
        p.doc.m_settings.SetNumber(PS_PROBE_STEP, 0);
        p.AddStart("http://s.test/");
        StopAfterProbes(p, 3);
        ASSERT_TRUE(p.driver.RunToEnd());
        const CRunRequest* first = FindRequest(p.net, "http://s.test/map.cgi?1,1");
        const CRunRequest* second = FindRequest(p.net, "http://s.test/map.cgi?3,1");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(0, first->probeX);
        EXPECT_EQ(1, second->probeX);
        EXPECT_EQ(0, second->probeY);
        EXPECT_EQ("Project Stopped by User:", p.Final());
    }
    {
        RunProject p; // Stop while probing
        MapSite(p.net);
        p.doc.m_settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, true);
        p.AddStart("http://s.test/");
        StopAfterProbes(p, 20);
        EXPECT_FALSE(p.doc.IsProbing());
        ASSERT_TRUE(p.driver.RunToEnd());
        EXPECT_LT(CountProbes(p.net), 21 * 16);
        EXPECT_EQ("Project Stopped by User:", p.Final());
        EXPECT_FALSE(p.Find("http://s.test/map.cgi")->HasFlag(AF_QUEUED));
    }
    {
        RunProject p; // probes that cannot start
        MapSite(p.net);
        p.doc.m_settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, true);
        p.doc.m_settings.SetNumber(PS_PROBE_STEP, 240); // 2 by 2 cells
        p.AddStart("http://s.test/");
        p.doc.OnProjectStart();
        ASSERT_TRUE(
            p.driver.RunUntil([&] { return p.Status("http://s.test/") == 200 && p.doc.m_activeScanCount == 0; }, 5000));
        p.net.refuseStarts = true;
        ASSERT_TRUE(p.driver.RunToEnd());
        EXPECT_EQ(200, p.Status("http://s.test/map.cgi")); // every cell counted: the map is done
    }
}
