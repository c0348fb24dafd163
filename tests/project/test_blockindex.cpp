// CBlockIndexedArray: the database's indexed array against a model (std::map) through every
// insertion order, block splits at the edges, loading with duplicates, reallocation and hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "project/blockindex.h"
#include "tests/core/memarchive.h"

namespace
{

struct Less {
    int operator()(const uint32_t& a, const uint32_t& b) const { return a < b ? -1 : (b < a ? 1 : 0); }
};
using Table = CBlockIndexedArray<uint32_t, Less>;
const int B = Table::BLOCK;

// The index holds every element once, in ascending order, and each is found at its number.
void ExpectConsistent(Table& t)
{
    ASSERT_EQ(t.GetIndexCount(), t.GetCount());
    std::vector<int> seen(static_cast<size_t>(t.GetCount()), 0);
    for (int i = 0; i < t.GetIndexCount(); ++i) {
        int n = t.GetIndexed(i);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, t.GetCount());
        ++seen[static_cast<size_t>(n)];
        if (i > 0) {
            ASSERT_LE(t[t.GetIndexed(i - 1)], t[n]) << i;
        }
    }
    for (int s : seen)
        ASSERT_EQ(s, 1);
    for (int n = 0; n < t.GetCount(); ++n)
        ASSERT_EQ(t[t.FindOrInsert(t[n], false)], t[n]);
}

std::vector<uint32_t> Order(const std::string& name, int n)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<uint32_t>(i) * 2 + 10);
    if (name == "descending")
        std::reverse(v.begin(), v.end());
    if (name == "random") {
        unsigned seed = 99;
        for (size_t i = v.size(); i > 1; --i) {
            seed = seed * 1103515245u + 12345u;
            std::swap(v[i - 1], v[(seed >> 8) % i]);
        }
    }
    if (name == "halves") // the upper half first, then the lower: every insert lands before the rest
        std::rotate(v.begin(), v.begin() + n / 2, v.end());
    if (name == "front and back") // alternately below and above everything so far
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t>(i)] = static_cast<uint32_t>(i % 2 ? 100000 + i : 100000 - i);
    return v;
}

} // namespace

TEST(BlockIndex, EveryInsertionOrderAgainstAModel)
{
    for (const char* name : {"ascending", "descending", "random", "halves", "front and back"}) {
        for (int n : {1, B - 1, B, B + 1, 5 * B + 7}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(n));
            Table t(0, 64);
            std::map<uint32_t, int> model;
            for (uint32_t v : Order(name, n)) {
                // Each value twice: the second time it is found, nothing is added.
                for (int again = 0; again < 2; ++again) {
                    auto it = model.find(v);
                    int expect = it == model.end() ? static_cast<int>(model.size()) : it->second;
                    ASSERT_EQ(t.FindOrInsert(v, true), expect);
                    model.emplace(v, expect);
                }
            }
            ASSERT_EQ(t.GetCount(), static_cast<int>(model.size()));
            int i = 0;
            for (const auto& entry : model)
                ASSERT_EQ(t.GetIndexed(i++), entry.second);
            ExpectConsistent(t);
            // Absent keys below, between and above the elements are not found and add nothing.
            for (uint32_t absent : {0u, 11u, 4000000u})
                EXPECT_EQ(t.FindOrInsert(absent, false), -1);
            EXPECT_EQ(t.GetCount(), static_cast<int>(model.size()));
        }
    }
}

TEST(BlockIndex, BlocksStayFullWhenAddedInOrder)
{
    // Appending past the last block starts a new one, so an ascending fill leaves full blocks;
    // inserting into full blocks splits them, which leaves them at least half full.
    Table ascending;
    for (uint32_t v : Order("ascending", 10 * B))
        ascending.FindOrInsert(v, true);
    EXPECT_EQ(ascending.GetBlockCount(), 10);
    Table random;
    for (uint32_t v : Order("random", 10 * B))
        random.FindOrInsert(v, true);
    EXPECT_GE(random.GetBlockCount(), 11);
    EXPECT_LE(random.GetBlockCount(), 20);
}

TEST(BlockIndex, LoadedElementsAreIndexedThenGrow)
{
    // A loaded array may hold its elements in any order, equal ones too (a damaged file): each is
    // indexed once and an equal key finds one of them.
    std::vector<uint32_t> loaded;
    for (int i = 0; i < 3 * B; ++i)
        loaded.push_back(static_cast<uint32_t>((i * 7919) % (2 * B)));
    std::string bytes = coretest::U32(static_cast<uint32_t>(loaded.size()));
    for (uint32_t v : loaded)
        bytes += coretest::U32(v);
    Table t;
    coretest::Loaded(bytes, [&](CArchive& ar) { ASSERT_TRUE(t.Read(ar)); });
    ASSERT_EQ(t.GetCount(), 3 * B);
    ExpectConsistent(t);
    EXPECT_EQ(t.GetBlockCount(), 3); // rebuilt in full blocks
    for (uint32_t v : {5u, 3000000u, 1u})
        EXPECT_EQ(t[t.FindOrInsert(v, true)], v);
    ExpectConsistent(t);
    // The archive form is the elements in order of addition.
    std::string saved = coretest::Stored([&](CArchive& ar) { t.Write(ar); });
    EXPECT_EQ(saved.substr(4, bytes.size() - 4), bytes.substr(4));

    // Cut short, the read fails and leaves nothing behind.
    Table cut;
    coretest::Loaded(bytes.substr(0, bytes.size() - 1), [&](CArchive& ar) { EXPECT_FALSE(cut.Read(ar)); });
    EXPECT_EQ(cut.GetCount(), 0);
    EXPECT_EQ(cut.GetIndexCount(), 0);
}

TEST(BlockIndex, ReallocateAndAttachKeepTheIndex)
{
    Table t(0, 16);
    for (uint32_t v : Order("random", 3 * B))
        t.FindOrInsert(v, true);
    t.Reallocate(t.GetCount() + 100, 32);
    EXPECT_EQ(t.GetGrowStep(), 32u);
    ExpectConsistent(t);
    // Cutting elements off rebuilds the index from those that stay.
    t.Reallocate(B + 3);
    EXPECT_EQ(t.GetCount(), B + 3);
    ExpectConsistent(t);

    Table other;
    other.Attach(t);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.GetIndexCount(), 0);
    EXPECT_EQ(other.GetCount(), B + 3);
    EXPECT_EQ(other.GetGrowStep(), 32u);
    ExpectConsistent(other);
    // The emptied one works on from nothing.
    EXPECT_EQ(t.FindOrInsert(42, true), 0);
    ExpectConsistent(t);
    other.Free();
    EXPECT_EQ(other.GetIndexCount(), 0);
    EXPECT_EQ(other.FindOrInsert(7, false), -1);
}
