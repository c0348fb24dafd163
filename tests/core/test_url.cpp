// Parsed addresses: parsing, resolving against a base, writing back, request-line encoding,
// dot segments and the extension table.
#include "core/base/buf.h"
#include "core/base/keywordtable.h"
#include "core/base/regex.h"
#include "core/base/url.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Copies by length rather than up to a NUL, so a stray NUL inside a part makes the comparison with
// the expected text fail. An empty buffer gives an empty string without its data pointer being
// read.
std::string Str(const CBuf& b)
{
    return b.GetLength() ? std::string(b.GetData(), b.GetLength()) : std::string();
}

// The text in a heap block of exactly its size, so that reading past its NUL is caught.
class ExactText
{
public:
    // The extra byte is the terminator, which c_str() supplies, so the block ends right after it.
    explicit ExactText(const std::string& s) : m_data(new char[s.size() + 1])
    {
        std::memcpy(m_data.get(), s.c_str(), s.size() + 1);
    }
    const char* Get() const { return m_data.get(); }

private:
    std::unique_ptr<char[]> m_data;
};

// The text block is freed when this returns, so the address handed back has to own copies of its
// parts. The parse result is not reported here; a caller that cares looks at the scheme of the
// address.
CUrl Parsed(const char* text, const CUrl& base = theDefaultUrl, bool addHttp = false)
{
    ExactText t(text);
    return CUrl(t.Get(), base, addHttp);
}

// One row of a parse table, filled in field order. The members after the scheme have defaults so
// that a failing row can stop there, since they are compared only when ok is true.
struct ParseCase {
    const char* text;
    bool addHttp;
    bool ok;
    UrlScheme scheme;
    WORD port = 0;
    const char* host = "";
    const char* path = "";
    const char* file = "";
    const char* written = ""; // GetText
};

// Parses the row into a fresh address and compares the result, the scheme, each part and the text
// written back.
void ExpectParse(const ParseCase& c, const CUrl& base)
{
    SCOPED_TRACE(std::string("text: ") + (c.text ? c.text : "(null)"));
    CUrl url;
    // A null text stays a null pointer all the way to Parse instead of becoming an empty string,
    // so the two inputs are tested apart.
    std::unique_ptr<ExactText> t(c.text ? new ExactText(c.text) : nullptr);
    EXPECT_EQ(url.Parse(t ? t->Get() : nullptr, base, c.addHttp), c.ok);
    // The scheme is compared before the early return because it means something after a failure
    // too: most failing rows expect SCHEME_UNKNOWN, but "mailto:nobody" fails and still reports
    // SCHEME_MAILTO.
    EXPECT_EQ(url.GetScheme(), c.scheme);
    if (!c.ok)
        return;
    EXPECT_EQ(url.GetPort(), c.port);
    EXPECT_EQ(Str(url.GetHost()), c.host);
    EXPECT_EQ(Str(url.GetPath()), c.path);
    EXPECT_EQ(Str(url.GetFile()), c.file);
    EXPECT_EQ(Str(url.GetText()), c.written);
    // A NUL just past each part after a successful parse.
    for (const CBuf* part : {&url.GetHost(), &url.GetPath(), &url.GetFile()})
        EXPECT_TRUE(part->GetLength() < part->GetCapacity() && part->GetData()[part->GetLength()] == '\0');
}

TEST(Url, ParsesEverySchemeAgainstTheDefault)
{
    const ParseCase cases[] = {
        {"HTTP://HOST.DOM/A.HTM", true, true, SCHEME_HTTP, 80, "host.dom", "/", "A.HTM", "http://host.dom/A.HTM"},
        {"HTTP://HOST.DOM/A.HTM", false, true, SCHEME_HTTP, 80, "host.dom", "/", "A.HTM", "http://host.dom/A.HTM"},
        {"host.dom", true, true, SCHEME_HTTP, 80, "host.dom", "/", "", "http://host.dom/"},
        {"host.dom", false, true, SCHEME_HTTP, 80, "", "/", "host.dom", "http:///host.dom"},
        {"www.x.org/a/b.htm", true, true, SCHEME_HTTP, 80, "www.x.org", "/a/", "b.htm", "http://www.x.org/a/b.htm"},
        {"ftp://ftp.x.org/pub/f.tgz", false, true, SCHEME_FTP, 21, "ftp.x.org", "/pub/", "f.tgz",
         "ftp://ftp.x.org/pub/f.tgz"},
        {"FTP://x:2121/", true, true, SCHEME_FTP, 2121, "x", "/", "", "ftp://x:2121/"},
        {"gopher://g.org/1/x", false, true, SCHEME_GOPHER, 70, "g.org", "/1/", "x", "gopher://g.org/1/x"},
        {"https://Secure.Example/a/b?Q=1", false, true, SCHEME_HTTPS, 443, "secure.example", "/a/", "b?Q=1",
         "https://secure.example/a/b?Q=1"},
        {"HtTpS://H/", true, true, SCHEME_HTTPS, 443, "h", "/", "", "https://h/"},
        {"https://h:80/", false, true, SCHEME_HTTPS, 80, "h", "/", "", "https://h:80/"},
        // news: the path step alone (the group name is not kept)
        {"news:comp.lang.c", false, true, SCHEME_NEWS, 0, "", "/", "", "news://:0/"},
        {"news:a/b/", false, true, SCHEME_NEWS, 0, "", "/a/b/", "", "news://:0/a/b/"},
        // mailto: user@host, case kept, query dropped
        {"mailto:Joe@Example.COM", false, true, SCHEME_MAILTO, 0, "Example.COM", "", "Joe", "Joe@Example.COM"},
        {"MAILTO:joe@h?subject=hi", false, true, SCHEME_MAILTO, 0, "h", "", "joe", "joe@h"},
        {"mailto:@", false, true, SCHEME_MAILTO, 0, "", "", "", "@"},
        // local drives
        {"d:\\dir\\file.htm", false, true, SCHEME_DRIVE, 3, "", "/dir/", "file.htm", "d:/dir/file.htm"},
        {"D:/Dir/File.HTM", true, true, SCHEME_DRIVE, 3, "", "/Dir/", "File.HTM", "d:/Dir/File.HTM"},
        {"c:/", false, true, SCHEME_DRIVE, 2, "", "/", "", "c:/"},
        {"z:x.htm", false, true, SCHEME_DRIVE, 25, "", "/", "x.htm", "z:/x.htm"},
        {"a:/p/q/../r/s.txt?x", false, true, SCHEME_DRIVE, 0, "", "/p/r/", "s.txt", "a:/p/r/s.txt"},
    };
    for (const ParseCase& c : cases)
        ExpectParse(c, theDefaultUrl);
}

TEST(Url, PortsAndUserInformation)
{
    const ParseCase cases[] = {
        {"http://h:80/", false, true, SCHEME_HTTP, 80, "h", "/", "", "http://h/"},
        {"http://h/", false, true, SCHEME_HTTP, 80, "h", "/", "", "http://h/"},
        {"http://h:8080/", false, true, SCHEME_HTTP, 8080, "h", "/", "", "http://h:8080/"},
        {"http://h:0/", false, true, SCHEME_HTTP, 0, "h", "/", "", "http://h:0/"},
        {"http://h:65535/x", false, true, SCHEME_HTTP, 65535, "h", "/", "x", "http://h:65535/x"},
        {"http://h:000081/", false, true, SCHEME_HTTP, 81, "h", "/", "", "http://h:81/"},
        {"http://h:81", false, true, SCHEME_HTTP, 81, "h", "/", "", "http://h:81/"},
        {"http://h:81?q", false, true, SCHEME_HTTP, 81, "h", "/", "?q", "http://h:81/?q"},
        {"http://h:81#top", false, true, SCHEME_HTTP, 81, "h", "/", "#top", "http://h:81/#top"},
        // an empty port is the scheme's default
        {"http://h:/x", false, true, SCHEME_HTTP, 80, "h", "/", "x", "http://h/x"},
        {"https://h:/x", false, true, SCHEME_HTTPS, 443, "h", "/", "x", "https://h/x"},
        {"ftp://h:", false, true, SCHEME_FTP, 21, "h", "/", "", "ftp://h/"},
        // ports that are too large or not numbers fail, leaving the scheme unknown
        {"http://h:65536/", false, false, SCHEME_UNKNOWN},
        {"http://h:99999999999999999999999/", false, false, SCHEME_UNKNOWN},
        {"http://h:80x/", false, false, SCHEME_UNKNOWN},
        {"http://h:x/", false, false, SCHEME_UNKNOWN},
        {"http://h:-1/", false, false, SCHEME_UNKNOWN},
        {"http://[::1]:80/", false, false, SCHEME_UNKNOWN},
        // user:password@ keeps its case; the host name is lower-cased
        {"http://user:pw@Host:81/", false, true, SCHEME_HTTP, 81, "user:pw@host", "/", "", "http://user:pw@host:81/"},
        {"http://User:PW@Host/", false, true, SCHEME_HTTP, 80, "User:PW@host", "/", "", "http://User:PW@host/"},
        {"ftp://anon:a@b.c@f.org/pub/", false, true, SCHEME_FTP, 21, "anon:a@b.c@f.org", "/pub/", "",
         "ftp://anon:a@b.c@f.org/pub/"},
        // without a password the whole user@host is the host name
        {"http://User@Host/", false, true, SCHEME_HTTP, 80, "user@host", "/", "", "http://user@host/"},
        {"http://User@Host:8000/x", false, true, SCHEME_HTTP, 8000, "user@host", "/", "x", "http://user@host:8000/x"},
        {"http://:pw@h/", false, false, SCHEME_UNKNOWN},
        {"http://u:p:x@h/", false, false, SCHEME_UNKNOWN},
        {"http:///x", false, true, SCHEME_HTTP, 80, "", "/", "x", "http:///x"},
    };
    for (const ParseCase& c : cases)
        ExpectParse(c, theDefaultUrl);
}

// The user-information part is the text the pattern "^[^:@/]+:[^:@/]+@" matches after the "//",
// and keeps its case; the host name after it is lower-cased. Every text of up to six bytes from a
// small alphabet, read by the parser and by the pattern.
TEST(Url, UserInformationIsWhatItsPatternMatches)
{
    // This is the reference for the parser: user and password must both be non-empty, and neither
    // may hold ":", "@" or "/".
    const CRegex pattern("^[^:@/]+:[^:@/]+@");
    // A plain array without a terminating NUL, so sizeof is exactly the number of characters, six.
    // 'B' is the only capital, which keeps the lower-casing below to one replacement.
    const char alphabet[] = {'a', 'B', ':', '@', '/', '.'};
    std::string text;
    int checked = 0;
    // Lengths 0 to 6 give 1 + 6 + 36 + 216 + 1296 + 7776 + 46656 = 55987 texts.
    for (int length = 0; length <= 6; ++length) {
        long combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= sizeof alphabet;
        for (long n = 0; n < combinations; ++n) {
            text.clear();
            // Reads n as a number in base 6, lowest digit first, so each n gives a different text.
            // With length 2 and n = 8 the digits are 2 and 1, which makes ":B".
            for (long k = n, i = 0; i < length; ++i, k /= sizeof alphabet)
                text += alphabet[k % sizeof alphabet];
            // The "/x" closes the host part, so whatever the alphabet produces is followed by a
            // path.
            CUrl url(("http://" + text + "/x").c_str(), theDefaultUrl, false);
            if (url.GetScheme() != SCHEME_HTTP)
                continue; // a port that is no number
            int userInfo = 0;
            // MatchEx returns where the match starts and stores its length. Only a match at 0
            // counts, and in every other case the length is reset so that the whole text is
            // treated as host name and port.
            int at = pattern.MatchEx(text.c_str(), &userInfo);
            if (at != 0)
                userInfo = 0;
            // The name runs from the end of the user information to the next "/" or ":". If there
            // is neither, end is npos and the difference is still larger than what is left, so
            // substr takes the rest of the text.
            size_t end = text.find_first_of("/:", static_cast<size_t>(userInfo));
            std::string name = text.substr(static_cast<size_t>(userInfo), end - static_cast<size_t>(userInfo));
            for (char& c : name)
                c = c == 'B' ? 'b' : c;
            // For "a:B@B" the pattern matches four characters, so the expected host is "a:B@"
            // unchanged plus "b".
            EXPECT_EQ(std::string(url.GetHost().GetData(), url.GetHost().GetLength()),
                      text.substr(0, static_cast<size_t>(userInfo)) + name)
                << text;
            ++checked;
        }
    }
    // The loop skips texts that do not parse, so without this lower bound a parser that rejected
    // nearly everything would pass.
    EXPECT_GT(checked, 10000);
}

TEST(Url, OddTexts)
{
    // An empty text fails, but one of blanks only succeeds, so the two must not be treated alike.
    // Decoding a reference can produce the start of another: "&#38;#66;" becomes "&#66;" and then
    // "B", which is why the file name is "AB.htm". Blanks inside the text and bytes above 127 are
    // stored raw, because escaping belongs to the encoded getters and not to parsing. A final "."
    // or ".." counts as a directory, so "/a/b/.." gives the path "/a/" and an empty file.
    const ParseCase cases[] = {
        {nullptr, false, false, SCHEME_UNKNOWN},
        {"", false, false, SCHEME_UNKNOWN},
        {"", true, false, SCHEME_UNKNOWN},
        {"javascript:void(0)", false, false, SCHEME_UNKNOWN},
        {"JavaScript:go()", true, false, SCHEME_UNKNOWN},
        {"localhost:8080/x", false, false, SCHEME_UNKNOWN},
        {"localhost:8080/x", true, false, SCHEME_UNKNOWN},
        {"err:bad_redirect", false, false, SCHEME_UNKNOWN},
        {":x", false, false, SCHEME_UNKNOWN},
        {"mailto:nobody", false, false, SCHEME_MAILTO},
        // blanks only: the base itself, or with the flag an http address with an empty host
        {"   ", false, true, SCHEME_HTTP, 80, "", "/", "", "http:///"},
        {"   ", true, true, SCHEME_HTTP, 80, "", "/", "", "http:///"},
        {"http:///", false, true, SCHEME_HTTP, 80, "", "/", "", "http:///"},
        {"http:///x/y", false, true, SCHEME_HTTP, 80, "", "/x/", "y", "http:///x/y"},
        // blanks trimmed, control bytes deleted (not escaped), backslashes turned round
        {"  http://h/x.htm  ", false, true, SCHEME_HTTP, 80, "h", "/", "x.htm", "http://h/x.htm"},
        {"\thttp://h/\r\nx.htm\n", false, true, SCHEME_HTTP, 80, "h", "/", "x.htm", "http://h/x.htm"},
        {"\n http://h/x \r\n", false, true, SCHEME_HTTP, 80, "h", "/", "x", "http://h/x"},
        {"http:\\\\h\\x\\y.htm", false, true, SCHEME_HTTP, 80, "h", "/x/", "y.htm", "http://h/x/y.htm"},
        {"http://h/a b/c d.htm", false, true, SCHEME_HTTP, 80, "h", "/a b/", "c d.htm", "http://h/a b/c d.htm"},
        {"http://h/\xE9t\xE9/\x7F", false, true, SCHEME_HTTP, 80, "h", "/\xE9t\xE9/", "\x7F",
         "http://h/\xE9t\xE9/\x7F"},
        // character references are decoded first
        {"http://h/a&amp;b?x=1&amp;y=2", false, true, SCHEME_HTTP, 80, "h", "/", "a&b?x=1&y=2", "http://h/a&b?x=1&y=2"},
        {"http://h/&#65;&#38;#66;.htm", false, true, SCHEME_HTTP, 80, "h", "/", "AB.htm", "http://h/AB.htm"},
        {"http&#58;//h/x", false, true, SCHEME_HTTP, 80, "h", "/", "x", "http://h/x"},
        {"http://h/x&#0;yz", false, true, SCHEME_HTTP, 80, "h", "/", "x", "http://h/x"},    // a NUL ends it
        {"http://h/a&#0;b?q=1", false, true, SCHEME_HTTP, 80, "h", "/", "a", "http://h/a"}, // and its query
        {"http://h&#256;x/y", false, true, SCHEME_HTTP, 80, "h", "/", "", "http://h/"},     // 256 is a NUL too
        // the query is cut off before the path is looked at
        {"http://h?x=1", false, true, SCHEME_HTTP, 80, "h", "/", "?x=1", "http://h/?x=1"},
        {"http://h/dir?x=/y/z", false, true, SCHEME_HTTP, 80, "h", "/", "dir?x=/y/z", "http://h/dir?x=/y/z"},
        {"http://h/a?b?c", false, true, SCHEME_HTTP, 80, "h", "/", "a?b?c", "http://h/a?b?c"},
        {"http://h/a/b?x=..%2F", false, true, SCHEME_HTTP, 80, "h", "/a/", "b?x=..%2F", "http://h/a/b?x=..%2F"},
        // "#" is nothing special
        {"http://h/p.htm#sec", false, true, SCHEME_HTTP, 80, "h", "/", "p.htm#sec", "http://h/p.htm#sec"},
        // dot segments
        {"http://h/a/b/../../../x", false, true, SCHEME_HTTP, 80, "h", "/", "x", "http://h/x"},
        {"http://h/a//../b", false, true, SCHEME_HTTP, 80, "h", "/a/", "b", "http://h/a/b"},
        {"http://h/a///../b", false, true, SCHEME_HTTP, 80, "h", "/a///", "b", "http://h/a///b"},
        {"http://h/./a/././b/.", false, true, SCHEME_HTTP, 80, "h", "/a/b/", "", "http://h/a/b/"},
        {"http://h/a/b/..", false, true, SCHEME_HTTP, 80, "h", "/a/", "", "http://h/a/"},
        {"http://h/a/b/..?q", false, true, SCHEME_HTTP, 80, "h", "/a/", "?q", "http://h/a/?q"},
        {"http://h/a/...", false, true, SCHEME_HTTP, 80, "h", "/a/", "...", "http://h/a/..."},
        {"http://h/a/.x", false, true, SCHEME_HTTP, 80, "h", "/a/", ".x", "http://h/a/.x"},
        {"http://h", false, true, SCHEME_HTTP, 80, "h", "/", "", "http://h/"},
        {"http://H.Example.ORG", false, true, SCHEME_HTTP, 80, "h.example.org", "/", "", "http://h.example.org/"},
    };
    for (const ParseCase& c : cases)
        ExpectParse(c, theDefaultUrl);
}

// One reference, whether it resolves, and the full text expected. The text is not compared when ok
// is false.
struct ResolveCase {
    const char* text;
    bool ok;
    const char* written;
};

// Resolves each text against the same base, with a new address every time, so no row can pick up
// parts left by the row before.
void ExpectResolved(const char* baseText, const std::vector<ResolveCase>& cases)
{
    CUrl base = Parsed(baseText);
    // A base that did not parse would make every row below misleading. ASSERT leaves only this
    // helper, so the calling test goes on after it.
    ASSERT_NE(base.GetScheme(), SCHEME_UNKNOWN) << baseText;
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " against " + baseText);
        CUrl url;
        ExactText t(c.text);
        EXPECT_EQ(url.Parse(t.Get(), base, false), c.ok);
        if (c.ok) {
            EXPECT_EQ(Str(url.GetText()), c.written);
        }
    }
}

TEST(Url, ResolvesAgainstAWebPage)
{
    // A text that is only a query keeps the file of the base, giving "x.htm?q=1", while "#frag" is
    // an ordinary file name and replaces "x.htm". A leading "/" replaces the path, a leading "//"
    // replaces the host as well, and climbing above the root stops at "/".
    ExpectResolved("http://h/a/b/x.htm",
                   {
                       {"../e/d.htm", true, "http://h/a/e/d.htm"},
                       {"y.htm", true, "http://h/a/b/y.htm"},
                       {"./y.htm", true, "http://h/a/b/y.htm"},
                       {"c/d/", true, "http://h/a/b/c/d/"},
                       {"sub/../y", true, "http://h/a/b/y"},
                       {"/root.htm", true, "http://h/root.htm"},
                       {"//other/z", true, "http://other/z"},
                       {"//other", true, "http://other/"},
                       {"?q=1", true, "http://h/a/b/x.htm?q=1"},
                       {"y.htm?q=1", true, "http://h/a/b/y.htm?q=1"},
                       {" ", true, "http://h/a/b/x.htm"},
                       {"#frag", true, "http://h/a/b/#frag"},
                       {"..", true, "http://h/a/"},
                       {".", true, "http://h/a/b/"},
                       {"../", true, "http://h/a/"},
                       {"../../../../x", true, "http://h/x"},
                       {"https://s/", true, "https://s/"},
                       {"ftp:x.htm", true, "ftp://h:80/a/b/x.htm"}, // host and port still inherited
                       {"", false, ""},
                       {"javascript:x()", false, ""},
                   });
}

TEST(Url, ResolvesAgainstAScriptWithAPortAndQuery)
{
    ExpectResolved("http://h:8080/s.cgi?x=1", {
                                                  {"?q=1", true, "http://h:8080/s.cgi?q=1"},
                                                  {"t.cgi", true, "http://h:8080/t.cgi"},
                                                  {"t.cgi?", true, "http://h:8080/t.cgi?"},
                                                  {"//h2/", true, "http://h2/"},
                                                  {"http:t.cgi", true, "http://h:8080/t.cgi"},
                                                  {"http://h/", true, "http://h/"},
                                              });
}

TEST(Url, ResolvesAgainstALocalDrive)
{
    // The drive stands in for the host, so "/top.htm" stays on d:. Queries are dropped on a drive,
    // and backslashes are accepted as separators.
    ExpectResolved("d:/dir/sub/page.htm", {
                                              {"other.htm", true, "d:/dir/sub/other.htm"},
                                              {"../up.htm", true, "d:/dir/up.htm"},
                                              {"/top.htm", true, "d:/top.htm"},
                                              {"img\\a.gif", true, "d:/dir/sub/img/a.gif"},
                                              {"e:/x.htm", true, "e:/x.htm"},
                                              {"x.htm?q", true, "d:/dir/sub/x.htm"},
                                              {"http://h/", true, "http://h/"},
                                          });
    CUrl url = Parsed("other.htm", Parsed("d:/dir/sub/page.htm"));
    EXPECT_EQ(url.GetScheme(), SCHEME_DRIVE);
    // The drive letter travels in the port, so a relative text must inherit the port or the file
    // would move to another drive.
    EXPECT_EQ(url.GetPort(), 3);
}

TEST(Url, BasesThatCannotResolve)
{
    // A default-constructed address has no scheme to inherit. Relative text therefore fails
    // against it, but text with its own scheme and host does not need the base and still parses.
    CUrl unknown;
    // Passing a scheme as a truth value relies on SCHEME_UNKNOWN being zero.
    EXPECT_FALSE(Parsed("x.htm", unknown).GetScheme());
    EXPECT_EQ(Parsed("http://h/", unknown).GetScheme(), SCHEME_HTTP);
    // Against a mail address, text without a scheme is read as user@host. "x" has no "@" and
    // fails, yet the scheme stays SCHEME_MAILTO; "y@z" succeeds and takes nothing from "a@b".
    CUrl mail = Parsed("mailto:a@b");
    CUrl url;
    EXPECT_FALSE(url.Parse("x", mail, false));
    EXPECT_EQ(url.GetScheme(), SCHEME_MAILTO);
    EXPECT_TRUE(url.Parse("y@z", mail, false));
    EXPECT_EQ(Str(url.GetText()), "y@z");
    // A scheme number outside the known ones can be stored by the constructor, so Parse has to
    // reject such a base itself and report SCHEME_UNKNOWN.
    CUrl bad(static_cast<UrlScheme>(9), 80, "h", "/", "f");
    EXPECT_FALSE(url.Parse("x", bad, false));
    EXPECT_EQ(url.GetScheme(), SCHEME_UNKNOWN);
}

TEST(Url, ParsesIntoItself)
{
    // The base and the text may belong to the address being parsed.
    CUrl url = Parsed("http://h/a/b/x.htm");
    // Parse must take what it needs from the base before it overwrites its own parts, or the path
    // "/a/b/" would be gone by the time ".." is applied to it.
    EXPECT_TRUE(url.Parse("../y.htm", url, false));
    EXPECT_EQ(Str(url.GetText()), "http://h/a/y.htm");
    // Here the text pointer also lies in a buffer of the address being written. It reads "y.htm",
    // which resolves against "/a/" to the same address again.
    EXPECT_TRUE(url.Parse(url.GetFile().GetData(), url, false));
    EXPECT_EQ(Str(url.GetText()), "http://h/a/y.htm");
    // The text is the host "h" held by the address itself; the flag makes it a host name again, so
    // path and file end up empty.
    EXPECT_TRUE(url.Parse(url.GetHost().GetData(), theDefaultUrl, true));
    EXPECT_EQ(Str(url.GetText()), "http://h/");
}

TEST(Url, FailedParseClearsTheAddress)
{
    // The old address has its own port, path and file, so anything left behind by the failed parse
    // would show up below. 70000 is above the highest port, 65535.
    CUrl url = Parsed("http://h:81/a/b");
    EXPECT_FALSE(url.Parse("http://h:70000/", theDefaultUrl, false));
    EXPECT_EQ(url.GetScheme(), SCHEME_UNKNOWN);
    EXPECT_EQ(url.GetPort(), 0);
    EXPECT_TRUE(url.GetHost().IsEmpty() && url.GetPath().IsEmpty() && url.GetFile().IsEmpty());
}

TEST(Url, DefaultAddressAndSchemeNames)
{
    EXPECT_EQ(theDefaultUrl.GetScheme(), SCHEME_HTTP);
    EXPECT_EQ(theDefaultUrl.GetPort(), 80);
    EXPECT_EQ(Str(theDefaultUrl.GetPath()), "/");
    EXPECT_TRUE(theDefaultUrl.GetHost().IsEmpty() && theDefaultUrl.GetFile().IsEmpty());

    // The index is the scheme number. Entry 6 reads "c:" because the loop builds the drive address
    // with port 2, and entry 8 is the first number beyond the known schemes.
    const char* names[] = {"(unknown)", "http:", "ftp:", "news:", "mailto:", "gopher:", "c:", "https:", "(Error)"};
    // There is no entry for number 8, which is why the loop compares ports only up to 7. The
    // default for a drive is 2, the letter c.
    const WORD ports[] = {0, 80, 21, 215, 110, 70, 2, 443};
    for (int s = 0; s <= 8; ++s) {
        CUrl url(static_cast<UrlScheme>(s), s == SCHEME_DRIVE ? 2 : 0, "h", "/", "f");
        EXPECT_EQ(Str(url.GetSchemeName()), names[s]) << s;
        if (s <= 7) {
            EXPECT_EQ(CUrl::GetDefaultPort(s), ports[s]);
        }
    }
    EXPECT_EQ(Str(CUrl(SCHEME_DRIVE, 25, "", "/", "").GetSchemeName()), "z:");
    // For a scheme out of range the whole text is "(error)" with no parts after it, and the
    // spelling differs from the "(Error)" that GetSchemeName gives.
    EXPECT_EQ(Str(CUrl(static_cast<UrlScheme>(200), 80, "h", "/", "f").GetText()), "(error)");
    // No port appears because port 0 equals the default of the unknown scheme.
    EXPECT_EQ(Str(CUrl(SCHEME_UNKNOWN, 0, "h", "/", "f").GetText()), "(unknown)//h/f");
    EXPECT_EQ(Str(CUrl(SCHEME_GOPHER, 71, "h", "/", "").GetText()), "gopher://h:71/");
}

TEST(Url, PartsAreTakenAsGiven)
{
    // This constructor does none of the work of Parse: the host keeps its capital, the path gets
    // no slashes and the query stays in the file. GetText then just joins the parts, so whoever
    // calls it has to pass a path with its slashes in place.
    CUrl url(SCHEME_HTTP, 80, "Host", "no/slashes", "F?x");
    EXPECT_EQ(Str(url.GetHost()), "Host");
    EXPECT_EQ(Str(url.GetPath()), "no/slashes");
    EXPECT_EQ(Str(url.GetText()), "http://Hostno/slashesF?x");
}

TEST(Url, EncodesTheRequestTarget)
{
    // The same address in both request forms: path and file alone, and the full address as sent to
    // a proxy.
    struct Case {
        CUrl url;
        const char* target;
        const char* proxyTarget; // GetEncodedText
    };
    // Path and file name are escaped more strictly than the query: the byte E9 becomes "%E9"
    // before the "?" and passes raw after it, while a blank becomes "%20" in both. "%" itself is
    // left alone, so "%41" is not escaped a second time. The row with control bytes uses the
    // constructor that takes parts, because Parse would have deleted them.
    const Case cases[] = {
        {Parsed("http://h/a b/\xE9t\xE9.htm?q=a b&c=\xE9"), "/a%20b/%E9t%E9.htm?q=a%20b&c=\xE9",
         "http://h/a%20b/%E9t%E9.htm?q=a%20b&c=\xE9"},
        // escapes, quotes, '#' and the reserved characters pass unchanged
        {Parsed("http://h/%41\"'#x;,=+$?%20&a=\"#"), "/%41\"'#x;,=+$?%20&a=\"#", "http://h/%41\"'#x;,=+$?%20&a=\"#"},
        {Parsed("https://u:p@h:8443/d/f?x y"), "/d/f?x%20y", "https://u:p@h:8443/d/f?x%20y"},
        // control bytes and DEL are escaped everywhere, also in the query
        {CUrl(SCHEME_HTTP, 80, "h", "/p\t/", "f\x7F?a\r\nb\x7F\x01\xFF"), "/p%09/f%7F?a%0D%0Ab%7F%01\xFF",
         "http://h/p%09/f%7F?a%0D%0Ab%7F%01\xFF"},
        // control bytes that references stand for go as written ones do, in the query too
        {Parsed("http://h/x?a=&#13;&#10;Host:&#32;evil"), "/x?a=Host:%20evil", "http://h/x?a=Host:%20evil"},
        {Parsed("http://h/p&#9;q.htm"), "/pq.htm", "http://h/pq.htm"},
        // other schemes go unchanged
        {Parsed("ftp://h/a b/c d"), "/a b/c d", "ftp://h/a b/c d"},
        {Parsed("gopher://h/\xE9"), "/\xE9", "gopher://h/\xE9"},
        {Parsed("d:/a b/c.htm?x"), "/a b/c.htm", "d:/a b/c.htm"},
        {Parsed("mailto:a b@h"), "a b", "a b@h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.url.GetText()));
        EXPECT_EQ(Str(c.url.GetRequestTarget()), c.target);
        // The request target has to be exactly the encoded path followed by the encoded file, for
        // every scheme. A mail address has an empty path, so its target is the user name alone.
        EXPECT_EQ(Str(c.url.GetEncodedPath()) + Str(c.url.GetEncodedFile()), c.target);
        EXPECT_EQ(Str(c.url.GetEncodedText()), c.proxyTarget);
    }
    // A NUL in a part is escaped, never a terminator of the target.
    CBuf nul(0, 32);
    // The length of 3 is passed explicitly so that the NUL in the middle counts as data. As byte 0
    // it lies below the lower bound of 31 and comes out as "%00".
    PercentEncode(nul, "a\0b", 3, " ", 31, 127);
    EXPECT_EQ(Str(nul), "a%00b");
}

TEST(Url, PercentEncodeBoundsAndSets)
{
    struct Case {
        const char* text;
        const char* set;
        int low;
        int high;
        const char* out;
    };
    // A byte is escaped if it is in the set, at or below low, or at or above high. With 31 and
    // 127, byte 1F and byte 7F are escaped but "~" (126) is not, and the blank (32) is escaped
    // only because the set holds it. Bounds of 0 and 256 leave the set alone in charge, and since
    // 80 passes there, bytes must be compared as unsigned. A null set is allowed: with bounds 'x'
    // and 'z' only "y" survives.
    const Case cases[] = {
        {"a b\x1F\x20\x21~\x7F\x80", " ", 31, 127, "a%20b%1F%20!~%7F%80"},
        {"a b\x1F\x7F\x80", " ", 0, 256, "a%20b\x1F\x7F\x80"},
        {"abc", "b", 0, 256, "a%62c"},
        {"xyz", nullptr, 'x', 'z', "%78y%7A"},
        {"", " ", 31, 127, ""},
    };
    for (const Case& c : cases) {
        // The buffer starts with text in it to show that PercentEncode appends. A length of -1
        // takes the text up to its NUL.
        CBuf out("pre:");
        PercentEncode(out, c.text, -1, c.set, c.low, c.high);
        EXPECT_EQ(Str(out), std::string("pre:") + c.out) << c.text;
    }
    CBuf out(0, 32);
    // A null text adds nothing, even though a length of 5 is given with it.
    PercentEncode(out, nullptr, 5, " ", 31, 127);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(Url, StripUserInfo)
{
    struct Case {
        const char* text;
        const char* host;
    };
    // Both forms are cut, "user:pw@" and a bare "user@" that the parser kept as part of the host
    // name. A mail address is unaffected because its user is stored in the file part.
    const Case cases[] = {
        {"http://user:pw@Host:81/", "host"},
        {"ftp://a:b@f.org/", "f.org"},
        {"https://u@h/", "h"},
        {"gopher://x:y@g/", "g"},
        {"http://h/", "h"},
        {"mailto:a@b", "b"},
    };
    for (const Case& c : cases) {
        CUrl url = Parsed(c.text);
        url.StripUserInfo();
        EXPECT_EQ(Str(url.GetHost()), c.host) << c.text;
    }
    CUrl url = Parsed("http://user:pw@Host:81/");
    url.StripUserInfo();
    // Only the host changes; the port survives the cut.
    EXPECT_EQ(Str(url.GetText()), "http://host:81/");
    // On a drive the host is left as it is, even when it contains an "@".
    CUrl drive(SCHEME_DRIVE, 3, "a@b", "/", "");
    drive.StripUserInfo();
    EXPECT_EQ(Str(drive.GetHost()), "a@b");
}

TEST(Url, SameAddress)
{
    // Scheme, port, path and file with its query must all be equal, with case counting in path and
    // file. An explicit ":80" makes no difference because parsing stores the default port as a
    // number anyway.
    CUrl a = Parsed("http://h/d/f?q=1");
    EXPECT_TRUE(a.IsSameAddress(Parsed("http://h:80/d/f?q=1")));
    // Built from parts so that the capital "H" is really stored; Parse would have lower-cased it
    // and hidden whether the comparison ignores case.
    EXPECT_TRUE(a.IsSameAddress(CUrl(SCHEME_HTTP, 80, "H", "/d/", "f?q=1"))); // hosts ignore case
    EXPECT_FALSE(a.IsSameAddress(Parsed("http://h/D/f?q=1")));
    EXPECT_FALSE(a.IsSameAddress(Parsed("http://h/d/F?q=1")));
    EXPECT_FALSE(a.IsSameAddress(Parsed("http://h/d/f?q=2")));
    EXPECT_FALSE(a.IsSameAddress(Parsed("http://h/d/f")));
    EXPECT_FALSE(a.IsSameAddress(Parsed("http://h:81/d/f?q=1")));
    // Port 80 is given so that the scheme is the only difference.
    EXPECT_FALSE(a.IsSameAddress(Parsed("https://h:80/d/f?q=1")));
    EXPECT_FALSE(a.IsSameAddress(Parsed("http://hh/d/f?q=1")));
    EXPECT_TRUE(CUrl().IsSameAddress(CUrl()));
}

TEST(Url, CopiesOwnTheirParts)
{
    CUrl a = Parsed("http://h/d/f");
    CUrl b(a);
    CUrl c;
    c = a;
    // Assigning through a second reference is a self-assignment. It must not release the parts
    // before copying them, which the text check below would show.
    CUrl& alias = a;
    a = alias;
    EXPECT_TRUE(a.IsSameAddress(b) && a.IsSameAddress(c));
    EXPECT_EQ(Str(a.GetText()), "http://h/d/f");
    // Clearing the source must leave both copies intact, so neither may share its buffers.
    a.Clear();
    EXPECT_EQ(a.GetScheme(), SCHEME_UNKNOWN);
    EXPECT_EQ(Str(b.GetText()), "http://h/d/f");
    EXPECT_EQ(Str(c.GetText()), "http://h/d/f");
    // Compares pointers, not contents: even two copies of the same address have separate path
    // buffers.
    EXPECT_NE(b.GetPath().GetData(), c.GetPath().GetData());
}

TEST(Url, HostileTextsStayInsideTheText)
{
    // Every prefix of texts that stop in the middle of each part, in blocks of exactly their size.
    const char* texts[] = {
        "http://u:p@h:65535/a/../b/./c?x=&amp;&#38;#y",
        "mailto:a@b?c",
        "d:\\x\\..\\y",
        "ftp://:@:/",
        "&#104;ttp://&amp&#",
        "https://h:99999999/",
        "\\\\//..//../.",
        "a:b:c:d",
    };
    for (const char* t : texts) {
        std::string s(t);
        // Starts at length 0 and includes the full text, so the empty text and the complete one
        // are covered as well.
        for (size_t len = 0; len <= s.size(); ++len) {
            for (bool addHttp : {false, true}) {
                CUrl base = Parsed("http://b/p/q.htm");
                // Parsed moves the prefix into a block of its own size, and the temporary string
                // lives until the call is over.
                CUrl url = Parsed(s.substr(0, len).c_str(), base, addHttp);
                // A failed mail address keeps its scheme, so it does not stop here and also goes
                // through the calls below.
                if (url.GetScheme() == SCHEME_UNKNOWN)
                    continue;
                EXPECT_FALSE(url.GetText().IsEmpty());
                // The result is dropped on purpose; what matters is that encoding and stripping
                // run on whatever parts the parse left.
                url.GetEncodedText();
                url.StripUserInfo();
            }
        }
    }
}

// Dot-segment removal as the rule is written: the first match each time, with whole-buffer
// replacements. The pass in place must agree with it on every input.
std::string RemoveDotSegmentsByTheRule(const std::string& in)
{
    // The length is given, so the input needs no terminator of its own for the copy.
    CBuf b(in.data(), static_cast<int>(in.size()));
    // Runs before the climbs, so that "/a/b/./../c/" turns into "/a/b/../c/" and ".." removes "b"
    // rather than ".". In "/././x" the slash left by one replacement has to begin the next match,
    // or "./" would remain.
    b.ReplaceAll("/./", "/");
    // Ends because every branch removes at least three bytes. The pattern needs a closing slash,
    // so a path that ends in "/.." is left as it is.
    for (;;) {
        int p = b.Find("/../");
        if (p < 0)
            break;
        // There is nothing above the root to climb out of, so only "/.." goes and its closing
        // slash stays: "/../x" becomes "/x".
        if (p == 0) {
            b.Erase(0, 3);
            continue;
        }
        // Looks for the slash that opens the segment before "/../". The loop stops above index 0,
        // so 0 means that the segment is the first one, with or without a leading slash.
        int q = 0;
        for (int i = p - 1; i > 0; --i)
            if (b[i] == '/') {
                q = i;
                break;
            }
        // With no earlier slash, everything through ".." goes: "/a/../b" has p = 2, loses 5 bytes
        // and becomes "/b". If another slash stands before q, only "/.." goes and the segment
        // stays: "/a///../b" has p = 4 and q = 3 and becomes "/a///b". Otherwise the segment goes
        // too: "/a/b/../c" has p = 4 and q = 2, loses 5 bytes from 2 on and becomes "/a/c".
        if (q == 0)
            b.Erase(0, p + 3);
        else if (b[q - 1] == '/')
            b.Erase(p, 3);
        else
            b.Erase(q, p + 3 - q);
    }
    return Str(b);
}

// Runs the pass under test on a copy and also checks the terminator, because shortening the text
// in place moves its end.
std::string RemoveDots(const std::string& in, char separator = '/')
{
    CBuf b(in.data(), static_cast<int>(in.size()));
    b.RemoveDotSegments(separator);
    EXPECT_TRUE(b.GetLength() < b.GetCapacity() && b.GetData()[b.GetLength()] == '\0');
    return Str(b);
}

TEST(Url, RemoveDotSegments)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/./", "/"},
        {"/././x", "/x"},
        {"/a/./b/", "/a/b/"},
        {"/a/b/../../../", "/"},
        {"/a//../b", "/a/b"},
        {"/a///../b", "/a///b"},
        {"/../", "/"},
        {"/..", "/.."},
        {"/a/../b/../c/", "/c/"},
        {"a/../b", "/b"},
        {"/a/b/c/../../d/", "/a/d/"},
        {"/a/b/./../c/", "/a/c/"},
        {"/a.b/../", "/"},
        {"/.../", "/.../"},
        {"/..a/", "/..a/"},
        {"", ""},
        {"//../", "/"},
        {"/a/..//", "//"},
    };
    // The slow version is held to the same table, so it is checked itself before the next test
    // uses it as the reference.
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveDots(c.in), c.out) << c.in;
        EXPECT_EQ(RemoveDotSegmentsByTheRule(c.in), c.out) << c.in;
    }
    // Only the given separator splits segments. In the second call "/" is an ordinary character,
    // so nothing in the path counts as a dot segment.
    EXPECT_EQ(RemoveDots("\\a\\..\\b\\.\\c", '\\'), "\\b\\c");
    EXPECT_EQ(RemoveDots("/a/../b", '\\'), "/a/../b");
}

TEST(Url, RemoveDotSegmentsAgreesWithTheRuleOnEveryShortPath)
{
    const char alphabet[] = {'/', '.', 'a'};
    // All lengths up to 10 over three characters make 88573 paths, 59049 of them of length 10.
    for (int len = 0; len <= 10; ++len) {
        int total = 1;
        for (int i = 0; i < len; ++i)
            total *= 3;
        for (int n = 0; n < total; ++n) {
            std::string s;
            // Takes the base 3 digits of n, lowest first, so every path of this length comes up
            // once.
            for (int i = 0, v = n; i < len; ++i, v /= 3)
                s += alphabet[v % 3];
            // Stops at the first disagreement. As lengths go upwards, the path reported is one of
            // the shortest that fail.
            ASSERT_EQ(RemoveDots(s), RemoveDotSegmentsByTheRule(s)) << s;
        }
    }
}

TEST(Url, RemoveDotSegmentsOnALongHostilePath)
{
    // A long segment climbed out of again and again (it stays, after a double slash), and many
    // short climbs: a pass each, not a scan of the whole path per climb.
    std::string segment(400000, 'b');
    std::string s = "/a//" + segment;
    for (int i = 0; i < 100000; ++i)
        s += "/..";
    // The segment follows a double slash, so each climb removes only its own "/.." and all 100000
    // of them leave the segment standing.
    EXPECT_EQ(RemoveDots(s + "/"), "/a//" + segment + "/");
    std::string climbs;
    for (int i = 0; i < 200000; ++i)
        climbs += "/x/..";
    // Each "/x/.." cancels itself, so a million bytes shrink to the single closing slash.
    EXPECT_EQ(RemoveDots(climbs + "/"), "/");
}

TEST(KeywordTable, CellLayout)
{
    CKeywordTable t;
    t.Build(false, "ab,AD,b", ',');
    // The cells are compared one by one because the layout itself is under test. The node for the
    // first letter of a range follows its parent directly and needs no pointer; later letters have
    // a slot with the cell number of their node, or 0xFFFF where no keyword continues, as for "c"
    // after "a". Keyword numbers count down from 0xFFFE, so keyword 2 is 0xFFFC.
    const WORD expected[] = {
        0xFFFF, 'a', 1, 13,         // root: a and b continue, the slot of b points at cell 13
        0xFFFF, 'b', 2, 0xFFFF, 11, // "a": b, (c), d
        0xFFFE, 0,                  // "ab": keyword 0
        0xFFFD, 0,                  // "ad": keyword 1
        0xFFFC, 0,                  // "b": keyword 2
    };
    const CGrowArray<WORD>& cells = t.GetCells();
    // Must stop the test if it fails, since the loop below reads 15 cells.
    ASSERT_EQ(cells.GetCount(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(cells[i], expected[i]) << "cell " << i;

    struct Case {
        const char* text;
        int index;
        int consumed;
    };
    // The count covers the whole leading run of letters and digits, whether or not the keyword is
    // found: "9z" fails at once and still gives 2, and "b.x" gives 1 because the dot ends the run.
    // A keyword has to fill the run, so "abc" does not match "ab".
    const Case cases[] = {
        {"ab", 0, 2},   {"AD", 1, 2},   {"b", 2, 1},  {"b.x", 2, 1}, {"ab?x=1", 0, 2}, {"a", -1, 1},   {"ac", -1, 2},
        {"abc", -1, 3}, {"ab1", -1, 3}, {"c", -1, 1}, {"9z", -1, 2}, {"", -1, 0},      {"-ab", -1, 0},
    };
    for (const Case& c : cases) {
        // A value that no row expects, so a Lookup that fails to set the count is noticed.
        int consumed = -7;
        EXPECT_EQ(t.Lookup(c.text, &consumed), c.index) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    // The second argument may be left out, and a null text is simply not found.
    EXPECT_EQ(t.Lookup(nullptr), -1);
}

TEST(KeywordTable, ChainsCaseAndRepeats)
{
    CKeywordTable t;
    t.Build(false, "mid,midi", ',');
    // A node with a single continuation takes two cells and is followed straight away by the next
    // node. "mid" ends on a node that also continues with "i", so one keyword may be the beginning
    // of another.
    const WORD expected[] = {0xFFFF, 'm', 0xFFFF, 'i', 0xFFFF, 'd', 0xFFFE, 'i', 0xFFFD, 0};
    ASSERT_EQ(t.GetCells().GetCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t.GetCells()[i], expected[i]) << "cell " << i;
    EXPECT_EQ(t.Lookup("mid"), 0);
    EXPECT_EQ(t.Lookup("MIDI"), 1);
    // "mi" ends on a node that belongs to no keyword, and "midis" runs on past the last node; both
    // count as not found.
    EXPECT_EQ(t.Lookup("mi"), -1);
    EXPECT_EQ(t.Lookup("midis"), -1);

    CKeywordTable exact;
    // With the first argument true, case counts, so "Ab" and "ab" are two keywords and "AB" is
    // neither. The separator is whatever character is passed.
    exact.Build(true, "Ab;ab", ';');
    EXPECT_EQ(exact.Lookup("Ab"), 0);
    EXPECT_EQ(exact.Lookup("ab"), 1);
    EXPECT_EQ(exact.Lookup("AB"), -1);

    CKeywordTable repeated;
    repeated.Build(false, "x,y,x", ',');
    // Repeats still use up a number, so the second "x" is keyword 2 and "y" stays 1.
    EXPECT_EQ(repeated.Lookup("x"), 2); // the last of equal keywords ends the node
    EXPECT_EQ(repeated.Lookup("y"), 1);
}

TEST(KeywordTable, CommonBinaryExtensions)
{
    // The last two show that a query or fragment after the extension does not get in the way,
    // because the lookup stops at the first character that is neither letter nor digit.
    for (const char* e : {"jpg", "jpeg", "gif", "wav", "mid", "midi", "avi", "mov", "zip", "lzh", "mpg", "mpeg", "map",
                          "class", "JPEG", "Class", "jpg?x=1", "gif#top"})
        EXPECT_TRUE(IsCommonBinaryExtension(e)) << e;
    // Beginnings such as "jp" and "mp" and longer words such as "jpgx" do not count. "?jpg" starts
    // with a character that ends the run, so nothing is looked up, just as with the empty text.
    for (const char* e : {"jp", "htm", "", "jpgx", "classes", "png", "mp", "c", "zzz", "?jpg"})
        EXPECT_FALSE(IsCommonBinaryExtension(e)) << e;
    EXPECT_FALSE(IsCommonBinaryExtension(nullptr));
}

} // namespace
