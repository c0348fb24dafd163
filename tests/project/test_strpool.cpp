// String pools: interning, lookups, growth with the sorted index, and the archive form read from
// bytes built by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "project/strpool.h"
#include "tests/core/memarchive.h"

using coretest::Loaded;
using coretest::Stored;
using coretest::U32;

namespace
{

// Copies by length rather than up to a NUL, so the NULs between the texts stay comparable. The
// empty literal stands in when GetData returns null, a pointer std::string must not be given.
std::string Chars(const CStrPool& pool)
{
    return std::string(pool.GetChars().GetData() ? pool.GetChars().GetData() : "", pool.GetChars().GetLength());
}

// The lambda hands Read's result out through ok, which starts as false, so only a Read that
// returned true counts as success.
bool ReadPool(CStrPool& pool, const std::string& bytes)
{
    bool ok = false;
    Loaded(bytes, [&](CArchive& ar) { ok = pool.Read(ar); });
    return ok;
}

} // namespace

TEST(StrPool, InternFindAndCase)
{
    CStrPool pool(4, 16);
    EXPECT_EQ(pool.Intern("www.example.com"), 0);
    EXPECT_EQ(pool.Intern("WWW.example.com"), 1); // case counts
    EXPECT_EQ(pool.Intern(""), 2);
    std::string before = Chars(pool);
    EXPECT_EQ(pool.Intern("www.example.com"), 0);
    EXPECT_EQ(pool.Intern(""), 2);
    EXPECT_EQ(Chars(pool), before) << "a known text leaves the characters as they were";
    EXPECT_EQ(pool.Find("absent"), -1);
    // A stored text's prefix must not match: the comparison has to cover the whole text.
    EXPECT_EQ(pool.Find("www.example.co"), -1);
    EXPECT_EQ(Chars(pool), before) << "Find never adds";
    EXPECT_EQ(pool.Find("WWW.example.com"), 1);
    EXPECT_STREQ(pool.Get(1), "WWW.example.com");
    EXPECT_EQ(pool.GetCount(), 3);
    // Two texts of 15 characters plus a NUL each, then the lone NUL of the empty text: 16 + 16 + 1
    // = 33. Without the explicit length the literal would end at its first NUL.
    EXPECT_EQ(before, std::string("www.example.com\0WWW.example.com\0\0", 33));
}

TEST(StrPool, LengthsAndEmbeddedNul)
{
    CStrPool pool;
    EXPECT_EQ(pool.Intern("abcdef", 3), 0);
    EXPECT_STREQ(pool.Get(0), "abc");
    EXPECT_EQ(pool.Find("abc"), 0);
    // The stored form separates texts by NULs: a NUL inside a text must not make two of it.
    EXPECT_EQ(pool.Intern("ab\0cd", 5), 1);
    EXPECT_STREQ(pool.Get(1), "ab");
    EXPECT_EQ(pool.GetCount(), 2);
    // Null is taken as the empty text, which is new here and so gets the next number.
    EXPECT_EQ(pool.Intern(nullptr), 2);
    EXPECT_STREQ(pool.Get(2), "");
    // A text that lies inside the pool's own characters (which may move while growing).
    for (int i = 0; i < 40; ++i)
        pool.Intern((std::string("t") + std::to_string(i)).c_str());
    EXPECT_EQ(pool.Intern(pool.Get(0)), 0);
}

// The map is the model: its keys sort by unsigned bytes, the order the index must have, and its
// values are the numbers in order of first appearance.
TEST(StrPool, SortedIndexAgainstMap)
{
    CStrPool pool(0, 0);
    std::map<std::string, int> model;
    unsigned seed = 7;
    for (int i = 0; i < 5000; ++i) {
        // Unsigned arithmetic wraps, so every run sees the same texts. With 32 bits, 7 becomes
        // 3429651764, which gives "p893" plus the two high bytes, number 0.
        seed = seed * 1103515245u + 12345u;
        std::string text = "p" + std::to_string(seed % 1777);
        if (seed & 0x100)
            text += "\xC3\xA9"; // high bytes order as unsigned
        auto it = model.find(text);
        // A new text must get the count of texts so far, a repeated one its first number.
        int expect = it == model.end() ? static_cast<int>(model.size()) : it->second;
        ASSERT_EQ(pool.Intern(text.c_str()), expect) << text;
        model.emplace(text, expect);
    }
    ASSERT_EQ(pool.GetCount(), static_cast<int>(model.size()));
    int i = 0;
    // Here i is the place in sorted order and entry.second the number: after interning "b" then
    // "a", place 0 would hold number 1.
    for (const auto& entry : model) {
        EXPECT_EQ(pool.GetSortedNumber(i), entry.second);
        EXPECT_EQ(pool.Find(entry.first.c_str()), entry.second);
        ++i;
    }
    // Reallocation keeps the index order.
    pool.Reallocate(pool.GetCount() + 100, 8);
    EXPECT_EQ(pool.GetOffsetStep(), 8u);
    for (const auto& entry : model)
        ASSERT_EQ(pool.Find(entry.first.c_str()), entry.second);
}

TEST(StrPool, ArchiveFormByHand)
{
    CStrPool pool;
    pool.Intern("b");
    pool.Intern("a");
    pool.Intern("");
    // Text count, byte count (2 + 2 + 1 = 5), then the texts in number order, not sorted.
    std::string expected = U32(3) + U32(5) + std::string("b\0a\0\0", 5);
    EXPECT_EQ(Stored([&](CArchive& ar) { pool.Write(ar); }), expected);

    CStrPool back;
    ASSERT_TRUE(ReadPool(back, expected));
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.Find("b"), 0); // numbers as written
    EXPECT_EQ(back.Find("a"), 1);
    EXPECT_EQ(back.Find(""), 2);
    EXPECT_EQ(back.Intern("c"), 3);
    // Writing a second time gives the same bytes, so Write leaves the pool unchanged.
    EXPECT_EQ(Stored([&](CArchive& ar) { pool.Write(ar); }), expected);

    CStrPool empty;
    ASSERT_TRUE(ReadPool(empty, U32(0) + U32(0)));
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.Find(""), -1);
}

TEST(StrPool, DamagedFormsFail)
{
    // Each text takes at least its NUL, so a valid count never exceeds the byte count and equals
    // the number of NULs.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one string more than counted", U32(2) + U32(6) + std::string("a\0b\0c\0", 6)},
        {"one string fewer than counted", U32(4) + U32(6) + std::string("a\0b\0c\0", 6)},
        {"last text without its NUL", U32(2) + U32(3) + std::string("a\0b", 3)},
        {"characters end early", U32(1) + U32(10) + std::string("abc\0", 4)},
        {"byte count missing", U32(1)},
        {"nothing at all", std::string()},
        {"count beyond the characters", U32(0xFFFFFFF0u) + U32(2) + std::string("a\0", 2)},
        {"huge byte count", U32(1) + U32(0xFFFFFFF0u) + std::string("a\0", 2)},
    };
    coretest::AddressSpaceCap cap;
    for (const Case& c : cases) {
        CStrPool pool;
        // Gives the pool something to lose: a failed read must empty it, not keep the earlier
        // text.
        pool.Intern("left over");
        EXPECT_FALSE(ReadPool(pool, c.bytes)) << c.what;
        EXPECT_EQ(pool.GetCount(), 0) << c.what;
        EXPECT_EQ(pool.GetChars().GetLength(), 0) << c.what;
    }
}

TEST(StrPool, AttachTakesStorageAndSteps)
{
    CStrPool a(16, 512);
    a.Intern("x");
    a.Intern("y");
    CStrPool b(4, 8);
    b.Intern("other");
    b.Attach(a);
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_EQ(b.Find("y"), 1);
    EXPECT_EQ(b.Find("other"), -1);
    EXPECT_EQ(b.GetOffsetStep(), 16u);
    EXPECT_EQ(b.GetCharStep(), 512u);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.Find("x"), -1);
    // The emptied source stays usable and numbers from 0 again.
    EXPECT_EQ(a.Intern("z"), 0);
}
