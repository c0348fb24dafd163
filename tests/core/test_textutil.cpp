// ctest-label: thread
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "core/base/buf.h"
#include "core/base/textutil.h"
#include "tests/support/testenv.h"

namespace
{

// Copies by length, not up to the first NUL, so a comparison also covers bytes behind an embedded
// NUL. A buffer without data is read as "", which relies on its length being 0.
std::string Str(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", b.GetLength());
}

// Passes the length explicitly so that test data may hold a NUL; building the buffer from c_str()
// alone would lose what follows it.
CBuf Bytes(const std::string& s)
{
    return CBuf(s.data(), static_cast<int>(s.size()));
}

} // namespace

// ---- numbers ----

TEST(NumberText, DecimalTexts)
{
    EXPECT_STREQ(ULongToText(0), "0");
    EXPECT_STREQ(ULongToText(4294967295u), "4294967295");
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot
    // be a plain negated literal. It is also the one int32_t whose negation overflows, which a
    // conversion working on the magnitude has to handle.
    EXPECT_STREQ(LongToText(-2147483647 - 1), "-2147483648");
    EXPECT_STREQ(LongToText(2147483647), "2147483647");
    EXPECT_STREQ(LongToText(-7), "-7");
}

// Position k counts from 0 at the ones digit, and a position without a digit gives -1. The place
// of the minus sign gives -3, which is '-' minus '0' (45 - 48). For -45 that makes 5, 4, -3 and
// then -1. Zero still has one digit.
TEST(NumberText, DecimalDigitFromTheRight)
{
    struct Case {
        int32_t number;
        int k;
        int digit;
    } cases[] = {
        {1234, 0, 4}, {1234, 3, 1}, {1234, 4, -1}, {-45, 0, 5}, {-45, 1, 4}, {-45, 2, -3}, // the minus sign
        {-45, 3, -1}, {0, 0, 0},    {0, 1, -1},    {7, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDecimalDigit(c.number, c.k), c.digit) << c.number << " k=" << c.k;
}

// The last two digits decide before the last one does: 11, 12, 13, 111 and 112 take "th", while
// 1003 ends in 03 and takes "rd". The sign plays no part, so -1 is "st" and -11 is "th".
TEST(NumberText, OrdinalSuffixes)
{
    struct Case {
        int32_t n;
        const char* suffix;
    } cases[] = {{1, "st"},  {2, "nd"},   {3, "rd"},   {4, "th"}, {11, "th"},  {12, "th"},   {13, "th"}, {21, "st"},
                 {22, "nd"}, {101, "st"}, {111, "th"}, {0, "th"}, {112, "th"}, {1003, "rd"}, {-1, "st"}, {-11, "th"}};
    for (const Case& c : cases)
        EXPECT_STREQ(OrdinalSuffix(c.n), c.suffix) << c.n;
}

TEST(NumberText, ThreadsGetTheirOwnNumbers)
{
    // Every routine shares one static buffer between callers; each caller must still get the
    // text of its own number.
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes its own element only, so no lock is needed. The
    // main thread reads them after the joins.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 5000; ++i) {
                // The factors keep the threads' numbers apart and in range: the largest is 7 *
                // 1000003 + 4999 * 7919 = 46587102. The modulo below therefore changes nothing
                // here, and s is simply -u, which is 0 on the very first round of thread 0.
                const uint32_t u = static_cast<uint32_t>(t) * 1000003u + static_cast<uint32_t>(i) * 7919u;
                const int32_t s = -static_cast<int32_t>(u % 2000000000u);
                // The returned text is copied into a string at once, before this thread makes its
                // next call.
                if (std::string(ULongToText(u)) != std::to_string(u))
                    ++wrong[t];
                if (std::string(LongToText(s)) != std::to_string(s))
                    ++wrong[t];
                const std::string text = std::to_string(s);
                if (GetDecimalDigit(s, 0) != text.back() - '0')
                    ++wrong[t];
                // The numbers are 1, 11, 21 up to 71; only thread 1 gets a "teen", 11, and so
                // expects "th".
                if (std::string(OrdinalSuffix(t * 10 + 1)) != (t == 1 ? "th" : "st"))
                    ++wrong[t];
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// ---- formatting ----

TEST(Format, TextConversions)
{
    // Both arguments are passed for every format, so rows with fewer conversions also show that
    // surplus arguments are ignored. The expected text is a std::string so that the padding can be
    // computed: 3 letters and 37 blanks fill a width of 40.
    struct Case {
        const char* format;
        const char* a1;
        const char* a2;
        std::string expected;
    } cases[] = {
        {"%s and %s", "bread", "butter", "bread and butter"},
        {"[%-40s]", "abc", nullptr, "[abc" + std::string(37, ' ') + "]"},
        {"[%10s]", "abc", nullptr, "[       abc]"},
        {"%.2s", "abcdef", nullptr, "ab"},
        {"100%%", nullptr, nullptr, "100%"},
        {"%s", nullptr, nullptr, ""}, // a null text prints as empty
        {"", "unused", nullptr, ""},
    };
    for (const Case& c : cases) {
        // The old content, 43 bytes, is longer than every result (the widest is 42), so a length
        // or tail left over from it would show in the comparison.
        CBuf b("old content that is longer than the results");
        b.Format(c.format, c.a1, c.a2);
        EXPECT_EQ(Str(b), c.expected) << c.format;
        // An ASSERT, because the next line reads the byte at index GetLength(), which lies inside
        // the storage only if the capacity is larger than the length.
        ASSERT_GT(b.GetCapacity(), b.GetLength());
        EXPECT_EQ(b.GetData()[b.GetLength()], '\0') << "NUL past the end";
    }
}

TEST(Format, EightArgumentsAndLongOutput)
{
    CBuf b(0, 0u);
    const std::string big(5000, 'x');
    // Eight distinct arguments reveal one that is dropped or out of order, and the last makes the
    // output 5008 bytes: seven digits, the bar and 5000 letters.
    b.Format("%s%s%s%s%s%s%s|%s", "1", "2", "3", "4", "5", "6", "7", big.c_str());
    EXPECT_EQ(Str(b), "1234567|" + big);
    b.Format("%s-%s-%s-%s-%s-%s-%s-%s", "a", "b", "c", "d", "e", "f", "g", "h");
    EXPECT_EQ(Str(b), "a-b-c-d-e-f-g-h");
}

// The arguments, and in the second part the format itself, point into the buffer being written.
// Format must finish reading them before it overwrites or releases the old content, or the second
// <name> would come out damaged.
TEST(Format, ArgumentFromTheSameBuffer)
{
    CBuf b("name");
    b.Format("<%s> and <%s>", b.GetText(), b.GetText());
    EXPECT_EQ(Str(b), "<name> and <name>");
    CBuf f("%s!");
    f.Format(f.GetText(), "hello");
    EXPECT_EQ(Str(f), "hello!");
}

TEST(Format, FormatBufReturnsANewBuffer)
{
    CBuf b = FormatBuf("%s=%s", "key", "value");
    EXPECT_EQ(Str(b), "key=value");
    EXPECT_EQ(b.GetGrowStep(), 32u);
}

// ---- text tests ----

TEST(IsText, BadByteAllowance)
{
    // Sixteen bytes is a length at which two bad bytes pass and three do not, so the samples sit
    // on both sides of that border. The NUL sample has a single bad byte, within the allowance,
    // and is still refused: a NUL is never text.
    std::string sixteen(16, 'a');
    std::string two = sixteen, three = sixteen, nul = sixteen, high = sixteen, del = sixteen;
    two[3] = two[9] = '\x01';
    three[3] = three[9] = three[12] = '\x01';
    nul[15] = '\0';
    high[2] = high[5] = high[8] = '\xE9';
    del[1] = del[2] = del[3] = '\x7F';
    struct Case {
        std::string bytes;
        bool allowHigh;
        bool text;
    } cases[] = {
        {two, false, true},          {three, false, false},
        {nul, true, false},          {std::string("\0", 1), true, false},
        {high, false, false},        {high, true, true},
        {del, true, false},                                 // DEL is bad even when high bytes are allowed
        {"", false, true},           {"\x02", false, true}, // a short buffer may hold one bad byte
        {"a\x02\x03", false, false}, {"line one\r\n\tline two\f\v", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(c.bytes).IsText(c.allowHigh), c.text) << c.bytes.size() << " bytes";
}

TEST(FindWord, WholeWordsOnly)
{
    // A negative limit means no limit; otherwise the word must start before it but may end beyond
    // it, as "x path" with limit 3 shows. In the first row the match at 1 follows an 'x' and the
    // one at 6 is followed by an 's', so 12 is the first whole word. A boundary matters only at an
    // end of the keyword that is itself a word byte: "set-cookie:" may be followed directly by
    // 'x'.
    struct Case {
        const char* content;
        const char* keyword;
        int start;
        int limit;
        bool noCase;
        int result;
    } cases[] = {
        {"xpath paths path=/", "path", 0, -1, false, 12},
        {"the path", "path", 0, -1, false, 4}, // at the very end
        {"path", "path", 0, -1, false, 0},
        {"xpath", "path", 0, -1, false, -1},
        {"paths", "path", 0, -1, false, -1},
        {"a PATH b", "path", 0, -1, false, -1},
        {"a PATH b", "path", 0, -1, true, 2},
        {"path path", "path", 1, -1, false, 5},
        {"path path", "path", 0, 5, false, 0},
        {"x path", "path", 0, 2, false, -1}, // must begin before the limit
        {"x path", "path", 0, 3, false, 2},
        {"", "path", 0, -1, false, -1},
        {"pa", "path", 0, -1, false, -1},
        {"Set-Cookie:x", "set-cookie:", 0, -1, true, 0},
        {"XSet-Cookie:x", "set-cookie:", 0, -1, true, -1},
        {"-Set-Cookie:x", "set-cookie:", 0, -1, true, 1}, // a dash before is no word byte
        {"a=b;c=d", "=", 0, -1, false, 1},                // a keyword of punctuation needs no boundary
    };
    for (const Case& c : cases) {
        CBuf b(c.content);
        int r = c.noCase ? b.FindWordNoCase(c.keyword, c.start, c.limit) : b.FindWord(c.keyword, c.start, c.limit);
        EXPECT_EQ(r, c.result) << '"' << c.content << "\" / " << c.keyword;
    }
}

TEST(ValueAfter, HeaderLines)
{
    CBuf header("HTTP/1.0 200 OK\r\nContent-Type:   text/html; charset=x\r\nSet-Cookie:\r\n"
                "Location: http://h/a b\r\nX-Empty:   \r\nLast-Modified:\tSun, 06 Nov 1994 08:49:37 GMT\r\n");
    // With lineEnd set, skipping the blanks before a value stops at the line end, so a bare
    // "Set-Cookie:" gives an empty value. Without it the skip crosses the CR LF and the text of
    // the next line is returned.
    struct Case {
        const char* keyword;
        bool lineEnd;
        const char* value;
    } cases[] = {
        {"content-type:", true, "text/html; charset=x"},
        {"location:", true, "http://h/a b"},
        {"set-cookie:", true, ""}, // not the next line
        {"set-cookie:", false, "Location: http://h/a b"},
        {"x-empty:", true, ""},
        {"last-modified:", true, "Sun, 06 Nov 1994 08:49:37 GMT"},
        {"missing:", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(header.GetValueAfter(c.keyword, 0, -1, c.lineEnd, false)), c.value) << c.keyword;

    // Starts with old content because the output must be replaced on success and emptied when the
    // keyword is missing.
    CBuf out("stale");
    const int at = header.ExtractValueAfter(out, "content-type:", 0, -1, true, false, false);
    EXPECT_EQ(Str(out), "text/html; charset=x");
    // The returned offset is the place just behind the value, here the CR that ended it, so a
    // caller can go on reading from there.
    EXPECT_EQ(header.GetData()[at], '\r');
    EXPECT_EQ(header.ExtractValueAfter(out, "nothing", 0, -1, true, false, false), -1);
    EXPECT_EQ(out.GetLength(), 0);
    // An empty value at a line end reports the offset of the line end.
    const int cookie = header.FindWordNoCase("set-cookie:");
    // 11 is the length of "set-cookie:". The result is an offset, not -1, which is how an empty
    // value is told from a missing keyword.
    EXPECT_EQ(header.ExtractValueAfter(out, "set-cookie:", 0, -1, true, false, false), cookie + 11);
    // The limit bounds only the keyword search.
    EXPECT_EQ(Str(header.GetValueAfter("location:", 0, 20, true, false)), "");
    // The status line takes 17 bytes, so "Content-Type:" begins at 17, below the limit of 20, and
    // its value is returned whole although it lies entirely behind the limit.
    EXPECT_EQ(Str(header.GetValueAfter("content-type:", 0, 20, true, false)), "text/html; charset=x");
}

TEST(ValueAfter, CookieAttributesAndCase)
{
    CBuf cookie("id=42; Path=/shop; domain=.example.com; expires=Sun, 06-Nov-94 08:49:37 GMT");
    // Neither ';' nor ',' ends a value: it runs on to the end of the line, and a caller that wants
    // one attribute has to cut it off itself.
    EXPECT_EQ(Str(cookie.GetValueAfter("path=", 0, -1, true, false)), "/shop; domain=.example.com; expires=Sun, "
                                                                      "06-Nov-94 08:49:37 GMT");
    // The last argument asks for an exact-case match, so "path=" misses "Path=" here, while the
    // plain call above finds it.
    EXPECT_EQ(Str(cookie.GetValueAfterEx("path=", 0, -1, true, false, true)), "");
    EXPECT_EQ(Str(cookie.GetValueAfterEx("Path=", 0, -1, true, false, true)).substr(0, 6), "/shop;");
    EXPECT_EQ(Str(cookie.GetValueAfter("id=", 0, -1, true, false)).substr(0, 3), "42;");

    // High bytes end a value unless allowed; control bytes always do.
    CBuf high = Bytes("title: caf\xE9 au lait\x01tail");
    EXPECT_EQ(Str(high.GetValueAfter("title:", 0, -1, true, false)), "caf");
    EXPECT_EQ(Str(high.GetValueAfter("title:", 0, -1, true, true)), "caf\xE9 au lait");
    // High bytes at the very start of the value must be kept, not skipped as if they were blanks.
    CBuf leadingHigh = Bytes("name:\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Str(leadingHigh.GetValueAfter("name:", 0, -1, true, true)), "\xC3\xA9t\xC3\xA9");
    // A keyword at the very end: an empty value at the end of the content.
    CBuf atEnd("x-last:");
    CBuf out;
    EXPECT_EQ(atEnd.ExtractValueAfter(out, "x-last:", 0, -1, true, false, false), 7);
    EXPECT_EQ(out.GetLength(), 0);
}

TEST(Tokens, FindAndGet)
{
    // Tokens count from 0, and a run of separators counts as one, also at the start: "a--b" has
    // "b" as token 1. FindToken returns the rest of the text from the token on, GetToken only the
    // token.
    struct Case {
        const char* content;
        int n;
        const char* seps;
        const char* token;
        const char* rest;
    } cases[] = {
        {"Sun, 06 Nov 1994", 0, ", ", "Sun", "Sun, 06 Nov 1994"},
        {"Sun, 06 Nov 1994", 1, ", ", "06", "06 Nov 1994"},
        {"Sun, 06 Nov 1994", 3, ", ", "1994", "1994"},
        {"Sun, 06 Nov 1994", 4, ", ", "", ""},
        {"  ,,lead", 0, ", ", "lead", "lead"},
        {"a--b", 1, "-", "b", "b"},
        {"", 0, " ", "", ""},
        {"one two", 1, nullptr, "", ""}, // no separators: one token
        {"one two", 0, nullptr, "one two", "one two"},
    };
    for (const Case& c : cases) {
        CBuf b(c.content);
        // EXPECT_STREQ tells a null pointer from "", so a token number past the end must give a
        // pointer to the terminator and not null.
        EXPECT_STREQ(b.FindToken(c.n, c.seps), c.rest) << c.content << " #" << c.n;
        EXPECT_EQ(Str(b.GetToken(c.n, c.seps)), c.token) << c.content << " #" << c.n;
    }
    // A NUL in the content ends the text that tokens are read from.
    CBuf nul = Bytes(std::string("a b\0c d", 7));
    EXPECT_EQ(Str(nul.GetToken(1, " ")), "b");
    EXPECT_EQ(Str(nul.GetToken(2, " ")), "");
    // In "a b", NUL, "c d" the NUL is at offset 3, and a search that runs out of tokens stops
    // there, not at the end of the content.
    EXPECT_EQ(nul.FindToken(2, " "), nul.GetData() + 3);
}

TEST(TitleCase, Cases)
{
    // A word starts after a blank or punctuation, and its other letters are lowered. A digit takes
    // the first place of a word, so the 'z' of "2z" stays small, and a leading "mc" also raises
    // the letter behind it.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"mccartney-smith, jr.", "McCartney-Smith, Jr."},
        {"OPEN WITH", "Open With"},
        {"print", "Print"},
        {"a.b(c)d_e", "A.B(C)D_E"},
        {"tab\tnew\nline", "Tab\tNew\nLine"},
        {"x1y 2z", "X1y 2z"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CBuf b(c.in);
        b.MakeTitleCase();
        EXPECT_EQ(Str(b), c.out);
    }
}

TEST(StrFindNoCase, Cases)
{
    const char* text = "Content-Type: Text/HTML";
    EXPECT_EQ(StrFindNoCase(text, "text/html"), text + 14);
    EXPECT_EQ(StrFindNoCase(text, "CONTENT"), text);
    EXPECT_EQ(StrFindNoCase(text, "html!"), nullptr);
    EXPECT_EQ(StrFindNoCase(text, ""), text);
    // Unlike strstr, an empty pattern in an empty text is not found, though it matches at the
    // start of any other text.
    EXPECT_EQ(StrFindNoCase("", ""), nullptr);
    EXPECT_EQ(StrFindNoCase("", "a"), nullptr);
    EXPECT_EQ(StrFindNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(StrFindNoCase(text, nullptr), nullptr);
    // The try at offset 0 fails on its third letter; the search must resume at offset 1, not
    // behind the letters already compared, or the match is missed.
    const char* repeat = "aaab";
    EXPECT_EQ(StrFindNoCase(repeat, "AAB"), repeat + 1);
}

// ---- dates ----

TEST(MakeGmtTime, FieldsAndRange)
{
    // Year, month and day are checked and refused with 0, but hours, minutes and seconds are
    // carried: 25:49:37 is 17 hours, or 61200 seconds, after 08:49:37. The carried result is
    // checked again. The hour 444444444 is about 1.6e12 seconds, so the sum needs more than 32
    // bits.
    struct Case {
        int y, mo, d, h, mi, s;
        int64_t t;
    } cases[] = {
        {1994, 11, 6, 8, 49, 37, 784111777},
        {2038, 1, 19, 3, 14, 7, 2147483647},
        {2038, 12, 31, 23, 59, 59, 2177452799}, // past 32 bits
        {1970, 1, 2, 0, 0, 0, 86400},
        {2000, 2, 29, 0, 0, 0, 951782400},
        {1994, 11, 6, 25, 49, 37, 784172977}, // hours carry into the next day
        {1994, 11, 31, 8, 49, 37, 786271777}, // 31 November is 1 December
        {1969, 12, 31, 0, 0, 0, 0},
        {2039, 1, 1, 0, 0, 0, 0},
        {1994, 0, 6, 0, 0, 0, 0},
        {1994, 13, 6, 0, 0, 0, 0},
        {1994, 11, 0, 0, 0, 0, 0},
        {1994, 11, 32, 0, 0, 0, 0},
        {2038, 12, 31, 24, 0, 0, 0},       // carried past the last year
        {1994, 11, 6, 444444444, 0, 0, 0}, // a header's hour that carries centuries away
        {1970, 1, 1, 0, 0, -1, 0},         // carried before the first instant
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeGmtTime(c.y, c.mo, c.d, c.h, c.mi, c.s).GetTime(), c.t) << c.y << "-" << c.mo << "-" << c.d;
}

TEST(SecondsToTimeSpan, NeverNegative)
{
    EXPECT_EQ(SecondsToTimeSpan(90).GetTotalSeconds(), 90);
    EXPECT_EQ(SecondsToTimeSpan(0).GetTotalSeconds(), 0);
    EXPECT_EQ(SecondsToTimeSpan(-5).GetTotalSeconds(), 0);
    // The cast comes before the shift because shifting a plain int by 40 is undefined. The value
    // shows that spans beyond 32 bits are kept.
    EXPECT_EQ(SecondsToTimeSpan(int64_t(1) << 40).GetTotalSeconds(), int64_t(1) << 40);
}

namespace
{

// Runs each date test in one time zone, restoring the process's zone afterwards.
class DatesInZone : public ::testing::TestWithParam<int>
{
protected:
    static constexpr const char* kZones[3] = {"UTC", "America/New_York", "Asia/Kolkata"};
    void SetUp() override { m_zone.Use(kZones[GetParam()]); }
    // One expected instant per zone, in the order of kZones.
    int64_t Local(int64_t utc, int64_t newYork, int64_t kolkata) const
    {
        // The order must match kZones, since the same parameter picks the zone in SetUp and the
        // expected value here.
        const int64_t v[3] = {utc, newYork, kolkata};
        return v[GetParam()];
    }

private:
    // A member, so that the zone stays in force for the whole test body and ends with the fixture
    // object, which gtest creates anew for each test.
    quarntest::ScopedTimeZone m_zone;
};

// Takes the parser as a member pointer so that a table row can name the one it tests. Each call
// gets a fresh buffer, and a refused text comes back as 0.
int64_t Parse(const char* text, CTime (CBuf::*parser)())
{
    CBuf b(text);
    return (b.*parser)().GetTime();
}

} // namespace

TEST_P(DatesInZone, HttpDatesAreGmtEverywhere)
{
    // One expected value serves all three zones, because these forms are GMT whatever the local
    // zone is. The year -5 becomes 2000 - 5 = 1995, which lies within 1971 to 2035 and so is not
    // clamped.
    struct Case {
        const char* text;
        CTime (CBuf::*parser)();
        int64_t t;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", &CBuf::ParseRfcDate, 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", &CBuf::ParseRfcDate, 784111777},
        {"  sun, 6 NOV 1994 08:49:37  ", &CBuf::ParseRfcDate, 784111777},
        {"Sun Nov  6 08:49:37 1994", &CBuf::ParseAscTime, 784111777},
        {"Sun Nov 6 08:49:37 1994", &CBuf::ParseAscTime, 784111777},
        {"Thursday, 01-Jan-70 00:00:01 GMT", &CBuf::ParseRfcDate, 1}, // 70 is 1970
        {"Tue, 19 Jan 2038 03:14:07 GMT", &CBuf::ParseRfcDate, 2147483647},
        {"Fri, 31 Dec 2038 23:59:59 GMT", &CBuf::ParseRfcDate, 2177452799},
        {"Sun, 06 Nov 1994 08:49:37 GMT", &CBuf::ParseDate, 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", &CBuf::ParseDate, 784111777},
        {"Sun Nov  6 08:49:37 1994", &CBuf::ParseDate, 784111777},
        // The asctime form clamps rather than refuses.
        {"Sun Nov  6 08:49:37 1969", &CBuf::ParseAscTime, 58265377},   // to 1971
        {"Sun Nov  6 08:49:37 2040", &CBuf::ParseAscTime, 2077951777}, // to 2035
        {"Sun Nov  6 08:49:37 70", &CBuf::ParseAscTime, 58265377},     // 1970, then 1971
        {"Sun Nov  6 08:49:37 -5", &CBuf::ParseAscTime, 815647777},    // below 100 and not 70-99: 20xx
        {"Sun Nov 45 08:49:37 1994", &CBuf::ParseAscTime, 786271777},  // day 31, carried into December
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.text, c.parser), c.t) << c.text;
}

TEST_P(DatesInZone, NumericDatesAreLocal)
{
    // The columns differ by the zone's offset: New York is 18000 seconds later than UTC in winter
    // and 14400 in July, Kolkata always 19800 earlier. Month comes first unless the first number
    // cannot be a month, as in 31/12/1999.
    struct Case {
        const char* text;
        int64_t utc, newYork, kolkata;
    } cases[] = {
        {"12/31/1999 11:59:00 pm", 946684740, 946702740, 946664940},
        {"12/31/1999 11:59:00 PM", 946684740, 946702740, 946664940},
        {"31/12/1999 23:59", 946684740, 946702740, 946664940}, // day first: swapped
        {"12-31-99 23.59", 946684740, 946702740, 946664940},
        {"12/31/1999 12:15:00 am", 946599300, 946617300, 946579500}, // just after midnight
        {"12/31/1999 12:15:00 pm", 946642500, 946660500, 946622700}, // noon stays
        {"12/31/1999", 946598400, 946616400, 946578600},
        {"7/4/2000 12:30:00 am", 962670600, 962685000, 962650800}, // daylight saving in New York
        {"2/30/2001", 983491200, 983509200, 983471400},            // carried into March
        {"3/0/2001", 983318400, 983336400, 983298600},             // day 0 is the last of February
        {"12/31/1999 24:00:00", 946684800, 946702800, 946665000},
        {"1/1/38", 2145916800, 2145934800, 2145897000},
    };
    for (const Case& c : cases) {
        CBuf b(c.text);
        EXPECT_EQ(b.ParseNumericDate().GetTime(), Local(c.utc, c.newYork, c.kolkata)) << c.text;
        CBuf d(c.text);
        EXPECT_EQ(d.ParseDate().GetTime(), Local(c.utc, c.newYork, c.kolkata)) << c.text;
    }
}

TEST_P(DatesInZone, NotADate)
{
    // The forms differ in how strict they are: day 0 is refused with a month name but accepted in
    // a numeric date, and asctime clamps day 45 yet refuses day 0. Swapping cannot save
    // 13/13/1999, as neither number is a month.
    const char* cases[] = {
        "",
        "     ",
        "garbage",
        "1/1/69", // 2069 is past the range
        "13/13/1999",
        "0/5/1999",
        "12/32/1999",
        "12/31/1969",
        "12/31/2039",
        "Sun, 06 Foo 1994 08:49:37 GMT",
        "Sun, 00 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1969 08:49:37 GMT",
        "Sun, 06 Nov 2039 08:49:37 GMT",
        "Sunday, 06-Nov-69 08:49:37 GMT",
        "Sun, 06 No",
        "Sun Foo  6 08:49:37 1994",
        "Sun Nov  0 08:49:37 1994",
        "Sun,",
        ",,,,",
        "Sun, 06",
    };
    for (const char* text : cases) {
        CBuf b(text);
        EXPECT_EQ(b.ParseDate().GetTime(), 0) << '"' << text << '"';
    }
    // Each single form refuses the others.
    EXPECT_EQ(Parse("Sun Nov  6 08:49:37 1994", &CBuf::ParseRfcDate), 0);
    EXPECT_EQ(Parse("Sun, 06 Nov 1994 08:49:37 GMT", &CBuf::ParseAscTime), 0);
    EXPECT_EQ(Parse("Sun, 06 Nov 1994 08:49:37 GMT", &CBuf::ParseNumericDate), 0);
    // A NUL ends the text.
    CBuf nul = Bytes(std::string("Sun, 06\0 Nov 1994 08:49:37 GMT", 30));
    // The text ends after "Sun, 06", which is no date, although the 30 bytes would hold a full one
    // if the NUL were skipped.
    EXPECT_EQ(nul.ParseDate().GetTime(), 0);
}

// The values are indexes into kZones and into the array in Local, so a new zone needs an entry in
// both, and a further expected column, before its index is added here.
INSTANTIATE_TEST_SUITE_P(Zones, DatesInZone, ::testing::Values(0, 1, 2));
