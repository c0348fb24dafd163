#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/url.h"
#include "core/net/cookie.h"

namespace
{

std::string Str(const CBuf& buf)
{
    return std::string(buf.GetData() ? buf.GetData() : "", static_cast<size_t>(buf.GetLength()));
}

CUrl Url(const char* text)
{
    CUrl url(text, theDefaultUrl, false);
    EXPECT_EQ(url.GetScheme(), SCHEME_HTTP) << text;
    return url;
}

CBuf Header(const std::string& lines)
{
    std::string text = "HTTP/1.0 200 OK\r\n" + lines + "\r\n";
    return CBuf(text.data(), static_cast<int>(text.size()));
}

std::string CookieFor(const CCookieJar& jar, const char* url)
{
    return Str(BuildCookieHeader(Url(url), jar));
}

TEST(CookieTest, PlainCookieTakesHostAndDirectoryAndIsSentBelowIt)
{
    CCookieJar jar;
    EXPECT_EQ(ParseSetCookie(Header("Set-Cookie: id=42\r\n"), Url("http://www.shop.test/shop/index.html"), jar), 1);
    ASSERT_EQ(jar.GetCount(), 1);
    EXPECT_EQ(Str(jar[0].name), "id");
    EXPECT_EQ(Str(jar[0].value), "42");
    EXPECT_EQ(Str(jar[0].domain), "www.shop.test");
    EXPECT_EQ(Str(jar[0].path), "/shop/");
    EXPECT_EQ(jar[0].version, 0u);
    EXPECT_EQ(jar[0].expiry.GetTime(), 0);
    EXPECT_EQ(jar[0].secure, 0);

    EXPECT_EQ(CookieFor(jar, "http://www.shop.test/shop/cart/x.html"), "id=42");
    EXPECT_EQ(CookieFor(jar, "http://www.shop.test/shop/"), "id=42");
    EXPECT_EQ(CookieFor(jar, "http://www.shop.test/other/"), "");
    EXPECT_EQ(CookieFor(jar, "http://www.shop.test/"), "");
    // Another host, and one that merely ends with the same letters, get nothing.
    EXPECT_EQ(CookieFor(jar, "http://shop.test/shop/"), "");
    EXPECT_EQ(CookieFor(jar, "http://xwww.shop.test/shop/"), "");
}

TEST(CookieTest, AttributesAreReadInAnyCase)
{
    CCookieJar jar;
    const CUrl url = Url("http://a.example.test/dir/page.html");
    EXPECT_EQ(ParseSetCookie(Header("set-COOKIE: sid=abc; PATH=/; Domain=.Example.TEST; SECURE; Version=1; "
                                    "Expires=Wed, 09 Jun 2021 10:18:14 GMT\r\n"),
                             url, jar),
              1);
    ASSERT_EQ(jar.GetCount(), 1);
    EXPECT_EQ(Str(jar[0].path), "/");
    EXPECT_EQ(Str(jar[0].domain), "example.test");
    EXPECT_EQ(jar[0].secure, 1);
    EXPECT_EQ(jar[0].version, 1u);
    EXPECT_EQ(jar[0].expiry.GetTime(), 1623233894);
    // An expired cookie is still sent; the version leads the value once.
    EXPECT_EQ(CookieFor(jar, "http://b.example.test/"), "$Version=1; sid=abc");
    EXPECT_EQ(CookieFor(jar, "http://example.test/x/"), "$Version=1; sid=abc");
    EXPECT_EQ(CookieFor(jar, "http://badexample.test/"), "");
}

TEST(CookieTest, MaxAgeCountsFromNow)
{
    CCookieJar jar;
    const int64_t before = CTime::GetCurrentTime().GetTime();
    ParseSetCookie(Header("Set-Cookie: a=1; max-age=3600\r\n"), Url("http://h.test/"), jar);
    const int64_t after = CTime::GetCurrentTime().GetTime();
    ASSERT_EQ(jar.GetCount(), 1);
    EXPECT_GE(jar[0].expiry.GetTime(), before + 3600);
    EXPECT_LE(jar[0].expiry.GetTime(), after + 3600);
}

struct DomainCase {
    const char* request;
    const char* attribute;
    bool stored;
    const char* domain;
};

TEST(CookieTest, DomainAttributeIsCheckedAgainstTheRequestHost)
{
    const std::vector<DomainCase> cases = {
        {"http://www.example.test/", ".example.test", true, "example.test"},
        {"http://www.example.test/", "example.test", true, "example.test"},
        {"http://www.example.test/", "www.example.test", true, "www.example.test"},
        {"http://www.example.test/", ".", true, "www.example.test"},
        {"http://www.example.test/", "", true, "www.example.test"}, // ignored
        {"http://www.example.test/", "other.test", false, ""},
        {"http://www.example.test/", "ample.test", false, ""}, // not on a label boundary
        {"http://www.example.test/", "sub.www.example.test", false, ""},
        {"http://www.example.test/", ".test", false, ""}, // no inner dot
        {"http://www.example.test/", "test", false, ""},
        {"http://www.example.test/", "test.", false, ""},
        {"http://localhost/", "localhost", false, ""},
        {"http://127.0.0.1/", "0.0.1", false, ""},
        {"http://127.0.0.1/", "127.0.0.1", true, "127.0.0.1"},
        {"http://user:Pw@www.example.test/", ".example.test", true, "example.test"},
    };
    for (const DomainCase& c : cases) {
        CCookieJar jar;
        const std::string line = std::string("Set-Cookie: n=v; domain=") + c.attribute + "\r\n";
        const int stored = ParseSetCookie(Header(line), Url(c.request), jar);
        EXPECT_EQ(stored, c.stored ? 1 : 0) << c.request << " " << c.attribute;
        ASSERT_EQ(jar.GetCount(), stored) << c.attribute;
        if (c.stored) {
            EXPECT_EQ(Str(jar[0].domain), c.domain) << c.attribute;
        }
    }
}

TEST(CookieTest, UserInfoIsNotPartOfTheHostACookieKeeps)
{
    CCookieJar jar;
    ParseSetCookie(Header("Set-Cookie: k=1\r\n"), Url("http://me:secret@Host.test/"), jar);
    ASSERT_EQ(jar.GetCount(), 1);
    EXPECT_EQ(Str(jar[0].domain), "host.test");
    EXPECT_EQ(CookieFor(jar, "http://host.test/"), "k=1");
}

TEST(CookieTest, SameNameAndDomainInAnotherCaseReplaces)
{
    CCookieJar jar;
    const CUrl url = Url("http://www.example.test/");
    ParseSetCookie(Header("Set-Cookie: Session=old; domain=Example.test\r\n"), url, jar);
    ParseSetCookie(Header("Set-Cookie: other=1\r\n"), url, jar);
    ParseSetCookie(Header("Set-Cookie: SESSION=new; domain=.EXAMPLE.test\r\n"), url, jar);
    ASSERT_EQ(jar.GetCount(), 2);
    EXPECT_EQ(Str(jar[0].name), "SESSION");
    EXPECT_EQ(Str(jar[0].value), "new");
    EXPECT_EQ(CookieFor(jar, "http://www.example.test/"), "SESSION=new; other=1");
    // The same name for another domain is a cookie of its own.
    ParseSetCookie(Header("Set-Cookie: session=third\r\n"), url, jar);
    EXPECT_EQ(jar.GetCount(), 3);
}

TEST(CookieTest, SeveralSetCookieLinesAndVersionsJoin)
{
    CCookieJar jar;
    const CUrl url = Url("http://h.test/a/");
    const int n = ParseSetCookie(Header("Content-Type: text/html\r\nSet-Cookie: one=1; path=/\r\n"
                                        "X-Other: y\r\nSet-Cookie: two=2; Version=1\r\n"
                                        "SET-COOKIE: three=3; version=2; path=/a/\r\n"),
                                 url, jar);
    EXPECT_EQ(n, 3);
    // "Cookie: " is the caller's; the value carries one version text, the first cookie's that has one.
    EXPECT_EQ(CookieFor(jar, "http://h.test/a/b"), "$Version=1; one=1; two=2; three=3");
    EXPECT_EQ(CookieFor(jar, "http://h.test/"), "one=1");
    EXPECT_EQ(Str(BuildCookieHeader(Url("http://h.test/a/"), CCookieJar())), "");
}

TEST(CookieTest, SecondNameEndsTheRecordAndIsDropped)
{
    CCookieJar jar;
    const CUrl url = Url("http://h.test/d/");
    // "b=2" stores "a=1" as it stands and is itself dropped; "c=3" starts a new record, which
    // keeps the attributes read since.
    EXPECT_EQ(ParseSetCookie(Header("Set-Cookie: a=1; b=2; path=/; c=3\r\n"), url, jar), 2);
    ASSERT_EQ(jar.GetCount(), 2);
    EXPECT_EQ(Str(jar[0].name), "a");
    EXPECT_EQ(Str(jar[0].path), "/d/");
    EXPECT_EQ(Str(jar[1].name), "c");
    EXPECT_EQ(Str(jar[1].path), "/");
}

TEST(CookieTest, PathThatTheRequestIsNotBelowRefusesTheCookie)
{
    CCookieJar jar;
    EXPECT_EQ(ParseSetCookie(Header("Set-Cookie: p=1; path=/elsewhere/\r\n"), Url("http://h.test/d/"), jar), 0);
    EXPECT_EQ(jar.GetCount(), 0);
}

TEST(CookieTest, PiecesWithoutValueAndOddSpacing)
{
    CCookieJar jar;
    const CUrl url = Url("http://h.test/");
    EXPECT_EQ(ParseSetCookie(Header("Set-Cookie:   flag ;; ;\r\nSet-Cookie:\r\nSet-Cookie: q = x=y \r\n"), url, jar),
              2);
    ASSERT_EQ(jar.GetCount(), 2);
    EXPECT_EQ(Str(jar[0].name), "flag");
    EXPECT_EQ(Str(jar[0].value), "flag");
    EXPECT_EQ(Str(jar[1].name), "q");
    EXPECT_EQ(Str(jar[1].value), "x=y");
    EXPECT_EQ(CookieFor(jar, "http://h.test/"), "flag=flag; q=x=y");
}

// Blanks around a name and a value are no part of them (as RFC 6265 5.2 reads a cookie), so a
// spaced-out cookie replaces the plain one of the same name and goes out without the blanks. An
// empty domain attribute is ignored (RFC 6265 5.2.3): the cookie stays with the host that set
// it, where an empty domain that every host ends with would send it to every server.
TEST(CookieTest, BlanksAroundNameAndValueGoAndAnEmptyDomainIsIgnored)
{
    CCookieJar jar;
    const CUrl url = Url("http://www.example.test/");
    EXPECT_EQ(ParseSetCookie(Header("Set-Cookie: id=1\r\n"), url, jar), 1);
    EXPECT_EQ(ParseSetCookie(Header("Set-Cookie:   id  =  42  ; path=/\r\n"), url, jar), 1);
    ASSERT_EQ(jar.GetCount(), 1);
    EXPECT_EQ(Str(jar[0].name), "id");
    EXPECT_EQ(Str(jar[0].value), "42");
    EXPECT_EQ(CookieFor(jar, "http://www.example.test/a/"), "id=42");

    // A name may begin with a byte from 0x80: the header value is read from it on.
    EXPECT_EQ(ParseSetCookie(Header("Set-Cookie: \xC3\xA9t\xC3\xA9=oui\r\n"), url, jar), 1);
    ASSERT_EQ(jar.GetCount(), 2);
    EXPECT_EQ(Str(jar[1].name), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Str(jar[1].value), "oui");

    for (const char* attribute : {"domain=", "domain= ", " Domain=  "}) {
        CCookieJar own;
        const std::string line = std::string("Set-Cookie: s=1; ") + attribute + "; path=/\r\n";
        EXPECT_EQ(ParseSetCookie(Header(line), url, own), 1) << attribute;
        ASSERT_EQ(own.GetCount(), 1) << attribute;
        EXPECT_EQ(Str(own[0].domain), "www.example.test") << attribute;
        EXPECT_EQ(CookieFor(own, "http://www.example.test/"), "s=1") << attribute;
        EXPECT_EQ(CookieFor(own, "http://other.test/"), "") << attribute;
        EXPECT_EQ(CookieFor(own, "http://example.test/"), "") << attribute;
    }
}

TEST(CookieTest, ControlBytesNeverReachTheCookieLine)
{
    CCookieJar jar;
    const std::string raw = std::string("Set-Cookie: a=b\x01\x7f"
                                        "c\r\nSet-Cookie: z=1\nInjected: yes\r\n");
    ParseSetCookie(CBuf(raw.data(), static_cast<int>(raw.size())), Url("http://h.test/"), jar);
    const std::string value = CookieFor(jar, "http://h.test/");
    for (unsigned char c : value)
        EXPECT_TRUE(c >= 0x20 && c != 0x7f) << value;
    EXPECT_EQ(value.find("Injected"), std::string::npos);
}

TEST(CookieTest, StoreCookieThatDoesNotApplyStartsAnew)
{
    CCookieJar jar;
    const CUrl url = Url("http://h.test/d/");
    CCookie c;
    c.name = "n";
    c.value = "v";
    c.domain = "elsewhere.test";
    c.path = "/";
    c.version = 3;
    EXPECT_FALSE(StoreCookie(url, c, jar));
    EXPECT_EQ(jar.GetCount(), 0);
    EXPECT_EQ(Str(c.name), "");
    EXPECT_EQ(Str(c.value), "");
    EXPECT_EQ(c.version, 0u);
    EXPECT_EQ(Str(c.domain), "h.test");
    EXPECT_EQ(Str(c.path), "/d/");

    c.name = "n";
    EXPECT_TRUE(StoreCookie(url, c, jar));
    EXPECT_EQ(jar.GetCount(), 1);
}

TEST(CookieTest, DomainMatching)
{
    EXPECT_TRUE(CookieDomainMatches("a.b.test", "b.test"));
    EXPECT_TRUE(CookieDomainMatches("b.test", "b.test"));
    EXPECT_TRUE(CookieDomainMatches("A.B.Test", "b.TEST"));
    EXPECT_FALSE(CookieDomainMatches("ab.test", "b.test"));
    EXPECT_FALSE(CookieDomainMatches("b.test", "a.b.test"));
    EXPECT_FALSE(CookieDomainMatches("b.test", ""));
    EXPECT_FALSE(CookieDomainMatches(nullptr, "b.test"));
    EXPECT_TRUE(CookieDomainMatches("127.0.0.1", "127.0.0.1"));
    EXPECT_FALSE(CookieDomainMatches("127.0.0.1", "0.0.1"));
    EXPECT_FALSE(CookieDomainMatches("10.0.0.1", "0.0.1"));
    EXPECT_TRUE(CookieDomainMatches("1.2.3.4.example", "3.4.example")); // a name, not an address
}

} // namespace
