// ctest-label: thread
// A hostile site copied whole: names that climb out of the project folder, header lines smuggled
// into links, cookies for other servers, credentials and user names headed elsewhere, values that
// try to leave their attribute or script, a PASV reply naming a foreign address, and symbolic
// links planted in the project folder. Nothing may be written outside the project folder, no
// request may carry a line it was not built with, and nothing leaves 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/core/fakeftp.h"
#include "tests/project/hostileserver.h"
#include "tests/project/runfixture.h"

using namespace runtest;

namespace
{

std::string Http(const std::string& body, const std::string& headers = "Content-Type: text/html\r\n")
{
    return "HTTP/1.0 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every file below root, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& root)
{
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.insert(it->path().string().substr(root.size()));
    return out;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

const char kHostilePage[] = "<html><body>\n"
                            "<a href=\"../../../../../../../../tmp/quarn-climbed.html\">up</a>\n"
                            "<a href=\"%2e%2e/%2e%2e/%2e%2e/dots.html\">dots</a>\n"
                            "<a href=\"a%252f..%252f..%252fb.html\">doubly encoded</a>\n"
                            "<a href=\"nul%00name.html\">nul</a>\n"
                            "<a href=\"inject.html%0d%0aX-Injected: yes\">injected</a>\n"
                            "<a href=\"refs.html&#13;&#10;X-Injected: refs\">by references</a>\n"
                            "<a href='q.html\"onmouseover=\"alert(1)'>quote</a>\n"
                            "<a href=\"s.html?x=</script><script>alert(2)</script>\">close</a>\n"
                            "<script>var u = 'r.html\\x27;alert(3);//';</script>\n"
                            "<a href=\"missing.html?'));alert(4);//\">gone</a>\n"
                            "<a href=\"gone2.html#';alert(5);//\">gone with a fragment</a>\n"
                            "<a href=\"gone3.html#%27;alert(6);//\\\">encoded quote and a backslash</a>\n"
                            "<a href=\"gone4.html#&#39;;alert(7);//\">a quote by reference</a>\n"
                            "<a href=\"gone5.html?x=&apos;));alert(8);//\">a quote by name</a>\n"
                            "<img src=\"http://127.0.0.1:@OTHER@/other.gif\">\n"
                            "</body></html>\n";

// A JavaScript string in single quotes from `at` (just after its opening quote): true when it
// closes, with `at` moved past the closing quote.
bool SkipScriptString(const std::string& js, size_t& at)
{
    for (; at < js.size(); ++at) {
        if (js[at] == '\\')
            ++at;
        else if (js[at] == '\'' && ++at)
            return true;
        else if (js[at] == '\n' || js[at] == '\r')
            return false;
    }
    return false;
}

// An attribute's value as the browser reads it: each character reference as its character.
std::string AttributeDecoded(const std::string& value)
{
    static const std::vector<std::pair<std::string, char>> named = {
        {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        size_t end = value.find(';', i);
        if (end != std::string::npos && value[i + 1] == '#') {
            const bool hex = value[i + 2] == 'x' || value[i + 2] == 'X';
            out += static_cast<char>(std::stoi(value.substr(i + (hex ? 3 : 2)), nullptr, hex ? 16 : 10));
            i = end;
            continue;
        }
        bool done = false;
        for (const auto& n : named) {
            if (value.compare(i + 1, n.first.size(), n.first) == 0) {
                out += n.second;
                i += n.first.size();
                done = true;
                break;
            }
        }
        if (!done)
            out += '&';
    }
    return out;
}

// The link of a file not retrieved, read as the browser reads it (its references, then its
// percent-encoding, decoded), is the
// confirmation and the jump and nothing else: no text of the server closed one of its strings.
bool IsOnlyTheNotRetrievedScript(const std::string& link)
{
    const std::string js = PercentDecoded(AttributeDecoded(link));
    const std::string head = "javascript:if(confirm('", middle = "'))window.location='";
    if (js.compare(0, head.size(), head) != 0)
        return false;
    size_t at = head.size();
    if (!SkipScriptString(js, at) || js.compare(at - 1, middle.size(), middle) != 0)
        return false;
    at += middle.size() - 1;
    return SkipScriptString(js, at) && at == js.size();
}

} // namespace

// The site: no file outside the project folder, no smuggled header line, no breakout.
TEST(HostileSite, NothingEscapesTheFolderTheRequestsOrThePages)
{
    quarntest::HostileServer other;
    other.answers["/other.gif"] = Http("GIF89a-other", "Content-Type: image/gif\r\n");
    ASSERT_TRUE(other.Start());

    quarntest::HostileServer site;
    std::string page = kHostilePage;
    page.replace(page.find("@OTHER@"), 7, std::to_string(other.Port()));
    site.answers["/"] = Http(page, "Content-Type: text/html\r\nSet-Cookie: mine=1; path=/\r\nSet-Cookie: theirs=2; "
                                   "domain=elsewhere.test; path=/\r\nSet-Cookie: wide=3; domain=.com; path=/\r\n");
    for (const char* path : {"/tmp/quarn-climbed.html", "/dots.html", "/a%252f..%252f..%252fb.html", "/q.html",
                             "/s.html", "/inject.html%0D%0AX-Injected:%20yes", "/r.html"})
        site.answers[path] = Http("<html>page</html>");
    ASSERT_TRUE(site.Start());

    RunProject p(false);
    // A link planted as the start page's file, and a folder link, both pointing outside.
    quarntest::TempDir outside("quarn-outside");
    ASSERT_TRUE(quarntest::WriteFile(outside.File("victim"), "victim"));
    std::filesystem::create_directories(p.Folder());
    ASSERT_EQ(0, ::symlink(outside.File("victim").c_str(), (p.Folder() + "index.htm").c_str()));
    ASSERT_EQ(0, ::symlink(outside.Path().c_str(), (p.Folder() + "tmp").c_str()));
    // The account of the start page is for its own server only.
    p.AddStart(site.Base() + "/", 4, 2, "user", "secret");
    ASSERT_TRUE(p.Run(60000));

    // Nothing outside the project folder: the planted links are replaced, not written through.
    EXPECT_EQ("victim", quarntest::ReadFile(outside.File("victim")));
    EXPECT_EQ(std::set<std::string>({"/victim"}), FilesBelow(outside.Path()));
    EXPECT_NE(0, ::access("/tmp/quarn-climbed.html", F_OK));
    for (const std::string& entry : FilesBelow(p.dir.Path())) {
        const bool inside = entry.rfind("/site/", 0) == 0 || entry == "/site" || entry.rfind("/site.kvd", 0) == 0;
        EXPECT_TRUE(inside) << entry;
    }
    EXPECT_EQ(200, p.Status(site.Base() + "/"));

    // No request carries a line that was not built for it; the cookies stay with their server;
    // the account goes to its own server alone.
    bool sawOwnCookie = false;
    for (const std::string& r : site.Requests()) {
        EXPECT_EQ(std::string::npos, r.find("\r\nX-Injected")) << r;
        EXPECT_EQ(std::string::npos, r.find("theirs=2")) << r;
        EXPECT_EQ(std::string::npos, r.find("wide=3")) << r;
        if (r.rfind("GET / ", 0) != 0 && r.rfind("GET /robots.txt", 0) != 0) {
            sawOwnCookie = sawOwnCookie || r.find("Cookie: mine=1") != std::string::npos;
        }
        if (r.rfind("GET /robots.txt", 0) != 0) {
            EXPECT_NE(std::string::npos, r.find("Authorization: Basic dXNlcjpzZWNyZXQ=")) << r;
        }
    }
    EXPECT_TRUE(sawOwnCookie);
    // Another port is another server for the account; cookies, as their rules have it, go by the
    // host, and only those set for it.
    ASSERT_FALSE(other.Requests().empty());
    for (const std::string& r : other.Requests()) {
        EXPECT_EQ(std::string::npos, r.find("Authorization")) << r;
        EXPECT_EQ(std::string::npos, r.find("theirs=2")) << r;
        EXPECT_EQ(std::string::npos, r.find("wide=3")) << r;
    }

    // The stored page: no value left its attribute, no script or element came in.
    const std::string stored = p.Stored("index.htm");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Count(page, "<script"), Count(stored, "<script")) << stored;
    EXPECT_EQ(std::string::npos, stored.find("\"onmouseover=\"")) << stored;
    EXPECT_EQ(std::string::npos, stored.find("alert(4)')")) << stored; // the address stays inside the script string
    int scripts = 0;
    for (size_t at = stored.find("javascript:"); at != std::string::npos; at = stored.find("javascript:", at + 1)) {
        const std::string link = stored.substr(at, stored.find('"', at) - at);
        EXPECT_EQ(std::string::npos, link.find('<')) << link;
        EXPECT_TRUE(IsOnlyTheNotRetrievedScript(link)) << link;
        ++scripts;
    }
    EXPECT_EQ(10, scripts) << stored; // every link to a page the server does not have
}

// A user name and password written into the starting address go to no Host line, Referer,
// stored page or local name.
TEST(HostileSite, UserInformationOfTheStartingAddressStaysOut)
{
    quarntest::HostileServer site;
    site.answers["/"] = Http("<html><a href=\"next.html\">n</a></html>");
    site.answers["/next.html"] = Http("<html>next</html>");
    ASSERT_TRUE(site.Start());
    RunProject p(false);
    p.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    p.AddStart("http://me:pw@127.0.0.1:" + std::to_string(site.Port()) + "/");
    ASSERT_TRUE(p.Run(30000));
    ASSERT_FALSE(site.Requests().empty());
    for (const std::string& r : site.Requests()) {
        EXPECT_EQ(std::string::npos, r.find("pw")) << r;
        EXPECT_NE(std::string::npos, r.find("Host: 127.0.0.1:" + std::to_string(site.Port()) + "\r\n")) << r;
    }
    for (const std::string& entry : FilesBelow(p.Folder())) {
        EXPECT_EQ(std::string::npos, entry.find("pw")) << entry;
        EXPECT_EQ(std::string::npos, quarntest::ReadFile(p.Folder() + entry).find("pw@")) << entry;
    }
}

// An FTP server whose PASV reply names a foreign address: the data connection goes to the
// server's own address, and the file is stored.
TEST(HostileSite, APassiveReplyNamingAForeignAddressIsNotFollowed)
{
    quarntest::FakeFtpServer ftp;
    ftp.retrData = "the file";
    ASSERT_TRUE(ftp.Start());
    RunProject p(false);
    p.AddStart(ftp.Url("/pub/file.txt"));
    ASSERT_TRUE(p.Run(30000));
    EXPECT_EQ(200, p.Status(ftp.Url("/pub/file.txt")));
    EXPECT_EQ("the file", p.Stored("file.txt"));
}
