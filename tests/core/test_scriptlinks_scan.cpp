// Script and PARAM links through the page scanner: what a scan reports and how a rewriting scan
// leaves the script text.
#include "tests/core/scanharness.h"

#include <gtest/gtest.h>

namespace
{

using scantest::Found;

const char kBase[] = "http://www.example.test/dir/page.html";
const std::string D = "http://www.example.test/dir/";

std::vector<Found> Links(const std::string& page, bool scripts = true)
{
    return scantest::RunScan(page, scantest::Base(kBase), false, false, nullptr, scripts).links;
}

TEST(ScriptLinksInPages, ScriptCallsAreReportedAsPagesAndImages)
{
    EXPECT_EQ(Links("<script>MM_swapImage('Image1','','img/over.gif',1);</script>"),
              (std::vector<Found>{{1, D + "img/over.gif"}}));
    EXPECT_EQ(Links("<body onload=\"MM_preloadImages('a/1.gif','a/2.gif','a/3.gif')\">"),
              (std::vector<Found>{{2, D + "a/1.gif"}, {2, D + "a/2.gif"}, {2, D + "a/3.gif"}}));
    EXPECT_EQ(Links("<script>window.open('hello'); window.open('hello.htm');</script>"),
              (std::vector<Found>{{1, D + "hello.htm"}}));
    // Scripts off: no script links, but the src of a script tag still counts.
    EXPECT_EQ(Links("<script src=s.js>window.open('w.html','n');</script><a onclick=\"popup('p.html')\">", false),
              (std::vector<Found>{{27, D + "s.js"}}));
}

TEST(ScriptLinksInPages, StringFoundByTwoPatternsIsRewrittenOnce)
{
    // Rows 3 (href=) and 11 (an absolute address) both find this string. Reported twice, the
    // second report would read the local path just written as if it were the address.
    const std::string page = "<script>top.location.href='http://www.example.test/only.html';</script>";
    auto r = scantest::RunScan(page, scantest::Base(kBase), true, false, scantest::SiteAnswer);
    EXPECT_EQ(r.links, (std::vector<Found>{{1, "http://www.example.test/only.html"}}));
    EXPECT_EQ(r.page, "<script>top.location.href='local/only.html'/*wqa=http://www.example.test/only.html*/;</script>");
    // The stored page scanned again in re-link mode gives the address back from its marker.
    auto again = scantest::RunScan(r.page, scantest::Base(kBase), false, true, scantest::SiteAnswer);
    EXPECT_EQ(again.links, (std::vector<Found>{{1, "http://www.example.test/only.html"}}));
    EXPECT_EQ(again.page, r.page);
}

TEST(ScriptLinksInPages, EveryPreloadedImageGetsItsOwnMarker)
{
    const std::string page = "<script>MM_preloadImages('a/1.gif','a/2.gif');</script>";
    auto r = scantest::RunScan(page, scantest::Base(kBase), true, false, scantest::SiteAnswer);
    EXPECT_EQ(r.page, "<script>MM_preloadImages('local/dir/a/1.gif'/*wqa=" + D +
                          "a/1.gif*/,'local/dir/a/2.gif'/*wqa=" + D + "a/2.gif*/);</script>");
    // Re-linked, each string's own marker gives its address back, and the page stays as it is.
    auto twice = scantest::RunScan(r.page, scantest::Base(kBase), false, true, scantest::SiteAnswer);
    EXPECT_EQ(twice.links, (std::vector<Found>{{2, D + "a/1.gif"}, {2, D + "a/2.gif"}}));
    EXPECT_EQ(twice.page, r.page);
}

TEST(ScriptLinksInPages, ParamResourcesFollowTheirMarks)
{
    EXPECT_EQ(Links("<applet code=A codebase=cls/><param name=q value=qdata isresource incodebase></applet>"),
              (std::vector<Found>{{10, D + "cls/"}, {6, D + "cls/A.class"}, {21, D + "cls/qdata"}}));
    EXPECT_EQ(Links("<object data=x.swf><param name=movie value=m/intro.swf><param name=bgcolor value=red></object>"),
              (std::vector<Found>{{18, D + "x.swf"}, {15, D + "m/intro.swf"}}));
}

TEST(ScriptLinksInPages, ParamKindsAndWhatTheEndOfTheTagKeeps)
{
    // A param named url is a link whatever its value looks like; a plain value is a resource
    // candidate that only isresource keeps, as kind 20 without incodebase.
    EXPECT_EQ(Links("<applet code=A><param name=url value=/cgi/x></applet>"),
              (std::vector<Found>{{10, D}, {6, D + "A.class"}, {2, "http://www.example.test/cgi/x"}}));
    EXPECT_EQ(Links("<applet code=A><param name=q value=qdata isresource></applet>"),
              (std::vector<Found>{{10, D}, {6, D + "A.class"}, {20, D + "qdata"}}));
    EXPECT_EQ(Links("<applet code=A><param name=bgcolor value=red></applet>"),
              (std::vector<Found>{{10, D}, {6, D + "A.class"}}));
    // Outside an applet, app or object element a param tag is nothing to the scanner.
    EXPECT_EQ(Links("<param name=url value=/cgi/x>"), (std::vector<Found>{}));
}

TEST(ScriptLinksInPages, EventAttributesAndJavascriptValues)
{
    EXPECT_EQ(Links("<a onclick=\"popup('p.html')\" onmouseover=\"img.src='i/o.gif';\">x</a>"),
              (std::vector<Found>{{1, D + "p.html"}, {2, D + "i/o.gif"}}));
    EXPECT_EQ(Links("<a href=\"javascript:window.open('w.html','n')\">x</a>"), (std::vector<Found>{{1, D + "w.html"}}));
    // A script element of 7 bytes or fewer is not looked at.
    EXPECT_EQ(Links("<script>'a/b'</script>"), (std::vector<Found>{}));
}

} // namespace
