// CBuf: construction and storage rules, building, searching, comparing, cleaning and texts.
#include "core/base/buf.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Pins down CBuf by building small buffers, changing them and comparing content, length, capacity
// and grow step with exact values. Bytes() makes a buffer from a string that may hold NULs, and
// Content() turns a buffer back into a string by its length, so bytes behind a NUL are compared
// too. Within a test the calls often build on the content left by the ones before, so their order
// matters. The archive tests at the end send buffers through the Stored and Loaded helpers and
// also check what a short or missing length does.
CBuf Bytes(const std::string& s)
{
    return CBuf(s.data(), static_cast<int>(s.size()));
}

// A buffer without storage has a null data pointer, which std::string must not be given, so an
// empty literal stands in for it.
std::string Content(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

TEST(BufConstruct, TextBytesAndCopies)
{
    CBuf t("abc");
    EXPECT_EQ(Content(t), "abc");
    // Three characters and their NUL make 4 bytes of storage, while the length stays 3.
    EXPECT_EQ(t.GetCapacity(), 4);
    EXPECT_EQ(t.GetGrowStep(), 32u);
    EXPECT_EQ(t.GetData()[3], '\0');

    CBuf n(static_cast<const char*>(nullptr));
    EXPECT_TRUE(n.IsEmpty());

    // With an explicit length the NUL is an ordinary content byte and does not end the copy.
    CBuf raw("a\0b", 3);
    EXPECT_EQ(raw.GetLength(), 3);
    EXPECT_EQ(Content(raw), std::string("a\0b", 3));
    CBuf uninit(nullptr, 5); // no source: room and length, no copy
    EXPECT_EQ(uninit.GetLength(), 5);

    // The arguments are capacity, step and length. Step 0 differs from the usual 32, so the checks
    // below can tell a kept step from a reset one.
    CBuf stepped(0, 0);
    stepped.Assign("xyz");
    CBuf copy(stepped);
    EXPECT_EQ(copy.GetGrowStep(), 32u); // copies always get step 32
    EXPECT_EQ(Content(copy), "xyz");
    // The copy must own a block of its own, or a change to one buffer would show in the other.
    EXPECT_NE(copy.GetData(), stepped.GetData());

    CBuf assigned(0, 32);
    assigned = stepped; // assignment keeps the source's step
    EXPECT_EQ(assigned.GetGrowStep(), 0u);
    EXPECT_EQ(Content(assigned), "xyz");
    // Through the reference, source and target are one buffer; assignment must not drop the
    // content before copying it.
    CBuf& same = assigned;
    assigned = same;
    EXPECT_EQ(Content(assigned), "xyz");

    CBuf sized(10, 8, 4);
    EXPECT_EQ(sized.GetCapacity(), 10);
    EXPECT_EQ(sized.GetLength(), 4);
}

TEST(BufStorage, ReserveAndSetCapacity)
{
    // The step 32 rows fit growth on top of the old capacity: a shortfall of 32 adds (32 / 32 + 1)
    // * 32 = 64 bytes, one of 31 adds 32. Needing 17 bytes with 16 present gives 16 + 32 = 48, not
    // 32. In the step 0 rows the capacity becomes just what is needed.
    struct Case {
        unsigned step;
        int length;
        int capacity;
        int n;
        int expectedSetCapacity; // room for n in all
        int expectedReserve;     // room for n after the end
    } cases[] = {
        {32, 0, 0, 32, 64, 64},  {32, 0, 0, 31, 32, 32},  {32, 10, 16, 6, 16, 16},
        {32, 10, 16, 7, 16, 48}, {0, 10, 16, 20, 20, 30}, {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CBuf a(c.capacity, c.step, c.length);
        a.SetCapacity(c.n);
        EXPECT_EQ(a.GetCapacity(), c.expectedSetCapacity) << c.step << "/" << c.length << "/" << c.n;
        // A second buffer is built because SetCapacity has already changed the first. Reserve
        // counts from the length: 10 + 7 = 17 outgrows 16 bytes, where SetCapacity(7) fits.
        CBuf b(c.capacity, c.step, c.length);
        b.Reserve(c.n);
        EXPECT_EQ(b.GetCapacity(), c.expectedReserve) << c.step << "/" << c.length << "/" << c.n;
        EXPECT_EQ(b.GetLength(), c.length);
    }
}

TEST(BufStorage, ReallocSetEndEmptyFree)
{
    CBuf b("hello world");
    // Shrinking the storage below the length cuts the content as well, from 11 bytes to 5, and
    // leaves no room for a NUL.
    EXPECT_EQ(b.Realloc(5), 5);
    EXPECT_EQ(Content(b), "hello");
    EXPECT_EQ(b.GetCapacity(), 5);
    b.SetEnd(3);
    EXPECT_EQ(Content(b), "hel");
    b.SetEnd(99); // never beyond the storage
    EXPECT_EQ(b.GetLength(), 5);
    // Empty drops only the length and keeps the 5 bytes of storage; Free gives up the block too,
    // yet the grow step survives.
    b.Empty();
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(b.GetCapacity(), 5);
    b.Free();
    EXPECT_EQ(b.GetCapacity(), 0);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetGrowStep(), 32u);
}

TEST(BufStorage, AttachTakesTheBlock)
{
    CBuf page("<html>");
    // The address is noted before the call: finding it in the target afterwards shows that the
    // block was handed over, not copied. The source must then let go of it, or two buffers would
    // own one block.
    const char* block = page.GetData();
    CBuf scanner;
    scanner.Attach(page);
    EXPECT_EQ(scanner.GetData(), block);
    EXPECT_EQ(Content(scanner), "<html>");
    EXPECT_TRUE(page.IsEmpty());
    EXPECT_EQ(page.GetData(), nullptr);
}

TEST(BufBuild, AssignAppendPrepend)
{
    CBuf b;
    b.Assign("abc");
    EXPECT_EQ(Content(b), "abc");
    EXPECT_EQ(b.GetData()[3], '\0');
    b.Assign(b.GetData()); // its own content: unchanged
    EXPECT_EQ(Content(b), "abc");
    // Source and target overlap here, so the bytes must be moved down before anything in the block
    // is overwritten or released.
    b.Assign(b.GetData() + 1); // a tail of its own content
    EXPECT_EQ(Content(b), "bc");
    b.Assign(nullptr);
    EXPECT_TRUE(b.IsEmpty());

    CBuf a(0, 0);
    a.Append("xy");
    EXPECT_EQ(Content(a), "xy");
    EXPECT_GE(a.GetCapacity(), 3); // room for one more byte is made
    // The argument points into the buffer's own block, which may move when it grows; the text must
    // still be appended whole.
    a.Append(a.GetText());         // appending its own text
    EXPECT_EQ(Content(a), "xyxy");
    a.Append(nullptr);
    EXPECT_EQ(Content(a), "xyxy");

    CBuf other("12");
    // The result is the number of bytes added, not the old length: 2 here, although the content
    // was 4 bytes long. In the next call both happen to be 6.
    EXPECT_EQ(a.AppendBuf(other), 2);
    EXPECT_EQ(a.AppendBuf(a), 6);
    EXPECT_EQ(Content(a), "xyxy12xyxy12");

    CBuf p("tail");
    p.Prepend("head"); // the text's NUL comes along
    // Five bytes go in front, "head" and its NUL, so the total is 5 + 4 = 9 and the buffer now
    // holds two strings.
    EXPECT_EQ(Content(p), std::string("head\0tail", 9));
    EXPECT_EQ(p.CountStrings(), 2);
}

TEST(BufBuild, InsertAtLengthAndPastIt)
{
    CBuf b("abc");
    // The result is the position of the insertion, or -1 when the position is refused and the
    // content stays as it was.
    EXPECT_EQ(b.Insert("X", 1), 1);
    EXPECT_EQ(Content(b), "aXbc");
    EXPECT_EQ(b.Insert("!", 4), 4); // at the length: appends
    EXPECT_EQ(Content(b), "aXbc!");
    EXPECT_EQ(b.Insert("?", 6), -1); // past the end: nothing
    EXPECT_EQ(Content(b), "aXbc!");
    EXPECT_EQ(b.Insert("?", -1), -1);
    CBuf mid("--");
    EXPECT_EQ(b.InsertBuf(mid, 0), 0);
    EXPECT_EQ(Content(b), "--aXbc!");
    EXPECT_EQ(b.InsertBuf(mid, 8), -1);
    // Opening the gap at 2 shifts part of the source itself. The result must still hold the seven
    // original bytes in one piece between the old "--" and the old "aXbc!".
    EXPECT_EQ(b.InsertBuf(b, 2), 2); // its own bytes
    EXPECT_EQ(Content(b), "----aXbc!aXbc!");
}

TEST(BufBuild, InsertCharGrowsByTheStepRule)
{
    CBuf fixed(0, 5);
    EXPECT_EQ(fixed.InsertChar('a', 0), 0);
    EXPECT_EQ(fixed.GetCapacity(), 5);
    CBuf adaptive(40, 0);
    // Setting the end to 40 fills the storage, so the next character has to make it grow. With
    // step 0 it gains 5 bytes, an eighth of 40.
    adaptive.SetEnd(40);
    adaptive.InsertChar('z', 40);
    EXPECT_EQ(adaptive.GetCapacity(), 45);
    EXPECT_EQ(adaptive[40], 'z');
    CBuf b("ac");
    EXPECT_EQ(b.InsertChar('b', 1), 1);
    EXPECT_EQ(Content(b), "abc");
    EXPECT_EQ(b.InsertChar('x', 9), -1);
    // A character already present gives its position and adds nothing. The flag decides only what
    // happens to a missing one: -1 without it, appended at the old length with it.
    EXPECT_EQ(b.FindOrAddChar('b', true), 1);
    EXPECT_EQ(b.FindOrAddChar('q', false), -1);
    EXPECT_EQ(b.FindOrAddChar('q', true), 3);
    EXPECT_EQ(Content(b), "abcq");
}

TEST(BufBuild, EraseAndReplaceAt)
{
    CBuf b("0123456789");
    b.Erase(8, 100); // clamped to the end
    EXPECT_EQ(Content(b), "01234567");
    b.Erase(0, 2);
    EXPECT_EQ(Content(b), "234567");
    b.Erase(6, 1); // at the end: nothing
    EXPECT_EQ(Content(b), "234567");
    b.EraseAt(1, 2);
    EXPECT_EQ(Content(b), "2567");
    b.EraseAt(3, 50); // never moves bytes from past the end
    EXPECT_EQ(Content(b), "256");

    CBuf r("hello world");
    // The arguments are the new text, the number of bytes it replaces and the position. Text and
    // replaced range may differ in length, so the tail " world" has to move.
    r.ReplaceAt("HELLO THERE", 5, 0); // grows
    EXPECT_EQ(Content(r), "HELLO THERE world");
    r.ReplaceAt("!", 100, 11); // n clamped to the end
    EXPECT_EQ(Content(r), "HELLO THERE!");
    r.ReplaceAt("", 6, 0);
    EXPECT_EQ(Content(r), "THERE!");
}

TEST(BufBuild, ReplaceNextAndAll)
{
    CBuf b("aXbxc");
    // The result is the position just behind the replacement: the match at 3 plus two new bytes
    // gives 5. A caller can go on from there without meeting its own output.
    EXPECT_EQ(b.ReplaceNext("x", "--", 0, -1, true), 5); // case-sensitive: the lower x
    EXPECT_EQ(Content(b), "aXb--c");
    EXPECT_EQ(b.ReplaceNext("X", "", 0, -1, false), 1);
    EXPECT_EQ(Content(b), "ab--c");
    EXPECT_EQ(b.ReplaceNext("c", "C", 0, 3, true), -1); // must begin before the limit
    EXPECT_EQ(b.ReplaceNext("zz", "C", 0, -1, true), -1);

    // A replacement may form a new match with what follows: "///" first becomes "//" and must
    // still end as "/". Where the replacement contains the find text, its bytes must be skipped
    // instead, so "aaa" ends with six letters.
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"///", "//", "/", "/"},
        {"a////b//c", "//", "/", "a/b/c"},
        {"/././x", "/./", "/", "/x"},
        {"/a/./b/./", "/./", "/", "/a/b/"},
        {"aaa", "a", "aa", "aaaaaa"}, // the replacement holds the find text: no endless loop
        {"abab", "ab", "xaby", "xabyxaby"},
        {"no match", "zz", "y", "no match"},
        {"abc", "", "y", "abc"}, // an empty find text replaces nothing
        {"a.b.c", ".", "", "abc"},
    };
    for (const Case& c : cases) {
        CBuf t(c.text);
        t.ReplaceAll(c.find, c.replacement);
        EXPECT_EQ(Content(t), c.expected) << c.text << " " << c.find;
    }
    CBuf s("a\\b\\c");
    s.ReplaceChar('\\', '/');
    EXPECT_EQ(Content(s), "a/b/c");
}

TEST(BufSearch, FindWithStartsAndLimits)
{
    CBuf b("abcabc");
    // A match must begin at or after start and before limit, with -1 for no limit. "bc" lies at 1,
    // so limit 1 misses it and limit 2 finds it. An empty or null text matches at start itself, up
    // to and including the length 6; a negative start counts as 0.
    struct Case {
        const char* text;
        int start;
        int limit;
        int expected;
    } cases[] = {
        {"abc", 0, -1, 0},   {"abc", 1, -1, 3},      {"abc", 4, -1, -1},      {"bc", 0, 1, -1},
        {"bc", 0, 2, 1}, // may run past the limit
        {"", 0, -1, 0},      {"", 4, -1, 4},         {"", 6, -1, 6},          {"", 7, -1, -1},
        {nullptr, 2, -1, 2}, {"abcabcd", 0, -1, -1}, {"abcabcd", 0, 100, -1}, // longer than the content
        {"c", 0, -1, 2},     {"ABC", 0, -1, -1},     {"abc", -5, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.Find(c.text, c.start, c.limit), c.expected)
            << (c.text ? c.text : "(null)") << " " << c.start << " " << c.limit;
    CBuf empty;
    // Without content even the empty text is not found, unlike a start at the end of a filled
    // buffer.
    EXPECT_EQ(empty.Find(""), -1);
    EXPECT_EQ(empty.FindNoCase(""), -1);
    EXPECT_EQ(b.FindNoCase("CA"), 2);
    EXPECT_EQ(b.FindNoCase("BC", 2), 4);
    // A NUL in the content ends the comparison.
    CBuf nul = Bytes(std::string("ab\0cd", 5));
    EXPECT_EQ(nul.Find("b"), 1);
    EXPECT_EQ(nul.Find("bc"), -1);
    // The search itself goes on behind the NUL; only a match cannot run across it.
    EXPECT_EQ(nul.Find("cd"), 3);
}

TEST(BufSearch, FindCharOneOfLastOf)
{
    CBuf b("a,b;c,d");
    EXPECT_EQ(b.FindChar(','), 1);
    EXPECT_EQ(b.FindChar(',', 2), 5);
    EXPECT_EQ(b.FindChar(',', 2, 5), -1);
    EXPECT_EQ(b.FindChar('a', 1), -1);
    EXPECT_EQ(b.FindOneOf(";,", 2), 3);
    EXPECT_EQ(b.FindOneOf("xyz"), -1);
    EXPECT_EQ(b.FindLastOf(",;"), 5);
    // The upper bound is exclusive: the comma at 5 falls out and the semicolon at 3 is the last
    // one left.
    EXPECT_EQ(b.FindLastOf(",;", 0, 5), 3);
    EXPECT_EQ(b.FindLastOf(",;", 4, 5), -1);
    EXPECT_EQ(b.FindLastOf(",", 7), -1); // lower at the length
    EXPECT_EQ(b.FindLastOf(",", 0, 100), 5);
    CBuf empty;
    EXPECT_EQ(empty.FindLastOf(","), -1);
    // A NUL byte is a member of every set.
    CBuf nul = Bytes(std::string("ab\0cd", 5));
    EXPECT_EQ(nul.FindOneOf("x"), 2);
    EXPECT_EQ(nul.FindLastOf("x"), 2);
}

TEST(BufCompare, EqualsStartsEnds)
{
    CBuf inner = Bytes(std::string("abc\0d", 5));
    // Equality looks at the content up to its first NUL, so the two bytes behind "abc" do not
    // count.
    EXPECT_TRUE(inner.Equals("abc"));
    EXPECT_FALSE(inner.Equals("abcd"));
    EXPECT_FALSE(inner.Equals("ab"));
    CBuf b("Content-Type");
    EXPECT_TRUE(b.Equals("Content-Type"));
    EXPECT_FALSE(b.Equals("content-type"));
    EXPECT_FALSE(b.Equals("Content"));
    EXPECT_FALSE(b.Equals(nullptr));
    EXPECT_TRUE(CBuf().Equals(""));
    EXPECT_TRUE(b.StartsWith("Content"));
    EXPECT_FALSE(b.StartsWith("content"));
    EXPECT_TRUE(b.StartsWithNoCase("content-"));
    EXPECT_TRUE(b.StartsWith(""));
    EXPECT_FALSE(b.StartsWith("Content-Type-X"));
    EXPECT_FALSE(b.StartsWith(nullptr));
    EXPECT_TRUE(b.EndsWith("Type"));
    EXPECT_FALSE(b.EndsWith("type"));
    EXPECT_TRUE(b.EndsWithNoCase("-TYPE"));
    // The text is one byte longer than the content; comparing from the end must not reach in front
    // of the buffer.
    EXPECT_FALSE(b.EndsWith("xContent-Type"));
    EXPECT_FALSE(b.EndsWithNoCase(nullptr));
}

TEST(BufCompare, IsTerminated)
{
    EXPECT_FALSE(CBuf().IsTerminated());
    EXPECT_TRUE(Bytes(std::string("ab\0", 3)).IsTerminated());
    CBuf t("ab"); // the constructor leaves a NUL inside the storage
    EXPECT_TRUE(t.IsTerminated());
    CBuf full("ab", 2); // storage ends with the content
    EXPECT_FALSE(full.IsTerminated());
    // GetText puts a NUL behind the content, making room when the storage is full, and does not
    // count it in the length.
    full.GetText();
    EXPECT_TRUE(full.IsTerminated());
}

TEST(BufClean, TrimAndRemoveNonPrintable)
{
    CBuf b("  \t value \r\n");
    // The trims return how many bytes they removed: two blanks, a tab and a blank make 4.
    EXPECT_EQ(b.TrimLeft(" \t"), 4);
    EXPECT_EQ(b.TrimRight(" \r\n"), 3);
    EXPECT_EQ(Content(b), "value");
    CBuf nul = Bytes(std::string("\0\0x\0", 4)); // NUL counts as a member of every set
    EXPECT_EQ(nul.TrimLeft("y"), 2);
    EXPECT_EQ(nul.TrimRight(nullptr), 1);
    EXPECT_EQ(Content(nul), "x");
    CBuf all("   ");
    EXPECT_EQ(all.TrimRight(" "), 3);
    EXPECT_TRUE(all.IsEmpty());

    // The literal is split because a hexadecimal escape takes every hex digit that follows:
    // "\x7fc" would be read as one escape.
    const std::string mixed("a\x01 b\x7f"
                            "c\xe9\td~");
    CBuf low = Bytes(mixed);
    // Without the flag only 0x01 and the tab go. With it 0x7F and 0xE9 go as well, which makes 4.
    EXPECT_EQ(low.RemoveNonPrintable(false), 2);
    EXPECT_EQ(Content(low), "a b\x7f"
                            "c\xe9"
                            "d~");
    CBuf high = Bytes(mixed);
    EXPECT_EQ(high.RemoveNonPrintable(true), 4);
    EXPECT_EQ(Content(high), "a bcd~");
}

TEST(BufText, LowerTextAndStrings)
{
    CBuf b = Bytes(std::string("MiXeD\0UPPER", 11));
    b.MakeLower();
    EXPECT_EQ(Content(b), std::string("mixed\0UPPER", 11)); // up to the first NUL
    CBuf t("x", 1);
    EXPECT_STREQ(t.GetText(), "x");
    EXPECT_EQ(t.GetLength(), 1);

    CBuf list = Bytes(std::string("a\0bb\0ccc", 8));
    EXPECT_EQ(list.CountStrings(), 3);
    EXPECT_STREQ(list.GetNthString(0), "a");
    EXPECT_STREQ(list.GetNthString(1), "bb");
    EXPECT_STREQ(list.GetNthString(2), "ccc");
    // An index past the last string gives the end of the content, not null, so the test compares
    // the pointer and does not read through it.
    EXPECT_EQ(list.GetNthString(3), list.GetData() + list.GetLength());
    EXPECT_EQ(list.GetNthString(9), list.GetData() + list.GetLength());
    // A NUL ends a string and does not start another: "a\0" holds one and "\0\0" two empty ones. A
    // last string without a NUL still counts.
    struct Case {
        std::string bytes;
        int count;
    } counts[] = {
        {"", 0}, {std::string("a\0b", 3), 2}, {std::string("a\0", 2), 1}, {std::string("\0\0", 2), 2}, {"abc", 1}};
    for (const Case& c : counts)
        EXPECT_EQ(Bytes(c.bytes).CountStrings(), c.count);
}

TEST(BufText, ExtensionsSplitAtTheLastBackslashOnly)
{
    // The strips flag tells whether a dot was found, not whether an extension was: "trailing." has
    // an empty extension but loses its dot.
    struct Case {
        const char* path;
        const char* extension;
        bool strips;
        const char* stripped;
    } cases[] = {
        {"dir\\file.TXT", "txt", true, "dir\\file"},
        {"dir.d\\file", "", false, "dir.d\\file"},
        {"a.b/x", "b/x", true, "a"}, // a forward slash is no separator
        {"archive.tar.GZ", "gz", true, "archive.tar"},
        {"noext", "", false, "noext"},
        {"trailing.", "", true, "trailing"},
        {"", "", false, ""},
    };
    for (const Case& c : cases) {
        CBuf b(c.path);
        // The extension is read first, because StripExtension changes the buffer.
        EXPECT_EQ(Content(b.GetExtension()), c.extension) << c.path;
        EXPECT_EQ(b.GetExtension().GetGrowStep(), 32u);
        EXPECT_EQ(b.StripExtension(), c.strips) << c.path;
        EXPECT_EQ(Content(b), c.stripped) << c.path;
    }
}

TEST(BufText, DecodeEscapes)
{
    // In "%2541" the "%25" gives '%', and decoding goes on behind it, so "41" stays text. The ':'
    // in "%3:" directly follows '9' in ASCII and must not pass for a digit.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%2Fb%2", "a/b%2"}, // an incomplete escape at the end stays
        {"%2541", "%41"},     // a produced byte is not decoded again
        {"%zz", "%zz"},       {"%3:", "%3:"}, {"%41%42%43", "ABC"}, {"%4a%4A", "JJ"}, {"100%", "100%"},
        {"%20x", " x"},       {"", ""},
    };
    for (const Case& c : cases) {
        CBuf b(c.in);
        b.DecodeEscapes("%");
        EXPECT_EQ(Content(b), c.out) << c.in;
        // Decoding shortens the content, so the NUL has to be set again at the new end.
        EXPECT_EQ(b.GetData()[b.GetLength()], '\0');
    }
    CBuf nul("%00end");
    nul.DecodeEscapes("%");
    EXPECT_EQ(Content(nul), std::string("\0end", 4));
    CBuf longer("x#U41y");
    // The escape's opening may be longer than one character, and its letter matches in either
    // case.
    longer.DecodeEscapes("#u");
    EXPECT_EQ(Content(longer), "xAy");
}

} // namespace

#include "tests/core/memarchive.h"

namespace
{

using coretest::Loaded;
using coretest::Stored;
using coretest::U32;

TEST(BufArchive, WriteForm)
{
    // The stored form is a four-byte length, lowest byte first, then the content without a NUL.
    EXPECT_EQ(Stored([](CArchive& ar) { CBuf("abc").Write(ar); }), std::string("\x03\0\0\0abc", 7));
    EXPECT_EQ(Stored([](CArchive& ar) { CBuf().Write(ar); }), std::string(4, '\0'));
    // 300 does not fit into one length byte, and the NUL at 7 must not cut the content short.
    std::string big(300, 'x');
    big[7] = '\0';
    EXPECT_EQ(Stored([&](CArchive& ar) { Bytes(big).Write(ar); }), U32(300) + big);
}

TEST(BufArchive, ReadRoundTripAndEmpty)
{
    // Three records lie back to back, so a read that took a byte too many or too few would spoil
    // the next one. The final 0 says that nothing was left over.
    const std::string bytes = std::string("\x03\0\0\0abc", 7) + U32(0) + U32(2) + std::string("\0z", 2);
    CBuf a, b("old"), c(0, 7);
    bool ra = false, rb = false, rc = false;
    EXPECT_EQ(Loaded(bytes,
                     [&](CArchive& ar) {
                         ra = a.Read(ar);
                         rb = b.Read(ar);
                         rc = c.Read(ar);
                     }),
              0u);
    EXPECT_TRUE(ra);
    EXPECT_EQ(Content(a), "abc");
    EXPECT_TRUE(rb); // a stored length of 0: empty and true
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(rc);
    EXPECT_EQ(Content(c), std::string("\0z", 2));
    EXPECT_EQ(c.GetGrowStep(), 7u); // the buffer keeps its own step
}

TEST(BufArchive, ShortReadFailsAndLeavesTheBufferEmpty)
{
    CBuf b("previous");
    bool ok = true;
    // Five bytes are announced and three follow. Neither the partial bytes nor the previous
    // content may remain.
    Loaded(U32(5) + "abc", [&](CArchive& ar) { ok = b.Read(ar); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetCapacity(), 0);
}

TEST(BufArchive, HostileLengthAsksForNothing)
{
    coretest::AddressSpaceCap cap;
    // The control check makes sense only where the cap could be set. It shows that a 1 GiB request
    // really throws, so the reads below cannot have tried one unnoticed.
    if (cap.IsSet()) {
        EXPECT_THROW(CBuf(nullptr, 0x40000000), CMemoryException); // the cap does bite
    }
    // As an int the first length would be negative, the second is the largest possible, and 9 is
    // just one more than the 8 bytes that follow.
    for (uint32_t length : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x40000000u, 9u}) {
        CBuf b("previous");
        bool ok = true;
        unsigned long long left = Loaded(U32(length) + "12345678", [&](CArchive& ar) { ok = b.Read(ar); });
        EXPECT_FALSE(ok) << length;
        EXPECT_TRUE(b.IsEmpty());
        EXPECT_EQ(left, 0u); // the data is used up, as by any short read
    }
}

TEST(BufArchive, LengthNoBufferCanHoldFailsInAFileLongEnoughForIt)
{
    // 2 GiB announced and present: no buffer holds it, and it must fail as a short read rather
    // than reach a negative int length.
    coretest::VirtualFile file(U32(0x80000000u), 4 + 0x80000000ULL + 8);
    CArchive ar(&file, CArchive::load);
    CBuf b("previous");
    EXPECT_FALSE(b.Read(ar));
    EXPECT_TRUE(b.IsEmpty());
    // The failed read uses up the file to its end, including the eight bytes behind the announced
    // content.
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(BufArchive, MissingLengthIsTheArchivesEndOfFile)
{
    CBuf b;
    // Only two of the four length bytes exist. This throws, whereas missing content makes Read
    // return false.
    EXPECT_THROW(Loaded(std::string("\x01\0", 2), [&](CArchive& ar) { b.Read(ar); }), CArchiveException);
}

} // namespace
