// ctest-label: thread
// Whole runs against nginx on 127.0.0.1: a site of pages, images, frames, redirects, a robots
// file, a cookie and broken links, copied from Start to the final message with the real
// connection manager. Every page is stored, every link of a stored page leads to a stored file or,
// where the rules refused it, to the server or the explanation script, nothing is fetched twice,
// and the project file reloads with every record's status.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "tests/project/runfixture.h"
#include "tests/support/servers.h"
#include "tests/support/sitegen.h"

using namespace runtest;

namespace
{

const char kLocations[] = R"(
        location = /old.html { return 301 /a/p3.html; }
        location = /l1.html { return 302 /l2.html; }
        location = /l2.html { return 302 /l1.html; }
        location = /index.html { add_header Set-Cookie "visit=yes; path=/"; }
        location = /a/cookie.html { if ($http_cookie !~ "visit=yes") { return 403; } }
)";

// The feature site: its pages, and what the run must make of each address.
void WriteFeatureSite(const std::string& root)
{
    sitegen::MakeFolder(root + "/a");
    sitegen::MakeFolder(root + "/b");
    sitegen::MakeFolder(root + "/img");
    sitegen::MakeFolder(root + "/private");
    sitegen::WriteText(
        root + "/index.html",
        "<html><body background=\"img/bg.gif\">\n"
        "<a href=\"a/p1.html\">1</a> <a href=\"a/p2.html#part\">2</a>\n"
        "<a href=\"frames.html\">frames</a> <a href=\"old.html\">moved</a> <a href=\"l1.html\">loop</a>\n"
        "<a href=\"missing.html\">broken</a> <a href=\"private/secret.html\">private</a>\n"
        "<a href=\"http://127.0.0.2:9/elsewhere.html\">away</a> <a href=\"a/cookie.html\">cookie</a>\n"
        "<img src=\"img/logo.gif\"><img src=\"img/gone.gif\">\n"
        "</body></html>\n");
    sitegen::WriteText(root + "/frames.html", "<html><frameset><frame src=\"a/f1.html\"></frameset></html>\n");
    sitegen::WriteText(root + "/robots.txt", "User-agent: *\nDisallow: /private/\n");
    sitegen::WriteText(
        root + "/a/p1.html",
        "<html><a href=\"../index.html\">home</a><img src=\"../img/logo.gif\"><img src=\"p1.jpg\"></html>\n");
    sitegen::WriteText(root + "/a/p2.html",
                       "<html><a name=\"part\"></a><a href=\"p1.html\">1</a><a href=\"../b/q.html\">q</a></html>\n");
    sitegen::WriteText(root + "/a/p3.html", "<html>moved here<a href=\"../index.html\">home</a></html>\n");
    sitegen::WriteText(root + "/a/f1.html", "<html>frame<img src=\"../img/logo.gif\"></html>\n");
    sitegen::WriteText(root + "/a/cookie.html", "<html>with the cookie</html>\n");
    sitegen::WriteText(root + "/b/q.html", "<html><a href=\"../index.html#top\">top</a><img src=\"q.gif\"></html>\n");
    sitegen::WriteText(root + "/private/secret.html", "<html>secret</html>\n");
    sitegen::WriteText(root + "/img/logo.gif", "GIF89a-logo");
    sitegen::WriteText(root + "/img/bg.gif", "GIF89a-background");
    sitegen::WriteText(root + "/b/q.gif", "GIF89a-q");
    sitegen::WriteText(root + "/a/p1.jpg", "\xFF\xD8\xFF\xE0-p1");
}

// The requests nginx logged, by path.
std::map<std::string, int> Requests(const quarntest::NginxServer& nginx)
{
    std::map<std::string, int> out;
    const std::string log = quarntest::ReadFile(nginx.WorkDir() + "/access.log");
    for (size_t at = 0; (at = log.find("\"GET ", at)) != std::string::npos;) {
        at += 5;
        out[log.substr(at, log.find(' ', at) - at)]++;
    }
    return out;
}

// The status nginx logged for the last request of a path.
std::string LoggedStatus(const quarntest::NginxServer& nginx, const std::string& path)
{
    const std::string log = quarntest::ReadFile(nginx.WorkDir() + "/access.log");
    size_t at = log.rfind("\"GET " + path + " ");
    if (at == std::string::npos)
        return std::string();
    at = log.find("\" ", at) + 2;
    return log.substr(at, 3);
}

// Every href, src and background value of the stored pages under folder, with the page's folder.
struct Link {
    std::string page, folder, value;
};
std::vector<Link> StoredLinks(const std::string& folder, const std::vector<std::string>& pages)
{
    std::vector<Link> out;
    for (const std::string& relative : pages) {
        const std::string text = quarntest::ReadFile(folder + relative);
        const std::string pageFolder = folder + relative.substr(0, relative.rfind('/') + 1);
        for (const char* name : {" href=\"", " src=\"", " background=\""}) {
            for (size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
                at += std::string(name).size();
                out.push_back({relative, pageFolder, text.substr(at, text.find('"', at) - at)});
            }
        }
    }
    return out;
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Site {
    quarntest::TempDir root{"quarn-site"};
    quarntest::NginxServer nginx;
    Site() { WriteFeatureSite(root.Path()); }
    bool Start() { return nginx.Start(root.Path(), kLocations); }
    std::string Url(const std::string& path) const { return nginx.BaseUrl() + path; }
};

} // namespace

TEST(WholeRun, TheFeatureSiteIsCopiedAndEveryLinkLeadsToAFileOrItsReason)
{
    for (bool replicate : {false, true}) {
        SCOPED_TRACE(replicate ? "directories replicated" : "flat");
        Site site;
        ASSERT_TRUE(site.Start()) << site.nginx.Log();
        RunProject p(false);
        p.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, replicate);
        p.AddStart(site.Url("/index.html"));
        ASSERT_TRUE(p.Run(60000));

        struct Expect {
            const char* path;
            WORD status;
        };
        const Expect expected[] = {
            {"/index.html", 200},
            {"/a/p1.html", 200},
            {"/a/p2.html", 200},
            {"/a/p3.html", 200},
            {"/a/f1.html", 200},
            {"/frames.html", 200},
            {"/b/q.html", 200},
            {"/img/logo.gif", 200},
            {"/img/bg.gif", 200},
            {"/b/q.gif", 200},
            {"/a/p1.jpg", 200},
            {"/old.html", 301},
            {"/l1.html", 302},
            {"/l2.html", 729},
            {"/missing.html", 404},
            {"/img/gone.gif", 404},
            {"/private/secret.html", 715},
            {"/a/cookie.html", 200},
        };
        for (const Expect& e : expected)
            EXPECT_EQ(e.status, p.Status(site.Url(e.path))) << e.path;
        EXPECT_EQ(709, p.Status("http://127.0.0.2:9/elsewhere.html"));

        // Nothing fetched twice; the robots file once; nothing the robots file excludes.
        const std::map<std::string, int> requests = Requests(site.nginx);
        for (const auto& r : requests)
            EXPECT_EQ(1, r.second) << r.first;
        EXPECT_EQ(1u, requests.count("/robots.txt"));
        EXPECT_EQ(0u, requests.count("/private/secret.html"));
        EXPECT_EQ("200", LoggedStatus(site.nginx, "/a/cookie.html")); // the cookie came back

        // Every page stored, and every link of every stored page goes somewhere sound.
        std::vector<std::string> pages;
        for (const char* path : {"/index.html", "/a/p1.html", "/a/p2.html", "/a/p3.html", "/a/f1.html", "/frames.html",
                                 "/b/q.html", "/a/cookie.html"}) {
            CAddrRec* rec = p.Find(site.Url(path));
            ASSERT_TRUE(rec) << path;
            std::string local = rec->GetLocalPath().GetText();
            ASSERT_TRUE(IsFile(local)) << local;
            pages.push_back(local.substr(p.Folder().size()));
        }
        int local = 0, script = 0, web = 0;
        for (const Link& link : StoredLinks(p.Folder(), pages)) {
            std::string value = link.value;
            if (value.find("javascript:") == 0) {
                ++script;
                EXPECT_TRUE(
                    value.find("missing.html") != std::string::npos || value.find("secret.html") != std::string::npos ||
                    value.find("elsewhere.html") != std::string::npos || value.find("l2.html") != std::string::npos)
                    << link.page << ": " << value;
            } else if (value.find("http://") == 0) {
                ++web;
            } else {
                ++local;
                const size_t hash = value.find('#');
                if (hash != std::string::npos)
                    value.resize(hash);
                // An embedded file that did not come keeps its local path, as if retrieved (the
                // default for embedded files): the page shows a missing image, not a script.
                if (value.find("gone.gif") != std::string::npos)
                    EXPECT_FALSE(IsFile(link.folder + PercentDecoded(value)));
                else
                    EXPECT_TRUE(IsFile(link.folder + PercentDecoded(value))) << link.page << ": " << link.value;
            }
        }
        EXPECT_GE(local, 15);
        EXPECT_GE(script, 4);
        EXPECT_EQ(0, web); // refused addresses get the explanation by default, not the address
        // The fragment stays with the local link.
        EXPECT_NE(std::string::npos, quarntest::ReadFile(p.Folder() + pages[0]).find("p2.html#part\""));

        ASSERT_EQ(1u, p.host.finalMessages.size());
        EXPECT_EQ("Project Completed:", p.host.finalMessages[0].text);
        EXPECT_EQ(0, p.host.finalMessages[0].error);

        // The project file reloads with every record's status.
        std::vector<WORD> statuses;
        for (int i = 0; i < p.doc.m_db.GetRecordCount(); ++i)
            statuses.push_back(p.doc.m_db.GetRecord(i)->GetStatus());
        docfake::FakeHost host;
        CQuarnDoc* active = g_pQuarnDoc;
        {
            CQuarnDoc reloaded;
            reloaded.SetHost(&host);
            ASSERT_TRUE(reloaded.OnOpenDocument(p.doc.GetPathName()));
            ASSERT_EQ(static_cast<int>(statuses.size()), reloaded.m_db.GetRecordCount());
            for (int i = 0; i < reloaded.m_db.GetRecordCount(); ++i)
                EXPECT_EQ(statuses[static_cast<size_t>(i)], reloaded.m_db.GetRecord(i)->GetStatus()) << i;
        }
        g_pQuarnDoc = active;
        g_pActiveAddrDb = &p.doc.m_db;
    }
}

// A second run checks the pages again: nothing changed, so every answer is 304 and nothing is
// transferred or stored again.
TEST(WholeRun, TheSecondPassTransfersNothingThatDidNotChange)
{
    Site site;
    ASSERT_TRUE(site.Start()) << site.nginx.Log();
    RunProject p(false);
    p.AddStart(site.Url("/index.html"));
    ASSERT_TRUE(p.Run(60000));
    const std::string index = p.Stored("index.htm");
    const size_t firstRequests = Requests(site.nginx).size();
    p.clock.Advance(5);
    ASSERT_TRUE(p.Run(60000));
    const std::string log = quarntest::ReadFile(site.nginx.WorkDir() + "/access.log");
    int notModified = 0;
    for (size_t at = 0; (at = log.find("\" 304 0 ", at)) != std::string::npos; ++at)
        ++notModified;
    EXPECT_GE(notModified, 7);
    EXPECT_EQ(0u, p.doc.m_bytesStored);
    EXPECT_EQ(0u, p.doc.m_newFileCount);
    EXPECT_EQ(index, p.Stored("index.htm"));
    EXPECT_EQ(0u, p.host.finalMessages.back().text.find("Project Completed:  "));
    EXPECT_GT(Requests(site.nginx).size(), 0u);
    (void)firstRequests;
}

// A size limit aborts the run with its message, once, whether it is the run's limit or the
// project folder's; the end adds no second message.
TEST(WholeRun, TheSizeLimitsReportOnce)
{
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "project folder" : "run");
        Site site;
        ASSERT_TRUE(site.Start()) << site.nginx.Log();
        RunProject p(false);
        if (folder) {
            p.doc.m_settings.SetNumber(PS_FOLDER_SIZE_LIMIT, 100);
        } else {
            p.doc.m_settings.SetNumber(PS_RUN_SIZE_LIMIT, 1);
            p.doc.m_settings.SetFlag(PS_RUN_SIZE_IN_KB, true);
        }
        p.AddStart(site.Url("/index.html"));
        ASSERT_TRUE(p.Run(60000));
        ASSERT_EQ(1u, p.host.finalMessages.size());
        EXPECT_EQ(folder ? "Project Aborted:  The total size of files in the project folder exceeded the project "
                           "maximum (100 bytes)."
                         : "Project Aborted:  The total size of files saved exceeded the project maximum (1 kb).",
                  p.host.finalMessages[0].text);
        int limits = 0;
        for (const auto& m : p.host.runMessages)
            limits += m.text.find("exceeded the project maximum") != std::string::npos;
        EXPECT_EQ(1, limits);
        EXPECT_FALSE(p.doc.IsRunning());
    }
}

// Abort, then Update Now and Retrieve Now of the start page: the selection alone is retrieved,
// with the stored date when updating.
TEST(WholeRun, RetrieveAndUpdateNowAfterAbort)
{
    Site site;
    ASSERT_TRUE(site.Start()) << site.nginx.Log();
    RunProject p(false);
    docfake::FakeTree tree;
    p.doc.SetTree(&tree);
    const int start = p.AddStart(site.Url("/index.html"));
    // The run is aborted after its first page: a second's wait between requests to the server
    // holds every later request back until then, however fast the run goes.
    p.doc.m_settings.SetNumber(PS_SERVER_WAIT, 1);
    p.doc.m_settings.SetNumber(PS_WAIT_ALL_SERVERS, 1);
    p.doc.OnProjectStart();
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.Status(site.Url("/index.html")) == 200; }, 20000));
    p.doc.OnProjectAbort();
    p.doc.m_settings.SetNumber(PS_SERVER_WAIT, 0);
    p.doc.m_settings.SetNumber(PS_WAIT_ALL_SERVERS, 0);
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ("Project Aborted by User:", p.Final());
    const size_t before = Requests(site.nginx).size();

    tree.selected = start;
    p.clock.Advance(5);
    p.doc.OnUpdateNow();
    ASSERT_TRUE(p.driver.RunToEnd(20000));
    EXPECT_EQ("304", LoggedStatus(site.nginx, "/index.html"));
    p.clock.Advance(5);
    p.doc.OnRetrieveNow();
    ASSERT_TRUE(p.driver.RunToEnd(20000));
    EXPECT_EQ("200", LoggedStatus(site.nginx, "/index.html"));
    EXPECT_EQ(before, Requests(site.nginx).size()); // no address beyond the selection
    p.doc.SetTree(nullptr);
}

// A generated site of a hundred pages and two hundred images is copied whole and links right.
TEST(WholeRun, AGeneratedSite)
{
    quarntest::TempDir root("quarn-gen");
    ASSERT_TRUE(sitegen::GenerateSite(root.Path(), 100, 2));
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(root.Path())) << nginx.Log();
    RunProject p(false);
    p.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    p.doc.m_settings.SetNumber(PS_CONNECTIONS, 10);
    p.AddStart(nginx.BaseUrl() + "/index.html", 1, 200);
    ASSERT_TRUE(p.Run(120000));
    EXPECT_EQ("Project Completed:", p.Final());
    int stored = 0;
    std::vector<std::string> pages;
    for (int i = 0; i < p.doc.m_db.GetRecordCount(); ++i) {
        CAddrRec& rec = *p.doc.m_db.GetRecord(i);
        EXPECT_EQ(200, rec.GetStatus()) << rec.GetUrlText().GetText();
        std::string local = rec.GetLocalPath().GetText();
        stored += IsFile(local);
        if (rec.IsHtmlPage())
            pages.push_back(local.substr(p.Folder().size()));
    }
    EXPECT_EQ(301, p.doc.m_db.GetRecordCount());
    EXPECT_EQ(301, stored);
    for (const Link& link : StoredLinks(p.Folder(), pages))
        EXPECT_TRUE(IsFile(link.folder + PercentDecoded(link.value))) << link.page << ": " << link.value;
    for (const auto& r : Requests(nginx))
        EXPECT_EQ(1, r.second) << r.first;
}
