// The date-time value of dialogs: calendar parts to days since 1899-12-30 and back, local
// times, the texts it writes and the texts it reads (two-digit years 00-37 are this century).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/oledate.h"
#include "tests/support/testenv.h"

namespace
{

// Each test checks COleDateTime against fixed values by splitting it into calendar parts with the
// helper here. Values go in through SetDateTime, FromTime or ParseDateTime and come out through
// GetDateTime, ToTime or Format, so both directions are compared. A value that GetDateTime refuses
// gives an empty list, which no valid date can equal. The tables hold edge cases: days before day
// 0, leap days, two-digit years and refused texts.
std::vector<int> Parts(const COleDateTime& value)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!value.GetDateTime(y, mo, d, h, mi, s))
        return {};
    return {y, mo, d, h, mi, s};
}

TEST(OleDate, DaysSinceTheEpochAndBack)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double value;
    };
    // Before day 0 the whole part counts backwards while the fraction still counts forwards in the
    // day. 1899-12-29 06:00 is day -1 with a quarter of a day gone, stored as -1.25 and not as
    // -0.75.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 1.0},
        {1900, 1, 1, 12, 0, 0, 2.5},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {2000, 1, 1, 0, 0, 0, 36526.0},
        {2024, 2, 29, 18, 0, 0, 45351.75},
        {1899, 12, 30, 9, 30, 0, 0.3958333333333333},
    };
    for (const Case& c : cases) {
        COleDateTime v;
        ASSERT_TRUE(v.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s));
        EXPECT_NEAR(v.m_dt, c.value, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(Parts(v), std::vector<int>({c.y, c.mo, c.d, c.h, c.mi, c.s}));
    }
    COleDateTime v;
    // 2023 has no 29 February and hours end at 23, so out-of-range parts are refused and not
    // carried into the next day.
    EXPECT_FALSE(v.SetDateTime(2023, 2, 29, 0, 0, 0));
    EXPECT_FALSE(v.SetDateTime(2023, 1, 1, 24, 0, 0));
    EXPECT_EQ(Parts(COleDateTime(std::nan(""))), std::vector<int>());
}

TEST(OleDate, LocalTimesBothWays)
{
    quarntest::ScopedTimeZone tz("Europe/Berlin");
    // 2024-07-01 10:15:30 local (summer time, UTC+2).
    const int64_t t = 1719821730;
    const COleDateTime v = COleDateTime::FromTime(t);
    EXPECT_EQ(Parts(v), std::vector<int>({2024, 7, 1, 10, 15, 30}));
    int64_t back = 0;
    ASSERT_TRUE(v.ToTime(back));
    EXPECT_EQ(back, t);
    EXPECT_EQ(v.Format("%m/%d/%y %I:%M %p").GetString(), std::string("07/01/24 10:15 AM"));
    // Four hours after 10:15 is 14:15, which the 12-hour format writes as 02:15 PM.
    EXPECT_EQ(COleDateTime::FromTime(t + 4 * 3600).Format("%I:%M %p").GetString(), std::string("02:15 PM"));
    EXPECT_EQ(COleDateTime(0.0).Format("%m/%d/%Y %A").GetString(), std::string("12/30/1899 Saturday"));
}

TEST(OleDate, ReadsDatesAndTimesAsTheDialogsWriteThem)
{
    struct Case {
        const char* text;
        std::vector<int> parts; // empty: refused
    };
    const Case cases[] = {
        {"07/01/24 10:15 AM", {2024, 7, 1, 10, 15, 0}},
        {"7/1/2024 10:15:07 pm", {2024, 7, 1, 22, 15, 7}},
        {"12/31/37 11:59 PM", {2037, 12, 31, 23, 59, 0}}, // two-digit years up to 37 are 20xx
        {"01/01/00 12:00 AM", {2000, 1, 1, 0, 0, 0}},
        {"01/01/38 12:00 PM", {1938, 1, 1, 12, 0, 0}},
        {"06/15/99", {1999, 6, 15, 0, 0, 0}},
        {"9:05 AM", {1899, 12, 30, 9, 5, 0}}, // a time alone lies on day 0
        {"  21:30  ", {1899, 12, 30, 21, 30, 0}},
        {"12:00 AM", {1899, 12, 30, 0, 0, 0}},
        {"9 PM", {1899, 12, 30, 21, 0, 0}},
        {"02/29/2023 10:00", {}},
        {"13/01/24", {}},
        {"10:60", {}},
        {"13:00 PM", {}},
        {"0:30 AM", {}},
        {"10:5", {}},
        {"9", {}},
        {"", {}},
        {"07/01/24 10:15 AM x", {}},
        {"07/01/124", {}},
    };
    for (const Case& c : cases) {
        // The start value of 123.0 shows whether a refused text left the object alone. A parser
        // that stored the date before it failed on the time would change it.
        COleDateTime v(123.0);
        const bool ok = v.ParseDateTime(c.text);
        EXPECT_EQ(ok, !c.parts.empty()) << c.text;
        if (ok) {
            EXPECT_EQ(Parts(v), c.parts) << c.text;
        } else {
            EXPECT_EQ(v.m_dt, 123.0) << c.text;
        }
    }
}

} // namespace
