// ctest-label: thread
// The scheduler's strings: views, owning strings with their owner flag and notifications,
// formatting, the per-thread temporary ring and the archive form.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "scheduler/bytestream.h"
#include "scheduler/dynstring.h"
#include "scheduler/observerlist.h"
#include "scheduler/strformat.h"
#include "scheduler/tempstring.h"

namespace
{

std::string S(const CStrRef& v)
{
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

struct Event {
    uint32_t first;
    int32_t count;
    bool atEnd;
    bool operator==(const Event& o) const { return first == o.first && count == o.count && atEnd == o.atEnd; }
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << "(" << e.first << ", " << e.count << ", " << (e.atEnd ? "end" : "not end") << ")";
}

void Record(void* user, uint32_t first, int32_t count, bool atEnd, uint32_t reserved)
{
    EXPECT_EQ(reserved, 0u);
    static_cast<std::vector<Event>*>(user)->push_back({first, count, atEnd});
}

// A byte stream over a std::string, for the archive form.
class StringStream : public CByteStream
{
public:
    explicit StringStream(std::string bytes = std::string()) : m_bytes(std::move(bytes)) {}
    bool Write(const void* bytes, uint32_t n) override
    {
        m_bytes.append(static_cast<const char*>(bytes), n);
        return true;
    }
    uint32_t Read(void* buffer, uint32_t n) override
    {
        const size_t left = m_bytes.size() - m_pos;
        const uint32_t got = static_cast<uint32_t>(n < left ? n : left);
        std::memcpy(buffer, m_bytes.data() + m_pos, got);
        m_pos += got;
        m_reads += got;
        return got;
    }
    uint64_t BytesLeft() const override { return m_bytes.size() - m_pos; }
    std::string m_bytes;
    size_t m_pos = 0;
    size_t m_reads = 0;
};

} // namespace

TEST(CStrRef, RangesAndSearches)
{
    const CStrRef v("a,bc,,d");
    EXPECT_EQ(S(v.Mid(2, 2)), "bc");
    EXPECT_EQ(S(v.Mid(0, -1)), "a,bc,,d");
    EXPECT_EQ(v.Mid(7, 5).Data(), nullptr);
    EXPECT_EQ(v.Mid(7, 5).Length(), 0u);
    EXPECT_EQ(S(v.Mid(5, 100)), ",d");

    EXPECT_EQ(v.Find(','), 1);
    EXPECT_EQ(v.Find(',', 2), 4);
    EXPECT_EQ(v.Find(',', 2, 4), -1); // the end is exclusive
    EXPECT_EQ(v.Find('x'), -1);
    EXPECT_EQ(v.ReverseFind(','), 5);
    EXPECT_EQ(v.ReverseFind(',', 0, 5), 4);
    EXPECT_EQ(v.ReverseFind(',', 2, 4), -1);
    EXPECT_EQ(v.FindFirstOf("dc"), 3);
    EXPECT_EQ(v.FindFirstOf(""), -1);
    EXPECT_EQ(v.FindNotOf("a,"), 2);
    EXPECT_EQ(v.FindNotOf(""), 0);
    EXPECT_EQ(CStrRef().FindNotOf(""), -1);
    EXPECT_EQ(CStrRef("aaa").FindNotOf("a"), -1);

    EXPECT_TRUE(v.Contains(v.Data()));
    EXPECT_TRUE(v.Contains(v.Data() + 6));
    EXPECT_FALSE(v.Contains(v.Data() + 7));
    EXPECT_FALSE(v.Contains(nullptr));
    EXPECT_EQ(v.OffsetOf(v.Data() + 3), 3);
    EXPECT_EQ(v.OffsetOf(v.Data() - 1), -1);
    EXPECT_TRUE(v.StartsWithChar('a'));
    EXPECT_FALSE(CStrRef().StartsWithChar('\0'));
    EXPECT_EQ(CStrRef(nullptr).Length(), 0u);
}

TEST(CStrRef, TokensWalkADelimitedList)
{
    const CStrRef v("a,bc,,d,");
    std::vector<std::string> tokens;
    for (CStrRef t = v.Token(0, ','); v.Contains(t.Data()); t = v.NextToken(t, ','))
        tokens.push_back(S(t));
    // The empty token between two commas is walked; the one after the trailing comma is not.
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "bc", "", "d"}));

    const CStrRef empty;
    EXPECT_FALSE(empty.Contains(empty.Token(0, ',').Data()));
    const CStrRef single("xyz");
    EXPECT_EQ(S(single.Token(0, ',')), "xyz");
    EXPECT_FALSE(single.Contains(single.NextToken(single.Token(0, ','), ',').Data()));
}

TEST(CStrRef, CompareTable)
{
    const char same[] = "ab";
    struct Case {
        CStrRef a, b;
        int expected;
    } cases[] = {
        {"a", "ab", -1},
        {"ab", "a", 1},
        {"", "", 0},
        {CStrRef(), CStrRef(""), 0},
        {"", "a", -1},
        {"a", "", 1},
        {"abc", "abc", 0},
        {"abd", "abc", 1},
        {"\xE9", "a", -1},                       // bytes compare signed: 0xE9 sorts before ASCII
        {"A", "a", -1},                          // case matters
        {CStrRef(same, 2), CStrRef(same, 1), 1}, // same data: difference of the lengths
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.Compare(c.b), c.expected) << "'" << S(c.a) << "' vs '" << S(c.b) << "'";
}

TEST(CStrRef, ParseInt64Table)
{
    const std::pair<const char*, int64_t> cases[] = {
        {" -12a", -12}, {"+", 0},  {"1 2", 1}, {"", 0},    {"\t\n 42", 42},
        {"-", 0},       {"+7", 7}, {"x5", 0},  {"--5", 0}, {"9223372036854775807", INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStrRef(c.first).ParseInt64(), c.second) << c.first;
    // A view stops at its own end, not at the text's terminator.
    EXPECT_EQ(CStrRef("12345", 2).ParseInt64(), 12);
}

TEST(CDynString, LengthWordAndOwnerFlag)
{
    CDynString s;
    EXPECT_EQ(s.LengthWord(), 0u); // only constructed
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_EQ(s.Data(), nullptr);

    s = "abc";
    EXPECT_EQ(s.LengthWord(), 0x80000003u);
    EXPECT_EQ(s.Empty(), 3u);
    EXPECT_EQ(s.LengthWord(), 0x80000000u);
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(s.Empty(), 0u);

    CDynString a("hello");
    CDynString b(std::move(a));
    EXPECT_EQ(S(b), "hello");
    EXPECT_EQ(a.LengthWord(), 0x80000000u); // moved from
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(a.Data(), nullptr);

    // A view copied out of a string is plain: it does not keep the flag.
    CStrRef copy = b;
    EXPECT_FALSE(copy.IsOwned());
    EXPECT_EQ(copy.LengthWord(), 5u);
    CStrRef assigned;
    assigned = b;
    EXPECT_FALSE(assigned.IsOwned());
    // A reference to the string's head still is the string.
    const CStrRef& head = b;
    EXPECT_TRUE(head.IsOwned());
}

TEST(CDynString, ReserveCapacityRule)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{3, 4}, {4, 8}, {7, 8}, {8, 16}, {1000, 1024}, {1, 4}};
    for (const auto& c : cases) {
        CDynString s;
        ASSERT_NE(s.Reserve(c.first), nullptr);
        EXPECT_EQ(s.Capacity(), c.second) << c.first;
    }
    CDynString none;
    EXPECT_EQ(none.Reserve(0), nullptr); // nothing to allocate
    EXPECT_EQ(none.Capacity(), 0u);

    CDynString s("abcdef");
    const char* before = s.Data();
    EXPECT_EQ(s.Reserve(3), before); // already covered: unchanged
    EXPECT_EQ(s.Reserve(0x80000000u), nullptr);
    EXPECT_EQ(S(s), "abcdef");
    EXPECT_FALSE(s.SetLength(0x80000000u));
    EXPECT_EQ(S(s), "abcdef");
}

TEST(CDynString, NotificationsOfInsertEraseEmpty)
{
    CDynString s;
    std::vector<Event> events;
    ASSERT_TRUE(CObserverList::Subscribe(s.Observers(), &events, Record));

    EXPECT_EQ(s.Insert("", 3), 3); // nothing, no notification
    EXPECT_TRUE(events.empty());
    s.Assign(CStrRef("abc")); // assignment is silent
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(s.Insert("XY", 99), 3); // past the end: appended, at end
    EXPECT_EQ(S(s), "abcXY");
    EXPECT_EQ(s.Insert("-", 1), 1);
    EXPECT_EQ(S(s), "a-bcXY");
    EXPECT_EQ(s.Erase(5, 1), 1u); // the last byte alone: not at end
    EXPECT_EQ(s.Erase(10, 1), 0u);
    EXPECT_EQ(s.Erase(2, 0), 0u);
    EXPECT_EQ(s.Erase(3, 100), 2u); // count clamped
    EXPECT_EQ(S(s), "a-b");
    EXPECT_EQ(s.Erase(0, 3), 3u); // everything: as Empty
    EXPECT_EQ(s.LengthWord(), 0x80000000u);

    const std::vector<Event> expected = {{3, 2, true}, {1, 1, false}, {5, -1, false}, {3, -2, false}, {0, -3, true}};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(CObserverList::Unsubscribe(s.Observers(), &events));
    EXPECT_EQ(s.Observers(), nullptr);
}

TEST(CDynString, AttachKeepsObserversWhereTheyAre)
{
    CDynString target("old text"), source("new");
    std::vector<Event> targetEvents, sourceEvents;
    CObserverList::Subscribe(target.Observers(), &targetEvents, Record);
    CObserverList::Subscribe(source.Observers(), &sourceEvents, Record);
    const char* buffer = source.Data();

    target = std::move(source); // Attach
    EXPECT_EQ(S(target), "new");
    EXPECT_EQ(target.Data(), buffer);                             // the buffer moved, nothing was copied
    EXPECT_EQ(targetEvents, (std::vector<Event>{{0, -8, true}})); // freeing the old contents
    EXPECT_TRUE(sourceEvents.empty());
    EXPECT_EQ(source.LengthWord(), 0x80000000u);
    ASSERT_NE(source.Observers(), nullptr); // each list stays with its string
    ASSERT_NE(target.Observers(), nullptr);
    EXPECT_EQ(target.Observers()->GetAt(0).userData, &targetEvents);

    // A copy takes the bytes only, silently.
    CDynString copy(target);
    EXPECT_EQ(copy.Observers(), nullptr);
    target = CStrRef("assigned");
    EXPECT_EQ(targetEvents.size(), 1u);
    CObserverList::Unsubscribe(target.Observers(), &targetEvents);
    CObserverList::Unsubscribe(source.Observers(), &sourceEvents);
}

TEST(CDynString, EditingOperations)
{
    CDynString s("path/name  \t");
    s.TrimRight(" \t");
    EXPECT_EQ(S(s), "path/name");
    s.TruncateRight(5);
    EXPECT_EQ(S(s), "path");
    s.TruncateRight(100);
    EXPECT_EQ(s.Length(), 0u);

    CDynString list;
    list.AppendWithNul("one");
    list.AppendWithNul("");
    list.AppendWithNul("three");
    EXPECT_EQ(std::string(list.Data(), list.Length()), std::string("one\0\0three\0", 11));

    // Inserting a string into itself, across a reallocation and without one.
    CDynString self("abcd");
    EXPECT_EQ(self.Insert(self, 2), 2);
    EXPECT_EQ(S(self), "ababcdcd");
    CDynString part("0123456789");
    part.Reserve(100);
    EXPECT_EQ(part.Insert(part.Mid(6, 3), 2), 2);
    EXPECT_EQ(S(part), "0167823456789");
    part.Assign(part.Mid(3, 4));
    EXPECT_EQ(S(part), "7823");

    EXPECT_EQ(S(Concat(CDynString("ab"), CStrRef("cd"))), "abcd");
    EXPECT_EQ(S(Concat("x", CStrRef("y"))), "xy");
    EXPECT_EQ(S(Concat(CDynString("ab"), '!')), "ab!");

    CDynString nul(CStrRef("a\0b", 3));
    EXPECT_EQ(nul.Length(), 3u);
    CDynString copy(nul);
    EXPECT_EQ(std::string(copy.Data(), 3), std::string("a\0b", 3));
}

TEST(CDynString, CStrTerminatesInPlace)
{
    CDynString s;
    s.Reserve(10);
    EXPECT_STREQ(s.CStr(), ""); // empty: the static text even with a buffer
    EXPECT_NE(s.CStr(), s.Data());

    // Exactly full: terminating grows the buffer, the length stays.
    CDynString full;
    ASSERT_TRUE(full.SetLength(8));
    EXPECT_EQ(full.Capacity(), 16u);
    ASSERT_TRUE(full.SetLength(16));
    std::memset(full.Buffer(), 'x', 16);
    const char* c = full.CStr();
    EXPECT_EQ(c, full.Data());
    EXPECT_EQ(std::strlen(c), 16u);
    EXPECT_EQ(full.Length(), 16u);
    EXPECT_EQ(full.Capacity(), 32u);

    // Through the view that heads it, the string's own buffer comes back: no copy.
    CDynString owned("abc");
    const CStrRef& head = owned;
    EXPECT_EQ(head.CStr(), owned.Data());
    // A copied view never reaches into the string: it gets a ring copy.
    const CStrRef copy = owned;
    const char* t = copy.CStr();
    EXPECT_NE(t, owned.Data());
    EXPECT_STREQ(t, "abc");
    // A sub-range is terminated in a copy, never by reading past it.
    const char text[] = {'a', 'b', 'c'};
    EXPECT_STREQ(CStrRef(text, 2).CStr(), "ab");
    EXPECT_STREQ(CStrRef(text, 3).CStr(), "abc");
}

TEST(Formatting, EstimateTable)
{
    const std::pair<const char*, int64_t> cases[] = {
        {"Item %s Column %s", 29}, {"100%%", 5},     {"%5s", 3 + 11}, {"%-12s|", 6 + 18}, {"plain", 5}, {"%", 1 + 6},
        {"%%%s", 4 + 6},           {"% 03s", 5 + 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EstimateFormatLength(c.first), c.second) << c.first;
}

TEST(Formatting, FormatStringAndInt)
{
    EXPECT_EQ(S(FormatString("Column %s", FormatInt(3))), "Column 3");
    EXPECT_EQ(S(FormatString2("Item %s Column %s", FormatInt(-12), FormatInt(7))), "Item -12 Column 7");
    EXPECT_EQ(S(FormatString("[%8s]", "ab")), "[      ab]");
    EXPECT_EQ(S(FormatString("[%-4s]", "ab")), "[ab  ]");
    EXPECT_EQ(S(FormatString("%.2s", "abcdef")), "ab");
    EXPECT_EQ(S(FormatString("100%% %s", "")), "100% ");
    // Arguments larger than the ring's large-buffer threshold keep their text.
    const std::string big(10000, 'q');
    const CDynString r = FormatString2("%s|%s", CStrRef(big.data(), 10000), CStrRef(big.data(), 10000));
    EXPECT_EQ(r.Length(), 20001u);
    EXPECT_EQ(S(r), big + "|" + big);

    EXPECT_EQ(S(FormatInt(0)), "0");
    EXPECT_EQ(S(FormatInt(INT32_MIN)), "-2147483648");
    EXPECT_EQ(S(FormatInt(INT32_MAX)), "2147483647");
}

// Each of these runs in a thread of its own, which starts with a fresh ring at slot 0.
template <class F> void InFreshThread(F f)
{
    std::thread t(f);
    t.join();
}

TEST(TempRing, SlotsAreRecycledAfterTwenty)
{
    InFreshThread([] {
        std::vector<char*> firstRound;
        for (int i = 0; i < TEMP_RING_SLOTS; ++i)
            firstRound.push_back(GetTempBuffer(64));
        for (int i = 0; i < TEMP_RING_SLOTS; ++i)
            EXPECT_EQ(TempRingSlotSize(i), 64u);
        char* first = GetTempBuffer(32); // the 21st: slot 0, large enough, reused unchanged
        EXPECT_EQ(first, firstRound[0]);
        EXPECT_EQ(TempRingSlotSize(0), 64u);
        std::memcpy(first, "kept", 5);
        for (int i = 1; i < TEMP_RING_SLOTS; ++i)
            GetTempBuffer(16);
        EXPECT_STREQ(first, "kept"); // still valid after 19 further requests
        // A slot asked for more than it holds gets a fresh buffer of that size.
        GetTempBuffer(200);
        EXPECT_EQ(TempRingSlotSize(0), 200u);
    });
}

TEST(TempRing, LargeBufferReleasedAtNextRequest)
{
    InFreshThread([] {
        char* big = GetTempBuffer(5000);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(TempRingSlotSize(0), 5000u);
        GetTempBuffer(8);
        EXPECT_EQ(TempRingSlotSize(0), 0u); // freed at once
        EXPECT_EQ(TempRingSlotSize(1), 8u);
        GetTempBuffer(4096); // exactly 4096 is kept
        GetTempBuffer(8);
        EXPECT_EQ(TempRingSlotSize(2), 4096u);
        // Wrapping from slot 19 releases a large slot 19 when slot 0 is handed out.
        for (int i = 4; i < TEMP_RING_SLOTS - 1; ++i)
            GetTempBuffer(8);
        GetTempBuffer(9000); // slot 19
        EXPECT_EQ(TempRingSlotSize(19), 9000u);
        GetTempBuffer(8); // slot 0 again
        EXPECT_EQ(TempRingSlotSize(19), 0u);
    });
}

TEST(TempRing, CopyToTempStopsAtNul)
{
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    const char* t = CopyToTemp(bytes, 5);
    EXPECT_STREQ(t, "ab");
    EXPECT_EQ(std::memcmp(t, "ab\0\0\0\0", 6), 0);
    EXPECT_STREQ(CopyToTemp(nullptr, 0), "");
}

namespace
{
const char* TestStrings(uint32_t id)
{
    switch (id) {
    case 7015:
        return "Scheduler";
    case 7016:
        return " (suspended)";
    default:
        return nullptr;
    }
}
} // namespace

TEST(TempRing, LoadStringFromTheProgramTable)
{
    EXPECT_EQ(CStrRef::LoadString(7015).Length(), 0u); // no table yet
    SetStringResourceLookup(TestStrings);
    EXPECT_EQ(S(CStrRef::LoadString(7015)), "Scheduler");
    EXPECT_EQ(S(CStrRef::LoadString(7016)), " (suspended)");
    EXPECT_EQ(CStrRef::LoadString(7999).Data(), nullptr);
    EXPECT_FALSE(CStrRef::LoadString(7015).IsOwned());
    SetStringResourceLookup(nullptr);
}

TEST(TempRing, EachThreadHasItsOwnRing)
{
    // A view in this thread's ring survives any number of requests made by another thread.
    const CStrRef mine = FormatInt(123456);
    const char* mineCStr = CStrRef("held text", 4).CStr();
    std::atomic<bool> otherOk{true};
    std::thread other([&otherOk] {
        const CStrRef theirs = FormatInt(-7);
        for (int i = 0; i < 1000; ++i) {
            CDynString s = FormatString2("%s-%s", FormatInt(i), CStrRef("x"));
            if (S(s) != std::to_string(i) + "-x")
                otherOk = false;
            GetTempBuffer(static_cast<uint32_t>(5000 + i)); // large ones, freed at every next request
        }
        // Its own early view has long been recycled in its own ring; its ring is separate.
        (void)theirs;
    });
    other.join();
    EXPECT_TRUE(otherOk);
    EXPECT_EQ(S(mine), "123456");
    EXPECT_STREQ(mineCStr, "held");
}

TEST(TempRing, ManyThreadsFormatAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                const CDynString line = FormatString2(" /s%s /t%s", FormatInt(t), FormatInt(i));
                if (S(line) != " /s" + std::to_string(t) + " /t" + std::to_string(i))
                    ++failures;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ArchiveForm, RoundTripAndDamage)
{
    StringStream out;
    ASSERT_TRUE(WriteDynString(out, CStrRef("ab\0c", 4)));
    ASSERT_TRUE(WriteDynString(out, CStrRef()));
    EXPECT_EQ(out.m_bytes, std::string("\x04\0\0\0"
                                       "ab\0c"
                                       "\0\0\0\0",
                                       12));

    StringStream in(out.m_bytes);
    CDynString a("old"), b("old");
    ASSERT_TRUE(ReadDynString(in, a));
    EXPECT_EQ(std::string(a.Data(), a.Length()), std::string("ab\0c", 4));
    ASSERT_TRUE(ReadDynString(in, b));
    EXPECT_EQ(b.Length(), 0u);
    CDynString c;
    EXPECT_FALSE(ReadDynString(in, c)); // nothing left

    // Short count, short body, and a huge count that is refused before anything is read.
    StringStream shortCount(std::string("\x02\0\0", 3));
    EXPECT_FALSE(ReadDynString(shortCount, c));
    StringStream shortBody(std::string("\x05\0\0\0"
                                       "abc",
                                       7)); // more announced than there is
    EXPECT_FALSE(ReadDynString(shortBody, c));
    EXPECT_EQ(c.Length(), 0u);
    EXPECT_EQ(shortBody.m_reads, 4u);
    StringStream huge(std::string("\x00\x00\x00\x80"
                                  "abcd",
                                  8));
    EXPECT_FALSE(ReadDynString(huge, c));
    EXPECT_EQ(huge.m_reads, 4u);
    StringStream tooLong(std::string("\x00\x00\x10\x00"
                                     "abcd",
                                     8)); // 1 MiB announced, 4 bytes there
    EXPECT_FALSE(ReadDynString(tooLong, c));
    EXPECT_EQ(tooLong.m_reads, 4u);
    EXPECT_EQ(c.Capacity() < 1024u * 1024u, true);
}
