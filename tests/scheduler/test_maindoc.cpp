// The schedule document without processes: blank items and copies, the array's
// notifications, deleting items with their followers, finishing runs (retries, followers, the
// run that ends in the second it started), slots and the wait rule at its boundaries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "scheduler/maindoc.h"
#include "scheduler/observerlist.h"
#include "scheduler/regpath.h"
#include "scheduler/runcontext.h"
#include "tests/support/testenv.h"

namespace
{

std::string S(const CStrRef& v)
{
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

// Hands over the length with the bytes, so no terminator has to be searched for.
CStrRef V(const std::string& s)
{
    return CStrRef(s.data(), static_cast<uint32_t>(s.size()));
}

// One recorded notification. A positive count is an insertion and a negative one a removal, both
// starting at first. The comparison operator lets whole vectors of notes be checked at once.
struct Note {
    uint32_t first;
    int32_t count;
    bool atEnd;
    bool operator==(const Note& o) const { return first == o.first && count == o.count && atEnd == o.atEnd; }
};

// The user pointer is the one given to Subscribe, here the vector that collects the notes, so that
// vector must outlive the subscription. The last argument is not recorded.
void Record(void* user, uint32_t first, int32_t count, bool atEnd, uint32_t)
{
    static_cast<std::vector<Note>*>(user)->push_back({first, count, atEnd});
}

// Plays the window's part for the document. The public fields decide what it answers, and the
// counters and vectors keep what the document asked for.
class Host : public CMainDocHost
{
public:
    void RedrawList() override { ++redraws; }
    int GetSelectedItem() override { return selected; }
    // The order matters: the item is recorded as the document presented it, then duringSheet may
    // change the document behind the open sheet, and only then is the answer given. On cancel the
    // item is returned untouched.
    bool ShowScheduleSheet(CScheduleItem& item, int leftOut) override
    {
        shown.push_back(item);
        leftOuts.push_back(leftOut);
        if (duringSheet)
            duringSheet();
        if (!ok)
            return false;
        item.m_projectPath = "/edited/project.kvd";
        item.m_kind = SCHEDULE_HOURLY;
        item.m_delayOrMinute = 30;
        // The sheet has no run state: whatever it leaves there must not come back.
        item.m_running = 0;
        item.m_slot = 99;
        item.m_lastResult = "from the sheet";
        return true;
    }
    // On cancel both values stay as they came in, so the document must not end up with the new
    // mode or minutes.
    bool ShowPreferences(int32_t& mode, uint32_t& minutes) override
    {
        ++preferencesShown;
        if (!ok)
            return false;
        mode = CONFLICT_LAUNCH;
        minutes = 25;
        return true;
    }
    int redraws = 0;
    // -1 means that no row is selected. Tests set an index to select one, even an index that has
    // no item.
    int selected = -1;
    // True plays the OK button and false the Cancel button, for the sheet and the preferences
    // alike.
    bool ok = true;
    std::vector<CScheduleItem> shown;
    std::vector<int> leftOuts;
    std::function<void()> duringSheet;
    int preferencesShown = 0;
};

// Half past four local time in the tests, since the fixture sets the zone to UTC.
const int32_t kNow = 1715315400; // 2024-05-10 04:30:00 UTC

class MainDoc : public ::testing::Test
{
protected:
    // The C library takes up a changed TZ when tzset is called. Under UTC each day has 86400
    // seconds, which the expected next runs rely on.
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        doc.SetHost(&host);
    }

    // Appends straight to the array and returns the new index. Neither the next run nor the file
    // is touched, so m_nextRun stays 0 until a test sets it.
    uint32_t Add(int32_t kind, uint32_t followed = 0, const char* path = "/p/x.kvd")
    {
        CScheduleItem item;
        item.m_kind = kind;
        item.m_followedItem = followed;
        item.m_projectPath = path;
        return static_cast<uint32_t>(doc.m_items.InsertAt(static_cast<int>(doc.m_items.GetCount()), item));
    }

    CMainDoc doc;
    Host host;
};

TEST_F(MainDoc, BlankItemAndCopies)
{
    const CScheduleItem blank;
    for (uint8_t flag : blank.m_dayFlags)
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(blank.m_dayOfMonth, 1);
    // The blank item's retry interval is 15, while a new item that went through the sheet gets 0,
    // as AddPresetsTheSheetAndAppendsOnOk checks. The two defaults must not be mixed up.
    EXPECT_EQ(blank.m_retryInterval, 15);
    EXPECT_EQ(blank.m_kind, SCHEDULE_AFTER_PROJECT);
    EXPECT_EQ(blank.m_nextRun, 0);
    EXPECT_TRUE(blank.m_projectPath.IsEmpty());

    CScheduleItem item;
    item.m_projectPath = "/home/u/Projects/site.copy.kvd";
    item.m_connection = "ISP";
    item.m_reserved2 = 42;
    // The source is changed after the copy to show that the copy owns its texts. The title drops
    // only the last extension, so "site.copy.kvd" becomes "site.copy".
    CScheduleItem copy(item);
    item.m_projectPath = "/changed.kvd";
    EXPECT_EQ(S(copy.m_projectPath), "/home/u/Projects/site.copy.kvd");
    EXPECT_EQ(S(copy.m_connection), "ISP");
    EXPECT_EQ(copy.m_reserved2, 42u);
    EXPECT_EQ(S(copy.GetTitle()), "site.copy");
    copy = item;
    EXPECT_EQ(S(copy.GetTitle()), "changed");
}

TEST_F(MainDoc, ItemArrayNotifiesInsertionsAndRemovals)
{
    std::vector<Note> notes;
    CObserverList::Subscribe(doc.m_items.Observers(), &notes, &Record);
    Add(SCHEDULE_DAILY);
    Add(SCHEDULE_DAILY);
    CScheduleItem item;
    EXPECT_EQ(doc.m_items.InsertAt(0, item), 0);
    // An index past the end is cut to the current count. Three items exist by now, so 99 becomes
    // 3, and both the return value and the notification say so.
    EXPECT_EQ(doc.m_items.InsertAt(99, item), 3);
    doc.m_items.RemoveAt(1, 2);
    doc.m_items.SetSize(5); // no notification
    doc.m_items.RemoveAll();
    // The fourth field of the story is the end flag: removing two of four items from index 1
    // leaves one behind them, hence false. The resize to 5 sends nothing, but its items are
    // counted in the final removal of 5.
    const std::vector<Note> expected = {{0, 1, true}, {1, 1, true},   {0, 1, false},
                                        {3, 1, true}, {1, -2, false}, {0, -5, true}};
    EXPECT_EQ(notes, expected);
    // The vector dies with this test body, before the fixture's document does, so the observer
    // must be taken off here. The same pointer that was subscribed identifies it.
    CObserverList::Unsubscribe(doc.m_items.Observers(), &notes);
}

TEST_F(MainDoc, DeletingAFollowedItemRepointsItsFollowers)
{
    // Item 1 follows item 0; item 2 follows item 1. Deleting item 1: item 2 follows item 0.
    Add(SCHEDULE_DAILY);
    Add(SCHEDULE_AFTER_PROJECT, 0);
    Add(SCHEDULE_AFTER_PROJECT, 1);
    // The follower takes over what the deleted item followed, so the chain closes. Indexes behind
    // the deleted one drop by one, which is why old item 2 is checked at index 1 below.
    doc.DeleteItem(1);
    ASSERT_EQ(doc.m_items.GetCount(), 2u);
    EXPECT_EQ(doc.m_items[1].m_kind, SCHEDULE_AFTER_PROJECT);
    EXPECT_EQ(doc.m_items[1].m_followedItem, 0u);
    EXPECT_EQ(host.redraws, 1);
}

TEST_F(MainDoc, DeletingLeavesNoItemFollowingItself)
{
    // Item 0 follows item 1 and item 1 follows item 0: deleting item 0 leaves item 1 at index
    // 0 following itself, which makes it an at-startup item.
    Add(SCHEDULE_AFTER_PROJECT, 1);
    Add(SCHEDULE_AFTER_PROJECT, 0);
    // Item 1 takes over the followed index 1, which turns into 0 once item 0 is gone. That is now
    // its own index, and an item waiting for itself would never start.
    doc.DeleteItem(0);
    ASSERT_EQ(doc.m_items.GetCount(), 1u);
    EXPECT_EQ(doc.m_items[0].m_kind, SCHEDULE_AT_STARTUP);
}

// A follower can inherit only from an item that itself follows another. Item 0 is daily, so its
// leftover followed index of 2 must not be handed on, and its followers become at-startup items
// instead.
TEST_F(MainDoc, FollowersOfAnItemThatFollowsNothingBecomeAtStartupItems)
{
    // Item 0 is daily; items 1 and 3 follow it, item 2 follows item 3, item 4 is hourly with
    // a stale followed index of 0.
    Add(SCHEDULE_DAILY, 2);
    Add(SCHEDULE_AFTER_PROJECT, 0);
    Add(SCHEDULE_AFTER_PROJECT, 3);
    Add(SCHEDULE_AFTER_PROJECT, 0);
    Add(SCHEDULE_HOURLY, 0);
    doc.DeleteItem(0);
    ASSERT_EQ(doc.m_items.GetCount(), 4u);
    EXPECT_EQ(doc.m_items[0].m_kind, SCHEDULE_AT_STARTUP);
    EXPECT_EQ(doc.m_items[2].m_kind, SCHEDULE_AT_STARTUP);
    // Item 2 (now 1) still follows item 3 (now 2).
    EXPECT_EQ(doc.m_items[1].m_kind, SCHEDULE_AFTER_PROJECT);
    EXPECT_EQ(doc.m_items[1].m_followedItem, 2u);
    // The followed index counts only for the after-project kind. This item also held index 0 but
    // keeps its kind.
    EXPECT_EQ(doc.m_items[3].m_kind, SCHEDULE_HOURLY);
}

// With one item, index 1 is just past the end, and 0xFFFFFFFF is what -1 becomes as an unsigned
// index. Neither may remove anything or cause a redraw.
TEST_F(MainDoc, DeletingWithoutAValidIndexDoesNothing)
{
    Add(SCHEDULE_DAILY);
    doc.DeleteItem(1);
    doc.DeleteItem(0xFFFFFFFFu);
    EXPECT_EQ(doc.m_items.GetCount(), 1u);
    EXPECT_EQ(host.redraws, 0);
}

// No save is called here: DeleteItem writes the file itself, and a second document reads it back
// to show that the deletion is already stored.
TEST_F(MainDoc, DeletingSavesAtOnce)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    doc.SetPathName(V(path));
    Add(SCHEDULE_DAILY);
    Add(SCHEDULE_HOURLY);
    doc.DeleteItem(0);
    CMainDoc reread;
    reread.SetPathName(V(path));
    ASSERT_TRUE(reread.Load(CTimeValue(kNow)));
    ASSERT_EQ(reread.m_items.GetCount(), 1u);
    EXPECT_EQ(reread.m_items[0].m_kind, SCHEDULE_HOURLY);
}

// An item is due from the very second of its next run, unless it is disabled or already running.
// An index without an item is never due.
TEST_F(MainDoc, DueTestUsesDisabledRunningAndTheSignedNextRun)
{
    const uint32_t i = Add(SCHEDULE_DAILY);
    doc.m_items[i].m_nextRun = kNow;
    EXPECT_FALSE(doc.IsItemDue(i, CTimeValue(kNow - 1)));
    EXPECT_TRUE(doc.IsItemDue(i, CTimeValue(kNow)));
    doc.m_items[i].m_disabled = 1;
    EXPECT_FALSE(doc.IsItemDue(i, CTimeValue(kNow)));
    doc.m_items[i].m_disabled = 0;
    doc.m_items[i].m_running = 1;
    EXPECT_FALSE(doc.IsItemDue(i, CTimeValue(kNow)));
    doc.m_items[i].m_running = 0;
    // The marker must not come due even at 0x7FFFFFFE, one below the largest signed 32-bit time.
    doc.m_items[i].m_nextRun = NEXT_RUN_NEVER;
    EXPECT_FALSE(doc.IsItemDue(i, CTimeValue(0x7FFFFFFE)));
    // Read as unsigned, -5 would be a huge number and the item would not be due at time 0. The
    // comparison has to be signed.
    doc.m_items[i].m_nextRun = -5;
    EXPECT_TRUE(doc.IsItemDue(i, CTimeValue(0)));
    EXPECT_FALSE(doc.IsItemDue(7, CTimeValue(kNow)));
}

// A new run gets the largest slot among the live runs plus one, starting at 1 when there is none.
// The number 255 is passed over, so the 255th run gets 256.
TEST_F(MainDoc, SlotsComeFromLiveRunsAndSkipTheNewProjectSlot)
{
    for (int k = 0; k < 256; ++k)
        Add(SCHEDULE_ONCE, 0, ("/p/" + std::to_string(k) + ".kvd").c_str());
    for (uint32_t i = 0; i < 255; ++i)
        doc.AssignSlot(i, CTimeValue(kNow));
    EXPECT_EQ(doc.m_items[0].m_slot, 1u);
    EXPECT_EQ(doc.m_items[253].m_slot, 254u);
    EXPECT_EQ(doc.m_items[254].m_slot, 256u);
    EXPECT_TRUE(doc.m_items[254].m_running);
    // AssignSlot does more than number the run: it also marks the item as running and notes the
    // start time, which FinishRun later uses.
    EXPECT_EQ(doc.m_items[254].m_runStart, kNow);
    // Finishing run 1 leaves the largest where it was.
    doc.FinishRun(0, CTimeValue(kNow), CStrRef("done"), 0);
    // Slot 1 is free again, yet it is not reused while larger ones are live. The largest is 256,
    // so this run gets 257.
    doc.AssignSlot(255, CTimeValue(kNow));
    EXPECT_EQ(doc.m_items[255].m_slot, 257u);
    // Finishing the largest lets the next run take its number again.
    doc.FinishRun(255, CTimeValue(kNow), CStrRef("done"), 0);
    doc.AssignSlot(0, CTimeValue(kNow));
    EXPECT_EQ(doc.m_items[0].m_slot, 257u);
    // 255 runs were started in the loop; two were finished and two started after that, which
    // leaves 255.
    EXPECT_EQ(doc.GetLiveRunCount(), 255u);
}

// A failed run is repeated until the item's retry limit is used up, and followers wait for the
// final outcome. They then start even though the last attempt failed too.
TEST_F(MainDoc, FinishRunRetriesThenStartsFollowers)
{
    const uint32_t i = Add(SCHEDULE_ONCE);
    doc.m_items[i].m_retryLimit = 2;
    doc.m_items[i].m_retryInterval = 10;
    const uint32_t f = Add(SCHEDULE_AFTER_PROJECT, i, "/p/f.kvd");
    doc.m_items[f].m_delayOrMinute = 3;
    doc.m_items[f].m_nextRun = NEXT_RUN_NEVER;
    // This item will stand at index 2 and so follows itself, which the assertion on self confirms.
    const uint32_t self = Add(SCHEDULE_AFTER_PROJECT, 2, "/p/self.kvd");
    doc.m_items[self].m_nextRun = NEXT_RUN_NEVER;
    ASSERT_EQ(self, 2u);

    // With a limit of 2 there are three runs: the first one and two retries. Every pass needs a
    // new AssignSlot, because FinishRun ends the run.
    for (uint32_t attempt = 1; attempt <= 3; ++attempt) {
        doc.AssignSlot(i, CTimeValue(kNow));
        // Set by hand to show that FinishRun clears the waiting time of an item that had to wait
        // before it ran.
        doc.m_items[i].m_waitStart = kNow - 30;
        doc.FinishRun(i, CTimeValue(kNow + 100), CStrRef("failed"), 1);
        EXPECT_FALSE(doc.m_items[i].m_running);
        EXPECT_EQ(doc.m_items[i].m_waitStart, 0);
        // The last run is the time the run started, not the time it ended 100 seconds later.
        EXPECT_EQ(doc.m_items[i].m_lastRun, kNow);
        EXPECT_EQ(S(doc.m_items[i].m_lastResult), "failed");
        if (attempt < 3) {
            // The retry comes ten minutes and five seconds after the end of the run: 10 * 60 + 5 =
            // 605.
            EXPECT_EQ(doc.m_items[i].m_nextRun, kNow + 100 + 605);
            EXPECT_EQ(doc.m_items[i].m_retriesDone, attempt);
            EXPECT_EQ(doc.m_items[f].m_nextRun, NEXT_RUN_NEVER);
        }
    }
    // The third failure finds no retry left. The counter goes back to 0 for the next round, the
    // once item has no further run, and the follower is set 3 * 60 = 180 seconds after the end.
    EXPECT_EQ(doc.m_items[i].m_retriesDone, 0u);
    EXPECT_EQ(doc.m_items[i].m_nextRun, NEXT_RUN_NEVER);
    EXPECT_EQ(doc.m_items[f].m_nextRun, kNow + 100 + 180);

    // An item that follows itself does not start itself again.
    doc.AssignSlot(self, CTimeValue(kNow));
    doc.FinishRun(self, CTimeValue(kNow + 200), CStrRef("ok"), 0);
    EXPECT_EQ(doc.m_items[self].m_nextRun, NEXT_RUN_NEVER);
    EXPECT_EQ(doc.GetLiveRunCount(), 0u);
}

// If the next run were searched from the end time with that second included, a run that ends as it
// starts would find its own time again and repeat without pause. The next time must therefore lie
// after the start.
TEST_F(MainDoc, RunEndingInItsOwnSecondIsNotDueAgainForTheSameTime)
{
    const uint32_t i = Add(SCHEDULE_DAILY);
    doc.m_items[i].m_time = kNow; // 04:30 every day
    doc.m_items[i].m_nextRun = kNow;
    doc.AssignSlot(i, CTimeValue(kNow));
    doc.FinishRun(i, CTimeValue(kNow), RunMessageText(IDS_SYSTEM_ERROR), 0);
    EXPECT_EQ(doc.m_items[i].m_nextRun, kNow + 86400);
    EXPECT_FALSE(doc.IsItemDue(i, CTimeValue(kNow + 1)));
    // A run started earlier that ends exactly at the next time leaves that time due.
    doc.AssignSlot(i, CTimeValue(kNow + 86400 - 50));
    // The start lies 50 seconds before the scheduled time, so that time has not been served yet.
    // Here the end second itself still counts, and the next run stays at kNow + 86400 instead of
    // moving a day further.
    doc.FinishRun(i, CTimeValue(kNow + 86400), CStrRef("ok"), 0);
    EXPECT_EQ(doc.m_items[i].m_nextRun, kNow + 86400);
}

// The wait is measured in whole minutes and given up only when they exceed the limit. With a limit
// of 2, 179 seconds are two minutes and still allowed, while 180 seconds are three and too many.
TEST_F(MainDoc, WaitingExactlyThePreferredMinutesIsStillAllowed)
{
    const uint32_t busy = Add(SCHEDULE_ONCE, 0, "/p/busy.kvd");
    const uint32_t i = Add(SCHEDULE_ONCE, 0, "/p/waiting.kvd");
    doc.m_items[busy].m_connection = "ISP";
    doc.m_items[i].m_connection = "ISP";
    doc.AssignSlot(busy, CTimeValue(kNow)); // a run under way on "ISP"
    EXPECT_TRUE(doc.IsConnectionBusy(CStrRef("ISP")));
    // Connection names are compared with regard to case, and an empty name does not count as busy
    // even while a run is under way.
    EXPECT_FALSE(doc.IsConnectionBusy(CStrRef("isp")));
    EXPECT_FALSE(doc.IsConnectionBusy(CStrRef("")));
    doc.m_waitMinutes = 2;
    // False means that no run was started. The first refusal notes the time in m_waitStart; later
    // tries must leave it alone, or the wait would begin anew each time.
    EXPECT_FALSE(doc.RunItem(i, CTimeValue(kNow), false));
    EXPECT_EQ(doc.m_items[i].m_waitStart, kNow);
    EXPECT_FALSE(doc.RunItem(i, CTimeValue(kNow + 179), false));
    EXPECT_EQ(doc.m_items[i].m_waitStart, kNow) << "two whole minutes: still waiting";
    EXPECT_TRUE(doc.m_items[i].m_lastResult.IsEmpty());
    EXPECT_FALSE(doc.RunItem(i, CTimeValue(kNow + 180), false));
    EXPECT_EQ(S(doc.m_items[i].m_lastResult), S(RunMessageText(IDS_CONNECTION_IN_USE)));
    // Giving up is recorded like a run: the time of the last try becomes the last run, and the
    // waiting time is cleared so that a later attempt starts counting from zero.
    EXPECT_EQ(doc.m_items[i].m_lastRun, kNow + 180);
    EXPECT_EQ(doc.m_items[i].m_waitStart, 0);
    EXPECT_FALSE(doc.m_items[i].m_running);
    EXPECT_EQ(doc.GetLiveRunCount(), 1u);
    // A running item is refused outright.
    EXPECT_FALSE(doc.RunItem(busy, CTimeValue(kNow), true));
    EXPECT_EQ(doc.GetLiveRunCount(), 1u);
}

// A finished run is matched to its item by slot number. A report for a slot without a live run
// returns false and leaves the items alone, but its registry key is still removed so that old
// results do not pile up.
TEST_F(MainDoc, FinishedRunOfAnUnknownSlotOnlyDropsItsKey)
{
    const CDynString key = ScheduleResultKey(41);
    // The key ends in a backslash, so a value name can be appended directly, as the Concat calls
    // below do.
    EXPECT_EQ(S(key), "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule41\\");
    ASSERT_TRUE(RegWritePathString(HKEY_LOCAL_MACHINE, Concat(key, CStrRef("Result")), CStrRef("stale")));
    // This run gets slot 1, so 41 matches nothing and the run must still be under way afterwards.
    const uint32_t i = Add(SCHEDULE_ONCE);
    doc.AssignSlot(i, CTimeValue(kNow));
    EXPECT_FALSE(doc.OnRunFinished(41));
    EXPECT_TRUE(RegReadPathString(HKEY_LOCAL_MACHINE, Concat(key, CStrRef("Result"))).IsEmpty());
    EXPECT_TRUE(doc.m_items[i].m_running);
    // The run that does exist reads its outcome and drops its key as well.
    const CDynString own = ScheduleResultKey(doc.m_items[i].m_slot);
    // The outcome is handed over as two values under the run's own key: the text in Result and the
    // error number in Error. An error of 0 means success, so no retry is counted.
    ASSERT_TRUE(RegWritePathString(HKEY_LOCAL_MACHINE, Concat(own, CStrRef("Result")), CStrRef("Copied 3 files")));
    ASSERT_TRUE(RegWritePathDword(HKEY_LOCAL_MACHINE, Concat(own, CStrRef("Error")), 0));
    EXPECT_TRUE(doc.OnRunFinished(doc.m_items[i].m_slot));
    EXPECT_EQ(S(doc.m_items[i].m_lastResult), "Copied 3 files");
    EXPECT_EQ(doc.m_items[i].m_retriesDone, 0u);
    EXPECT_TRUE(RegReadPathString(HKEY_LOCAL_MACHINE, Concat(own, CStrRef("Result"))).IsEmpty());
}

TEST_F(MainDoc, AddPresetsTheSheetAndAppendsOnOk)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    doc.SetPathName(V(path));
    // OnAddProject takes the real clock rather than a time passed in, so the test can only compare
    // against a moment read just before.
    const int32_t before = CTimeValue::GetCurrentTime().GetTime();
    doc.OnAddProject();
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].m_kind, SCHEDULE_AT_STARTUP) << "nothing to follow yet";
    // A new item is not in the list yet, so no item has to be left out and -1 is passed.
    EXPECT_EQ(host.leftOuts[0], -1);
    EXPECT_GE(host.shown[0].m_time, before);
    // Everything else the pages show starts at their defaults: retries 0 and 0 among them.
    EXPECT_EQ(host.shown[0].m_retryLimit, 0u);
    EXPECT_EQ(host.shown[0].m_retryInterval, 0);
    EXPECT_EQ(host.shown[0].m_dayOfMonth, 1);
    for (uint8_t flag : host.shown[0].m_dayFlags)
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(host.shown[0].m_runCommand, RUN_NORMAL);
    EXPECT_TRUE(host.shown[0].m_connection.IsEmpty());
    EXPECT_EQ(host.shown[0].m_timeLimit, 0);
    EXPECT_EQ(host.shown[0].m_delayOrMinute, 0);
    EXPECT_FALSE(host.shown[0].m_disabled);
    ASSERT_EQ(doc.m_items.GetCount(), 1u);
    EXPECT_EQ(doc.m_items[0].m_retryLimit, 0u);
    EXPECT_EQ(doc.m_items[0].m_retryInterval, 0) << "a new item is never retried 15 minutes later";
    EXPECT_EQ(S(doc.m_items[0].m_projectPath), "/edited/project.kvd");
    EXPECT_GT(doc.m_items[0].m_nextRun, before); // hourly at minute 30, from now
    // The sheet left slot 99 in the item. A new item still starts without a slot, because run
    // state is not taken from the sheet.
    EXPECT_EQ(doc.m_items[0].m_slot, 0u);
    doc.OnAddProject();
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[1].m_kind, SCHEDULE_AFTER_PROJECT);
    EXPECT_EQ(host.shown[1].m_followedItem, 0u) << "follows the last item";
    ASSERT_EQ(doc.m_items.GetCount(), 2u);
    // Cancel adds nothing and still writes the file, unchanged.
    const std::string saved = quarntest::ReadFile(path);
    ASSERT_FALSE(saved.empty());
    // With the file deleted, finding the same contents after the cancelled sheet proves that it
    // was written again and not merely left in place.
    ASSERT_EQ(unlink(path.c_str()), 0);
    host.ok = false;
    doc.OnAddProject();
    EXPECT_EQ(doc.m_items.GetCount(), 2u);
    EXPECT_EQ(quarntest::ReadFile(path), saved);
}

// The document may change while the sheet is open, since runs can end meanwhile. Afterwards the
// settings come from the sheet and the run state from the item as it is then, not as it was when
// the sheet opened.
TEST_F(MainDoc, EditWritesBackSettingsButNeverRunState)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    doc.SetPathName(V(path));
    Add(SCHEDULE_DAILY, 0, "/p/one.kvd");
    const uint32_t i = Add(SCHEDULE_DAILY, 0, "/p/two.kvd");
    doc.OnEditProject(); // no selection: nothing, not even a save
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(quarntest::ReadFile(path).empty());
    EXPECT_FALSE(doc.OnUpdateNeedSelection());
    // A selection past the last item counts as no selection, just like -1.
    host.selected = 5;
    EXPECT_FALSE(doc.OnUpdateNeedSelection());
    host.selected = static_cast<int>(i);
    EXPECT_TRUE(doc.OnUpdateNeedSelection());
    doc.m_items[i].m_retryLimit = 3;
    doc.AssignSlot(i, CTimeValue(kNow));
    // The run ends while the sheet is open.
    host.duringSheet = [&] { doc.FinishRun(i, CTimeValue(kNow + 10), CStrRef("finished meanwhile"), 0); };
    doc.OnEditProject();
    ASSERT_EQ(host.leftOuts.size(), 1u);
    // The edited item's own index is passed along so that the sheet does not offer it as a project
    // to follow.
    EXPECT_EQ(host.leftOuts[0], 1);
    // The hidden retry fields show the item's own values and come back unchanged.
    EXPECT_EQ(host.shown[0].m_retryInterval, 15);
    EXPECT_EQ(host.shown[0].m_retryLimit, 3u);
    // A reference into the array, taken after the edit is over. It holds only as long as no item
    // is inserted or removed.
    const CScheduleItem& item = doc.m_items[i];
    EXPECT_EQ(item.m_retryInterval, 15);
    EXPECT_EQ(item.m_retryLimit, 3u);
    EXPECT_EQ(S(item.m_projectPath), "/edited/project.kvd");
    EXPECT_EQ(item.m_kind, SCHEDULE_HOURLY);
    EXPECT_EQ(S(item.m_lastResult), "finished meanwhile");
    EXPECT_EQ(item.m_lastRun, kNow);
    EXPECT_FALSE(item.m_running);
    // The slot is still the 1 given by AssignSlot: FinishRun does not reset it, and the sheet's 99
    // is dropped.
    EXPECT_EQ(item.m_slot, 1u);
    // The next run is worked out anew from the edited hourly settings; the value from before the
    // edit belonged to a daily item.
    EXPECT_GT(item.m_nextRun, kNow);
    EXPECT_FALSE(quarntest::ReadFile(path).empty());
}

TEST_F(MainDoc, PreferencesAreSavedOnOkAndCancel)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    doc.SetPathName(V(path));
    host.ok = false;
    doc.OnPreferences();
    EXPECT_EQ(doc.m_conflictMode, CONFLICT_WAIT);
    // Cancel keeps the values but writes the file all the same. Without any items it is 16 bytes
    // long.
    EXPECT_EQ(quarntest::ReadFile(path).size(), 16u);
    host.ok = true;
    doc.OnPreferences();
    EXPECT_EQ(doc.m_conflictMode, CONFLICT_LAUNCH);
    EXPECT_EQ(doc.m_waitMinutes, 25u);
    CMainDoc reread;
    reread.SetPathName(V(path));
    ASSERT_TRUE(reread.Load(CTimeValue(kNow)));
    EXPECT_EQ(reread.m_waitMinutes, 25u);
    EXPECT_EQ(reread.m_conflictMode, CONFLICT_LAUNCH);
}

// The titles keep the order of the items, with the left-out one closed up: "gamma" is item 2 but
// stands at position 1. Sheet positions and item indexes therefore differ behind the edited item.
TEST_F(MainDoc, OtherProjectsLeaveOutTheEditedItem)
{
    Add(SCHEDULE_DAILY, 0, "/p/alpha.kvd");
    Add(SCHEDULE_DAILY, 0, "/p/beta.v2.kvd");
    Add(SCHEDULE_DAILY, 0, "/p/gamma");
    CTextList titles;
    doc.FillOtherProjects(titles, 1);
    ASSERT_EQ(titles.GetCount(), 2u);
    EXPECT_EQ(S(titles.GetAt(0)), "alpha");
    EXPECT_EQ(S(titles.GetAt(1)), "gamma");
    // The list is refilled, not added to, so the count is 3 and not 5. With -1 nothing is left
    // out, and "beta.v2.kvd" loses only its last extension.
    doc.FillOtherProjects(titles, -1);
    ASSERT_EQ(titles.GetCount(), 3u);
    EXPECT_EQ(S(titles.GetAt(1)), "beta.v2");
}

// The pointer names the document created last. When that one is destroyed the pointer becomes null
// and does not return to the older document, so code that needs Get() must not outlive the newest
// one.
TEST_F(MainDoc, ProcessWidePointerFollowsTheDocument)
{
    EXPECT_EQ(CMainDoc::Get(), &doc);
    {
        CMainDoc other;
        EXPECT_EQ(CMainDoc::Get(), &other);
    }
    EXPECT_EQ(CMainDoc::Get(), nullptr);
}

} // namespace
