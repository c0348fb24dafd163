// Next-run times of every schedule kind, as tables under TZ around daylight-saving changes
// (Berlin's spring and autumn nights, Sao Paulo's missing midnight, Lord Howe's half-hour
// shift) and in a half-hour zone without one (Kolkata). Times in the tables are UTC, turned
// into seconds with timegm, so the expectations do not go through the code under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "scheduler/maindoc.h"
#include "scheduler/runcontext.h"

namespace
{

// Switches the local time zone of the whole process, so it stays in force for later calls until
// another one replaces it. TearDown sets it back to UTC after each test.
void UseZone(const char* zone)
{
    setenv("TZ", zone, 1);
    // The C library keeps zone data parsed from TZ; tzset makes it read the variable again.
    // Without this, a conversion such as localtime_r may go on using the previous row's zone.
    tzset();
}

// "2024-03-31 01:30:00" in UTC.
int32_t Utc(const char* text)
{
    // Zeroed because sscanf fills only six fields. The others, tm_isdst among them, would
    // otherwise hold indeterminate values when timegm reads the struct.
    struct tm parts = {};
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
                    &parts.tm_min, &parts.tm_sec) != 6)
        ADD_FAILURE() << "bad time " << text;
    // struct tm counts years from 1900 and months from 0, so "2024-03-31" becomes year 124 and
    // month 2.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm reads the fields as UTC whatever TZ says, so a row's result is the same before and
    // after UseZone. The cast to 32 bits holds up to 2038-01-19 03:14:07, seven seconds after the
    // latest now in the table.
    return static_cast<int32_t>(timegm(&parts));
}

// Turns a result into UTC text, so that a failed comparison prints dates instead of raw seconds.
// The sentinel gets its own word, while 0 is shown as 1970-01-01 00:00:00.
std::string Show(int32_t t)
{
    if (t == NEXT_RUN_NEVER)
        return "never";
    // gmtime_r takes a pointer to time_t, which can be wider than int32_t, so the value is copied
    // instead of having its address cast.
    const time_t v = t;
    struct tm parts;
    gmtime_r(&v, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// One row of the table, filled by position: a new or moved field means changing every row. Fields
// that a kind does not use hold fillers, such as day of month 1 in the hourly rows.
struct Case {
    const char* zone;
    int32_t kind;
    // For daily and monthly rows only the local time of day counts, not the date. "2024-09-30
    // 22:10:00" under Berlin is 00:10 CEST on 1 October and stands for 00:10 each day. For once
    // rows it is the full moment.
    const char* itemTime; // UTC; null for 0
    // The minute within the hour for hourly rows, where 0 to 59 is accepted. The after-project and
    // start-up rows put a delay here, and their result is never whatever its value.
    int32_t delayOrMinute;
    const char* days; // seven '0'/'1', Monday first; null for all
    int32_t dayOfMonth;
    const char* now;      // UTC
    const char* expected; // UTC, "never" or "0"
    const char* why;
};

// The UTC date of a row can differ from the local one that the schedule works with. In the Lord
// Howe row for day 7, the expected 2024-04-06 14:45 UTC is 01:45 on 7 April at +11, so the date
// does match the day asked for. To add a row, work out the local time first, then subtract the
// offset in force at that moment, which on a change night depends on the side of the change.
const Case kCases[] = {
    // Hourly: the start of the hour comes from the local time of now.
    {"Europe/Berlin", SCHEDULE_HOURLY, nullptr, 0, nullptr, 1, "2024-10-27 01:30:00", "2024-10-27 02:00:00",
     "02:30 CET, second pass of the repeated hour: next 03:00 CET"},
    {"Europe/Berlin", SCHEDULE_HOURLY, nullptr, 45, nullptr, 1, "2024-10-27 00:30:00", "2024-10-27 00:45:00",
     "02:30 CEST, first pass: 02:45 CEST"},
    {"Europe/Berlin", SCHEDULE_HOURLY, nullptr, 15, nullptr, 1, "2024-10-27 00:50:00", "2024-10-27 01:15:00",
     "02:50 CEST: 02:15 CET, an hour of seconds later"},
    {"Europe/Berlin", SCHEDULE_HOURLY, nullptr, 0, nullptr, 1, "2024-03-31 00:59:59", "2024-03-31 01:00:00",
     "01:59:59 CET: 03:00 CEST"},
    {"Europe/Berlin", SCHEDULE_HOURLY, nullptr, 30, nullptr, 1, "2024-03-31 01:10:00", "2024-03-31 01:30:00",
     "03:10 CEST just after the gap: 03:30"},
    {"Asia/Kolkata", SCHEDULE_HOURLY, nullptr, 0, nullptr, 1, "2024-05-10 04:30:30", "2024-05-10 05:30:00",
     "10:00:30 IST, minute 0: 11:00"},
    {"Asia/Kolkata", SCHEDULE_HOURLY, nullptr, 0, nullptr, 1, "2024-05-10 04:29:59", "2024-05-10 04:30:00",
     "09:59:59 IST, minute 0: 10:00"},
    {"Asia/Kolkata", SCHEDULE_HOURLY, nullptr, 30, nullptr, 1, "2024-05-10 05:00:00", "2024-05-10 06:00:00",
     "10:30:00 IST, minute 30: 11:30 (the own minute is already past)"},
    {"Australia/Lord_Howe", SCHEDULE_HOURLY, nullptr, 0, nullptr, 1, "2024-04-06 15:15:00", "2024-04-06 15:30:00",
     "01:45 +10:30, second pass of the repeated half hour: 02:00 +10:30"},
    {"Australia/Lord_Howe", SCHEDULE_HOURLY, nullptr, 0, nullptr, 1, "2024-04-06 14:45:00", "2024-04-06 15:00:00",
     "01:45 +11, first pass: 3600 seconds after 01:00 +11"},
    {"America/Sao_Paulo", SCHEDULE_HOURLY, nullptr, 0, nullptr, 1, "2018-11-04 02:50:00", "2018-11-04 03:00:00",
     "23:50 -03 before the missing midnight: 01:00 -02"},
    {"America/Sao_Paulo", SCHEDULE_HOURLY, nullptr, 30, nullptr, 1, "2018-11-04 03:10:00", "2018-11-04 03:30:00",
     "01:10 -02: 01:30"},
    {"Asia/Kolkata", SCHEDULE_HOURLY, nullptr, 60, nullptr, 1, "2024-05-10 04:30:00", "never",
     "a minute past the hour's end is refused"},
    {"Asia/Kolkata", SCHEDULE_HOURLY, nullptr, -5, nullptr, 1, "2024-05-10 04:30:00", "never",
     "a negative minute is refused, never a time in the past"},

    // Daily: today at the item's time of day, stepped by 86400 seconds until now is reached,
    // then on to a day whose flag is set.
    {"Europe/Berlin", SCHEDULE_DAILY, "2024-03-01 01:30:00", 0, nullptr, 1, "2024-03-30 23:30:00",
     "2024-03-31 01:30:00", "02:30 on the night of the gap: seconds from midnight give 03:30 CEST"},
    {"Europe/Berlin", SCHEDULE_DAILY, "2024-09-30 22:10:00", 0, nullptr, 1, "2024-10-27 22:30:00",
     "2024-10-28 22:10:00", "00:10 at 23:30 CET on the 25-hour day: one step of 86400 s is still before now"},
    {"Europe/Berlin", SCHEDULE_DAILY, "2024-09-30 22:10:00", 0, nullptr, 1, "2024-10-26 21:00:00",
     "2024-10-26 22:10:00", "00:10 seen from 23:00 CEST the day before"},
    {"Asia/Kolkata", SCHEDULE_DAILY, "2024-05-01 03:30:00", 0, nullptr, 1, "2024-05-14 03:30:00", "2024-05-14 03:30:00",
     "09:00 with now exactly 09:00:00: today, due at once"},
    {"Asia/Kolkata", SCHEDULE_DAILY, "2024-05-01 03:30:00", 0, nullptr, 1, "2024-05-14 03:30:01", "2024-05-15 03:30:00",
     "09:00 with now 09:00:01: tomorrow"},
    {"Asia/Kolkata", SCHEDULE_DAILY, "2024-05-01 03:30:00", 0, "1000000", 1, "2024-05-14 03:00:00",
     "2024-05-20 03:30:00", "Mondays only, computed on Tuesday 2024-05-14: Monday 05-20"},
    {"Asia/Kolkata", SCHEDULE_DAILY, "2024-05-01 03:30:00", 0, "0000001", 1, "2024-05-19 04:00:00",
     "2024-05-26 03:30:00", "Sundays only, computed on a Sunday after the time: the next Sunday"},
    {"Asia/Kolkata", SCHEDULE_DAILY, "2024-05-01 03:30:00", 0, "0000000", 1, "2024-05-14 03:00:00",
     "2024-05-21 03:30:00", "no day at all: seven days after today's time"},
    {"America/Sao_Paulo", SCHEDULE_DAILY, "2018-10-01 11:00:00", 0, nullptr, 1, "2018-11-04 03:30:00",
     "2018-11-04 11:00:00", "08:00 on the day without a midnight: from its first moment, 01:00 -02"},
    {"Australia/Lord_Howe", SCHEDULE_DAILY, "2024-09-01 15:45:00", 0, nullptr, 1, "2024-10-05 14:00:00",
     "2024-10-05 15:45:00", "02:15 on the night 02:00 becomes 02:30: 02:45 +11"},
    {"Europe/Berlin", SCHEDULE_DAILY, "2024-03-01 01:30:00", 0, nullptr, 1, "2038-01-19 03:14:00", "never",
     "a next day past the 32-bit range is never, not 0"},

    // Monthly: day N of this month at the time of day, else day N of the next month.
    {"Asia/Kolkata", SCHEDULE_MONTHLY, "2024-01-01 02:30:00", 0, nullptr, 15, "2024-05-15 03:30:00",
     "2024-06-15 02:30:00", "15th 08:00 computed on the 15th at 09:00: next month"},
    {"Asia/Kolkata", SCHEDULE_MONTHLY, "2024-01-01 02:30:00", 0, nullptr, 15, "2024-12-15 03:30:00",
     "2025-01-15 02:30:00", "December: January of the next year"},
    {"Asia/Kolkata", SCHEDULE_MONTHLY, "2024-01-01 02:30:00", 0, nullptr, 15, "2024-05-14 03:30:00",
     "2024-05-15 02:30:00", "computed on the 14th: this month"},
    {"Asia/Kolkata", SCHEDULE_MONTHLY, "2024-01-01 02:30:00", 0, nullptr, 15, "2024-05-15 02:30:00",
     "2024-05-15 02:30:00", "equal to now stays"},
    {"Europe/Berlin", SCHEDULE_MONTHLY, "2024-01-01 07:00:00", 0, nullptr, 31, "2024-04-10 10:00:00",
     "2024-04-30 06:00:00", "day 31 in April: its last day"},
    {"Europe/Berlin", SCHEDULE_MONTHLY, "2024-01-01 07:00:00", 0, nullptr, 31, "2024-01-31 10:00:00",
     "2024-02-29 07:00:00", "day 31 after January's: February's last day in a leap year"},
    {"Europe/Berlin", SCHEDULE_MONTHLY, "2024-03-01 01:30:00", 0, nullptr, 31, "2024-03-20 10:00:00",
     "2024-03-31 01:30:00", "02:30 on the night of the gap: 03:30 CEST"},
    {"Europe/Berlin", SCHEDULE_MONTHLY, "2024-03-01 01:30:00", 0, nullptr, 27, "2024-10-20 10:00:00",
     "2024-10-27 00:30:00", "02:30 on the night of the repeated hour: the first 02:30"},
    {"Australia/Lord_Howe", SCHEDULE_MONTHLY, "2024-03-01 14:45:00", 0, nullptr, 7, "2024-04-01 00:00:00",
     "2024-04-06 14:45:00", "01:45 on the night of the repeated half hour: the first pass"},
    {"America/Sao_Paulo", SCHEDULE_MONTHLY, "2018-10-01 11:00:00", 0, nullptr, 4, "2018-11-01 12:00:00",
     "2018-11-04 11:00:00", "08:00 on the day without a midnight"},
    {"Asia/Kolkata", SCHEDULE_MONTHLY, "2024-01-01 02:30:00", 0, nullptr, 0, "2024-05-14 03:30:00", "never",
     "day 0 is refused"},
    {"Asia/Kolkata", SCHEDULE_MONTHLY, "2024-01-01 02:30:00", 0, nullptr, 32, "2024-05-14 03:30:00", "never",
     "day 32 is refused"},

    // Once: the moment itself while it is later than now.
    {"Europe/Berlin", SCHEDULE_ONCE, "2024-10-27 01:30:00", 0, nullptr, 1, "2024-10-27 01:29:59", "2024-10-27 01:30:00",
     "one second ahead"},
    {"Europe/Berlin", SCHEDULE_ONCE, "2024-10-27 01:30:00", 0, nullptr, 1, "2024-10-27 01:30:00", "never",
     "equal to now"},
    {"Asia/Kolkata", SCHEDULE_ONCE, "2024-10-27 01:30:00", 0, nullptr, 1, "2024-10-28 00:00:00", "never",
     "in the past"},

    {"America/Sao_Paulo", SCHEDULE_ONCE, "2018-11-04 03:00:00", 0, nullptr, 1, "2018-11-04 02:59:59",
     "2018-11-04 03:00:00", "01:00 -02, the first moment of the day without a midnight"},
    {"Australia/Lord_Howe", SCHEDULE_ONCE, "2024-04-06 15:15:00", 0, nullptr, 1, "2024-04-06 14:45:00",
     "2024-04-06 15:15:00", "the second 01:45, seen from the first"},
    {"Australia/Lord_Howe", SCHEDULE_ONCE, "2024-04-06 14:45:00", 0, nullptr, 1, "2024-04-06 15:15:00", "never",
     "the first 01:45, seen from the second"},

    // The kinds that do not depend on the clock.
    {"Europe/Berlin", SCHEDULE_AFTER_PROJECT, "2024-10-27 01:30:00", 5, nullptr, 1, "2024-10-27 00:00:00", "never",
     "after project"},
    {"Asia/Kolkata", SCHEDULE_AT_STARTUP, nullptr, 10, nullptr, 1, "2024-05-10 04:30:00", "never",
     "at startup, start-up over"},
    {"America/Sao_Paulo", SCHEDULE_AFTER_PROJECT, nullptr, 0, nullptr, 1, "2018-11-04 03:00:00", "never",
     "after project"},
    {"Australia/Lord_Howe", SCHEDULE_AFTER_PROJECT, nullptr, 0, nullptr, 1, "2024-04-06 15:00:00", "never",
     "after project"},
    {"Europe/Berlin", SCHEDULE_AT_STARTUP, nullptr, 0, nullptr, 1, "2024-10-27 01:30:00", "never",
     "at startup, start-up over"},
    {"America/Sao_Paulo", SCHEDULE_AT_STARTUP, nullptr, 0, nullptr, 1, "2018-11-04 03:00:00", "never",
     "at startup, start-up over"},
    {"Australia/Lord_Howe", SCHEDULE_AT_STARTUP, nullptr, 0, nullptr, 1, "2024-04-06 15:00:00", "never",
     "at startup, start-up over"},
    {"Asia/Kolkata", 6, nullptr, 0, nullptr, 1, "2024-05-10 04:30:00", "never", "unknown kind"},
    {"Asia/Kolkata", -1, nullptr, 0, nullptr, 1, "2024-05-10 04:30:00", "never", "negative kind"},
};

// Both settings undone here belong to the process and not to the fixture, so they would leak into
// the next test. TearDown runs even when an ASSERT has ended the test early.
class NextRun : public ::testing::Test
{
protected:
    void TearDown() override
    {
        UseZone("UTC");
        // A flag left on would make start-up items due at once, while the table's start-up rows
        // expect never.
        SetSchedulerStarting(false);
    }
};

TEST_F(NextRun, TableOfKindsAndZones)
{
    // One document serves all rows, since the item and the current time are passed in with each
    // call.
    CMainDoc doc;
    for (const Case& c : kCases) {
        // Has to come before ComputeNextRun, which works out local hours and days in the zone then
        // in force.
        UseZone(c.zone);
        CScheduleItem item;
        item.m_kind = c.kind;
        item.m_time = c.itemTime ? Utc(c.itemTime) : 0;
        item.m_delayOrMinute = c.delayOrMinute;
        item.m_dayOfMonth = c.dayOfMonth;
        // With null the flags keep the values a new CScheduleItem has; the daily rows without a
        // mask rely on those allowing every day.
        if (c.days != nullptr) {
            for (int d = 0; d < 7; ++d)
                item.m_dayFlags[d] = c.days[d] == '1';
        }
        const std::string expected = c.expected;
        // The words are sorted out before Utc is called, because Utc reports a test failure for
        // text it cannot parse.
        const int32_t want = expected == "never" ? NEXT_RUN_NEVER : expected == "0" ? 0 : Utc(c.expected);
        const int32_t got = doc.ComputeNextRun(item, CTimeValue(Utc(c.now))).GetTime();
        EXPECT_EQ(Show(got), Show(want)) << c.zone << ": " << c.why;
        // Whatever the kind, a next run is never at or before now except the "due at once" of
        // an equal daily or monthly time.
        if (got != NEXT_RUN_NEVER && got != 0) {
            // Not strictly greater, because a daily or monthly time equal to now is kept. The
            // sentinel and 0 are left out above since they are not moments that can be compared
            // with now.
            EXPECT_GE(got, Utc(c.now)) << c.why;
        }
    }
}

TEST_F(NextRun, AtStartupIsDueAtOnceOnlyDuringStartUp)
{
    CMainDoc doc;
    CScheduleItem item;
    item.m_kind = SCHEDULE_AT_STARTUP;
    item.m_delayOrMinute = 30; // shown only; it does not delay the run
    SetSchedulerStarting(true);
    // Here 0 means due at once, not a moment in 1970. The same item and the same now give never
    // two lines on, so the flag alone decides.
    EXPECT_EQ(doc.ComputeNextRun(item, CTimeValue(Utc("2024-05-10 04:30:00"))).GetTime(), 0);
    SetSchedulerStarting(false);
    EXPECT_EQ(doc.ComputeNextRun(item, CTimeValue(Utc("2024-05-10 04:30:00"))).GetTime(), NEXT_RUN_NEVER);
}

// Every minute of Berlin's autumn night and of Lord Howe's, for every kind that depends on the
// clock: the next run is never before now, and an hourly one is always within the next hour.
TEST_F(NextRun, NeverBeforeNowThroughTheChangeNights)
{
    CMainDoc doc;
    // Each start lies four or five hours before the change, so the ten-hour window below covers
    // both sides. Berlin's autumn window opens at 22:00 CEST and its clocks go back at 01:00 UTC,
    // five hours in; Sao Paulo's jump at 03:00 UTC comes four hours in.
    const struct {
        const char* zone;
        const char* from;
    } nights[] = {{"Europe/Berlin", "2024-10-26 20:00:00"},
                  {"Europe/Berlin", "2024-03-30 20:00:00"},
                  {"Australia/Lord_Howe", "2024-04-06 10:00:00"},
                  {"America/Sao_Paulo", "2018-11-03 23:00:00"}};
    for (const auto& night : nights) {
        UseZone(night.zone);
        const int32_t start = Utc(night.from);
        // Steps of 67 seconds move the second of the minute on by 7 each time, so values such as
        // :59 and :00 come up too, not just whole minutes. That gives 538 moments per night.
        for (int32_t now = start; now < start + 10 * 3600; now += 60 + 7) {
            for (int32_t minute : {0, 15, 30, 59}) {
                CScheduleItem hourly;
                hourly.m_kind = SCHEDULE_HOURLY;
                hourly.m_delayOrMinute = minute;
                const int32_t next = doc.ComputeNextRun(hourly, CTimeValue(now)).GetTime();
                // Strictly later: an hourly item whose minute is exactly now moves on to the next
                // hour, unlike a daily one.
                ASSERT_GT(next, now) << night.zone << " " << Show(now) << " minute " << minute;
                // The limit is 5400 seconds, an hourly step plus a margin of half an hour.
                ASSERT_LE(next, now + 3600 + 1800) << night.zone << " " << Show(now) << " minute " << minute;
            }
            // These are offsets from the start of the window, not from midnight. For Berlin's
            // autumn night, 9000 gives 00:30 CEST, and 82800 lands after the change at 20:00 CET.
            for (int32_t timeOfDay : {0, 600, 5400, 9000, 82800}) {
                CScheduleItem daily;
                daily.m_kind = SCHEDULE_DAILY;
                daily.m_time = start + timeOfDay;
                const int32_t next = doc.ComputeNextRun(daily, CTimeValue(now)).GetTime();
                ASSERT_GE(next, now) << night.zone << " " << Show(now) << " daily";
                // 90000 seconds is the length of Berlin's 25-hour autumn day.
                ASSERT_LE(next, now + 86400 + 3600) << night.zone << " " << Show(now) << " daily";
                CScheduleItem monthly = daily;
                monthly.m_kind = SCHEDULE_MONTHLY;
                // The 27th is the local date of Berlin's autumn change, so that night aims at the
                // change itself. For the March night the 27th has already passed, and the search
                // has to go on to April.
                monthly.m_dayOfMonth = 27;
                const int32_t nextMonthly = doc.ComputeNextRun(monthly, CTimeValue(now)).GetTime();
                ASSERT_GE(nextMonthly, now) << night.zone << " " << Show(now) << " monthly";
                // There is no upper limit for monthly runs, as the 27th may be weeks away, so the
                // sentinel is ruled out by name.
                ASSERT_NE(nextMonthly, NEXT_RUN_NEVER);
            }
        }
    }
}

TEST_F(NextRun, RecomputeLeavesRunningItemsAlone)
{
    // The half-hour offset shows that local hours are used: they begin at half past in UTC, so the
    // run expected below is at 04:30. Whole UTC hours would give 05:00.
    UseZone("Asia/Kolkata");
    CMainDoc doc;
    CScheduleItem item;
    item.m_kind = SCHEDULE_HOURLY;
    item.m_delayOrMinute = 0;
    // A marker far from any 2024 time, so an item that was recomputed can be told from one left
    // alone.
    item.m_nextRun = 12345;
    doc.m_items.InsertAt(0, item);
    // The second entry differs from the first only in this flag, so a different outcome can come
    // from nothing else.
    item.m_running = 1;
    doc.m_items.InsertAt(1, item);
    // 04:29:59 UTC is 09:59:59 IST, one second before the idle item's next full hour.
    doc.RecomputeNextRuns(CTimeValue(Utc("2024-05-10 04:29:59")));
    EXPECT_EQ(doc.m_items[0].m_nextRun, Utc("2024-05-10 04:30:00"));
    EXPECT_EQ(doc.m_items[1].m_nextRun, 12345);
}

} // namespace
