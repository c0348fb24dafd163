// CTimeValue: a signed 32-bit count of seconds since 1970-01-01 00:00 UTC, with its local
// calendar parts (localtime_r, mktime with daylight saving left to the library) and the spans
// and calendar steps the schedule is computed with. Arithmetic is done in 64 bits: a result
// that a 32-bit time cannot hold, or a failed conversion, is NEXT_RUN_NEVER, never 0 (which
// means "due at once").
#pragma once

#include <cstdint>

#include "scheduler/dynstring.h"

// The largest 32-bit time: "not to run". Valid times end at 0x7FFFFFFE.
constexpr int32_t NEXT_RUN_NEVER = 0x7FFFFFFF;

// The local calendar parts of a time, in the order of the system's time record.
struct SystemTimeRecord {
    uint16_t year = 0;
    uint16_t month = 0;     // 1-12
    uint16_t dayOfWeek = 0; // 0-6 from Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

class CTimeValue
{
public:
    CTimeValue() = default;
    CTimeValue(int32_t seconds) : m_time(seconds) {}

    static CTimeValue GetCurrentTime();
    void Set(int32_t seconds) { m_time = seconds; }
    int32_t GetTime() const { return m_time; }
    bool IsNever() const { return m_time == NEXT_RUN_NEVER; }

    // Local date and time; out-of-range parts are normalised (2001-02-30 is March 2). A
    // failure or a result outside the 32-bit range gives NEXT_RUN_NEVER and false.
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);

    // Local calendar parts; a negative time gives all parts 0 (and so counts as a Sunday).
    SystemTimeRecord ToSystemTime() const;
    int GetYear() const { return ToSystemTime().year; }
    int GetMonth() const { return ToSystemTime().month; }
    int GetDay() const { return ToSystemTime().day; }
    int GetHour() const { return ToSystemTime().hour; }
    int GetMinute() const { return ToSystemTime().minute; }
    int GetSecond() const { return ToSystemTime().second; }
    int GetDayOfWeek() const { return ToSystemTime().dayOfWeek; }

    // This time plus a span; NEXT_RUN_NEVER when the sum leaves the 32-bit range of times.
    CTimeValue AddSeconds(int64_t span) const;
    void Advance(int64_t span) { *this = AddSeconds(span); }
    // This time minus the other, in seconds.
    int64_t Difference(CTimeValue other) const { return static_cast<int64_t>(m_time) - other.m_time; }

    bool operator==(CTimeValue o) const { return m_time == o.m_time; }
    bool operator!=(CTimeValue o) const { return m_time != o.m_time; }
    bool operator<(CTimeValue o) const { return m_time < o.m_time; }
    bool operator<=(CTimeValue o) const { return m_time <= o.m_time; }
    bool operator>(CTimeValue o) const { return m_time > o.m_time; }
    bool operator>=(CTimeValue o) const { return m_time >= o.m_time; }

private:
    int32_t m_time = 0;
};

// Whole days (toward zero) with hours, minutes and seconds each clamped to their range, put
// together again: a non-negative count comes back unchanged, -100 gives 0, -90000 -86400.
int64_t MakeTimeSpan(int64_t seconds);
int64_t MinutesToSeconds(int64_t minutes);
int64_t HoursToSeconds(int64_t hours);
// Days clamped to 0..25000, so the span always fits.
int64_t DaysToSeconds(int64_t days);
// Seconds since local midnight of the time's local clock (0 for a negative time).
int64_t TimeOfDaySeconds(CTimeValue t);
// The local date of t at 00:00:00 (the first moment of the day when midnight does not exist).
CTimeValue StartOfDay(CTimeValue t);
CTimeValue StartOfToday();
// t less its local minutes and seconds: taken from the local time of t itself, so a repeated
// hour at the end of daylight saving gives the hour t is in.
CTimeValue StartOfHour(CTimeValue t);
// Day 1 of now's local month, and of the month after (January after December), at 00:00:00.
CTimeValue StartOfMonth(CTimeValue now);
CTimeValue StartOfNextMonth(CTimeValue now);

// The local date in the user's locale, short or long form; empty for 0 and negative times.
CDynString GetDateText(CTimeValue t, bool longForm);
// The local time in the user's locale (own 12- or 24-hour choice unless forced to 24);
// empty for 0 and negative times.
CDynString GetTimeText(CTimeValue t, bool force24Hours, bool noSeconds);
