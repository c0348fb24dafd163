// Link rewriting in stored pages: replaced values, markers, the disabled base, client-side maps,
// re-link mode and the positions of pending links under edits.
#include "tests/core/scanharness.h"

#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

using scantest::Found;
using scantest::RunScan;

namespace
{

const CUrl kBase = scantest::Base("http://www.example.test/dir/page.html");
const std::string D = "http://www.example.test/dir/";

// Every link gets the same replacement.
scantest::Answer Always(const std::string& r)
{
    return [r](const CLinkInfo&, std::string& out) {
        out = r;
        return true;
    };
}

std::string Rewrite(const std::string& page, const scantest::Answer& answer = scantest::SiteAnswer)
{
    return RunScan(page, kBase, true, false, answer).page;
}

std::string Relink(const std::string& page, const scantest::Answer& answer = scantest::SiteAnswer)
{
    return RunScan(page, kBase, true, true, answer).page;
}

struct RewriteCase {
    const char* name;
    std::string page;
    std::string rewritten;
};

TEST(Rewrite, ValuesAndMarkers)
{
    const std::vector<RewriteCase> cases = {
        {"local link gets a marker with its fragment", "<a href=\"a.html#top\">x</a>",
         "<a href=\"local/dir/a.html#top\" kvdabs=\"" + D + "a.html#top\">x</a>"},
        {"absolute link gets no marker", "<a href=\"http://elsewhere.test/x.html\">",
         "<a href=\"http://elsewhere.test/x.html\">"},
        {"unquoted value gets double quotes", "<a href=a.html>",
         "<a href=\"local/dir/a.html\" kvdabs=\"" + D + "a.html\">"},
        {"single quotes become double", "<a href='a.html' id=x>",
         "<a href=\"local/dir/a.html\" kvdabs=\"" + D + "a.html\" id=x>"},
        {"marker before a pending link of the same tag", "<img src=a.gif lowsrc=b.gif>",
         "<img src=\"local/dir/a.gif\" kvdabs=\"" + D + "a.gif\" lowsrc=\"local/dir/b.gif\" kvdabs=\"" + D +
             "b.gif\">"},
        {"script link keeps its single quotes and gets a script marker",
         "<script>window.open('pop.html','w');</script>",
         "<script>window.open('local/dir/pop.html'/*wqa=" + D + "pop.html*/,'w');</script>"},
        {"base href is disabled", "<base href=\"http://www.example.test/x/\"><a href=a.html>",
         "<xbasehref=\"local/x/index.html\" kvdabs=\"http://www.example.test/x/\"><a href=\"local/x/a.html\" kvdabs=\""
         "http://www.example.test/x/a.html\">"},
        {"style urls are never rewritten", "<style>p{background:url(bg.gif)}</style>",
         "<style>p{background:url(bg.gif)}</style>"},
        {"refresh address inside its content value", "<meta http-equiv=refresh content=\"0; url=n.html\">",
         "<meta http-equiv=refresh content=\"0; url=local/dir/n.html\" kvdabs=\"" + D + "n.html\">"},
        {"refresh address in single quotes inside content", "<meta http-equiv=refresh content=\"0; url='n.html'\">",
         "<meta http-equiv=refresh content=\"0; url='local/dir/n.html'\" kvdabs=\"" + D + "n.html\">"},
        {"applet gets its code base", "<applet code=Main></applet>",
         "<applet codebase=\"local/dir/\" kvdabs=\"" + D + "\" code=\"Main.class\" kvdabs=\"" + D +
             "Main.class\"></applet>"},
        {"a value whose quote never closes is reported but left alone", "<a href=\"a.html><img src=b.gif><p>text</p>",
         "<a href=\"a.html><img src=b.gif><p>text</p>"},
        {"so is a refresh content that never closes", "<meta http-equiv=refresh content=\"0;url=a.html>",
         "<meta http-equiv=refresh content=\"0;url=a.html>"},
        {"a value that swallowed another attribute drops that link", "<img src=a.gif\"lowsrc=b.gif>",
         "<img src=\"local/dir/a.gif%22lowsrc=b.gif\" kvdabs=\"" + D + "a.gif%22lowsrc=b.gif\">"},
    };
    for (const RewriteCase& c : cases)
        EXPECT_EQ(Rewrite(c.page), c.rewritten) << c.name;
}

TEST(Rewrite, SecondRewriteRefreshesTheOneMarker)
{
    std::string once = Rewrite("<a href=\"a.html\">", Always("copy.html"));
    EXPECT_EQ(once, "<a href=\"copy.html\" kvdabs=\"" + D + "a.html\">");
    // Rescanned in rewrite mode, the link now names copy.html: its marker is refreshed in place.
    std::string twice = Rewrite(once, Always("copy.html"));
    EXPECT_EQ(twice, "<a href=\"copy.html\" kvdabs=\"" + D + "copy.html\">");
}

TEST(Rewrite, AbsoluteAnswerRemovesTheMarkerAndKeepsTheBlank)
{
    std::string page = "<a href=\"copy.html\" kvdabs=\"" + D + "a.html\">x</a>";
    EXPECT_EQ(Relink(page, Always("http://www.example.test/dir/a.html")),
              "<a href=\"http://www.example.test/dir/a.html\" >x</a>");
    std::string script = "<script>window.open('copy.html'/*wqa=" + D + "pop.html*/,'w');</script>";
    EXPECT_EQ(Relink(script, Always("http://h.test/pop.html")),
              "<script>window.open('http://h.test/pop.html','w');</script>");
}

TEST(Rewrite, EmptyOrRefusedAnswersLeaveThePage)
{
    std::string page = "<a href=a.html kvdabs=\"http://x.test/\"><img src='b.gif'>";
    EXPECT_EQ(Rewrite(page, Always("")), page);
    EXPECT_EQ(Rewrite(page,
                      [](const CLinkInfo&, std::string& r) {
                          r = "x.html";
                          return false;
                      }),
              page);
}

TEST(Rewrite, JavascriptReplacementTakesTheFragmentInsideItsString)
{
    std::string r = "javascript:if(confirm('gone'))window.location='http://h.test/a.html'";
    EXPECT_EQ(Rewrite("<a href=\"a.html#s\">", Always(r)),
              "<a href=\"javascript:if(confirm('gone'))window.location='http://h.test/a.html#s'\" kvdabs=\"" + D +
                  "a.html#s\">");
    // The browser percent-decodes the address before it runs it: a quote, a backslash or an
    // encoded quote in the fragment stays inside the string.
    EXPECT_EQ(Rewrite("<a href=\"a.html#x');alert(1);//\\%27\">", Always(r)),
              "<a href=\"javascript:if(confirm('gone'))window.location='http://h.test/a.html#x\\x27);alert(1);//"
              "\\x5C%2527'\" kvdabs=\"" +
                  D + "a.html#x');alert(1);//\\%27\">");
    // A replacement that has a fragment of its own keeps it alone.
    EXPECT_EQ(Rewrite("<a href=\"a.html#s\">", Always("b.html#t")),
              "<a href=\"b.html#t\" kvdabs=\"" + D + "a.html#s\">");
}

TEST(Rewrite, QuoteInsideAnAddressIsWrittenEncoded)
{
    std::string out = Rewrite("<a href='say\"hi.html'>");
    EXPECT_EQ(out, "<a href=\"local/dir/say%22hi.html\" kvdabs=\"" + D + "say%22hi.html\">");
    auto again = RunScan(out, kBase, true, true, scantest::SiteAnswer);
    ASSERT_EQ(again.links.size(), 1u);
    EXPECT_EQ(again.links[0].address, D + "say%22hi.html");
    EXPECT_EQ(again.page, out);
    // Absolute answers with a quote cannot end the value early either.
    EXPECT_EQ(Rewrite("<a href=x>", Always("http://h.test/a\"b")), "<a href=\"http://h.test/a%22b\">");
}

TEST(Rewrite, MarkersBelongOnlyToTheirOwnValue)
{
    // The marker of lowsrc is within 16 bytes of src's value but belongs to lowsrc.
    std::string page = "<img src=\"http://a.test/a\" lowsrc=\"b\" kvdabs=\"http://b.test/b\">";
    auto r = RunScan(page, kBase, true, true, Always("keep"));
    std::vector<Found> expected = {{2, "http://a.test/a"}, {14, "http://b.test/b"}};
    EXPECT_EQ(r.links, expected);
    // A marker further than 16 bytes after its value is not seen.
    std::string far = "<a href=\"x\"                  kvdabs=\"http://far.test/\">";
    auto f = RunScan(far, kBase, true, true, Always("keep"));
    ASSERT_EQ(f.links.size(), 1u);
    EXPECT_EQ(f.links[0].address, D + "x");
    EXPECT_EQ(f.page, "<a href=\"keep\" kvdabs=\"" + D + "x\"                  kvdabs=\"http://far.test/\">");
}

// In re-link mode the address comes from the marker, and the fragment is cut from it just as
// from a value: the address reported never carries it, the rewritten value and the marker do.
TEST(Rewrite, RelinkReadsTheMarkerAndCutsTheFragment)
{
    std::string page = "<a href=\"old/path.html#sec\" kvdabs=\"http://www.example.test/dir/p.html#sec\">";
    auto r = RunScan(page, kBase, true, true, scantest::SiteAnswer);
    std::vector<Found> expected = {{1, D + "p.html"}};
    EXPECT_EQ(r.links, expected);
    EXPECT_EQ(r.page, "<a href=\"local/dir/p.html#sec\" kvdabs=\"http://www.example.test/dir/p.html#sec\">");
    // Without a marker the value itself is the address.
    auto plain = RunScan("<a href=\"http://h.test/q.html#x\">", kBase, true, true, nullptr);
    std::vector<Found> plainExpected = {{1, "http://h.test/q.html"}};
    EXPECT_EQ(plain.links, plainExpected);
    // An empty marker value does not count.
    auto empty = RunScan("<a href=\"a.html\" kvdabs=\"\">", kBase, false, true, nullptr);
    ASSERT_EQ(empty.links.size(), 1u);
    EXPECT_EQ(empty.links[0].address, D + "a.html");
}

TEST(Rewrite, RelinkResetsTheCodeBaseFromItsMarker)
{
    std::string page = "<applet codebase=\".\" kvdabs=\"http://www.example.test/cls/\" code=\"Main.class\">";
    auto r = RunScan(page, kBase, true, true, nullptr);
    std::vector<Found> expected = {{10, "http://www.example.test/cls/"}, {6, "http://www.example.test/cls/Main.class"}};
    EXPECT_EQ(r.links, expected);
}

TEST(Rewrite, ScriptMarkerReadBackGivesTheWholeAddress)
{
    std::string once = Rewrite("<script>x=1; window.open('sub/pop.html?a=1&b=2', 'w');</script>");
    EXPECT_EQ(once, "<script>x=1; window.open('local/dir/sub/pop.html?a=1&b=2'/*wqa=" + D +
                        "sub/pop.html?a=1&b=2*/, 'w');</script>");
    auto back = RunScan(once, kBase, true, true, scantest::SiteAnswer);
    std::vector<Found> expected = {{1, D + "sub/pop.html?a=1&b=2"}};
    EXPECT_EQ(back.links, expected);
    EXPECT_EQ(back.page, once);
}

// An address with "*/" in it cannot end the script comment that carries it: its '*' is written
// %2A, the comment ends where this program ends it, and the script after it stays as it was.
TEST(Rewrite, AStarInAScriptAddressCannotCloseItsMarker)
{
    std::string once = Rewrite("<script>window.open('sub/a*/b.html?c=*/d', 'w');</script>");
    const size_t marker = once.find("/*wqa=");
    ASSERT_NE(std::string::npos, marker) << once;
    const size_t close = once.find("*/", marker);
    ASSERT_NE(std::string::npos, close) << once;
    EXPECT_EQ(D + "sub/a%2A/b.html?c=%2A/d", once.substr(marker + 6, close - marker - 6)) << once;
    EXPECT_EQ(", 'w');</script>", once.substr(close + 2)) << once;
    auto back = RunScan(once, kBase, true, true, scantest::SiteAnswer);
    ASSERT_EQ(1u, back.links.size());
    EXPECT_EQ(back.page, once);
}

TEST(Rewrite, ServerSideMapsBecomeNumberedClientMaps)
{
    std::string page = "<a href=\"/cgi/map\"><img src=m.gif ismap></a><a href=/m2><img src=n.gif ismap></a>";
    std::string out = Rewrite(page, [](const CLinkInfo& link, std::string& r) {
        if (link.kind == LINK_SERVER_MAP) {
            r = "<AREA HREF=\"" + scantest::Text(link.address.GetText()) + "\">";
            return true;
        }
        return false;
    });
    EXPECT_EQ(out, "<a href=\"/cgi/map\"><MAP NAME=KVDMAP0><AREA HREF=\"http://www.example.test/cgi/map\"></MAP>"
                   "<img USEMAP=#KVDMAP0 src=m.gif ismap></a><a href=/m2><MAP NAME=KVDMAP1><AREA HREF=\""
                   "http://www.example.test/m2\"></MAP><img USEMAP=#KVDMAP1 src=n.gif ismap></a>");
    // Scanned again, the images have their maps: nothing new is inserted.
    auto again = RunScan(out, kBase, true, true, [](const CLinkInfo&, std::string& r) {
        r = "<AREA>";
        return true;
    });
    for (const Found& f : again.links)
        EXPECT_NE(f.kind, LINK_SERVER_MAP);
}

// A script tag whose quote never closes ends at the "</" inside it; an image map after it is no
// longer inside a script and still gets its client-side map.
TEST(Rewrite, ServerSideMapAfterAScriptTagCutShort)
{
    auto r = RunScan("<script src=\"a.js</script><a href=/m><img src=b.gif ismap>", kBase, true, false,
                     [](const CLinkInfo& link, std::string& rep) {
                         rep = link.kind == LINK_SERVER_MAP ? "<AREA>" : "";
                         return true;
                     });
    std::vector<Found> expected = {
        {27, D + "a.js"}, {1, "http://www.example.test/m"}, {2, D + "b.gif"}, {11, "http://www.example.test/m"}};
    EXPECT_EQ(r.links, expected);
    EXPECT_EQ(r.page, "<script src=\"a.js</script><a href=/m><MAP NAME=KVDMAP0><AREA></MAP>"
                      "<img USEMAP=#KVDMAP0 src=b.gif ismap>");
}

// The client-side map goes before the image tag's own '<', not before one inside a value of it.
TEST(Rewrite, ClientMapGoesBeforeTheTagNotIntoItsValues)
{
    std::string out =
        Rewrite("<a href=/m><img alt=\"a<b c\" src=b.gif ismap>", [](const CLinkInfo& link, std::string& r) {
            r = link.kind == LINK_SERVER_MAP ? "<AREA>" : "";
            return true;
        });
    EXPECT_EQ(out, "<a href=/m><MAP NAME=KVDMAP0><AREA></MAP><img USEMAP=#KVDMAP0 alt=\"a<b c\" src=b.gif ismap>");
}

// A character reference that decodes to '<' or '"' gives an address with it encoded, so that no
// "</" or quote is written back into the value and a re-link reads the same address.
TEST(Rewrite, DecodedReferencesStayEncodedInAddresses)
{
    auto full = [](const CLinkInfo& link, std::string& r) {
        r = scantest::Text(link.address.GetText());
        return true;
    };
    auto first = RunScan("<a href=a&lt;/b&quot;.html><img src=c.gif>", kBase, true, false, full);
    std::vector<Found> expected = {{1, D + "a%3C/b%22.html"}, {2, D + "c.gif"}};
    EXPECT_EQ(first.links, expected);
    EXPECT_EQ(first.page, "<a href=\"" + D + "a%3C/b%22.html\"><img src=\"" + D + "c.gif\">");
    auto second = RunScan(first.page, kBase, true, true, full);
    EXPECT_EQ(second.links, expected);
    EXPECT_EQ(second.page, first.page);
}

// So do the bytes a relative link takes from a page address that holds them: in a marker or a
// quoted value they would end it.
TEST(Rewrite, BytesOfThePageAddressStayEncodedInItsLinks)
{
    CUrl base = scantest::Base("http://www.example.test/a\"b/c<d/page.html");
    auto full = [](const CLinkInfo& link, std::string& r) {
        r = scantest::Text(link.address.GetText());
        return true;
    };
    auto first = RunScan("<a href=x.html><script>window.open('y.html', 'w');</script>", base, true, false, full);
    std::vector<Found> expected = {{1, "http://www.example.test/a%22b/c%3Cd/x.html"},
                                   {1, "http://www.example.test/a%22b/c%3Cd/y.html"}};
    EXPECT_EQ(first.links, expected);
    EXPECT_EQ(first.page, "<a href=\"http://www.example.test/a%22b/c%3Cd/x.html\"><script>window.open('"
                          "http://www.example.test/a%22b/c%3Cd/y.html', 'w');</script>");
}

TEST(Rewrite, MapNumbersGoPastTheHighestInThePage)
{
    std::string page = "<MAP NAME=KVDMAP3></MAP><img usemap=#kvdmap3 src=a.gif><a href=/m><img src=b.gif ismap>";
    std::string out = Rewrite(page, [](const CLinkInfo& link, std::string& r) {
        r = link.kind == LINK_SERVER_MAP ? "<AREA>" : "";
        return true;
    });
    EXPECT_EQ(out, "<MAP NAME=KVDMAP3></MAP><img usemap=#kvdmap3 src=a.gif><a href=/m><MAP NAME=KVDMAP4><AREA></MAP>"
                   "<img USEMAP=#KVDMAP4 src=b.gif ismap>");
}

// The search for map names reads the page once, whatever it holds: a page of many 'K' bytes and
// few 'k' ones once took a search to the next 'k' at every 'K'.
TEST(Rewrite, MapNumbersAreFoundInOnePassOverAnyPage)
{
    std::string page =
        "<a href=/m><img src=b.gif ismap>" + std::string(4000000, 'K') + "kvdmap7 Kvdmap2" + std::string(1000, 'k');
    auto start = std::chrono::steady_clock::now();
    std::string out = Rewrite(page, [](const CLinkInfo& link, std::string& r) {
        r = link.kind == LINK_SERVER_MAP ? "<AREA>" : "";
        return true;
    });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string head = "<a href=/m><MAP NAME=KVDMAP8><AREA></MAP><img USEMAP=#KVDMAP8 src=b.gif ismap>";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_LT(seconds, 20.0);
}

// A link found inside bytes that a rewrite replaces is dropped: here an attribute inside a marker
// in single quotes, which the rewrite of its link writes anew. Left alone, the marker keeps it.
TEST(Rewrite, LinksInsideReplacedBytesAreDropped)
{
    const std::string page = "<a href=x kvdabs='http://m.test/ src=y.gif'>";
    auto rewritten = RunScan(page, kBase, true, false, scantest::SiteAnswer);
    EXPECT_EQ(rewritten.links, (std::vector<Found>{{1, D + "x"}}));
    EXPECT_EQ(rewritten.page, "<a href=\"local/dir/x\" kvdabs=\"" + D + "x\">");
    auto reported = RunScan(page, kBase, false, false, nullptr);
    EXPECT_EQ(reported.links, (std::vector<Found>{{1, D + "x"}, {4, D + "y.gif'"}}));
    EXPECT_EQ(reported.page, page);
}

TEST(Rewrite, AppIsNotTheStartOfApplet)
{
    // "<applet" sets the applet state only: its code base is kind 10, not the app tag's 13.
    auto applet = RunScan("<applet codebase=c code=A>", kBase, false, false, nullptr).links;
    std::vector<Found> appletExpected = {{10, D + "c/"}, {6, D + "c/A.class"}};
    EXPECT_EQ(applet, appletExpected);
    auto app = RunScan("<app codebase=c code=A>", kBase, false, false, nullptr).links;
    std::vector<Found> appExpected = {{13, D + "c/"}, {6, D + "c/classes/A.class"}};
    EXPECT_EQ(app, appExpected);
    // Neither does an "apple" tag or "<app2": a tag-start word must be the whole tag name.
    EXPECT_TRUE(RunScan("<apple code=A><app2 code=B>", kBase, false, false, nullptr).links.empty());
}

TEST(Rewrite, RelinkTellsWrittenJavascriptTextsFromScript)
{
    // A not-retrieved message this program wrote: the address comes from the marker.
    std::string message = "<a href=\"javascript:if(confirm('x'))window.location='http://h.test/a.html'\" kvdabs=\""
                          "http://h.test/a.html\">";
    auto written = RunScan(message, kBase, true, true, nullptr);
    std::vector<Found> writtenExpected = {{1, "http://h.test/a.html"}};
    EXPECT_EQ(written.links, writtenExpected);
    // The page's own javascript: link is still scanned as script in re-link mode.
    auto script = RunScan("<a href=\"javascript:window.open('p/pop.html','w')\">", kBase, true, true, nullptr);
    std::vector<Found> scriptExpected = {{1, D + "p/pop.html"}};
    EXPECT_EQ(script.links, scriptExpected);
}

TEST(Rewrite, RelinkFindsMarkedScriptStringsThatNoLongerMatch)
{
    // A quoted full address is found only because it begins with http://; once it names a local
    // file its script marker keeps it a link.
    std::string once = Rewrite("<script>var home = 'http://www.example.test/index.html';</script>");
    EXPECT_EQ(once, "<script>var home = 'local/index.html'/*wqa=http://www.example.test/index.html*/;</script>");
    auto back = RunScan(once, kBase, true, true, scantest::SiteAnswer);
    std::vector<Found> expected = {{1, "http://www.example.test/index.html"}};
    EXPECT_EQ(back.links, expected);
    EXPECT_EQ(back.page, once);
    // Turned back into a full address, it loses its marker.
    auto web = RunScan(once, kBase, true, true, Always("http://www.example.test/index.html"));
    EXPECT_EQ(web.page, "<script>var home = 'http://www.example.test/index.html';</script>");
}

// Pages that a rewrite must leave readable by the next scan, each followed by its first rewrite;
// a re-link of that rewrite with the same answers leaves it as it is.
TEST(Rewrite, RewrittenPagesReadBackTheSame)
{
    const std::vector<RewriteCase> cases = {
        {"a mail address keeps its scheme in the marker", "<a href=\"mailto:me@h.test\">",
         "<a href=\"mailto:me@h.test\">"},
        {"a less-than in an address is encoded", "<a href=a<b.html>",
         "<a href=\"local/dir/a%3Cb.html\" kvdabs=\"" + D + "a%3Cb.html\">"},
        {"duplicate markers go with the first", "<a href=\"x\" kvdabs=\"" + D + "a.html\" kvdabs=\"http://z.test/\">",
         "<a href=\"local/dir/x\" kvdabs=\"" + D + "x\">"},
        {"a value right after its name gets an =",
         "<applet code=A><param value\xFF"
         "a.gif></applet>",
         "<applet codebase=\"local/dir/\" kvdabs=\"" + D + "\" code=\"A.class\" kvdabs=\"" + D +
             "A.class\"><param value=\"local/dir/\xFF"
             "a.gif\" kvdabs=\"" +
             D +
             "\xFF"
             "a.gif\"></applet>"},
        {"so does an attribute's", "<a href/x.html>",
         "<a href=\"local/x.html\" kvdabs=\"http://www.example.test/x.html\">"},
        {"a code base put in before a name running straight on ends with a blank", "<applet/code=A>",
         "<applet codebase=\"local/dir/\" kvdabs=\"" + D + "\" /code=\"A.class\" kvdabs=\"" + D + "A.class\">"},
        {"an unclosed marker is not one", "<a href=a.html kvdabs=\"</a>",
         "<a href=\"local/dir/a.html\" kvdabs=\"" + D + "a.html\" kvdabs=\"</a>"},
        {"a single-quoted value holds no link of its own", "<img src='a.gif lowsrc=b.gif'>",
         "<img src=\"local/dir/a.gif lowsrc=b.gif\" kvdabs=\"" + D + "a.gif lowsrc=b.gif\">"},
        {"a query that would read back as a reference keeps its '&' escaped",
         "<form action=s.cgi><input type=hidden name=a value=1><input type=hidden name=reg value=2></form>",
         "<form action=\"local/dir/s.cgi?a=1&amp;reg=2\" kvdabs=\"" + D +
             "s.cgi?a=1&amp;reg=2\"><input type=hidden name=a value=1><input type=hidden name=reg value=2></form>"},
        {"a class name's extension stops at its query", "<applet codebase=. code=A?x.y>",
         "<applet codebase=\"local/dir/\" kvdabs=\"" + D + "\" code=\"A.class?x.y\" kvdabs=\"" + D + "A.class?x.y\">"},
        {"a disabled base still holds its tag's place", "<xbasehref=\"x/\" href=a.html>",
         "<xbasehref=\"x/\" href=a.html>"},
    };
    auto mailAware = [](const CLinkInfo& link, std::string& r) {
        if (link.address.GetScheme() == SCHEME_MAILTO) {
            r = "mail.html";
            return true;
        }
        return scantest::SiteAnswer(link, r);
    };
    for (const RewriteCase& c : cases) {
        std::string once = Rewrite(c.page, mailAware);
        if (std::string(c.name).find("mail") == std::string::npos) {
            EXPECT_EQ(once, c.rewritten) << c.name;
        }
        EXPECT_EQ(Relink(once, mailAware), once) << c.name;
    }
    // The mail address comes back from its marker as a mail address.
    std::string mail = Rewrite("<a href=\"mailto:me@h.test\">", mailAware);
    EXPECT_EQ(mail, "<a href=\"mail.html\" kvdabs=\"mailto:me@h.test\">");
    auto back = RunScan(mail, kBase, true, true, mailAware);
    ASSERT_EQ(back.links.size(), 1u);
    EXPECT_EQ(back.links[0].address, scantest::Text(scantest::Base("mailto:me@h.test").GetText()));
    // A not-retrieved message with a marker is read as a link in rewrite mode too.
    std::string message = "<a href=\"javascript:if(confirm('x'))window.location='http://h.test/a.html'\" kvdabs=\""
                          "http://h.test/a.html\">";
    auto again = RunScan(message, kBase, true, false, nullptr);
    std::vector<Found> expected = {{1, "http://h.test/a.html"}};
    EXPECT_EQ(again.links, expected);
}

} // namespace
