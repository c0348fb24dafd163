// CBufArray, CDWordSet, CPairMap and CIndexedArray: order, lookup by bisection, archive forms.
#include "core/base/buf.h"
#include "core/base/dwordset.h"
#include "core/base/indexedarray.h"
#include "core/base/pairmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/core/memarchive.h"

namespace
{

using coretest::Loaded;
using coretest::Stored;
using coretest::U32;

// The length is passed explicitly, so zero bytes inside a buffer survive the conversion. The empty
// literal stands in for a null data pointer, which std::string must not be given.
std::string Text(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

TEST(BufArray, InsertInTheMiddleKeepsTheOrder)
{
    CBufArray a;
    for (const char* t : {"zero", "one", "three", "four"})
        a.InsertAt(CBuf(t), a.GetCount());
    CBuf two("two");
    // The result is the index of the new element. "three" and "four" move from 2 and 3 to 3 and 4.
    EXPECT_EQ(a.InsertAt(two, 2), 2);
    ASSERT_EQ(a.GetCount(), 5);
    const char* expected[] = {"zero", "one", "two", "three", "four"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(a[i]), expected[i]);
    two.Assign("changed"); // the array holds a copy
    EXPECT_EQ(Text(a[2]), "two");
    EXPECT_NE(a[2].GetData(), two.GetData());
    // The second argument is a number of elements, not an end index: "zero" and "one" go, and
    // three of the five remain.
    a.RemoveAt(0, 2);
    EXPECT_EQ(Text(a[0]), "two");
    EXPECT_EQ(a.GetCount(), 3);
}

TEST(BufArray, CopiesAttachAndGrids)
{
    CBufArray a(0, 0);
    a.InsertAt(CBuf("x"), 0);
    a.Reserve(10);
    EXPECT_EQ(a.GetCapacity(), 10);
    EXPECT_EQ(a[5].GetGrowStep(), 32u); // spare slots are default buffers

    CBufArray copy(a);
    // A copied array must own separate characters, so the pointers have to differ while the text
    // stays equal.
    EXPECT_NE(copy[0].GetData(), a[0].GetData());
    EXPECT_EQ(Text(copy[0]), "x");

    CBufArray taker;
    // Attach takes the contents over and leaves the source empty, unlike the copy above, which
    // leaves the source as it was.
    taker.Attach(a);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(Text(taker[0]), "x");
    taker.Free();
    EXPECT_EQ(taker.GetCapacity(), 0);

    // The probe grid of image maps: an array of buffer arrays, grown one row at a time.
    CGrowArray<CBufArray> grid(0, 0);
    // Row n gets n + 1 cells holding row * 10 + col, so cell [3][1] is "31". The local line dies
    // at the end of each pass, so the grid has to keep its own copy of the row and its buffers.
    for (int row = 0; row < 10; ++row) {
        CBufArray line(0, 0);
        for (int col = 0; col <= row; ++col)
            line.InsertAt(CBuf(std::to_string(row * 10 + col).c_str()), col);
        grid.Add(line);
    }
    EXPECT_EQ(Text(grid[9][9]), "99");
    EXPECT_EQ(Text(grid[3][1]), "31");
}

TEST(DWordSet, FindAddsInOrder)
{
    CDWordSet s;
    // Without the second argument Find only looks up and gives -1 for an absent value. With true
    // it inserts the value and returns the position it took.
    EXPECT_EQ(s.Find(5), -1);
    EXPECT_EQ(s.Find(5, true), 0);
    EXPECT_EQ(s.Find(1, true), 0);
    EXPECT_EQ(s.Find(9, true), 2); // larger than all: appended at the old count
    EXPECT_EQ(s.Find(7, true), 2);
    EXPECT_EQ(s.Find(0xFFFFFFFFu, true), 4); // unsigned order
    EXPECT_EQ(s.Find(0x80000000u, true), 4);
    EXPECT_EQ(s.Find(7, true), 2); // present: not added again
    EXPECT_EQ(s.GetCount(), 6);
    const uint32_t expected[] = {1, 5, 7, 9, 0x80000000u, 0xFFFFFFFFu};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s[i], expected[i]);
    EXPECT_TRUE(s.Remove(7));
    EXPECT_FALSE(s.Remove(7));
    // Removal closes the gap: 9 was at index 3 behind 1, 5 and 7, and now stands at 2.
    EXPECT_EQ(s.Find(9), 2);
}

TEST(DWordSet, AgreesWithAStandardSet)
{
    // A fixed seed makes the sequence the same on each run, so a mismatch can be reproduced.
    std::mt19937 rng(12345);
    CDWordSet s(0, 0);
    std::set<uint32_t> model;
    for (int i = 0; i < 3000; ++i) {
        // Drawing 3000 times from 2000 values makes repeats certain, so both adding and finding an
        // existing value are exercised.
        uint32_t v = rng() % 2000;
        if (rng() % 4 == 0) {
            EXPECT_EQ(s.Remove(v), model.erase(v) == 1);
        } else {
            int at = s.Find(v, true);
            model.insert(v);
            // The index in the set must equal the rank in the model. The model insert has to come
            // first, or a new value would be looked up as end() and give the wrong distance.
            ASSERT_EQ(at, static_cast<int>(std::distance(model.begin(), model.find(v))));
        }
    }
    ASSERT_EQ(s.GetCount(), static_cast<int>(model.size()));
    // This form of std::equal takes no end for the second range, so the size assertion before it
    // is what keeps the model iterator in bounds.
    EXPECT_TRUE(std::equal(s.begin(), s.end(), model.begin()));
    for (uint32_t v = 0; v < 2000; ++v)
        EXPECT_EQ(s.Find(v) >= 0, model.count(v) == 1);
}

TEST(DWordSet, ArchiveForm)
{
    CDWordSet s;
    s.Find(0x01020304, true);
    s.Find(7, true);
    const std::string bytes = Stored([&](CArchive& ar) { s.Serialize(ar); });
    // The layout is the count, then the values in ascending order, so 7 comes first although it
    // was added second.
    EXPECT_EQ(bytes, U32(2) + U32(7) + U32(0x01020304));
    CDWordSet back;
    // A value present before loading must vanish, which shows that loading replaces the contents
    // instead of merging into them.
    back.Find(99, true);
    EXPECT_EQ(Loaded(bytes, [&](CArchive& ar) { back.Serialize(ar); }), 0u);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back[0], 7u);
    EXPECT_EQ(back[1], 0x01020304u);
}

TEST(DWordSet, HostileCountAsksForNothing)
{
    coretest::AddressSpaceCap cap;
    // Only 8 bytes follow the count. 0x40000000 values of 4 bytes make 2^32, which would wrap to 0
    // in 32-bit arithmetic; a count of 3 needs 12 bytes and misses by just one value.
    for (uint32_t count : {0xFFFFFFFFu, 0x40000000u, 3u}) {
        CDWordSet s;
        s.Find(1, true);
        unsigned long long left = Loaded(U32(count) + U32(5) + U32(6), [&](CArchive& ar) { s.Serialize(ar); });
        EXPECT_EQ(s.GetCount(), 0) << count;
        EXPECT_EQ(left, 0u); // used up, so the caller's next read fails as after any short read
    }
}

TEST(DWordSet, CountPastTheIntRangeInAFileLongEnoughForIt)
{
    // 2^31 values, and 8 GiB of data behind them: the count must not turn into a negative int
    // (which once skipped the room-making and grew the set value by value).
    coretest::AddressSpaceCap cap;
    // The ULL suffixes matter: 4 * 0x80000000 in 32-bit unsigned arithmetic is 0. With the full
    // length present, comparing the count with the remaining bytes cannot reject it, so the int
    // limit itself has to.
    coretest::VirtualFile file(U32(0x80000000u), 4 + 4ULL * 0x80000000ULL);
    CArchive ar(&file, CArchive::load);
    CDWordSet s;
    s.Find(1, true);
    s.Serialize(ar);
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(PairMap, OrderByKeyThenValue)
{
    CPairMap m;
    // {2, 9} occurs twice, so seven insertions leave six pairs. 0xFFFFFFFF appears both as key and
    // as value to check unsigned order in either field.
    const CPair pairs[] = {{5, 1}, {2, 9}, {5, 0}, {2, 3}, {0xFFFFFFFFu, 0}, {5, 0xFFFFFFFFu}, {2, 9}};
    for (const CPair& p : pairs)
        m.Find(p, true);
    const CPair expected[] = {{2, 3}, {2, 9}, {5, 0}, {5, 1}, {5, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0}};
    ASSERT_EQ(m.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m[i].key, expected[i].key) << i;
        EXPECT_EQ(m[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(m.Find(CPair{5, 1}), 3);
    EXPECT_EQ(m.Find(CPair{5, 2}), -1);
    EXPECT_EQ(m.GetCount(), 6);

    // FindKey ignores the value, and three pairs with key 5 occupy positions 2 to 4. Which of them
    // the search meets is not fixed, so the test accepts that range.
    int k = m.FindKey(CPair{5, 12345});
    ASSERT_GE(k, 2);
    EXPECT_LE(k, 4);
    EXPECT_EQ(m[k].key, 5u);
    EXPECT_EQ(m.FindKey(CPair{3, 0}), -1);
    EXPECT_EQ(m.FindKey(CPair{3, 8}, true), 2); // absent key: the given pair goes in its place
    EXPECT_EQ(m[2].value, 8u);

    // The table counts on {3, 8} having just been added, which makes seven pairs. For {5, 2} five
    // pairs are smaller, namely {2, 3}, {2, 9}, {3, 8}, {5, 0} and {5, 1}, so the bound is 5. A
    // pair above the last one gives the count, 7.
    struct Case {
        CPair pair;
        int bound;
    } bounds[] = {{{0, 0}, 0}, {{2, 3}, 0}, {{2, 4}, 1},           {{3, 8}, 2},          {{3, 9}, 3},
                  {{5, 2}, 5}, {{6, 0}, 6}, {{0xFFFFFFFFu, 0}, 6}, {{0xFFFFFFFFu, 1}, 7}};
    for (const Case& c : bounds)
        EXPECT_EQ(m.LowerBound(c.pair), c.bound) << c.pair.key << "," << c.pair.value;
}

TEST(PairMap, AgreesWithAStandardSet)
{
    std::mt19937 rng(777);
    CPairMap m;
    std::set<std::pair<uint32_t, uint32_t>> model;
    for (int i = 0; i < 2000; ++i) {
        CPair p{static_cast<uint32_t>(rng() % 50), static_cast<uint32_t>(rng() % 50)};
        // The bound is taken before the insertion, so pairs not yet present are covered too.
        // Afterwards the answer would merely be the pair's own position.
        int lb = m.LowerBound(p);
        ASSERT_EQ(lb, static_cast<int>(std::distance(model.begin(), model.lower_bound({p.key, p.value}))));
        m.Find(p, true);
        model.insert({p.key, p.value});
    }
    ASSERT_EQ(m.GetCount(), static_cast<int>(model.size()));
    int i = 0;
    for (const auto& e : model) {
        EXPECT_EQ(m[i].key, e.first);
        EXPECT_EQ(m[i].value, e.second);
        ++i;
    }
}

TEST(PairMap, ArchiveFormAndHostileCount)
{
    CPairMap m;
    m.Find(CPair{1, 0x0A0B0C0D}, true);
    m.Find(CPair{0, 2}, true);
    const std::string bytes = Stored([&](CArchive& ar) { m.Serialize(ar); });
    EXPECT_EQ(bytes, U32(2) + U32(0) + U32(2) + U32(1) + U32(0x0A0B0C0D));
    CPairMap back;
    // Loaded returns the number of unread bytes. The count and two pairs take 20 bytes, and the
    // four of "tail" must be left for the next reader.
    EXPECT_EQ(Loaded(bytes + "tail", [&](CArchive& ar) { back.Serialize(ar); }), 4u);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back[1].value, 0x0A0B0C0Du);

    coretest::AddressSpaceCap cap;
    CPairMap hostile;
    // 0x20000000 pairs would be 4 GiB; two pairs are needed and only one and a half are there.
    for (uint32_t count : {0x20000000u, 2u}) {
        // At 8 bytes a pair, 0x20000000 pairs come to 2^32 bytes, a product that becomes 0 if it
        // is held in 32 bits.
        EXPECT_EQ(Loaded(U32(count) + U32(1) + U32(2) + U32(3), [&](CArchive& ar) { hostile.Serialize(ar); }), 0u);
        EXPECT_EQ(hostile.GetCount(), 0);
    }
}

// A 6-byte record with a key at its front, kept by the table in order of addition.
#pragma pack(push, 1)
struct Rec {
    // Packing keeps the fields adjacent: 1 + 2 + 2 + 1 = 6 bytes. With the usual alignment of
    // uint16_t the record would take 8, and the byte strings in the archive test would no longer
    // match.
    uint8_t scheme;
    uint16_t host;
    uint16_t port;
    uint8_t flags;
};
#pragma pack(pop)

// Three-way comparison by scheme, then host, then port. The flags are left out, so {1, 7, 8, 9}
// and {1, 7, 8, 0} count as the same record and a lookup may pass any flags.
struct RecKey {
    int operator()(const Rec& a, const Rec& b) const
    {
        if (a.scheme != b.scheme)
            return a.scheme < b.scheme ? -1 : 1;
        if (a.host != b.host)
            return a.host < b.host ? -1 : 1;
        if (a.port != b.port)
            return a.port < b.port ? -1 : 1;
        return 0;
    }
};

using RecTable = CIndexedArray<Rec, RecKey>;

// Checks that the index is a strictly ascending permutation of the positions. A fatal assertion in
// here returns only from this helper; the calling test goes on.
void ExpectIndexSorted(const RecTable& t)
{
    ASSERT_EQ(t.GetIndexCount(), t.GetCount());
    std::vector<int> seen;
    for (int i = 0; i < t.GetIndexCount(); ++i) {
        int at = t.IndexOf(t.GetIndexed(i));
        ASSERT_GE(at, 0);
        ASSERT_LT(at, t.GetCount());
        seen.push_back(at);
        if (i > 0) {
            EXPECT_LT(RecKey()(*t.GetIndexed(i - 1), *t.GetIndexed(i)), 0);
        }
    }
    // Once sorted, the collected positions must read 0, 1, 2 and so on, which rules out a record
    // that is missing from the index or listed twice.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < static_cast<int>(seen.size()); ++i)
        EXPECT_EQ(seen[i], i);
}

TEST(IndexedArray, FindOrInsertKeepsAdditionOrderAndSortedIndex)
{
    RecTable t(0, 0);
    std::mt19937 rng(4242);
    std::vector<Rec> added;
    for (int i = 0; i < 500; ++i) {
        // At most 3 * 40 = 120 different keys exist for 500 rounds, so many rounds hit a record
        // already stored. The flags carry the low byte of the round number, to tell which draw was
        // kept.
        Rec r{static_cast<uint8_t>(rng() % 3), static_cast<uint16_t>(rng() % 40), static_cast<uint16_t>(80),
              static_cast<uint8_t>(i)};
        int before = t.GetCount();
        int at = t.FindOrInsert(r, true);
        // Only a newly appended record lands at the old count; an existing one returns a smaller
        // position.
        if (at == before) {
            added.push_back(r);
        }
        EXPECT_EQ(RecKey()(t[at], r), 0);
    }
    ASSERT_EQ(t.GetCount(), static_cast<int>(added.size()));
    for (int i = 0; i < t.GetCount(); ++i) {
        EXPECT_EQ(t[i].flags, added[i].flags); // positions are identities: in order of addition
        EXPECT_EQ(t.FindOrInsert(added[i], false), i);
    }
    ExpectIndexSorted(t);
    Rec absent{9, 9, 9, 0};
    EXPECT_EQ(t.FindOrInsert(absent, false), -1);
    EXPECT_EQ(t.GetCount(), static_cast<int>(added.size()));
}

TEST(IndexedArray, ReallocationRepointsTheIndex)
{
    RecTable t(2, 2);
    for (uint16_t h : {30, 10, 20, 40, 0})
        t.FindOrInsert(Rec{1, h, 0, 0}, true);
    const Rec* before = t.GetData();
    // The records move to another block here, so index entries must lead to the new addresses.
    // IndexOf in the helper checks this by turning them back into positions.
    t.Reallocate(64, 5);
    EXPECT_NE(t.GetData(), before);
    EXPECT_EQ(t.GetGrowStep(), 5u);
    ExpectIndexSorted(t);
    EXPECT_EQ(t.FindOrInsert(Rec{1, 20, 0, 0}, false), 2);
    t.Reserve(100);
    ExpectIndexSorted(t);
    t.Reallocate(3); // cuts elements: the index is rebuilt from what stays
    // Positions 0 to 2 stay, holding hosts 30, 10 and 20. Hosts 40 and 0 are gone, and 10 is still
    // found at its old position 1.
    EXPECT_EQ(t.GetCount(), 3);
    ExpectIndexSorted(t);
    EXPECT_EQ(t.FindOrInsert(Rec{1, 40, 0, 0}, false), -1);
    EXPECT_EQ(t.FindOrInsert(Rec{1, 10, 0, 0}, false), 1);
}

TEST(IndexedArray, AttachAndFree)
{
    RecTable a;
    a.FindOrInsert(Rec{1, 1, 1, 1}, true);
    a.FindOrInsert(Rec{0, 1, 1, 2}, true);
    RecTable b;
    b.Attach(a);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetIndexCount(), 0);
    EXPECT_EQ(b.GetCount(), 2);
    ExpectIndexSorted(b);
    // The record with scheme 0 was added second but sorts first, so index entry 0 leads to
    // position 1.
    EXPECT_EQ(b.IndexOf(b.GetIndexed(0)), 1);
    b.Free();
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_EQ(b.GetIndexCount(), 0);
    b.RebuildIndex(); // empty: the index stays untouched
    EXPECT_EQ(b.GetIndexCount(), 0);
}

TEST(IndexedArray, ArchiveFormShortAndHostileReads)
{
    RecTable t;
    t.FindOrInsert(Rec{2, 0x0102, 0x0304, 5}, true);
    t.FindOrInsert(Rec{1, 7, 8, 9}, true);
    const std::string bytes = Stored([&](CArchive& ar) { t.Write(ar); });
    // Records are written in order of addition, without the index, and 0x0102 appears low byte
    // first as 02 01. The explicit length 6 is needed because the second literal contains zero
    // bytes, which would otherwise end it early.
    EXPECT_EQ(bytes, U32(2) + std::string("\x02\x02\x01\x04\x03\x05", 6) + std::string("\x01\x07\0\x08\0\x09", 6));

    RecTable back;
    bool ok = false;
    EXPECT_EQ(Loaded(bytes, [&](CArchive& ar) { ok = back.Read(ar); }), 0u);
    ASSERT_TRUE(ok);
    ASSERT_EQ(back.GetCount(), 2);
    ExpectIndexSorted(back);
    EXPECT_EQ(back.FindOrInsert(Rec{2, 0x0102, 0x0304, 0}, false), 0);
    EXPECT_EQ(back.FindOrInsert(Rec{1, 7, 8, 0}, false), 1);

    // Data stopping inside the last record fails.
    Loaded(bytes.substr(0, bytes.size() - 1), [&](CArchive& ar) { ok = back.Read(ar); });
    EXPECT_FALSE(ok);
    // The table held two records from the previous read; a failed read must leave it empty, not
    // with old or partial contents.
    EXPECT_EQ(back.GetCount(), 0);

    coretest::AddressSpaceCap cap;
    // 0x7FFFFFFF still fits a positive int, so a sign check alone would let it through. It asks
    // for about 12 GiB of records while 16 bytes follow.
    Loaded(U32(0x7FFFFFFF) + bytes, [&](CArchive& ar) { ok = back.Read(ar); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(back.GetCount(), 0);
}

// A string pool's offsets: the comparison looks into the pool's characters.
struct OffsetText {
    // Borrowed, not owned: the buffer must outlive the table. The character pointer is fetched
    // anew in each comparison because appending may move the characters.
    const CBuf* chars;
    int operator()(const uint32_t& a, const uint32_t& b) const
    {
        const unsigned char* base = reinterpret_cast<const unsigned char*>(chars->GetData());
        const unsigned char* x = base + a;
        const unsigned char* y = base + b;
        // The strings must be zero-terminated. The loop ends at the first difference or at a
        // common end, so "fig" against "figs" compares 0 with 's' and gives -1. Unsigned
        // characters put bytes above 0x7F after ASCII.
        while (*x && *x == *y) {
            ++x;
            ++y;
        }
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
};

TEST(IndexedArray, ComparisonWithState)
{
    CBuf chars;
    CIndexedArray<uint32_t, OffsetText> offsets(0, 0, 0, OffsetText{&chars});
    for (const char* word : {"pear", "apple", "fig", "apple", "banana"}) {
        uint32_t at = static_cast<uint32_t>(chars.GetLength());
        // The word must be in the pool before the lookup, since the comparison sees only offsets.
        // The extra byte stores the terminator the comparison stops at.
        chars.AppendBytes(word, static_cast<int>(strlen(word)) + 1);
        int found = offsets.FindOrInsert(at, false);
        if (found >= 0) {
            // The second "apple" is appended at offset 15 and matches the one at 5. Cutting back
            // to 15 lets "banana" start there, so the pool keeps no duplicate.
            chars.SetEnd(static_cast<int>(at)); // already there: cut the tentative copy
            continue;
        }
        offsets.FindOrInsert(at, true);
    }
    ASSERT_EQ(offsets.GetCount(), 4);
    std::vector<std::string> sorted;
    for (int i = 0; i < offsets.GetIndexCount(); ++i)
        sorted.push_back(chars.GetData() + *offsets.GetIndexed(i));
    EXPECT_EQ(sorted, (std::vector<std::string>{"apple", "banana", "fig", "pear"}));
    EXPECT_STREQ(chars.GetData() + offsets[0], "pear");

    // Loading: offsets go in unindexed, then one rebuild sorts them.
    CIndexedArray<uint32_t, OffsetText> loaded(0, 0, 0, OffsetText{&chars});
    for (int i = 0; i < offsets.GetCount(); ++i)
        loaded.AddUnindexed(offsets[i]);
    EXPECT_EQ(loaded.GetIndexCount(), 0);
    loaded.RebuildIndex();
    ASSERT_EQ(loaded.GetIndexCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(*loaded.GetIndexed(i), *offsets.GetIndexed(i));
    // Finds "fig" at offset 11, behind "pear" and "apple" with their terminators. It was the third
    // word added, hence position 2.
    uint32_t fig = static_cast<uint32_t>(chars.Find("fig"));
    EXPECT_EQ(loaded.FindOrInsert(fig, false), 2);
}

} // namespace
