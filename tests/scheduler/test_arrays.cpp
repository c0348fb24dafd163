// The scheduler's observable containers: CDynArray with plain and owning elements, the
// observer list and its order, CTextList and CCallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message.h"
#include "scheduler/callback.h"
#include "scheduler/dynarray.h"
#include "scheduler/dynstring.h"
#include "scheduler/observerlist.h"
#include "scheduler/textlist.h"

namespace
{

std::string S(const CStrRef& v)
{
    // An empty view can carry a null pointer, as the blank text in EndsAndViews does, and
    // std::string must not be built from null.
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

struct Event {
    std::string who;
    uint32_t first;
    int32_t count;
    bool atEnd;
    // EXPECT_EQ on whole vectors of events needs this. All four fields count, so a wrong atEnd
    // alone fails a test.
    bool operator==(const Event& o) const
    {
        return who == o.who && first == o.first && count == o.count && atEnd == o.atEnd;
    }
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << e.who << "(" << e.first << ", " << e.count << ", " << (e.atEnd ? "end" : "not end") << ")";
}

// An observer that logs into a shared list under its own name.
struct Recorder {
    std::string name;
    // Borrowed, and shared between recorders so that one log shows the order across observers. It
    // has to outlive the subscription.
    std::vector<Event>* log;
    // Static so that it fits the plain function pointer Subscribe takes; the user pointer given
    // there comes back here and is cast to the recorder.
    static void Callback(void* user, uint32_t first, int32_t count, bool atEnd, uint32_t reserved)
    {
        EXPECT_EQ(reserved, 0u);
        auto* self = static_cast<Recorder*>(user);
        self->log->push_back({self->name, first, count, atEnd});
    }
};

// An element that owns memory, as the schedule items do; counts live instances.
struct Owning {
    static int live;
    CDynString text;
    int value = 0;
    Owning() { ++live; }
    Owning(const char* t, int v) : text(t), value(v) { ++live; }
    Owning(const Owning& o) : text(o.text), value(o.value) { ++live; }
    // The source of a move is still destroyed later, so the new object must be counted too or live
    // would drift below the true number.
    Owning(Owning&& o) noexcept : text(std::move(o.text)), value(o.value) { ++live; }
    // Assignment creates no object, so live stays as it is. An rvalue is copied here as well,
    // since no move assignment is declared.
    Owning& operator=(const Owning& o)
    {
        text = o.text;
        value = o.value;
        return *this;
    }
    ~Owning() { --live; }
};
int Owning::live = 0;

std::vector<uint32_t> Values(const CDynArray<uint32_t>& a)
{
    return std::vector<uint32_t>(a.GetData(), a.GetData() + a.GetCount());
}

} // namespace

TEST(CDynArray, CapacityRule)
{
    // Pairs of requested and resulting capacity: the next power of two, but at least 4. So 5 gives
    // 8, 1 gives 4, and an exact 1024 stays.
    const std::pair<uint32_t, uint32_t> cases[] = {{5, 8}, {4, 4}, {1, 4}, {9, 16}, {1024, 1024}, {1025, 2048}};
    for (const auto& c : cases) {
        CDynArray<uint32_t> a;
        ASSERT_NE(a.Reserve(c.first), nullptr);
        EXPECT_EQ(a.Capacity(), c.second) << c.first;
    }
    CDynArray<uint32_t> a;
    // Null is the answer both for a reservation of nothing and for a refused one, so the pointer
    // alone does not tell them apart.
    EXPECT_EQ(a.Reserve(0), nullptr);
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(a.Reserve(0x80000001u), nullptr); // beyond what positions can address
    EXPECT_EQ(a.Capacity(), 0u);
}

TEST(CDynArray, NotificationsOfInsertAndRemove)
{
    CDynArray<uint32_t> a;
    std::vector<Event> log;
    Recorder r{"r", &log};
    ASSERT_TRUE(CObserverList::Subscribe(a.Observers(), &r, Recorder::Callback));

    EXPECT_EQ(a.RemoveAll(), 0u); // empty: nothing sent
    EXPECT_EQ(a.InsertAt(0, 10), 0);
    EXPECT_EQ(a.InsertAt(7, 30), 1); // past the count: at the end, old count reported
    EXPECT_EQ(a.InsertAt(1, 20), 1);
    const uint32_t run[] = {1, 2, 3};
    // A run sends one notification for all three elements, not three; it appears in the log as
    // first 0, count 3.
    EXPECT_EQ(a.InsertRangeAt(0, run, 3), 0);
    EXPECT_EQ(a.InsertRangeAt(2, run, 0), 2); // nothing
    EXPECT_EQ(Values(a), (std::vector<uint32_t>{1, 2, 3, 10, 20, 30}));
    a[0] = 99;                  // replacing in place is silent
    ASSERT_TRUE(a.SetCount(7)); // so is setting the count
    EXPECT_EQ(a[6], 0u);
    ASSERT_TRUE(a.SetCount(6));
    EXPECT_EQ(a.RemoveAt(5, 1), 1u); // the last alone: not at end
    // A position past the count, or a count of zero on the next line, returns 0 and leaves no
    // event in the log.
    EXPECT_EQ(a.RemoveAt(9, 1), 0u);
    EXPECT_EQ(a.RemoveAt(1, 0), 0u);
    EXPECT_EQ(a.RemoveAt(3, 50), 2u); // clamped
    EXPECT_EQ(Values(a), (std::vector<uint32_t>{99, 2, 3}));
    EXPECT_EQ(a.RemoveAt(0, 3), 3u); // everything from 0: as RemoveAll
    const uint32_t capacity = a.Capacity();
    EXPECT_EQ(capacity, 8u); // storage stays

    // Removals carry a negative count. The atEnd flag is true for an insertion at the old count
    // and for emptying the array, but not for removing the last element while others remain.
    const std::vector<Event> expected = {
        {"r", 0, 1, true},   {"r", 1, 1, true},   {"r", 1, 1, false}, {"r", 0, 3, false},
        {"r", 5, -1, false}, {"r", 3, -2, false}, {"r", 0, -3, true},
    };
    EXPECT_EQ(log, expected);

    EXPECT_EQ(a.InsertAt(0, 5), 0);
    a.Free();
    EXPECT_EQ(a.Capacity(), 0u);
    // Free on a filled array announces the loss just as RemoveAll does, here for the single
    // element 5.
    EXPECT_EQ(log.back(), (Event{"r", 0, -1, true}));
    // The recorder is declared after the array and dies before it, so it must be off the list by
    // then.
    CObserverList::Unsubscribe(a.Observers(), &r);
}

TEST(CDynArray, InsertFromItselfAndFind)
{
    CDynArray<uint32_t> a;
    for (uint32_t i = 0; i < 4; ++i)
        a.InsertAt(static_cast<int>(i), i);
    // Four elements fill the capacity exactly, which is what forces the next insertion to get new
    // storage while its source lies in the old.
    EXPECT_EQ(a.Capacity(), 4u);
    // The run comes from the array itself and the insertion has to grow it.
    EXPECT_EQ(a.InsertRangeAt(1, a.GetData() + 2, 2), 1);
    EXPECT_EQ(Values(a), (std::vector<uint32_t>{0, 2, 3, 1, 2, 3}));
    // The argument refers to slot 5, which holds 3 now but 2 once the elements have moved up by
    // one. The value must be taken before the shift.
    EXPECT_EQ(a.InsertAt(0, a[5]), 0);
    EXPECT_EQ(Values(a), (std::vector<uint32_t>{3, 0, 2, 3, 1, 2, 3}));

    EXPECT_EQ(a.Find(3), 0);
    EXPECT_EQ(a.Find(3, 1), 3);
    // The end position is exclusive: slots 4 and 5 hold 1 and 2, and the 3 in slot 6 is not looked
    // at.
    EXPECT_EQ(a.Find(3, 4, 6), -1);
    EXPECT_EQ(a.Find(7), -1);
}

TEST(CDynArray, OwningElementsAreCopiedMovedAndDestroyed)
{
    // The counter is static and shared by all instances, so the test starts it from a known value.
    Owning::live = 0;
    {
        CDynArray<Owning> a;
        for (int i = 0; i < 10; ++i) // grows 4 -> 8 -> 16, moving the strings along
            ASSERT_EQ(a.InsertAt(0, Owning(std::to_string(i).c_str(), i)), 0);
        // The temporaries and the slots vacated by growing must all have been destroyed, leaving
        // just the ten stored elements.
        EXPECT_EQ(Owning::live, 10);
        EXPECT_EQ(S(a[0].text), "9");
        EXPECT_EQ(S(a[9].text), "0");
        ASSERT_EQ(a.InsertAt(5, a[0]), 5); // a copy of one of its own
        EXPECT_EQ(S(a[5].text), "9");
        EXPECT_EQ(S(a[6].text), "4");
        // The texts are 9 8 7 6 5 9 4 3 2 1 0. Dropping 7, 6 and 5 leaves eight, with the inserted
        // copy now at 2.
        EXPECT_EQ(a.RemoveAt(2, 3), 3u);
        EXPECT_EQ(Owning::live, 8);
        EXPECT_EQ(S(a[2].text), "9");
        EXPECT_EQ(S(a[3].text), "4");
        ASSERT_TRUE(a.SetCount(10)); // blank elements
        EXPECT_EQ(a[9].value, 0);
        EXPECT_EQ(a[9].text.Length(), 0u);
        EXPECT_EQ(Owning::live, 10);
        // Shrinking destroys the seven surplus elements at once rather than leaving them in the
        // spare capacity.
        ASSERT_TRUE(a.SetCount(3));
        EXPECT_EQ(Owning::live, 3);
    }
    EXPECT_EQ(Owning::live, 0);
}

TEST(CObserverList, OrderAndDuplicates)
{
    CDynArray<uint32_t> a;
    std::vector<Event> log;
    Recorder ra{"A", &log}, rb{"B", &log};
    ASSERT_TRUE(CObserverList::Subscribe(a.Observers(), &ra, Recorder::Callback));
    ASSERT_TRUE(CObserverList::Subscribe(a.Observers(), &rb, Recorder::Callback));
    ASSERT_TRUE(CObserverList::Subscribe(a.Observers(), &ra, Recorder::Callback)); // A again
    EXPECT_EQ(a.Observers()->GetCount(), 3u);

    a.InsertAt(0, 1);
    // From the last subscribed to the first.
    EXPECT_EQ(log, (std::vector<Event>{{"A", 0, 1, true}, {"B", 0, 1, true}, {"A", 0, 1, true}}));

    // One unsubscription removes the earlier entry of A only.
    log.clear();
    EXPECT_TRUE(CObserverList::Unsubscribe(a.Observers(), &ra));
    a.RemoveAll();
    // The list is now B, A, so A coming first proves the backward walk; the earlier A, B, A reads
    // the same in both directions.
    EXPECT_EQ(log, (std::vector<Event>{{"A", 0, -1, true}, {"B", 0, -1, true}}));
    EXPECT_EQ(a.Observers()->GetAt(0).userData, &rb);

    // The result tells whether a list still exists afterwards, not whether an entry was found. A's
    // second entry keeps it alive here.
    EXPECT_TRUE(CObserverList::Unsubscribe(a.Observers(), &rb));
    EXPECT_TRUE(CObserverList::Unsubscribe(a.Observers(), &rb));  // not there: the list remains
    EXPECT_FALSE(CObserverList::Unsubscribe(a.Observers(), &ra)); // the last: list deleted
    EXPECT_EQ(a.Observers(), nullptr);
    EXPECT_FALSE(CObserverList::Unsubscribe(a.Observers(), &ra));
    // With no list there is nobody to tell, and a null list is accepted.
    EXPECT_FALSE(CObserverList::Notify(a.Observers(), 0, 1, true));
}

TEST(CObserverList, DestructionSendsTheEmptyingNotification)
{
    // The log and the recorder stand outside the block because the destructors inside it still
    // call them.
    std::vector<Event> log;
    Recorder r{"r", &log};
    {
        CDynString s("abc");
        CObserverList::Subscribe(s.Observers(), &r, Recorder::Callback);
        CDynArray<uint32_t> a;
        CObserverList::Subscribe(a.Observers(), &r, Recorder::Callback);
        a.InsertAt(0, 1);
        a.InsertAt(1, 2);
        log.clear();
    } // the array goes first, then the string; each deletes its list
    // The counts identify the senders: -2 is the array's two elements, -3 the three characters of
    // the string.
    EXPECT_EQ(log, (std::vector<Event>{{"r", 0, -2, true}, {"r", 0, -3, true}}));
}

TEST(CTextList, EndsAndViews)
{
    CTextList list;
    std::vector<Event> log;
    Recorder r{"r", &log};
    CObserverList::Subscribe(list.Observers(), &r, Recorder::Callback);

    EXPECT_EQ(list.Append("abc"), 0);
    EXPECT_EQ(list.Append(""), 1);
    EXPECT_EQ(list.Append("de"), 2);
    auto ends = [&list] {
        std::vector<uint32_t> e;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            e.push_back(list.GetEnd(i));
        return e;
    };
    // Ends are running totals of characters. Text i lies between the end before it and its own, so
    // the empty text repeats the 3.
    EXPECT_EQ(ends(), (std::vector<uint32_t>{3, 3, 5}));
    EXPECT_EQ(list.GetAt(1).Data(), nullptr);
    EXPECT_EQ(S(list.GetAt(2)), "de");

    EXPECT_EQ(list.Insert("WXYZ", 1), 1);
    // Four characters put in at index 1 raise each later end by 4: 3 and 5 become 7 and 9.
    EXPECT_EQ(ends(), (std::vector<uint32_t>{3, 7, 7, 9}));
    EXPECT_EQ(S(list.GetAt(0)), "abc");
    EXPECT_EQ(S(list.GetAt(1)), "WXYZ");
    EXPECT_EQ(list.GetAt(2).Length(), 0u);
    EXPECT_EQ(S(list.GetAt(3)), "de");
    // An index past the last text gives the same null view as an empty text, so the count has to
    // tell them apart.
    EXPECT_EQ(list.GetAt(4).Data(), nullptr);

    // The view points into the buffer that the insertion rearranges, so the text must survive its
    // own source being moved.
    EXPECT_EQ(list.Insert(list.GetAt(3), 0), 0); // a text of its own
    EXPECT_EQ(S(list.GetAt(0)), "de");
    EXPECT_EQ(S(list.GetAt(4)), "de");
    EXPECT_FALSE(list.GetAt(0).IsOwned());

    EXPECT_EQ(list.RemoveAll(), 5u);
    EXPECT_EQ(list.RemoveAll(), 0u);
    EXPECT_EQ(list.GetCount(), 0u);
    // Events count texts, not characters: WXYZ is reported as 1, and the second RemoveAll, on an
    // empty list, adds nothing.
    const std::vector<Event> expected = {{"r", 0, 1, true},  {"r", 1, 1, true},  {"r", 2, 1, true},
                                         {"r", 1, 1, false}, {"r", 0, 1, false}, {"r", 0, -5, true}};
    EXPECT_EQ(log, expected);
    CObserverList::Unsubscribe(list.Observers(), &r);
}

namespace
{

intptr_t Twice(void* target, uintptr_t argument)
{
    // The plain function form has no object to pass, so the target arrives as null.
    EXPECT_EQ(target, nullptr);
    return static_cast<intptr_t>(argument * 2);
}

struct Counter {
    int calls = 0;
    intptr_t Count(uintptr_t argument)
    {
        ++calls;
        return static_cast<intptr_t>(argument) + 100;
    }
};

struct Record {
    int size;
};

intptr_t ReadRecord(void*, uintptr_t argument)
{
    // The argument is the record's address in integer form, so the record has to live through the
    // call.
    return reinterpret_cast<const Record*>(argument)->size;
}

} // namespace

TEST(CCallback, Forms)
{
    const CCallback unset;
    EXPECT_FALSE(unset.IsSet());
    // An unset callback answers 0, which a set one may do too; IsSet is what distinguishes them.
    EXPECT_EQ(unset.Invoke(5u), 0);

    const CCallback plain(Twice);
    EXPECT_EQ(plain.Invoke(21u), 42);

    Counter counter;
    const CCallback member = CCallback::Member<Counter, &Counter::Count>(&counter);
    EXPECT_EQ(member.Invoke(1u), 101);
    EXPECT_EQ(counter.calls, 1);

    const Record record{77};
    EXPECT_EQ(CCallback(ReadRecord).Invoke(&record), 77);
}

TEST(CCallback, MessageForm)
{
    std::vector<std::pair<UINT, WPARAM>> received;
    // The argument travels in wParam with lParam at 0, and the handler's 55 must come back through
    // Invoke, so the message is answered before Invoke returns.
    const HWND window = CreateMessageTarget([&received](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        EXPECT_EQ(lParam, 0);
        received.emplace_back(msg, wParam);
        return 55;
    });
    ASSERT_NE(window, 0u);
    EXPECT_EQ(CCallback::Message(WM_USER + 1, window).Invoke(3u), 55);
    EXPECT_EQ(CCallback::Message(WM_USER + 1, 0).Invoke(3u), 0); // no window: nothing sent
    EXPECT_EQ(received, (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 1, 3}}));
    DestroyMessageTarget(window);
    // The stale handle is used on purpose: it yields 0, and the handler is not run again.
    EXPECT_EQ(CCallback::Message(WM_USER + 1, window).Invoke(4u), 0); // the window is gone
    EXPECT_EQ(received.size(), 1u);
}
