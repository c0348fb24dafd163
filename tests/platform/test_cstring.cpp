/*
 * Checks the character classes of the ASCII helpers and the behaviour of CString, from
 * construction and sharing to searching, editing and formatting. The helpers are compared with
 * plain range tests for all 256 byte values, since they must not depend on a locale. The string
 * tests compare text as C strings where that is enough, and by explicit length where a NUL may sit
 * inside. Several tests change one string after copying it and then look at the other one, because
 * copies share a block until one is written.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ascii.h"
#include "platform/cstring.h"

namespace
{

// Takes the length from the string instead of stopping at the first NUL, so a comparison also sees
// what follows an embedded NUL.
std::string Bytes(const CString& s)
{
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

TEST(Ascii, ClassesCoverExactlyTheAsciiRanges)
{
    for (int c = 0; c < 256; ++c) {
        bool upper = c >= 'A' && c <= 'Z';
        bool lower = c >= 'a' && c <= 'z';
        bool digit = c >= '0' && c <= '9';
        bool xdigit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        bool space = c == ' ' || (c >= 9 && c <= 13);
        unsigned char b = static_cast<unsigned char>(c);
        EXPECT_EQ(IsUpper(b), upper) << c;
        EXPECT_EQ(IsLower(b), lower) << c;
        EXPECT_EQ(IsAlpha(b), upper || lower) << c;
        EXPECT_EQ(IsDigit(b), digit) << c;
        EXPECT_EQ(IsAlnum(b), upper || lower || digit) << c;
        EXPECT_EQ(IsXDigit(b), xdigit) << c;
        EXPECT_EQ(IsSpace(b), space) << c;
        EXPECT_EQ(ToLower(b), upper ? c + 32 : c) << c;
        EXPECT_EQ(ToUpper(b), lower ? c - 32 : c) << c;
        // Setting bit 32 folds upper case hex digits to lower case: 'A' is 65, 65 | 32 is 97, and
        // 97 - 'a' + 10 gives 10. Anything that is no hex digit must give -1.
        EXPECT_EQ(HexValue(b), digit ? c - '0' : xdigit ? (c | 32) - 'a' + 10 : -1) << c;
    }
}

TEST(Ascii, SignedCharsAreTakenAsBytes)
{
    char e_acute = static_cast<char>(0xE9); // negative as a signed char
    EXPECT_FALSE(IsAlpha(e_acute));
    EXPECT_FALSE(IsSpace(static_cast<char>(0xA0)));
    EXPECT_EQ(ToLower(e_acute), 0xE9);
    static_assert(IsDigit('7') && HexValue('F') == 15 && ToUpper('q') == 'Q', "usable in constant expressions");
}

TEST(CString, ConstructionAndEmbeddedNul)
{
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_STREQ(CString().GetString(), "");
    EXPECT_STREQ(static_cast<const char*>(CString(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(Bytes(CString('x', 3)), "xxx");
    EXPECT_TRUE(CString('x', 0).IsEmpty());
    // The explicit length of 4 keeps the bytes after the NUL. A comparison that stopped at the NUL
    // would see just "a" and call the strings below equal.
    CString withNul("a\0b\xff", 4);
    EXPECT_EQ(withNul.GetLength(), 4);
    EXPECT_EQ(Bytes(withNul), std::string("a\0b\xff", 4));
    EXPECT_NE(withNul, CString("a"));
    EXPECT_TRUE(CString("a") < withNul);
    EXPECT_EQ(withNul.Find('b'), 2);
    EXPECT_EQ(withNul.Find("b\xff"), 2);
    EXPECT_EQ(withNul.GetAt(3), '\xff');
}

TEST(CString, CopiesShareUntilOneChanges)
{
    CString a("shared text");
    CString b(a);
    // With two char pointers EXPECT_EQ compares addresses, not text, which is how sharing is
    // observed here.
    EXPECT_EQ(a.GetString(), b.GetString()); // one block
    b.SetAt(0, 'S');
    EXPECT_STREQ(a, "shared text");
    EXPECT_STREQ(b, "Shared text");
    CString c = a;
    c += "!";
    EXPECT_STREQ(a, "shared text");
    EXPECT_STREQ(c, "shared text!");
    CString d = a;
    d.MakeUpper();
    EXPECT_STREQ(a, "shared text");
    // Asking for 40 characters leaves room for the terminator as well, hence the 41 passed to
    // snprintf. The pointer must belong to d alone, or writing through it would change other
    // strings.
    char* p = d.GetBuffer(40);
    EXPECT_NE(p, a.GetString());
    snprintf(p, 41, "%s", "rewritten in place");
    // Without an argument the length is found again from the terminator that snprintf wrote, here
    // 18.
    d.ReleaseBuffer();
    EXPECT_EQ(d.GetLength(), 18);
    EXPECT_STREQ(d, "rewritten in place");
    d.GetBuffer(10);
    // An explicit length cuts the text there, so the first three characters remain.
    d.ReleaseBuffer(3);
    EXPECT_STREQ(d, "rew");
    const CString& same = a;
    a = same; // self-assignment keeps the text
    // The source is the very block that may have to be replaced for growth, so its text must
    // survive until it has been copied.
    a += a;
    EXPECT_STREQ(a, "shared textshared text");
}

TEST(CString, ConcatenationAndComparison)
{
    CString s = CString("ab") + "cd" + 'e' + CString("f");
    EXPECT_STREQ(s, "abcdef");
    EXPECT_STREQ('>' + s, ">abcdef");
    EXPECT_STREQ("<" + s, "<abcdef");
    EXPECT_TRUE(s == "abcdef");
    EXPECT_TRUE("abcdef" == s);
    EXPECT_TRUE(s != "abcdeF");
    EXPECT_LT(s.Compare("abcdeg"), 0);
    EXPECT_GT(s.Compare("abc"), 0);
    EXPECT_EQ(s.CompareNoCase("ABCDEF"), 0);
    EXPECT_LT(s.CompareNoCase("ABCDEFG"), 0);
    EXPECT_NE(CString("\xC9").CompareNoCase("\xE9"), 0); // only ASCII letters fold
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_TRUE(CString("z") < CString("\xE9"));
    CString built;
    for (int i = 0; i < 1000; ++i)
        built += static_cast<char>('a' + i % 26);
    EXPECT_EQ(built.GetLength(), 1000);
    // 999 % 26 is 11, so the last character is 'l'. A lost or doubled append would shift it.
    EXPECT_EQ(built[999], 'a' + 999 % 26);
}

TEST(CString, PiecesAndSearches)
{
    // Offsets used below: the slashes are at 4 and 7, "file" starts at 8, the dot is at 12, and
    // the length is 16.
    CString s("path/to/file.txt");
    EXPECT_STREQ(s.Left(4), "path");
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_STREQ(s.Left(100), "path/to/file.txt");
    EXPECT_STREQ(s.Right(3), "txt");
    EXPECT_STREQ(s.Right(100), "path/to/file.txt");
    EXPECT_STREQ(s.Mid(5), "to/file.txt");
    EXPECT_STREQ(s.Mid(5, 2), "to");
    // A negative start counts as 0 and does not shorten the count, so four characters still come
    // back.
    EXPECT_STREQ(s.Mid(-3, 4), "path");
    EXPECT_STREQ(s.Mid(14, 10), "xt");
    EXPECT_STREQ(s.Mid(16), "");
    EXPECT_STREQ(s.Mid(40), "");
    EXPECT_EQ(s.Find('/'), 4);
    EXPECT_EQ(s.Find('/', 5), 7);
    EXPECT_EQ(s.Find('/', 8), -1);
    EXPECT_EQ(s.Find("file"), 8);
    EXPECT_EQ(s.Find("t", 13), 13);
    EXPECT_EQ(s.Find("txt!"), -1);
    EXPECT_EQ(s.Find(""), 0);
    // An empty needle is found at any start up to and including the length; 16 is the end of the
    // text and 17 lies beyond it.
    EXPECT_EQ(s.Find("", 16), 16);
    EXPECT_EQ(s.Find("", 17), -1);
    EXPECT_EQ(s.ReverseFind('/'), 7);
    EXPECT_EQ(s.ReverseFind('#'), -1);
    EXPECT_EQ(s.FindOneOf("._"), 12);
    EXPECT_EQ(s.FindOneOf(""), -1);
    EXPECT_EQ(CString().Find('a'), -1);
}

TEST(CString, CaseTrimAndReplace)
{
    CString s("MiXeD \xC9t\xE9");
    s.MakeLower();
    EXPECT_STREQ(s, "mixed \xC9t\xE9");
    s.MakeUpper();
    EXPECT_STREQ(s, "MIXED \xC9T\xE9");

    CString t(" \t\r\n text \v\f");
    t.TrimLeft();
    EXPECT_STREQ(t, "text \v\f");
    t.TrimRight();
    EXPECT_STREQ(t, "text");
    CString u("xxaxyx");
    u.TrimLeft('x');
    EXPECT_STREQ(u, "axyx");
    // The argument is a set of characters, not a suffix: x, y and x are taken off in turn until
    // 'a' stops it.
    u.TrimRight("xy");
    EXPECT_STREQ(u, "a");
    CString blank("   ");
    blank.Trim();
    EXPECT_TRUE(blank.IsEmpty());

    CString r("a//b///c");
    // Matches do not overlap and the result is not searched again: "///" gives one replacement and
    // a left-over slash, so "//" remains.
    EXPECT_EQ(r.Replace("//", "/"), 2);
    EXPECT_STREQ(r, "a/b//c");
    EXPECT_EQ(r.Replace('/', '\\'), 3);
    EXPECT_STREQ(r, "a\\b\\\\c");
    EXPECT_EQ(r.Replace("", "x"), 0);
    CString grow("aaa");
    // Inserted text must not be searched again, or this replacement would never end.
    EXPECT_EQ(grow.Replace("a", "aa"), 3);
    EXPECT_STREQ(grow, "aaaaaa");
    CString gone("abcabc");
    EXPECT_EQ(gone.Replace("b", nullptr), 2);
    EXPECT_STREQ(gone, "acac");
}

TEST(CString, FormatMeasuresItsOutput)
{
    CString s;
    s.Format("%d-%s-%c-%05.1f", -42, "x", 'y', 3.14159);
    EXPECT_STREQ(s, "-42-x-y-003.1");
    std::string longText(5000, 'q');
    s.Format("[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(Bytes(s), "[" + longText + "]");
    // The copy holds the long text while s is formatted anew, so Format must not write into a
    // shared block.
    CString copy = s;
    s.Format("%u", 7u);
    EXPECT_STREQ(s, "7");
    EXPECT_EQ(copy.GetLength(), 5002);
}

} // namespace
