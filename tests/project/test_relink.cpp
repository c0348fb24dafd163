// ctest-label: thread
// The texts that replace links in stored pages (relative paths, full addresses, the script that
// says why a file is missing, the markers of unknown short names), the reasons, and the
// bookkeeping that finds the pages whose links change during a run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <string>

#include "core/base/fileutil.h"
#include "core/page/linkinfo.h"
#include "project/pagetext.h"
#include "tests/project/runfixture.h"

using namespace runtest;

namespace
{

std::string Text(const CBuf& b)
{
    return b.GetLength() ? std::string(b.GetData(), static_cast<size_t>(b.GetLength())) : std::string();
}

struct Links : RunProject {
    int page = -1;
    Links(bool replicate = true)
    {
        doc.m_settings.SetFlag(PS_REPLICATE_DIRS, replicate);
        page = Add("http://h.test/dir1/p.htm", ADDR_NONE, 200, 1);
        doc.m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "", 5, 0, static_cast<DWORD>(page)));
    }
    int Add(const char* address, int referrer, WORD status, WORD type, BYTE kind = LINK_HREF)
    {
        CUrl url(address, theDefaultUrl, false);
        bool isNew = false;
        int index = doc.m_db.Add(url, kind, referrer < 0 ? ADDR_NONE : static_cast<WORD>(referrer), &isNew);
        EXPECT_GE(index, 0) << address;
        CAddrRec& rec = *doc.m_db.GetRecord(index);
        rec.SetStatus(status);
        rec.SetTypeNumber(type);
        doc.AssignLocalFileNumber(rec);
        return index;
    }
    std::string LinkText(int target, BYTE kind = LINK_HREF)
    {
        CLinkInfo link;
        link.kind = kind;
        CBuf out;
        doc.m_db.GetRecord(target)->SetLinkModeCache(0);
        doc.m_db.GetRecord(target)->MakeLinkText(out, page, link);
        return Text(out);
    }
};

} // namespace

// Relative paths from the page to the local copies, folder names compared with case (Dir1 and
// dir1 are two folders here), a code base in the page's own folder as ".".
TEST(LinkText, RelativePaths)
{
    Links l;
    const int sub = l.Add("http://h.test/dir1/sub/b.htm", l.page, 200, 1);
    const int sibling = l.Add("http://h.test/dir2/x.htm", l.page, 200, 1);
    const int cased = l.Add("http://h.test/Dir1/y.htm", l.page, 200, 1);
    const int same = l.Add("http://h.test/dir1/q.htm", l.page, 200, 1);
    const int codebase = l.Add("http://h.test/dir1/", l.page, 0, 0, LINK_CODEBASE);
    const int odd = l.Add("http://h.test/dir1/a b%25c.htm", l.page, 200, 1);
    EXPECT_EQ("sub/b.htm", l.LinkText(sub));
    EXPECT_EQ("../dir2/x.htm", l.LinkText(sibling));
    EXPECT_EQ("../Dir1/y.htm", l.LinkText(cased));
    EXPECT_EQ("q.htm", l.LinkText(same));
    EXPECT_EQ(".", l.LinkText(codebase, LINK_CODEBASE));
    EXPECT_EQ("a%20b%25c.htm", l.LinkText(odd)); // the stored name is "a b%c.htm"

    // A link from a page that is no record gives the marker of the failure.
    CLinkInfo link;
    CBuf out;
    l.doc.m_db.GetRecord(sub)->MakeLinkText(out, 9999, link);
    EXPECT_EQ("error002", Text(out));
}

// While a batch of a scan's links is answered, the page's own path is made once; anything that
// names the page's file changing meanwhile (its record, the naming settings, the project's place)
// makes it again, and a page that has become a redirect is always followed to its target.
TEST(LinkText, APagesPathKeptForABatchFollowsWhatNamesIt)
{
    Links l;
    const int target = l.Add("http://h.test/dir2/x.htm", l.page, 200, 1);
    const int moved = l.Add("http://h.test/dir3/sub/z.htm", l.page, 200, 1);
    CQuarnDoc::CPagePathMemo memo(l.doc);
    EXPECT_EQ("../dir2/x.htm", l.LinkText(target));
    EXPECT_EQ("../dir2/x.htm", l.LinkText(target));

    CAddrRec* page = l.doc.m_db.GetRecord(l.page);
    page->SetStatus(301);
    page->SetRedirectIndex(static_cast<WORD>(moved));
    EXPECT_EQ("../../dir2/x.htm", l.LinkText(target)) << "from the redirect's target";
    page->SetStatus(200);
    EXPECT_EQ("../dir2/x.htm", l.LinkText(target));

    // The project moves: a path kept from before would lie outside its folder ("error003").
    l.doc.SetPathName((l.dir.Path() + "/moved/site.kvd").c_str());
    EXPECT_EQ("../dir2/x.htm", l.LinkText(target));

    // The server's folders are no longer kept: the page and the target lie side by side.
    l.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, false);
    EXPECT_EQ("x.htm", l.LinkText(target));
}

// An applet's archive and a resource against its code base are linked from the folder of the
// server's directory; a project that keeps no directories has no such folder below its own, and
// the link reads the marker "error003" whatever the target's status.
TEST(LinkText, ArchivesAndCodeBaseResourcesWithoutDirectories)
{
    struct Row {
        BYTE kind;
        bool replicate;
        WORD status;
        const char* expected;
    };
    const Row rows[] = {
        {LINK_ARCHIVE, false, 200, "error003"},
        {LINK_ARCHIVE, false, 404, "error003"},
        {LINK_CODEBASE_RESOURCE, false, 200, "error003"},
        {LINK_ARCHIVE, true, 200, "dir1/lib.jar"},
        {LINK_CODEBASE_RESOURCE, true, 200, "dir1/lib.jar"},
    };
    for (const Row& row : rows) {
        Links l(row.replicate);
        const int target = l.Add("http://h.test/dir1/lib.jar", l.page, row.status, 0, row.kind);
        EXPECT_EQ(row.expected, l.LinkText(target, row.kind)) << int(row.kind) << " " << row.replicate;
    }
}

// Class files, objects and the older applet resources are linked by the bare file name of their
// address, with every byte a page or a local address cannot hold as it stands percent-encoded. A
// name whose address writes escapes keeps them, and their '%' is encoded once more.
TEST(LinkText, ClassFileNamesAreEncoded)
{
    struct Row {
        BYTE kind;
        const char* address;
        const char* name; // the record's file name
        const char* expected;
    };
    const Row rows[] = {
        {LINK_APPLET_CODE, "http://h.test/dir1/sub/Main.class", "Main.class", "Main.class"},
        {LINK_APPLET_CODE, "http://h.test/dir1/a b%c\xC3\xA9.class", "a b%c\xC3\xA9.class", "a%20b%25c%C3%A9.class"},
        {12, "http://h.test/dir1/x%y\x80z.class", "x%y\x80z.class", "x%25y%80z.class"},
        // Bytes no file name here may hold are replaced in the stored name, and so in the link.
        {LINK_OBJECT, "http://h.test/dir1/o\"<b>'.bin", "o\"<b>'.bin", "o--b-%27.bin"},
        {LINK_APPLET_RESOURCE2, "http://h.test/dir1/r s\xFF.dat", "r s\xFF.dat", "r%20s%FF.dat"},
        // An escaped name is decoded once, as the stored file is named, then written encoded.
        {LINK_APPLET_CODE, "http://h.test/dir1/a%20b.class", "a%20b.class", "a%20b.class"},
        {LINK_OBJECT, "http://h.test/dir1/o%25.bin", "o%25.bin", "o%25.bin"},
        {LINK_APPLET_CODE, "http://h.test/dir1/h%23q%3Fs%20.class", "h%23q%3Fs%20.class", "h-q-s%20.class"},
    };
    for (const Row& row : rows) {
        Links l;
        const int target = l.Add(row.address, l.page, 200, 0, row.kind);
        ASSERT_STREQ(row.name, l.doc.m_db.GetRecord(target)->GetFileName()) << row.address;
        EXPECT_EQ(row.expected, l.LinkText(target, row.kind)) << row.address;
        // The link names the file as it is stored.
        EXPECT_EQ(row.expected,
                  std::string(pagetext::LocalLinkText(l.doc.m_db.GetRecord(target)->GetLocalName()).GetText()))
            << row.address;
    }
}

// What a link to an address that was not retrieved becomes, by the setting +2936.
TEST(LinkText, AddressesNotRetrieved)
{
    struct Row {
        BYTE setting;
        WORD status;
        BYTE kind;
        const char* expected; // "JS" for the script, else the text
    };
    const Row rows[] = {
        {0, 404, LINK_HREF, "JS"},
        {0, 404, LINK_IMAGE, "i.gif"}, // embedded: the local path, as if retrieved
        {0, 707, LINK_SRC, "i.gif"},   // a frame too
        {1, 404, LINK_HREF, "http://h.test/dir1/i.gif"},
        {1, 404, LINK_IMAGE, "i.gif"},
        {2, 404, LINK_HREF, "i.gif"},
        {3, 404, LINK_IMAGE, "http://h.test/dir1/i.gif"},
        {4, 200, LINK_HREF, "http://h.test/dir1/i.gif"}, // never localised
        {0, 200, LINK_HREF, "i.gif"},
    };
    for (const Row& row : rows) {
        Links l;
        l.doc.m_settings.SetNumber(PS_UNRETRIEVED_LINKS, row.setting);
        const int target = l.Add("http://h.test/dir1/i.gif", l.page, row.status, 4, row.kind);
        const std::string text = l.LinkText(target, row.kind);
        if (std::string(row.expected) == "JS") {
            EXPECT_EQ(0u,
                      text.find("javascript:if(confirm('http://h.test/dir1/i.gif  \\n\\nThis file was not retrieved by "
                                "Tarnwick Quarn, because the server reports that this file cannot be found.  "
                                "\\n\\nDo you want to open it from the server?'))window.location='"))
                << text;
        } else {
            EXPECT_EQ(row.expected, text) << int(row.setting) << " " << row.status << " " << int(row.kind);
        }
    }
}

// Reasons texts by status, and what a not-retrieved link tells for each.
TEST(LinkText, Reasons)
{
    Links l;
    struct Row {
        WORD status;
        DWORD flags;
        const char* reason;
    };
    const Row rows[] = {
        {404, 0, "the server reports that this file cannot be found."},
        {410, 0, "the server reports that the item is unavailable."},
        {503, 0, "the server reports that an error occurred that prevented retrieval."},
        {707, 0, "it is linked too far away from its Starting Address."},
        {715, 0, "it is addressed on a path excluded by the site's Robot Exclusion parameters."},
        {731, 0, "it was deleted in order to comply with a project limit condition."},
        {799, 0, "of an unknown error. Please send an email to Corvantis at support@corvantis.example to report this."},
        {724, 0, "it was unavailable, or its retrieval was aborted, or the project was stopped too soon."},
        {404, AF_DELETED, "it was deleted using Tarnwick Quarn's Delete command."},
        {404, AF_DISABLED, "it is disabled, or it is linked from an item that is disabled"},
    };
    for (const Row& row : rows) {
        const int r = l.Add(("http://h.test/r" + std::to_string(row.status) + std::to_string(row.flags)).c_str(),
                            l.page, row.status, 1);
        l.doc.m_db.GetRecord(r)->SetFlags(row.flags);
        EXPECT_EQ(0u, std::string(l.doc.m_db.GetRecord(r)->GetReasonText()).find(row.reason)) << row.status;
    }
}

// A server's address with quotes, angle brackets and escapes cannot end the attribute or the
// script string of the not-retrieved script; its "'" is escaped for the script, its "%" for the
// link's own decoding.
TEST(LinkText, TheNotRetrievedScriptHoldsAnyAddressSafely)
{
    Links l;
    const int target = l.Add("http://h.test/dir1/a%27);alert(1)//'<b>\".htm", l.page, 404, 1);
    const std::string text = l.LinkText(target);
    ASSERT_EQ(0u, text.find("javascript:if(confirm('")) << text;
    EXPECT_EQ(std::string::npos, text.find('"'));
    EXPECT_EQ(std::string::npos, text.find('<'));
    EXPECT_EQ(std::string::npos, text.find('>'));
    EXPECT_EQ(std::string::npos, text.find("%27")); // every % is escaped: the browser's decoding gives %27 back
    EXPECT_NE(std::string::npos, text.find("a%2527);alert(1)//%2527%253Cb%253E%2522.htm"));
    // The script's own quotes are the only bare ones: the message, the address and the end.
    size_t quotes = 0;
    for (size_t i = 0; i < text.size(); ++i)
        quotes += text[i] == '\'' && (i == 0 || text[i - 1] != '\\');
    EXPECT_EQ(4u, quotes);
}

// Short names are known only once the file is stored: until then "Pending_relink".
TEST(LinkText, ShortNamesWaitForTheStoredFile)
{
    Links l;
    l.doc.m_settings.SetFlag(PS_SHORT_NAMES, true);
    const int target = l.Add("http://h.test/dir1/s.htm", l.page, 200, 1);
    EXPECT_EQ("Pending_relink", l.LinkText(target));
    const std::string path = l.doc.m_db.GetRecord(target)->GetLocalPath().GetText();
    ASSERT_TRUE(CreateDirectories(path.c_str(), false));
    ASSERT_TRUE(quarntest::WriteFile(path, "x"));
    EXPECT_EQ("s.htm", l.LinkText(target));
}

// A redirect chain that leaves the table or meets itself away from its start is bad: links to it
// read "err:bad_redirect"; a good chain links to its end.
TEST(LinkText, Redirects)
{
    Links l;
    const int a = l.Add("http://h.test/dir1/a.htm", l.page, 301, 0);
    const int b = l.Add("http://h.test/dir1/b.htm", l.page, 302, 0);
    const int c = l.Add("http://h.test/dir1/c.htm", l.page, 302, 0);
    const int d = l.Add("http://h.test/dir1/d.htm", l.page, 200, 1);
    l.doc.m_db.GetRecord(a)->SetRedirectIndex(static_cast<WORD>(b));
    l.doc.m_db.GetRecord(b)->SetRedirectIndex(static_cast<WORD>(c));
    l.doc.m_db.GetRecord(c)->SetRedirectIndex(static_cast<WORD>(b)); // b and c loop
    EXPECT_EQ("err:bad_redirect", l.LinkText(a));
    EXPECT_EQ(302, l.doc.m_db.GetRecord(b)->GetStatus()); // only a walk that returns to its start marks 729
    l.doc.m_db.GetRecord(c)->SetRedirectIndex(static_cast<WORD>(d));
    EXPECT_EQ("d.htm", l.LinkText(a));
}

// A page waits for its open targets; once none is left and one of them changed its link mode, the
// page is to be rescanned. A target answered while the page's own scan still reports links leaves
// the page owed a rescan.
TEST(Relinking, PairsAndThePagesToRescan)
{
    Links l;
    const int t1 = l.Add("http://h.test/dir1/t1.htm", l.page, 0, 0);
    const int t2 = l.Add("http://h.test/dir1/t2.htm", l.page, 0, 0);
    CAddrRec& r1 = *l.doc.m_db.GetRecord(t1);
    CAddrRec& r2 = *l.doc.m_db.GetRecord(t2);
    l.doc.AddLinkPair(l.page, t1);
    l.doc.AddLinkPair(l.page, t2);
    r1.SetStatus(200), r1.SetTypeNumber(1);
    l.doc.OnAddressChanged(r1, 5); // 5 -> 1: changed, but t2 is still open
    EXPECT_EQ(-1, l.doc.m_rescanPages.Find(l.page));
    EXPECT_GE(l.doc.m_changedPages.Find(l.page), 0);
    r2.SetStatus(404);
    l.doc.OnAddressChanged(r2, 5); // 5 -> 5: unchanged, and the last open one
    EXPECT_GE(l.doc.m_rescanPages.Find(l.page), 0);
    EXPECT_EQ(-1, l.doc.m_changedPages.Find(l.page));

    // The page reports one more link while it waits in the rescan set: it stays owed.
    const int t3 = l.Add("http://h.test/dir1/t3.htm", l.page, 0, 0);
    l.doc.AddLinkPair(l.page, t3);
    EXPECT_EQ(-1, l.doc.m_rescanPages.Find(l.page));
    EXPECT_GE(l.doc.m_changedPages.Find(l.page), 0);
    l.doc.OnAddressChanged(*l.doc.m_db.GetRecord(t3), l.doc.m_db.GetRecord(t3)->GetLinkMode());
    EXPECT_GE(l.doc.m_rescanPages.Find(l.page), 0);

    // Relinking off: nothing is paired.
    Links off;
    off.doc.m_settings.SetFlag(PS_LOCALIZE_ALL, false);
    off.doc.AddLinkPair(off.page, 1);
    EXPECT_TRUE(off.doc.m_linkPairs.IsEmpty());
}

// Links to queued pages are written as they will read once retrieved; a page is rescanned only
// when a target's text turns out otherwise: a run in which everything comes rescans nothing.
TEST(Relinking, AllRetrievedMeansNoRescan)
{
    RunProject p;
    p.net.answers["http://s.test/"] =
        Page("<html><a href=\"a.html\">a</a><a href=\"b.html\">b</a><img src=\"i.gif\"></html>");
    p.net.answers["http://s.test/a.html"] = Page("<html><a href=\"b.html\">b</a></html>");
    p.net.answers["http://s.test/b.html"] = Page("<html><a href=\"a.html\">a</a></html>");
    p.net.answers["http://s.test/i.gif"] = File("GIF89a", "image/gif");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    for (int i = 0; i < p.doc.m_db.GetRecordCount(); ++i)
        EXPECT_FALSE(p.doc.m_db.GetRecord(i)->HasFlag(AF_RESCANNED)) << i;
    const std::string start = p.Stored("index.htm");
    EXPECT_NE(std::string::npos, start.find("href=\"a.html\""));
    EXPECT_NE(std::string::npos, start.find("src=\"i.gif\""));
}

// A page whose name gains ".htm" once it is known to be a page: the links written before are
// rewritten; one that fails gets its explanation.
TEST(Relinking, TargetsThatTurnOutOtherwiseAreRelinked)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"q.asp\">q</a><a href=\"gone.html\">g</a></html>");
    p.net.answers["http://s.test/q.asp"] = Page("<html>q</html>");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    const std::string start = p.Stored("index.htm");
    EXPECT_NE(std::string::npos, start.find("href=\"q.asp.htm\"")) << start;
    EXPECT_EQ("<html>q</html>", p.Stored("q.asp.htm"));
    EXPECT_NE(std::string::npos, start.find("the server reports that this file cannot be found.")) << start;
}

// Stop drops the queue: the links written for the pages that never came read why at the end.
TEST(Relinking, ADroppedQueueEndsWithItsExplanation)
{
    RunProject p;
    p.net.answers["http://s.test/"] =
        Page("<html><a href=\"a.html\">a</a><a href=\"b.html\">b</a><a href=\"c.html\">c</a></html>");
    p.doc.m_settings.SetNumber(PS_CONNECTIONS, 1);
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.StartHeld());
    p.net.ReleaseOne();
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.requests.size() == 2 && p.doc.m_activeScanCount == 0; }, 5000));
    p.doc.OnProjectStop();
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
    const std::string start = p.Stored("index.htm");
    int scripts = 0;
    for (size_t at = 0;
         (at = start.find("it was unavailable, or its retrieval was aborted, or the project was stopped too soon.",
                          at)) != std::string::npos;
         ++at)
        ++scripts;
    EXPECT_EQ(2, scripts) << start; // two of the three never came; the third was under way and came
}

// Requests that could not even start: their links end with the explanation too.
TEST(Relinking, TargetsWhoseRequestCouldNotStartEndWithTheirExplanation)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a><img src=\"b.gif\"></html>");
    p.doc.m_settings.SetNumber(PS_UNRETRIEVED_LINKS, 1); // the full address for what did not come
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.StartHeld());
    p.net.refuseStarts = true;
    p.net.ReleaseOne();
    ASSERT_TRUE(p.driver.RunToEnd());
    const std::string start = p.Stored("index.htm");
    EXPECT_NE(std::string::npos, start.find("href=\"http://s.test/a.html\"")) << start;
    EXPECT_NE(std::string::npos, start.find("src=\"b.gif\"")) << start; // embedded: the local path, by the setting
}

// Relinking in place writes a page again only when one of its links reads otherwise: a page whose
// links all stand keeps its file as it was.
TEST(Relinking, APageWhoseLinksStandIsNotWrittenAgain)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a><a href=\"gone.html\">g</a></html>");
    p.net.answers["http://s.test/a.html"] = Page("<html><a href=\"/\">home</a></html>");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    const std::string start = p.Find("http://s.test/")->GetLocalPath().GetText();
    const std::string page = p.Find("http://s.test/a.html")->GetLocalPath().GetText();
    const std::string before = quarntest::ReadFile(start);
    const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, ::utimes(start.c_str(), old));
    ASSERT_EQ(0, ::utimes(page.c_str(), old));
    auto modified = [](const std::string& path) {
        struct stat st {
        };
        return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
    };

    p.doc.OnRelinkAllFiles();
    EXPECT_EQ(1000000000, modified(start));
    EXPECT_EQ(1000000000, modified(page));
    EXPECT_EQ(before, quarntest::ReadFile(start));

    // Links to what was not retrieved now lead to the server: the start page alone changes.
    p.doc.m_settings.SetNumber(PS_UNRETRIEVED_LINKS, 1);
    p.doc.OnRelinkAllFiles();
    EXPECT_NE(1000000000, modified(start));
    EXPECT_EQ(1000000000, modified(page));
    EXPECT_NE(std::string::npos, quarntest::ReadFile(start).find("href=\"http://s.test/gone.html\""));
}
