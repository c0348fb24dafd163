// The page scanner: which links a page reports, with which kinds and addresses.
#include "tests/core/scanharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <ostream>
#include <string>
#include <vector>

using scantest::Found;

namespace
{

const char* const kBase = "http://www.example.test/dir/page.html";

std::vector<Found> Links(const std::string& page, bool scripts = true)
{
    return scantest::RunScan(page, scantest::Base(kBase), false, false, nullptr, scripts).links;
}

struct LinkCase {
    const char* name;
    const char* page;
    std::vector<Found> expected;
};

const std::string D = "http://www.example.test/dir/";

TEST(HtmlScanner, ReportsTheLinksOfEachConstruct)
{
    const std::vector<LinkCase> cases = {
        {"anchor", "<a href=\"a.html\">x</a>", {{1, D + "a.html"}}},
        {"two hrefs report the first only", "<a href=a.html href=b.html>", {{1, D + "a.html"}}},
        {"img with src and lowsrc reports both", "<img src=a.gif lowsrc=b.gif>", {{2, D + "a.gif"}, {14, D + "b.gif"}}},
        {"dynsrc", "<img dynsrc=clip.avi src=a.gif>", {{15, D + "clip.avi"}, {2, D + "a.gif"}}},
        {"anchor inside a comment", "<!-- <a href=a.html> --><a href=b.html>", {{1, D + "b.html"}}},
        {"after a declaration", "<!DOCTYPE html><a href=a.html>", {{1, D + "a.html"}}},
        {"unterminated comment is a declaration", "<!-- <a href=a.html>", {{1, D + "a.html"}}},
        {"quote after a letter opens nothing", "<a title=x\"y href=a.html>", {{1, D + "a.html"}}},
        {"quoted attribute names are not links", "<a title=\"href=x.html\" href=a.html>", {{1, D + "a.html"}}},
        {"background", "<body background=bg.gif>", {{3, D + "bg.gif"}}},
        {"frame src", "<frame src=f.html><iframe src=i.html>", {{4, D + "f.html"}, {4, D + "i.html"}}},
        {"input src is an image", "<input type=image src=go.gif>", {{2, D + "go.gif"}}},
        {"link tag href", "<link rel=stylesheet href=s.css>", {{26, D + "s.css"}}},
        {"script src with scripts off still counts", "<script src=x.js></script>", {{27, D + "x.js"}}},
        {"embed", "<embed src=m.mid>", {{4, D + "m.mid"}}},
        {"fragment is cut", "<a href=\"a.html#top\">", {{1, D + "a.html"}}},
        // The '#' of a decimal reference is the address's own (page generators write '&' so); only
        // decimal references are decoded, so a hexadecimal one is a fragment.
        {"numeric references are no fragment",
         "<a href=\"s.cgi?x=1&#38;y=2\"><a href='s.cgi?a=1&#038;b=2#top'><a href=s.cgi?c=1&#x26;d=2#t><a "
         "href=p.html#&#38;>",
         {{1, D + "s.cgi?x=1&y=2"}, {1, D + "s.cgi?a=1&b=2"}, {1, D + "s.cgi?c=1&"}, {1, D + "p.html"}}},
        {"blanks and control bytes", "<a href=\" a\r\n.html \">", {{1, D + "a.html"}}},
        {"unknown scheme is not reported", "<a href=\"news\">a</a><a href=\"foo:y\">", {{1, D + "news"}}},
        {"mailto",
         "<a href=\"mailto:me@example.test\">",
         {{1, scantest::Text(scantest::Base("mailto:me@example.test").GetText())}}},
        {"quoted value cut at </", "<a href=\"a.html</a><a href=b.html>", {{1, D + "a.html"}, {1, D + "b.html"}}},
        {"single quotes", "<a href='a b.html'>", {{1, D + "a b.html"}}},
        {"attribute after a letter is not one", "<a xhref=a.html>", {}},
        {"attribute followed by a letter is not one", "<a hrefs=a.html>", {}},
        {"attribute after = is not one", "<a title=href>", {}},
        {"words ignore case", "<A HREF=a.html><IMG SRC=b.gif>", {{1, D + "a.html"}, {2, D + "b.gif"}}},
        {"style url",
         "<style>body{background:url( \"bg.gif\" )} p{x:url(p.gif)}</style><a href=a.html>",
         {{24, D + "bg.gif"}, {24, D + "p.gif"}, {1, D + "a.html"}}},
        {"meta refresh", "<meta http-equiv=\"refresh\" content=\"5; url=next.html\">", {{8, D + "next.html"}}},
        {"meta content before http-equiv", "<meta content=\"5; url=next.html\" http-equiv=\"refresh\">", {}},
        {"meta unquoted", "<meta http-equiv=refresh content=0;url=n.html>", {{8, D + "n.html"}}},
        {"javascript href is script", "<a href=\"javascript:window.open('pop.html')\">", {{1, D + "pop.html"}}},
        {"javascript href without scripts", "<a href=\"javascript:window.open('pop.html')\">", {}},
        {"event attribute",
         "<a onclick=\"window.open('w.html','x')\" href=a.html>",
         {{1, D + "w.html"}, {1, D + "a.html"}}},
        {"script element",
         "<script>window.open('popup.html','name');</script><a href=a.html>",
         {{1, D + "popup.html"}, {1, D + "a.html"}}},
        {"script element short text is skipped", "<script>x('a.htm')</script>", {}},
        {"tags inside a script are not seen", "<script>document.write(\"<a href=a.html>\");</script>", {}},
        {"base href",
         "<base href=\"http://other.test/sub/\"><a href=a.html>",
         {{9, "http://other.test/sub/"}, {1, "http://other.test/sub/a.html"}}},
        {"base href to another folder",
         "<base href=\"/x/y/\"><img src=a.gif>",
         {{9, "http://www.example.test/x/y/"}, {2, "http://www.example.test/x/y/a.gif"}}},
        {"applet without codebase",
         "<applet code=Main width=10></applet><a href=a.html>",
         {{10, D}, {6, D + "Main.class"}, {1, D + "a.html"}}},
        {"applet with codebase and archive",
         "<applet code=app.Main.class codebase=classes archive=lib.jar>",
         {{10, D + "classes/"}, {6, D + "classes/app.Main.class"}, {19, D + "classes/lib.jar"}}},
        {"app tag codebase adds classes/",
         "<app class=Main codebase=cb code=X>",
         {{13, D + "cb/"}, {6, D + "cb/classes/X.class"}}},
        {"app is not applet", "<applet code=A>", {{10, D}, {6, D + "A.class"}}},
        {"object attributes",
         "<object data=movie.swf classid=clsid:1 codebase=\"http://cab.test/x.cab\">",
         {{18, D + "movie.swf"}}},
        {"object: a classid that is no address still holds the tag's place",
         "<object classid=clsid:1 codebase=\"http://cab.test/x.cab\">",
         {}},
        {"object data then codebase",
         "<object data=a.swf><object codebase=http://cab.test/x.cab>",
         {{18, D + "a.swf"}, {18, "http://cab.test/x.cab"}}},
        {"resource in and out of an applet",
         "<resource src=r.dat><applet code=A codebase=c/><resource src=s.dat></applet>",
         {{20, D + "r.dat"}, {10, D + "c/"}, {6, D + "c/A.class"}, {22, D + "s.dat"}}},
        {"javaclass src", "<javaclass src=Util>", {{6, D + "Util.class"}}},
        {"params",
         "<applet code=A codebase=.><param name=movie value=intro.swf>"
         "<param name=url value=/cgi/x><param name=bgcolor value=red>"
         "<param name=r value=resdata isresource><param name=q value=qdata isresource incodebase></applet>",
         {{10, D},
          {6, D + "A.class"},
          {15, D + "intro.swf"},
          {2, "http://www.example.test/cgi/x"},
          {20, D + "resdata"},
          {21, D + "qdata"}}},
        {"param outside an applet or object", "<param name=url value=/cgi/x>", {}},
        {"simple form",
         "<form action=\"/s.cgi\"><input type=hidden name=q value=1><input type=submit></form>",
         {{5, "http://www.example.test/s.cgi?q=1"}}},
        {"form with a text input",
         "<form action=\"/s.cgi\"><input type=hidden name=q value=1><input type=text name=t>"
         "</form>",
         {{17, "http://www.example.test/s.cgi"}}},
        {"form with an option", "<form action=s.cgi><select><option>a</select></form>", {{17, D + "s.cgi"}}},
        {"form query pairs",
         "<form action=s.cgi><input type=hidden name=\" a \" value=\"x&amp;y\">"
         "<input type=HIDDEN name=b value=2></form>",
         {{5, D + "s.cgi?a =x&y&b=2"}}},
        {"form without its close", "<form action=s.cgi><input type=hidden name=q value=1>", {}},
        {"server-side map",
         "<a href=\"/cgi/map\"><img src=m.gif ismap></a>",
         {{1, "http://www.example.test/cgi/map"}, {2, D + "m.gif"}, {11, "http://www.example.test/cgi/map"}}},
        {"map with usemap",
         "<a href=\"/cgi/map\"><img src=m.gif ismap usemap=#m></a>",
         {{1, "http://www.example.test/cgi/map"}, {2, D + "m.gif"}}},
        {"map address used once",
         "<a href=/m><img src=a.gif ismap><img src=b.gif ismap>",
         {{1, "http://www.example.test/m"}, {2, D + "a.gif"}, {11, "http://www.example.test/m"}, {2, D + "b.gif"}}},
        {"unclosed quote ends at </", "<a title=\"x <a href=a.html></a><a href=b.html>", {{1, D + "b.html"}}},
        {"less-than then blank opens no tag", "a < b <a href=a.html>", {{1, D + "a.html"}}},
    };
    for (const LinkCase& c : cases) {
        bool scripts = std::string(c.name) != "javascript href without scripts";
        EXPECT_EQ(Links(c.page, scripts), c.expected) << c.name;
    }
}

// How the scanner reads what its rules leave open or get wrong for stored pages: each row fixes
// the reading settled on (the reasons are with the code that reads so).
TEST(HtmlScanner, SettledReadings)
{
    const std::vector<LinkCase> cases = {
        // A class name gets ".class" before its query, not after it.
        {"class before the query", "<applet code=Main?v=2>", {{10, D}, {6, D + "Main.class?v=2"}}},
        {"a class name with its extension and a query",
         "<applet code=Main.class?v=2>",
         {{10, D}, {6, D + "Main.class?v=2"}}},
        // Outside re-link mode a marker gives the address only when the value names none.
        {"a value that names no address reads its marker",
         "<a href=\"foo:bar\" kvdabs=\"http://h.test/a.html\">",
         {{1, "http://h.test/a.html"}}},
        {"the message for a file not retrieved reads its marker",
         "<a href=\"javascript:if(confirm('http://h.test/a.html  \\n\\nNot retrieved, because it\\'s too large'))"
         "window.location='http://h.test/a.html'\" kvdabs=\"http://h.test/a.html\">",
         {{1, "http://h.test/a.html"}}},
        {"a value that names an address keeps it",
         "<a href=\"b.html\" kvdabs=\"http://h.test/a.html\">",
         {{1, D + "b.html"}}},
        // The code base put into an applet whose name runs straight on ends before what follows.
        {"inserted code base before a slash", "<applet/code=A>", {{10, D}, {6, D + "A.class"}}},
        // A string of script text that its text does not close is no link.
        {"an unclosed script string",
         "<a onclick=\"MM_preloadImages('a/1.gif','b/2.gif\"> and <img src='c.gif'>",
         {{2, D + "a/1.gif"}, {2, D + "c.gif"}}},
        // A param's value is the value attribute the walk meets, not the first "value=" in the tag.
        {"a param value after another name ending in value",
         "<applet code=A><param defaultvalue=1 value=a.gif></applet>",
         {{10, D}, {6, D + "A.class"}, {2, D + "a.gif"}}},
        {"a param whose name holds value=",
         "<applet code=A><param name=\"value=x.gif\" value=red></applet>",
         {{10, D}, {6, D + "A.class"}}},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(Links(c.page), c.expected) << c.name;
}

// A page stored without its links localised has no markers; re-linked, each of its links reads as
// the scan that stored it read it (the same addresses, so the re-link finds their records).
TEST(HtmlScanner, RelinkWithoutMarkersReadsAsTheFirstScan)
{
    const char* const pages[] = {
        "<applet code=Main codebase=cls></applet>",           // ".class" added
        "<applet code=Main.jar><param name=url value=u.gif>", // to any other extension
        "<app code=X codebase=\" cb \">",                     // a code base trimmed of blanks
        "<form action=s.cgi><input type=hidden name=q value=1><input type=submit></form>", // a query
        "<a href=\" a.html#top \">",                                                       // the fragment cut
    };
    for (const char* page : pages) {
        auto first = scantest::RunScan(page, scantest::Base(kBase), false, false, nullptr);
        auto relink = scantest::RunScan(page, scantest::Base(kBase), true, true, nullptr);
        EXPECT_FALSE(first.links.empty()) << page;
        EXPECT_EQ(relink.links, first.links) << page;
    }
}

TEST(HtmlScanner, EmbeddedNulDoesNotEndTheWalk)
{
    std::string page("<a href=a.html>\0<img src=b.gif>", 31);
    std::vector<Found> expected = {{1, D + "a.html"}, {2, D + "b.gif"}};
    EXPECT_EQ(Links(page), expected);
}

TEST(HtmlScanner, ScriptsOffSilencesEventsAndScriptText)
{
    std::string page = "<body onload=\"popup('pop.html')\"><script>window.open('w.html','n');</script>"
                       "<script src=s.js></script>";
    std::vector<Found> off = {{27, D + "s.js"}};
    EXPECT_EQ(Links(page, false), off);
    std::vector<Found> on = {{1, D + "pop.html"}, {1, D + "w.html"}, {27, D + "s.js"}};
    EXPECT_EQ(Links(page, true), on);
}

TEST(HtmlScanner, ScriptLinksCarryTheScriptFlag)
{
    auto r = scantest::RunScan("<script>window.open('w.html','n');</script><a href=a.html>", scantest::Base(kBase),
                               false, false, nullptr);
    ASSERT_EQ(r.fromScript.size(), 2u);
    EXPECT_TRUE(r.fromScript[0]);
    EXPECT_FALSE(r.fromScript[1]);
}

// A script of many strings costs about in proportion to its length: the strings were once
// compared in pairs, so eight times the strings took some sixty times as long.
TEST(HtmlScanner, ManyScriptStringsScanInLinearTime)
{
    auto timeFor = [](int strings) {
        std::string page = "<script>";
        for (int i = 0; i < strings; ++i)
            page += "window.open('p" + std::to_string(i) + ".html');";
        page += "</script>";
        auto start = std::chrono::steady_clock::now();
        size_t found = Links(page).size();
        EXPECT_EQ(found, static_cast<size_t>(strings));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    timeFor(2000); // warm up
    // The fastest of a few tries each, taken in turn, so that a busy machine's pauses (which only
    // ever add time) do not decide: linear gives about 8 times, the old pairwise walk some 60.
    double small = 1e9, large = 1e9;
    for (int round = 0; round < 3; ++round) {
        small = std::min(small, timeFor(10000));
        large = std::min(large, timeFor(80000));
    }
    EXPECT_LT(large, 24 * small + 0.05) << small << " s then " << large << " s";
}

// An applet's code is reported after its code base, and the index the document gives it presets
// the resources of the same applet.
TEST(HtmlScanner, AppletIndexReachesItsResources)
{
    std::vector<LONG> indexes;
    HWND target = CreateMessageTarget([&](UINT, WPARAM w, LPARAM) -> LRESULT {
        CLinkInfo* info = reinterpret_cast<CLinkInfo*>(w);
        indexes.push_back(info->addressIndex);
        if (info->kind == LINK_APPLET_CODE)
            info->addressIndex = 77;
        return 0;
    });
    CBuf page("<resource src=a><applet code=A><resource src=r></applet>");
    CHtmlScanner scanner(page, CNotifyTarget(WM_SCAN_LINK, target), scantest::Base(kBase), 1, false, false, false);
    scanner.Scan();
    DestroyMessageTarget(target);
    std::vector<LONG> expected = {-1, -1, -1, 77}; // resource outside, codebase, code, resource inside
    EXPECT_EQ(indexes, expected);
    EXPECT_EQ(scanner.GetLastAppletIndex(), 77);
    EXPECT_TRUE(page.IsEmpty()); // the scanner took the caller's buffer over
}

} // namespace
