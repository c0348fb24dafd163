/*
 * Checks CTime and CTimeSpan: conversion between local date parts and UTC seconds, daylight saving
 * changes, formatting and arithmetic. Tests that depend on a zone select it through the fixture
 * before they build or read a time. The expected UTC seconds are written as constants, so the
 * conversion is not checked against itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/datetime.h"
#include "tests/support/testenv.h"

namespace
{

// Central European rules, written out so that no zone database is needed.
const char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Owns the zone setting as a member. The test framework builds a fresh fixture for each test, so
// one test's zone object does not outlive it.
class TimeZone : public testing::Test
{
protected:
    void Use(const char* tz) { m_zone.Use(tz); }

private:
    quarntest::ScopedTimeZone m_zone;
};

TEST_F(TimeZone, LocalConstructionAndParts)
{
    Use(kBerlin);
    struct Case {
        int y, mo, d, h, mi, s;
        int64_t utc;
        int dayOfWeek;
    };
    // Days of the week count from 1 for Sunday, so Thursday is 5. In the first row 12:00 at UTC+1
    // is 11:00 UTC; in the second 12:00 at UTC+2 is 10:00 UTC.
    const Case cases[] = {
        {2026, 1, 15, 12, 0, 0, 1768474800, 5},   // winter, UTC+1, a Thursday
        {2026, 7, 1, 12, 0, 0, 1782900000, 4},    // summer, UTC+2, a Wednesday
        {2026, 3, 29, 3, 0, 0, 1774746000, 1},    // first hour of summer time, a Sunday
        {1970, 1, 1, 1, 0, 0, 0, 5},              // the epoch, a Thursday
        {2040, 2, 29, 23, 59, 59, 2214169199, 4}, // beyond 32 bits, leap day
    };
    for (const Case& c : cases) {
        CTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.GetTime(), c.utc) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
        EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek);
    }
}

TEST_F(TimeZone, DaylightSavingChanges)
{
    Use(kBerlin);
    // Spring: 01:59:59 CET is followed by 03:00:00 CEST.
    CTime before(2026, 3, 29, 1, 59, 59);
    // Spans add elapsed seconds, not wall-clock fields, so one second later the local hour reads 3
    // and not 2.
    CTime after = before + CTimeSpan(1);
    EXPECT_EQ(after.GetHour(), 3);
    EXPECT_EQ(after.GetMinute(), 0);
    EXPECT_EQ(after - before, CTimeSpan(1));
    // A whole local day across the change is 23 hours long.
    EXPECT_EQ((CTime(2026, 3, 30, 0, 0, 0) - CTime(2026, 3, 29, 0, 0, 0)).GetTotalSeconds(), 23 * 3600);
    // Autumn: 02:30 happens twice; either reading is a valid answer, nothing else is.
    int64_t ambiguous = CTime(2026, 10, 25, 2, 30, 0).GetTime();
    // The smaller value is 00:30 UTC, read as summer time; the larger is 3600 seconds later, 01:30
    // UTC, read as winter time.
    EXPECT_TRUE(ambiguous == 1792888200 || ambiguous == 1792891800) << ambiguous;
    EXPECT_EQ((CTime(2026, 10, 26, 0, 0, 0) - CTime(2026, 10, 25, 0, 0, 0)).GetTotalSeconds(), 25 * 3600);

    struct tm local, gmt;
    CTime summer(1782900000);
    ASSERT_NE(summer.GetLocalTm(&local), nullptr);
    ASSERT_NE(summer.GetGmtTm(&gmt), nullptr);
    EXPECT_EQ(local.tm_hour, 12);
    EXPECT_EQ(local.tm_isdst, 1);
    EXPECT_EQ(gmt.tm_hour, 10);
    EXPECT_EQ(summer.FormatGmt("%H:%M").GetString(), std::string("10:00"));
    EXPECT_EQ(summer.Format("%H:%M").GetString(), std::string("12:00"));

    Use("UTC0");
    EXPECT_EQ(CTime(2026, 7, 1, 12, 0, 0).GetTime(), 1782907200);
    // The same object now reads 10 instead of 12: it holds UTC seconds, and the zone is applied
    // when a part is asked for.
    EXPECT_EQ(summer.GetHour(), 10);
}

TEST_F(TimeZone, FormatUsesEnglishNamesWithoutLocale)
{
    Use("UTC0");
    // The constant is 11:00:00 UTC on that day, and the added 3 h 5 min 9 s give 14:05:09.
    CTime t(1768474800 + 3 * 3600 + 5 * 60 + 9); // Thursday 2026-01-15 14:05:09 UTC
    EXPECT_STREQ(t.FormatGmt("%a, %d %b %Y %H:%M:%S GMT"), "Thu, 15 Jan 2026 14:05:09 GMT");
    EXPECT_STREQ(t.Format("%m/%d/%Y %H:%M:%S"), "01/15/2026 14:05:09");
    EXPECT_STREQ(t.Format("%m/%d/%y %I:%M %p"), "01/15/26 02:05 PM");
    // %w counts from 0 for Sunday, so Thursday is 4 here although GetDayOfWeek gives 5. An unknown
    // code such as %q is copied unchanged.
    EXPECT_STREQ(t.Format("%A %B %j %w 100%% %q"), "Thursday January 015 4 100% %q");
    // On the 12-hour clock hour 0 and hour 12 both print as 12, and just AM or PM tells them
    // apart.
    EXPECT_STREQ(CTime(0).FormatGmt("%I:%M %p"), "12:00 AM");
    EXPECT_STREQ(CTime(12 * 3600).FormatGmt("%I %p"), "12 PM");
    EXPECT_STREQ(t.Format("trailing %"), "trailing %");
}

TEST(TimeSpan, PartsAndArithmetic)
{
    CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetTotalSeconds(), ((2 * 24 + 3) * 60 + 4) * 60 + 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    // Totals cover the whole span while the parts above are remainders: 2 days and 3 hours are 51
    // hours in total, but GetHours gives 3.
    EXPECT_EQ(span.GetTotalHours(), 51);
    EXPECT_EQ(span.GetTotalMinutes(), 51 * 60 + 4);
    CTime a(1000);
    CTime b = a + span;
    EXPECT_EQ(b - a, span);
    EXPECT_EQ(b - span, a);
    EXPECT_TRUE(a < b);
    EXPECT_EQ((a - b).GetTotalSeconds(), -span.GetTotalSeconds());
    CTime now = CTime::GetCurrentTime();
    // The two clock readings may fall on either side of a second boundary, so a difference of one
    // is accepted.
    EXPECT_LE(std::abs(now.GetTime() - static_cast<int64_t>(time(nullptr))), 1);
    EXPECT_GT(now.GetTime(), 1700000000); // 64-bit seconds, a date after 2023
}

} // namespace
