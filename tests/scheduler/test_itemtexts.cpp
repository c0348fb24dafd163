// The texts of the schedule list for every kind of item (under a fixed zone and locale), their
// comparison, and the property sheet's values moved to and from items of every kind.
#include <QLocale>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheduler/maindoc.h"
#include "scheduler/schedulesheet.h"
#include "scheduler/stringtable.h"
#include "scheduler/tempstring.h"
#include "tests/support/testenv.h"

namespace
{

// Copies by length, so a zero byte inside a text would still count in a comparison. An empty value
// returns early and its Data() pointer is not used.
std::string S(const CStrRef& v)
{
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

// Builds a time from wall-clock fields, with months counted from 1 and seconds defaulting to 0.
// The zone must be set before this is called, since the expected texts speak of local days and
// hours.
CTimeValue Local(int y, int mo, int d, int h, int mi, int s = 0)
{
    CTimeValue t;
    t.SetDateTime(y, mo, d, h, mi, s);
    return t;
}

class ItemTexts : public ::testing::Test
{
protected:
    // Two items are enough for the texts that name a followed project: index 0 gives "alpha site"
    // and index 1 gives "beta". The first path has spaces in both directory and name to show that
    // only the directory and the extension are dropped.
    void SetUp() override
    {
        SetStringResourceLookup(SchedulerString);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CScheduleItem a;
        a.m_projectPath = "/home/u/Quarn Projects/alpha site.kvd";
        doc.m_items.InsertAt(0, a);
        CScheduleItem b;
        b.m_projectPath = "/p/beta.kvd";
        doc.m_items.InsertAt(1, b);
        // The context holds a pointer to the document's array, not a copy. It is usable only while
        // doc lives, and a copied context still looks at the same items.
        context.items = &doc.m_items;
        context.activated = true;
        context.now = now;
    }
    // The default locale belongs to the whole process, so it must not stay at US English for later
    // tests. It goes back to the C locale, not to whatever was set before.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Must stay the first member. Members are initialised in the order of declaration, so the zone
    // is already in force when now is computed below, and it is given up last.
    quarntest::ScopedTimeZone tz{"Europe/Berlin"};
    CMainDoc doc;
    ScheduleTextContext context;
    const CTimeValue now = Local(2024, 3, 13, 10, 20, 30); // a Wednesday
};

TEST_F(ItemTexts, ColumnTitlesWidthsAndFormats)
{
    // Both arrays must have as many entries as SCHEDULE_COLUMN_COUNT. The loop runs to that
    // constant, so a new column needs a new title and width here or the loop reads past the end.
    const char* titles[] = {"Project", "Schedule", "Parameters", "Next Run", "Last Run", "Last Result"};
    const int widths[] = {70, 80, 100, 80, 80, 110};
    for (int c = 0; c < SCHEDULE_COLUMN_COUNT; ++c) {
        EXPECT_EQ(S(GetScheduleColumnName(c)), titles[c]);
        EXPECT_EQ(GetScheduleColumnWidth(c), widths[c]);
        EXPECT_EQ(GetScheduleColumnFormat(c), 0);
    }
    // Index 6 is one past the last column and -1 lies before the first. A bad index gives an empty
    // title or width 0 rather than a failure.
    EXPECT_EQ(S(GetScheduleColumnName(6)), "");
    EXPECT_EQ(GetScheduleColumnWidth(-1), 0);
}

// A count of 0 drops the number from the text, 1 takes the singular "minute" and larger counts
// take the plural. The followed index matters only to the after-project kind.
TEST_F(ItemTexts, ScheduleTextOfEveryKind)
{
    struct Case {
        int kind;
        int32_t delayOrMinute;
        uint32_t followed;
        std::vector<int> days; // Monday first; empty: all
        int32_t dayOfMonth;
        CTimeValue time;
        const char* text;
    };
    const CTimeValue nine = Local(2024, 3, 1, 9, 0);
    // In the daily text a slash follows each chosen day, the last one included, so Monday and
    // Wednesday give "Mon/Wed/". With all seven days set it reads "every day" instead. The unknown
    // kind 9 gets the same text as a once item.
    const Case cases[] = {
        {SCHEDULE_AFTER_PROJECT, 0, 0, {}, 1, 0, "when project alpha site is finished"},
        {SCHEDULE_AFTER_PROJECT, 1, 1, {}, 1, 0, "1 minute after project beta is finished"},
        {SCHEDULE_AFTER_PROJECT, 25, 0, {}, 1, 0, "25 minutes after project alpha site is finished"},
        {SCHEDULE_AFTER_PROJECT, 0, 7, {}, 1, 0, "when project  is finished"}, // names no item
        {SCHEDULE_AT_STARTUP, 0, 0, {}, 1, 0, "at startup"},
        {SCHEDULE_AT_STARTUP, 1, 0, {}, 1, 0, "1 minute after startup"},
        {SCHEDULE_AT_STARTUP, 5, 0, {}, 1, 0, "5 minutes after startup"},
        {SCHEDULE_HOURLY, 0, 0, {}, 1, 0, "hourly on the hour"},
        {SCHEDULE_HOURLY, 1, 0, {}, 1, 0, "hourly at 1 minute after the hour"},
        {SCHEDULE_HOURLY, 15, 0, {}, 1, 0, "hourly at 15 minutes after the hour"},
        {SCHEDULE_DAILY, 0, 0, {}, 1, nine, "every day at 9:00 AM"},
        {SCHEDULE_DAILY, 0, 0, {1, 0, 1, 0, 0, 0, 0}, 1, nine, "every Mon/Wed/ at 9:00 AM"},
        {SCHEDULE_DAILY, 0, 0, {0, 0, 0, 0, 0, 0, 1}, 1, Local(2024, 3, 1, 21, 5), "every Sun/ at 9:05 PM"},
        {SCHEDULE_MONTHLY, 0, 0, {}, 15, Local(2024, 3, 1, 8, 0), "on day 15 of every month at 8:00 AM"},
        {SCHEDULE_ONCE, 0, 0, {}, 1, Local(2024, 12, 24, 18, 30), "on 12/24/24 at 6:30 PM"},
        {9, 0, 0, {}, 1, Local(2024, 12, 24, 18, 30), "on 12/24/24 at 6:30 PM"},
    };
    for (const Case& c : cases) {
        CScheduleItem item;
        item.m_kind = c.kind;
        item.m_delayOrMinute = c.delayOrMinute;
        item.m_followedItem = c.followed;
        // An empty list writes nothing, so the item keeps the flags of a blank item, which are all
        // 1. That is why the daily row without a list expects "every day".
        for (size_t d = 0; d < c.days.size(); ++d)
            item.m_dayFlags[d] = static_cast<uint8_t>(c.days[d]);
        item.m_dayOfMonth = c.dayOfMonth;
        item.m_time = c.time.GetTime();
        EXPECT_EQ(S(item.GetScheduleText(context)), c.text);
        // Column 1 of the list must show exactly what GetScheduleText returns, so both ways are
        // held to one expected text.
        EXPECT_EQ(S(item.GetColumnText(1, context)), c.text);
    }
}

// The text is put together in a fixed order: command, time limit, connection, disconnect. A limit
// of 0 leaves its part out, and an empty connection name reads "any open connection".
TEST_F(ItemTexts, ParametersText)
{
    struct Case {
        int command;
        int32_t limit;
        const char* connection;
        uint8_t disconnect;
        const char* text;
    };
    // Relinking ends the text after the command, although that row sets a limit, a connection and
    // the disconnect flag. The unknown command 7 contributes no words, yet the connection part
    // still follows with its leading space.
    const Case cases[] = {
        {RUN_NORMAL, 0, "", 0, "Run normally via any open connection"},
        {RUN_UPDATE, 1, "Dial Up", 1, "Run update only for up to 1 minute via Dial Up; disconnect when done"},
        {RUN_REFRESH, 30, "", 0, "Run complete refresh for up to 30 minutes via any open connection"},
        {RUN_RELINK, 30, "Dial Up", 1, "Relink files"},
        {7, 0, "", 0, " via any open connection"},
    };
    for (const Case& c : cases) {
        CScheduleItem item;
        item.m_runCommand = c.command;
        item.m_timeLimit = c.limit;
        item.m_connection = c.connection;
        item.m_disconnect = c.disconnect;
        EXPECT_EQ(S(item.GetParametersText()), c.text);
        EXPECT_EQ(S(item.GetColumnText(2, context)), c.text);
    }
}

TEST_F(ItemTexts, NextRunTextTakesTheFirstRuleThatApplies)
{
    struct Case {
        // The flags stand in the order in which they win: running, then not activated, then
        // suspended, then disabled. The first row sets them against each other, and each later row
        // takes away the one that won before.
        bool running, activated, suspended, disabled;
        int kind;
        CTimeValue next;
        const char* text;
    };
    const CTimeValue later = Local(2024, 3, 13, 18, 45);
    // Once no flag applies, a next run at or before the current time reads "Now", which covers
    // both equality and the value 0. NEXT_RUN_NEVER is worded by kind, and any other time becomes
    // a relative date.
    const Case cases[] = {
        {true, false, true, true, SCHEDULE_HOURLY, later, "Running"},
        {false, false, true, true, SCHEDULE_HOURLY, later, "(Inactive)"},
        {false, true, true, true, SCHEDULE_HOURLY, later, "(Suspended)"}, // disabled while suspended
        {false, true, false, true, SCHEDULE_HOURLY, later, "(Disabled)"},
        {false, true, false, false, SCHEDULE_HOURLY, now, "Now"},
        {false, true, false, false, SCHEDULE_HOURLY, 0, "Now"},
        {false, true, false, false, SCHEDULE_AFTER_PROJECT, NEXT_RUN_NEVER, "Waiting for beta"},
        {false, true, false, false, SCHEDULE_AT_STARTUP, NEXT_RUN_NEVER, "Next startup"},
        {false, true, false, false, SCHEDULE_ONCE, NEXT_RUN_NEVER, "Never"},
        {false, true, false, false, SCHEDULE_HOURLY, later, "today at 6:45 PM"},
        {false, true, false, false, SCHEDULE_DAILY, Local(2024, 3, 14, 9, 0), "tomorrow at 9:00 AM"},
        {false, true, false, false, SCHEDULE_MONTHLY, Local(2024, 4, 15, 8, 0), "4/15/24 at 8:00 AM"},
    };
    for (const Case& c : cases) {
        CScheduleItem item;
        item.m_running = c.running;
        item.m_disabled = c.disabled;
        item.m_kind = c.kind;
        // Index 1 is "beta" in the fixture. Every case gets it, but it shows up only in the
        // after-project row.
        item.m_followedItem = 1;
        item.m_nextRun = c.next.GetTime();
        // Works on a copy so that the flags of one case cannot leak into the next or into the
        // check after the loop.
        ScheduleTextContext ctx = context;
        ctx.activated = c.activated;
        ctx.suspended = c.suspended;
        EXPECT_EQ(S(item.GetNextRunText(ctx)), c.text);
    }
    CScheduleItem orphan; // follows an index that names no item
    orphan.m_followedItem = 5;
    orphan.m_nextRun = NEXT_RUN_NEVER;
    EXPECT_EQ(S(orphan.GetNextRunText(context)), "Waiting for ");
}

// The day distance compares calendar dates, not spans of 24 hours. From 23:50 to 0:30 is just
// forty minutes, yet it counts as 1 and reads "tomorrow".
TEST_F(ItemTexts, RelativeDatesAndLastRuns)
{
    const CTimeValue lateEvening = Local(2024, 3, 13, 23, 0);
    const CTimeValue nearMidnight = Local(2024, 3, 13, 23, 50);
    struct Case {
        CTimeValue t, seen;
        int days;
        const char* text;
    };
    // Only -1, 0 and 1 have words of their own; from -2 on the date is written out. The 295 days
    // are the 293 left in 2024 after March 13 plus two in January 2025.
    const Case cases[] = {
        {Local(2024, 3, 12, 17, 0), lateEvening, -1, "yesterday at 5:00 PM"},
        {Local(2024, 3, 11, 17, 0), lateEvening, -2, "3/11/24 at 5:00 PM"},
        {Local(2024, 3, 14, 0, 30), nearMidnight, 1, "tomorrow at 12:30 AM"},
        {Local(2024, 3, 13, 0, 5), nearMidnight, 0, "today at 12:05 AM"},
        {Local(2025, 1, 2, 7, 0), nearMidnight, 295, "1/2/25 at 7:00 AM"},
        // Across the change to summer time (March 31 has 23 hours here).
        {Local(2024, 4, 1, 0, 30), Local(2024, 3, 31, 23, 45), 1, "tomorrow at 12:30 AM"},
    };
    for (const Case& c : cases) {
        // In the summer time row the two midnights are 23 hours apart. Dividing that difference by
        // 86400 and cutting off the fraction would give 0 and the text "today".
        EXPECT_EQ(DaysFromToday(c.t, c.seen), c.days) << c.text;
        EXPECT_EQ(S(FormatRelativeTime(c.t, c.seen)), c.text);
    }
    CScheduleItem item;
    // A last run of 0, as in a blank item, and the marker NEXT_RUN_NEVER both mean that there has
    // been no run. Neither may be formatted as a date.
    EXPECT_EQ(S(item.GetLastRunText(now)), "Never");
    item.m_lastRun = NEXT_RUN_NEVER;
    EXPECT_EQ(S(item.GetLastRunText(now)), "Never");
    item.m_lastRun = Local(2024, 3, 12, 17, 0).GetTime();
    EXPECT_EQ(S(item.GetLastRunText(lateEvening)), "yesterday at 5:00 PM");
    item.m_lastResult = "Done: 12 files";
    EXPECT_EQ(S(item.GetColumnText(5, context)), "Done: 12 files");
    // This item has no project path, so its title column is empty. The next line reads the title
    // of an item that has one.
    EXPECT_EQ(S(item.GetColumnText(0, context)), "");
    EXPECT_EQ(S(doc.m_items[0].GetColumnText(0, context)), "alpha site");
    EXPECT_EQ(S(item.GetColumnText(6, context)), "");
}

TEST_F(ItemTexts, ItemsCompareByTheirTextsByteByByte)
{
    CScheduleItem a, b;
    a.m_projectPath = "/x/Zeta.kvd";
    b.m_projectPath = "/x/alpha.kvd";
    EXPECT_LT(a.Compare(b, 0, context), 0); // 'Z' < 'a': bytes, not letters
    EXPECT_GT(b.Compare(a, 0, context), 0);
    a.m_kind = b.m_kind = SCHEDULE_HOURLY;
    // Both texts are alike up to the number, so the characters '1' and '5' decide and 15 sorts
    // before 5.
    a.m_delayOrMinute = 15; // "hourly at 15 ..." against "hourly at 5 ..."
    b.m_delayOrMinute = 5;
    EXPECT_LT(a.Compare(b, 1, context), 0); // texts, not numbers
    EXPECT_EQ(a.Compare(b, 2, context), 0);
    // An index outside the columns compares as equal, so it gives no order instead of failing.
    EXPECT_EQ(a.Compare(b, 9, context), 0);
}

// ---- The sheet's values ----

class SheetValues : public ItemTexts
{
protected:
    // The explicit 17 counts 6 + 1 + 9 + 1 bytes, both terminators included. Without it the string
    // would end at the first zero byte and hold just "Office".
    const std::string entries = std::string("Office\0Home line\0", 17);
    CStrRef Entries() const { return CStrRef(entries.data(), static_cast<uint32_t>(entries.size())); }
};

// Sends an item to the sheet and back with ItemToSheet and ItemFromSheet. Settings must survive
// the trip even where the sheet's fields would not allow them, and run state must stay as it was
// in the target item.
TEST_F(SheetValues, EveryKindComesBackAsItWent)
{
    struct Case {
        int kind;
        int32_t delayOrMinute;
        int32_t time; // 0: the once time of the sheet (now + 60 s) comes back
        const char* connection;
        // Index 0 stands for no named connection, and the entries count from 1 in their order. A
        // name that is not among the two entries gets the next index, 3, so it can still be
        // returned.
        int connectionIndex;
    };
    const Case cases[] = {
        {SCHEDULE_AFTER_PROJECT, 90, 0, "", 0}, // a delay past the minute's range
        {SCHEDULE_AT_STARTUP, 75, 0, "Home line", 2},
        {SCHEDULE_HOURLY, 45, 0, "Office", 1},
        {SCHEDULE_DAILY, 0, Local(2024, 3, 13, 7, 15, 20).GetTime(), "", 0},
        {SCHEDULE_MONTHLY, 0, Local(2024, 2, 29, 23, 59, 59).GetTime(), "Gone", 3}, // no entry: kept
        {SCHEDULE_ONCE, 0, Local(2024, 6, 1, 12, 0).GetTime(), "", 0},
    };
    // Items 0 and 1 exist; the edited one is item 3 and follows item 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CScheduleItem item;
        item.m_projectPath = "/p/site.kvd";
        item.m_disabled = 1;
        item.m_kind = c.kind;
        item.m_delayOrMinute = c.delayOrMinute;
        item.m_time = c.time;
        item.m_followedItem = 5;
        // One cleared day among set ones shows that the flags travel one by one and in place.
        item.m_dayFlags[1] = 0;
        item.m_dayOfMonth = 29;
        item.m_runCommand = RUN_REFRESH;
        item.m_connection = c.connection;
        item.m_timeLimit = 120;
        item.m_disconnect = 1;
        // The value is above 2147483647, the largest signed 32-bit number, so it survives only if
        // it stays unsigned on the whole way.
        item.m_retryLimit = 4000000000u; // from an old file: past what the hidden fields allow
        item.m_retryInterval = 600;
        item.m_running = 1;
        item.m_slot = 7;
        item.m_lastResult = "kept";

        CScheduleSheetValues sheet;
        // Has to be set before ItemToSheet, because positions are counted with this item left out.
        // Index 5 lies behind 3 and becomes position 4; on the way back position 4 is not below 3
        // and becomes index 5 again.
        sheet.leftOut = 3;
        doc.ItemToSheet(sheet, item, now, Entries());
        EXPECT_EQ(sheet.followedPosition, 4); // item 5 stands at position 4 without item 3
        EXPECT_EQ(sheet.connection, c.connectionIndex);
        // Only the kind's own delay or minute is filled.
        EXPECT_EQ(sheet.delayAfterProject, c.kind == SCHEDULE_AFTER_PROJECT ? c.delayOrMinute : 0);
        EXPECT_EQ(sheet.delayAfterStartup, c.kind == SCHEDULE_AT_STARTUP ? c.delayOrMinute : 0);
        EXPECT_EQ(sheet.minute, c.kind == SCHEDULE_HOURLY ? c.delayOrMinute : 0);

        // Starts as a full copy and then spoils the path, the connection and the followed index,
        // so their return proves that ItemFromSheet wrote them. Fields such as m_slot keep the
        // copied value and show that it leaves them alone.
        CScheduleItem back = item;
        back.m_projectPath.Empty();
        back.m_connection = "x";
        back.m_followedItem = 0;
        doc.ItemFromSheet(back, sheet, Entries());
        EXPECT_EQ(S(back.m_projectPath), "/p/site.kvd");
        EXPECT_EQ(back.m_disabled, 1);
        EXPECT_EQ(back.m_kind, c.kind);
        EXPECT_EQ(back.m_delayOrMinute, c.delayOrMinute);
        // A case without a time comes back as the sheet's preset, one minute after now. Given
        // times return to the second, for example 23:59:59 on February 29.
        EXPECT_EQ(back.m_time, c.time ? c.time : now.AddSeconds(60).GetTime());
        EXPECT_EQ(back.m_followedItem, 5u);
        EXPECT_EQ(back.m_dayFlags[1], 0);
        EXPECT_EQ(back.m_dayFlags[0], 1);
        EXPECT_EQ(back.m_dayOfMonth, 29);
        EXPECT_EQ(back.m_runCommand, RUN_REFRESH);
        EXPECT_EQ(S(back.m_connection), c.connection);
        EXPECT_EQ(back.m_timeLimit, 120);
        EXPECT_EQ(back.m_disconnect, 1);
        EXPECT_EQ(back.m_retryLimit, 4000000000u);
        EXPECT_EQ(back.m_retryInterval, 600);
        EXPECT_EQ(back.m_slot, 7u); // run state is not the sheet's
        EXPECT_EQ(S(back.m_lastResult), "kept");
    }
}

TEST_F(SheetValues, NewItemsArePresetAndFollowThePositionAsTheIndex)
{
    CScheduleSheetValues sheet;
    doc.PresetNewItemSheet(sheet, now);
    EXPECT_EQ(sheet.kind, SCHEDULE_AFTER_PROJECT);
    EXPECT_EQ(sheet.followedPosition, 1); // the last item
    EXPECT_EQ(DateTimeToTime(sheet.dailyTime), now);
    EXPECT_EQ(DateTimeToTime(sheet.monthlyTime), now);
    EXPECT_EQ(DateTimeToTime(sheet.onceTime), now.AddSeconds(60));
    CScheduleItem item;
    // No item is left out here, so position and index are the same number and position 1 becomes
    // index 1.
    doc.ItemFromSheet(item, sheet, CStrRef());
    EXPECT_EQ(item.m_followedItem, 1u);
    EXPECT_EQ(item.m_retryLimit, 0u);
    EXPECT_EQ(item.m_retryInterval, 0); // the page's default, not the blank item's 15

    // With no items there is nothing to follow, so the preset kind has to be at startup.
    CMainDoc empty;
    CScheduleSheetValues first;
    empty.PresetNewItemSheet(first, now);
    EXPECT_EQ(first.kind, SCHEDULE_AT_STARTUP);

    // The time value 0 is no time, both ways.
    EXPECT_EQ(TimeToDateTime(CTimeValue(0)).m_dt, 0.0);
    EXPECT_EQ(DateTimeToTime(COleDateTime()).GetTime(), 0);
    // December 30, 1899 is day zero of OLE dates, so 9:00 on that day is the value 0.375. It is
    // not 0, yet it carries no real date and must still be read as no time.
    COleDateTime early;
    early.SetDateTime(1899, 12, 30, 9, 0, 0); // a clock time alone
    EXPECT_TRUE(DateTimeToTime(early).IsNever());
    // The five bytes hold an empty name, "A", another empty name and "B" without a terminator.
    // Empty names are skipped, and the last name counts even though no zero byte ends it.
    const std::vector<CStrRef> names = SplitEntryNames(CStrRef("\0A\0\0B", 5));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(S(names[1]), "B");
}

} // namespace
