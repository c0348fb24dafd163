// CGrowArray: growth and reserve rules, insertion and removal, the three element kinds, ownership.
#include "core/base/growarray.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

#include <cstdint>
#include <new>
#include <string>

namespace
{

// Fills an array of step 0 to `count` elements with capacity exactly `count`.
CGrowArray<uint32_t> FullArray(int count)
{
    // Capacity equals count, so the adds below fill the block without growing it, and the next add
    // in a test is the first to need room. Element i holds the value i.
    CGrowArray<uint32_t> a(count, 0);
    for (int i = 0; i < count; ++i)
        a.Add(static_cast<uint32_t>(i));
    return a;
}

TEST(GrowArray, AdaptiveGrowthWhenFull)
{
    struct Case {
        int count;
        // With step 0 a full array grows by an eighth of its count, held between 4 and 1024: 39 /
        // 8 gives 4, 40 / 8 gives 5, and 20000 / 8 would be 2500 but is cut to 1024.
        int growth;
    } cases[] = {{0, 4}, {1, 4}, {39, 4}, {40, 5}, {800, 100}, {8191, 1023}, {8192, 1024}, {20000, 1024}};
    for (const Case& c : cases) {
        CGrowArray<uint32_t> a = FullArray(c.count);
        ASSERT_EQ(a.GetCapacity(), c.count);
        a.Add(7);
        EXPECT_EQ(a.GetCapacity(), c.count + c.growth) << "count " << c.count;
        EXPECT_EQ(a.GetCount(), c.count + 1);
        EXPECT_EQ(a[c.count], 7u);
        if (c.count > 0) {
            EXPECT_EQ(a[c.count - 1], static_cast<uint32_t>(c.count - 1));
        }
    }
}

TEST(GrowArray, FixedStepGrowth)
{
    CGrowArray<uint16_t> a(0, 10);
    for (int i = 0; i < 11; ++i)
        a.Add(static_cast<uint16_t>(i));
    // The eleventh element finds the first ten slots full and adds a second step of ten.
    EXPECT_EQ(a.GetCapacity(), 20);
    EXPECT_EQ(a.GetGrowStep(), 10u);
}

TEST(GrowArray, ReserveRule)
{
    struct Case {
        int capacity;
        unsigned step;
        int n;
        // A request within the capacity changes nothing, and step 0 gives exactly n. Otherwise the
        // capacity grows by ((n - capacity) / step + 1) * step, so an exact multiple still gets a
        // further step: 0/32/32 gives 64, 10/32/11 gives 10 + 32 = 42, and 0/3/7 gives 3 * 3 = 9.
        int expected;
    } cases[] = {
        {0, 32, 32, 64},  {0, 32, 31, 32}, {0, 32, 1, 32},   {0, 32, 0, 0},    {10, 32, 10, 10},
        {10, 32, 11, 42}, {0, 0, 31, 31},  {5, 0, 100, 100}, {64, 32, 40, 64}, {0, 3, 7, 9},
    };
    for (const Case& c : cases) {
        CGrowArray<char> a(c.capacity, c.step);
        a.Reserve(c.n);
        EXPECT_EQ(a.GetCapacity(), c.expected) << c.capacity << "/" << c.step << "/" << c.n;
    }
}

TEST(GrowArray, ConstructorWithInitialCount)
{
    // The arguments are capacity, step and initial count. The counted elements are readable at
    // once: zeros here, empty strings for the constructed kind below.
    CGrowArray<uint32_t, GROW_ZEROED> z(0, 8, 5);
    ASSERT_EQ(z.GetCount(), 5);
    EXPECT_EQ(z.GetCapacity(), 8);
    for (uint32_t v : z)
        EXPECT_EQ(v, 0u);
    CGrowArray<std::string> s(3, 0, 2);
    EXPECT_EQ(s.GetCount(), 2);
    EXPECT_EQ(s.GetCapacity(), 3);
    EXPECT_EQ(s[1], "");
}

TEST(GrowArray, ReallocateCutsAndChangesStep)
{
    CGrowArray<uint32_t> a = FullArray(10);
    // A capacity below the count drops the elements at the end, and the second argument replaces
    // the step. Left out, as in the next call, it keeps the step at 7; a capacity of 0 gives up
    // the block altogether.
    a.Reallocate(4, 7);
    EXPECT_EQ(a.GetCount(), 4);
    EXPECT_EQ(a.GetCapacity(), 4);
    EXPECT_EQ(a.GetGrowStep(), 7u);
    EXPECT_EQ(a[3], 3u);
    a.Reallocate(6);
    EXPECT_EQ(a.GetGrowStep(), 7u);
    EXPECT_EQ(a.GetCount(), 4);
    a.Reallocate(0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCount(), 0);
}

// Blocks are resized where they stand; a zero-filled array still shows zeros in every slot past
// its count after a resize, also where removed elements had been.
TEST(GrowArray, ResizedBlocksKeepElementsAndZeroFillTheRest)
{
    CGrowArray<uint32_t, GROW_ZEROED> z(8, 0);
    for (uint32_t i = 1; i <= 8; ++i)
        z.Add(i);
    z.RemoveAt(4, 4);
    z.Reallocate(64);
    ASSERT_EQ(z.GetCount(), 4);
    z.SetCount(64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(z[i], i < 4 ? static_cast<uint32_t>(i + 1) : 0u) << i;
    // The third slot held 3 before this cut, so growing back to three must show 0 there and not
    // the old value.
    z.Reallocate(2);
    z.Reallocate(3);
    z.SetCount(3);
    EXPECT_EQ(z[0], 1u);
    EXPECT_EQ(z[1], 2u);
    EXPECT_EQ(z[2], 0u);

    CGrowArray<char> big(1 << 20, 0);
    big.SetCount(1 << 20);
    for (int i = 0; i < big.GetCount(); ++i)
        big[i] = static_cast<char>(i * 13);
    // Growing from 1 MiB to 48 MiB must keep every byte in place. As 13 is odd, the values repeat
    // only every 256 bytes, so a shift by any other distance is noticed.
    big.Reallocate(48 << 20);
    ASSERT_EQ(big.GetCount(), 1 << 20);
    for (int i = 0; i < big.GetCount(); ++i)
        ASSERT_EQ(big[i], static_cast<char>(i * 13)) << i;
}

TEST(GrowArray, InsertKeepsOrder)
{
    CGrowArray<uint32_t> a(0, 2);
    a.Add(1);
    a.Add(3);
    EXPECT_EQ(a.InsertAt(2u, 1), 1);
    EXPECT_EQ(a.InsertAt(0u, a.begin()), 0);
    // The array is full again here (four elements, two steps of 2), so the position has to be
    // worked out from a.end() before growth may replace the block it points into. The result is
    // the index of the new element.
    EXPECT_EQ(a.InsertAt(4u, a.end()), 4);
    ASSERT_EQ(a.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], static_cast<uint32_t>(i));
}

TEST(GrowArray, InsertOwnElementWhenFull)
{
    // The element passed in lives in the block that the growth replaces.
    CGrowArray<uint32_t> a(2, 1);
    a.Add(11);
    a.Add(22);
    // Moving the elements up puts 11 into slot 1, so a value read from the reference only after
    // the move would be 11 and not 22.
    a.InsertAt(a[1], 0);
    ASSERT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a[0], 22u);
    EXPECT_EQ(a[1], 11u);
    EXPECT_EQ(a[2], 22u);
    CGrowArray<std::string> s(1, 1);
    // A hundred characters do not fit inside the string object in the usual libraries, so the text
    // has its own storage, and a copy made after the old element was destroyed would read freed
    // memory.
    s.Add(std::string(100, 'x'));
    s.Add(s[0]);
    EXPECT_EQ(s[1], std::string(100, 'x'));
}

TEST(GrowArray, RemoveAtClampsAndRemoveMovesDown)
{
    CGrowArray<uint32_t> a = FullArray(6);
    a.RemoveAt(1, 2); // 0 3 4 5
    ASSERT_EQ(a.GetCount(), 4);
    EXPECT_EQ(a[1], 3u);
    a.RemoveAt(2, 100); // clamped: 0 3
    ASSERT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a[1], 3u);
    a.RemoveAt(5, 1); // past the end: nothing
    EXPECT_EQ(a.GetCount(), 2);
    a.Remove(a.begin(), 1);
    ASSERT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a[0], 3u);
    // Removing never shrinks the block: five of the six elements are gone, and all six slots
    // remain.
    EXPECT_EQ(a.GetCapacity(), 6);
}

TEST(GrowArray, FindLinearAndAdd)
{
    CGrowArray<uint32_t> a;
    EXPECT_EQ(a.Find(5), -1);
    EXPECT_EQ(a.GetCount(), 0);
    // With true as second argument a missing value is appended and its new index returned; a value
    // already there is only found, so the second search for 5 gives 0 and the count stays at 2.
    EXPECT_EQ(a.Find(5, true), 0);
    EXPECT_EQ(a.Find(9, true), 1);
    EXPECT_EQ(a.Find(5, true), 0);
    EXPECT_EQ(a.GetCount(), 2);
    int x = 0, y = 0;
    CGrowArray<int*> p;
    p.Add(&x);
    EXPECT_EQ(p.Find(&x), 0);
    // Both ints hold 0, so -1 shows that pointer elements are compared by address and not by what
    // they point to.
    EXPECT_EQ(p.Find(&y), -1);
}

struct Keyed {
    int key;
    int payload;
};

} // namespace

// A specialisation has to stand in the namespace of its template, which is why the unnamed
// namespace is closed around it. It must also come before the first use of Find on Keyed elements.
template <> struct CGrowArrayTraits<Keyed> {
    static bool Equal(const Keyed& a, const Keyed& b) { return a.key == b.key; }
};

namespace
{

TEST(GrowArray, FindUsesTheElementsOwnEquality)
{
    CGrowArray<Keyed, GROW_ZEROED> a;
    a.Add(Keyed{1, 100});
    a.Add(Keyed{2, 200});
    // The payload 999 is in no element; the key 2 alone makes the match.
    EXPECT_EQ(a.Find(Keyed{2, 999}), 1);
}

TEST(GrowArray, ZeroFilledBlocksAreZeroOverTheirCapacity)
{
    CGrowArray<Keyed, GROW_ZEROED> a(0, 16);
    a.Add(Keyed{5, 6});
    // The first Add already made a block of 16, so this only raises the count and uncovers fifteen
    // slots that nobody wrote to.
    a.SetCount(16);
    EXPECT_EQ(a[0].key, 5);
    for (int i = 1; i < 16; ++i) {
        EXPECT_EQ(a[i].key, 0);
        EXPECT_EQ(a[i].payload, 0);
    }
}

// Counts live instances, to see that the constructed kind builds and destroys every slot.
struct Counted {
    // Only the constructors and the destructor change this number. Assignments work on instances
    // that already exist, so it equals the slots built plus the locals of the test.
    static int live;
    std::string text;
    Counted() { ++live; }
    Counted(const Counted& o) : text(o.text) { ++live; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(GrowArray, ConstructedKindBuildsAndDestroysEverySlot)
{
    Counted::live = 0;
    {
        CGrowArray<Counted> a(5, 5);
        EXPECT_EQ(Counted::live, 5); // spare slots are constructed too
        Counted c;
        c.text = "x";
        a.Add(c);
        a.Reallocate(9);
        // The nine slots of the new block and the local c; the five old slots must have been
        // destroyed.
        EXPECT_EQ(Counted::live, 9 + 1);
        EXPECT_EQ(a[0].text, "x");
        a.RemoveAt(0);
        EXPECT_EQ(a.GetCount(), 0);
        a.Free();
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
}

// A constructed element whose copy fails once a number of copies have been made, as a buffer's
// copy does when its storage cannot be had.
struct FailingCopy {
    static int live;
    // The number of assignments that still succeed: at 1 the first passes and the second throws,
    // at 0 the first throws. Only assignment fails, as the array copies into slots it has already
    // constructed.
    static int copiesLeft;
    FailingCopy() { ++live; }
    FailingCopy(const FailingCopy&) { ++live; }
    FailingCopy& operator=(const FailingCopy&)
    {
        if (copiesLeft-- <= 0)
            throw CMemoryException();
        return *this;
    }
    ~FailingCopy() { --live; }
};
int FailingCopy::live = 0;
int FailingCopy::copiesLeft = 0;

TEST(GrowArray, FailedCopyOfTheConstructedKindLeavesNothingBehind)
{
    FailingCopy::live = 0;
    {
        CGrowArray<FailingCopy> a(3, 3, 3);
        ASSERT_EQ(FailingCopy::live, 3);
        FailingCopy::copiesLeft = 1; // the second element's copy fails
        // The destructor of b never runs when its constructor throws, so the constructor itself
        // has to destroy the three new slots and release the block.
        EXPECT_THROW(CGrowArray<FailingCopy> b(a), CMemoryException);
        EXPECT_EQ(FailingCopy::live, 3); // the half-built copy's block is gone again
        CGrowArray<FailingCopy> c;
        FailingCopy::copiesLeft = 0;
        // The copy has to be complete before c gives up anything of its own, or a failure would
        // leave it half changed.
        EXPECT_THROW(c = a, CMemoryException);
        EXPECT_EQ(FailingCopy::live, 3);
        EXPECT_EQ(c.GetData(), nullptr); // the target stays as it was
    }
    EXPECT_EQ(FailingCopy::live, 0);
}

TEST(GrowArray, CopiesNeverShareStorage)
{
    CGrowArray<std::string> a(0, 3);
    a.Add("one");
    a.Add("two");
    CGrowArray<std::string> b(a);
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_EQ(b.GetGrowStep(), 3u);
    b[0] = "changed";
    EXPECT_EQ(a[0], "one");
    CGrowArray<std::string> c(0, 9);
    c = a;
    // Assignment takes over the source's step along with the elements, so the 9 given above is
    // lost.
    EXPECT_EQ(c.GetGrowStep(), 3u);
    EXPECT_EQ(c[1], "two");
    CGrowArray<std::string>& same = c;
    // Releasing the target's block before copying would destroy the source here, as both are one
    // array.
    c = same;
    EXPECT_EQ(c.GetCount(), 2);
}

TEST(GrowArray, AttachAndDetach)
{
    CGrowArray<uint32_t> a = FullArray(3);
    a.SetGrowStep(17);
    const uint32_t* block = a.GetData();
    CGrowArray<uint32_t> b(0, 5);
    b.Add(99);
    // Block, count and step all pass to b, whose own element 99 is dropped, and a is left empty so
    // that the block has a single owner.
    b.Attach(a);
    EXPECT_EQ(b.GetData(), block);
    EXPECT_EQ(b.GetCount(), 3);
    EXPECT_EQ(b.GetGrowStep(), 17u);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCount(), 0);
    b.Attach(b); // one block: nothing
    EXPECT_EQ(b.GetCount(), 3);

    // A detached block belongs to whoever took it over.
    CGrowArray<uint32_t> owner;
    owner.Attach(b);
    CGrowArray<uint32_t> c = FullArray(2);
    // The pointer has to be fetched before Detach, which forgets the block without freeing it;
    // from then on the test must release it with GrowFreeRaw.
    uint32_t* raw = c.GetData();
    c.Detach();
    EXPECT_EQ(c.GetData(), nullptr);
    EXPECT_EQ(c.GetGrowStep(), 0u);
    GrowFreeRaw(raw);
}

TEST(GrowArray, FreeKeepsTheStep)
{
    CGrowArray<uint32_t> a(8, 12, 3);
    a.Free();
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetGrowStep(), 12u);
}

TEST(GrowArray, OversizedBlockThrowsBeforeChanging)
{
    struct Pair {
        uint64_t a, b;
    };
    CGrowArray<Pair, GROW_ZEROED> a(2, 0);
    a.Add(Pair{1, 2});
    // At 16 bytes each, 0x10000000 elements make 2 to the power of 32 bytes, a size that would
    // wrap to 0 in 32-bit arithmetic. The checks after it show that the refusal left count,
    // capacity and contents alone.
    EXPECT_THROW(a.Reserve(0x10000000), CMemoryException); // 4 GiB: refused without asking for it
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetCapacity(), 2);
    EXPECT_EQ(a[0].b, 2u);
}

} // namespace
