// ctest-label: thread
// Script snippets and PARAM tags against the links they must (and must not) give.
#include "core/page/scriptlinks.h"

#include "core/base/url.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Found {
    std::string value; // the quoted string at the link's offset, as the scanner would read it
    int kind;
    bool operator==(const Found& o) const { return value == o.value && kind == o.kind; }
};

std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << "{" << f.value << ", " << f.kind << "}";
}

CUrl PageBase()
{
    return CUrl("http://www.example.test/dir/page.html", theDefaultUrl, false);
}

std::vector<Found> Scan(const std::string& script, const CUrl& base = PageBase())
{
    CGrowArray<CScriptLink> links;
    FindScriptLinks(script.data(), static_cast<int>(script.size()), base, links);
    std::vector<Found> out;
    for (const CScriptLink& link : links) {
        EXPECT_GE(link.offset, 0);
        EXPECT_LT(link.offset, static_cast<int>(script.size()));
        char quote = script[link.offset];
        EXPECT_TRUE(quote == '\'' || quote == '"') << "offset " << link.offset << " in " << script;
        size_t end = script.find(quote, link.offset + 1);
        out.push_back(
            {script.substr(link.offset + 1, end == std::string::npos ? std::string::npos : end - link.offset - 1),
             link.kind});
    }
    return out;
}

const int P = SCRIPT_LINK_PAGE;
const int I = SCRIPT_LINK_IMAGE;

struct ScriptCase {
    const char* script;
    std::vector<Found> expected;
};

TEST(ScriptLinks, FirstUseFromManyThreadsAtOnce)
{
    // The shared patterns are built on first use; scans starting together must all see them whole.
    std::vector<std::thread> threads;
    std::vector<int> counts(8, -1);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &counts] {
            std::string s = "MM_preloadImages('a/1.gif','a/2.gif'); window.open('w.html')";
            CGrowArray<CScriptLink> links;
            FindScriptLinks(s.data(), static_cast<int>(s.size()), theDefaultUrl, links);
            counts[t] = links.GetCount();
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int c : counts)
        EXPECT_EQ(c, 3);
}

TEST(ScriptLinks, SnippetsGiveTheirLinks)
{
    const ScriptCase cases[] = {
        // window.open: the first argument only, never the window name.
        {"window.open('popup.html','win','width=200')", {{"popup.html", P}}},
        {"window.open( \"popup.html\" , \"win\")", {{"popup.html", P}}},
        {"WINDOW.OPEN('Sub/Page.HTM')", {{"Sub/Page.HTM", P}}},
        // A string without '/' counts only as a file name with a 3- or 4-letter extension.
        {"window.open('hello')", {}},
        {"window.open('hello.htm')", {{"hello.htm", P}}},
        {"window.open('hello.h')", {}},
        {"window.open('hello.shtml')", {}},
        {"window.open('a:b.htm')", {}},
        {"window.open('  spaced.htm  ')", {{"  spaced.htm  ", P}}},
        // Assignments to location and href.
        {"location = 'next.html';", {{"next.html", P}}},
        {"document.location.href=\"/abs/next.html\"", {{"/abs/next.html", P}}},
        {"location.replace('moved.html')", {{"moved.html", P}}},
        {"window.navigate('nav.html')", {{"nav.html", P}}},
        // src assignments are images, and need an ending byte from their own set.
        {"img.src = 'pics/a.gif';", {{"pics/a.gif", I}}},
        {"img.src = 'pics/a.gif'\n", {{"pics/a.gif", I}}},
        {"img.src = 'pics/a.gif'", {}},
        {"x = new Image(); x.src='b.jpg';", {{"b.jpg", I}}},
        {"newImage('pre/c.gif')", {{"pre/c.gif", P}}},
        {"MM_openBrWindow('win.html','w','')", {{"win.html", P}}},
        {"popup('pop.html')", {{"pop.html", P}}},
        // MM_swapImage: the third argument; the first two are skipped, empty or not.
        {"MM_swapImage('Image1','','img/over.gif',1)", {{"img/over.gif", P}}},
        {"MM_swapImage('nav','x.gif','img/over2.gif',1)", {{"img/over2.gif", P}}},
        // An absolute address in any quoted string, but not right after a '+'.
        {"var u = 'http://other.test/x.html';", {{"http://other.test/x.html", P}}},
        {"var u = base +'http://other.test/x.html';", {}},
        {"var u = 'http://other.test/'+ name;", {}},
        // Only a '+' right beside the quote protects: a blank in between satisfies [^+].
        {"var u = base + 'http://other.test/x.html';", {{"http://other.test/x.html", P}}},
        // MM_preloadImages: every image named.
        {"MM_preloadImages('a/1.gif','a/2.gif','a/3.gif')", {{"a/1.gif", I}, {"a/2.gif", I}, {"a/3.gif", I}}},
        // Table order, not text order: the window.open row comes before the location row.
        {"location='l.html'; window.open('w.html');", {{"w.html", P}, {"l.html", P}}},
        // Both calls of one pattern are found, in text order.
        {"window.open('one.html'); window.open('two.html');", {{"one.html", P}, {"two.html", P}}},
        // Single quotes before their double-quote twin within a row.
        {"window.open(\"dq.html\"); window.open('sq.html');", {{"sq.html", P}, {"dq.html", P}}},
        // One string found by two rows is listed once, at its first finding.
        {"top.location.href='http://other.test/only.html';", {{"http://other.test/only.html", P}}},
        // Any known scheme is reported (the document decides); unknown ones are not.
        {"window.open('mailto:x@y.test/a')", {{"mailto:x@y.test/a", P}}},
        {"window.open('foo:bar/x.html')", {}},
        {"no links at all here", {}},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(Scan(c.script), c.expected) << c.script;
}

TEST(ScriptLinks, OffsetsPointAtTheOpeningQuoteInTheTextGiven)
{
    std::string script = "function f() {\n  window.open('x/popup.html');\n}\n";
    CGrowArray<CScriptLink> links;
    FindScriptLinks(script.data(), static_cast<int>(script.size()), PageBase(), links);
    ASSERT_EQ(links.GetCount(), 1);
    EXPECT_EQ(links[0].offset, static_cast<int>(script.find("'x/popup")));
}

TEST(ScriptLinks, TextNeedNotBeTerminatedAndLinksAreAppended)
{
    // Only the first length bytes count: the script ends before the second call.
    std::string page = "window.open('in.html')window.open('out.html')";
    int length = static_cast<int>(page.find("window.open('out"));
    CGrowArray<CScriptLink> links;
    links.Add(CScriptLink{999, 1});
    FindScriptLinks(page.data(), length, PageBase(), links);
    ASSERT_EQ(links.GetCount(), 2);
    EXPECT_EQ(links[0].offset, 999);
    EXPECT_EQ(links[1].offset, static_cast<int>(page.find("'in.html")));

    CGrowArray<CScriptLink> none;
    FindScriptLinks(nullptr, 10, PageBase(), none);
    FindScriptLinks(page.data(), 0, PageBase(), none);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(ScriptLinks, UnclosedStringRunsToTheEndAndStops)
{
    // A preload list whose last string never closes: the walk takes it up to the end.
    EXPECT_EQ(Scan("MM_preloadImages('a/1.gif','a/2.gif"), (std::vector<Found>{{"a/1.gif", I}, {"a/2.gif", I}}));
    // Hostile text: many matches, each walk bounded.
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "popup('p" + std::to_string(i) + "/x.html');";
    EXPECT_EQ(Scan(many).size(), 2000u);
}

TEST(ScriptLinks, RelativeAddressesNeedABaseOfKnownScheme)
{
    // Against the default base a relative path still resolves (http); against an empty base not.
    EXPECT_EQ(Scan("window.open('a/b.html')", theDefaultUrl).size(), 1u);
    EXPECT_TRUE(Scan("window.open('a/b.html')", CUrl()).empty());
    EXPECT_EQ(Scan("window.open('http://h.test/a.html')", CUrl()).size(), 1u);
}

TEST(ScriptLinks, FileNamePatterns)
{
    struct {
        const char* text;
        bool bare;
        bool relative;
    } cases[] = {
        {"a.htm", true, true},
        {"A.HTML", true, true},
        {"x.y.gif", true, true},
        {"dir/a.htm", false, true},
        {"/dir/sub/a.jpeg", false, true},
        {"a.htmlx", false, false},
        {"a.ht", false, false},
        {"a", false, false},
        {".htm", false, false},
        {"a?.htm", false, false},
        {"c:\\a.htm", false, false},
        {"a*.htm", false, false},
        {"a\".htm", false, false},
        {"a<b.htm", false, false},
        {"a|b.htm", false, false},
        {"a.ht_m", false, false},
        {"a.htm ", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBareFileName(c.text), c.bare) << c.text;
        EXPECT_EQ(IsRelativeFilePath(c.text), c.relative) << c.text;
    }
    EXPECT_FALSE(IsBareFileName(nullptr));
    EXPECT_FALSE(IsRelativeFilePath(nullptr));
}

struct ParamCase {
    const char* tag;   // text after the word "param" up to '>'
    const char* value; // as the scanner reads it
    int kind;          // GetParamValueKind
};

TEST(ScriptLinks, ParamKinds)
{
    const ParamCase cases[] = {
        {" name=movie value=intro.swf", "intro.swf", 15},
        {" name=\"movie\" value=\"INTRO.SWF\"", "INTRO.SWF", 15},
        {" name=url value=/cgi/x", "/cgi/x", 2},
        {" name=url value=/m/intro.swf", "/m/intro.swf", 15},
        {" NAME = 'URL' value=/cgi/x", "/cgi/x", 2},
        {" name=image value=pic", "pic", 2},
        {" name=\"hoverimage\" value=\"over\"", "over", 2},
        {" name=target valuetype=ref value=thing", "thing", 2},
        {" name=bgcolor value=red", "red", 20},
        {" name=next value=HTTP://h.test/x", "HTTP://h.test/x", 2},
        {" name=next value=https://h.test/x", "https://h.test/x", 2},
        {" name=next value=ftp://h.test/x", "ftp://h.test/x", 2},
        {" name=file value=data/items.txt", "data/items.txt", 2},
        {" name=file value=items.txt", "items.txt", 2},
        // Not a movie, but still a file name.
        {" name=anim value=a.swf.bak", "a.swf.bak", 2},
        {" name=anim value=clip.swfx1", "clip.swfx1", 20},
        {" name=speed value=2.5", "2.5", 20},
        {" name=bgcolor value=", "", 0},
    };
    for (const ParamCase& c : cases)
        EXPECT_EQ(GetParamValueKind(c.tag, static_cast<int>(std::strlen(c.tag)), c.value), c.kind) << c.tag;
}

TEST(ScriptLinks, ParamValueAttribute)
{
    struct {
        const char* tag;
        const char* after; // the text from the returned offset on; null when not found
    } cases[] = {
        {" name=movie value=intro.swf", "=intro.swf"},
        {" name=movie VALUE = \"a b\"", " = \"a b\""},
        {" value='x' name=y", "='x' name=y"},
        {" name=valuetype", nullptr},
        {" name=x valuetype=ref", nullptr},
        {" name=x", nullptr},
    };
    for (const auto& c : cases) {
        int at = FindParamValue(c.tag, static_cast<int>(std::strlen(c.tag)));
        if (!c.after) {
            EXPECT_EQ(at, -1) << c.tag;
        } else {
            ASSERT_GE(at, 0) << c.tag;
            EXPECT_STREQ(c.tag + at, c.after) << c.tag;
        }
    }
    EXPECT_EQ(FindParamValue(nullptr, 5), -1);
    // Only length bytes count.
    const char* tag = " name=x>value=y";
    EXPECT_EQ(FindParamValue(tag, 7), -1);
}

TEST(ScriptLinks, SettlingAtTheEndOfTheParamTag)
{
    EXPECT_EQ(SettleParamKind(20, true, true), 21);
    EXPECT_EQ(SettleParamKind(20, true, false), 20);
    EXPECT_EQ(SettleParamKind(20, false, false), 0);
    EXPECT_EQ(SettleParamKind(20, false, true), 0);
    for (int kind : {2, 15}) {
        EXPECT_EQ(SettleParamKind(kind, false, false), kind);
        EXPECT_EQ(SettleParamKind(kind, true, true), kind);
    }
}

} // namespace
