/*
 * Converts between 32-bit second counts and local calendar parts through the C library. The day
 * and month functions split a value with ToSystemTime and rebuild it with LocalTime, while
 * StartOfHour subtracts. Rebuilt and shifted values pass through FromSeconds, where a result
 * outside the range becomes NEXT_RUN_NEVER, so callers should test IsNever.
 */
#include "scheduler/timevalue.h"

#include <ctime>

namespace
{

// One below the largest int32_t. FromSeconds turns later times into NEXT_RUN_NEVER, but
// GetCurrentTime clamps to this value.
constexpr int64_t kLastTime = 0x7FFFFFFE;
constexpr int64_t kFirstTime = INT32_MIN;

CTimeValue FromSeconds(int64_t seconds)
{
    if (seconds > kLastTime || seconds < kFirstTime)
        return CTimeValue(NEXT_RUN_NEVER);
    return CTimeValue(static_cast<int32_t>(seconds));
}

// mktime of local parts with daylight saving left to the library; false on failure.
bool LocalToSeconds(int year, int month, int day, int hour, int minute, int second, int64_t& seconds)
{
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    parts.tm_wday = -1; // mktime sets it on success; -1 stays only on failure
    // mktime normalises parts that are out of range, so 31 April becomes 1 May instead of failing.
    const time_t result = std::mktime(&parts);
    // -1 is also the valid time one second before the epoch, so the weekday marker decides whether
    // the call failed.
    if (result == static_cast<time_t>(-1) && parts.tm_wday == -1)
        return false;
    seconds = static_cast<int64_t>(result);
    return true;
}

CTimeValue LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    int64_t seconds = 0;
    if (!LocalToSeconds(year, month, day, hour, minute, second, seconds))
        return CTimeValue(NEXT_RUN_NEVER);
    return FromSeconds(seconds);
}

} // namespace

CTimeValue CTimeValue::GetCurrentTime()
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return CTimeValue(static_cast<int32_t>(now > kLastTime ? kLastTime : now < 0 ? 0 : now));
}

bool CTimeValue::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    *this = LocalTime(year, month, day, hour, minute, second);
    return !IsNever();
}

SystemTimeRecord CTimeValue::ToSystemTime() const
{
    SystemTimeRecord record;
    // Negative times return the record as constructed, so callers that need a real date check the
    // sign themselves.
    if (m_time < 0)
        return record;
    const time_t t = static_cast<time_t>(m_time);
    struct tm parts;
    if (!localtime_r(&t, &parts))
        return record;
    record.year = static_cast<uint16_t>(parts.tm_year + 1900);
    record.month = static_cast<uint16_t>(parts.tm_mon + 1);
    record.dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    record.day = static_cast<uint16_t>(parts.tm_mday);
    record.hour = static_cast<uint16_t>(parts.tm_hour);
    record.minute = static_cast<uint16_t>(parts.tm_min);
    // A leap second of 60 is reported as 59.
    record.second = static_cast<uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
    return record;
}

CTimeValue CTimeValue::AddSeconds(int64_t span) const
{
    // Spans of this library stay far below 2^62, so the 64-bit sum cannot overflow.
    return FromSeconds(static_cast<int64_t>(m_time) + span);
}

// Splits the span and adds it up again: 90061 is 1 day, 1 hour, 1 minute and 1 second, and comes
// back unchanged. For a negative span only the whole days survive, so -90061 gives -86400.
int64_t MakeTimeSpan(int64_t seconds)
{
    auto clamp = [](int64_t v, int64_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    const int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    const int64_t hours = clamp(rest / 3600, 23);
    const int64_t minutes = clamp(rest % 3600 / 60, 59);
    const int64_t secs = clamp(rest % 60, 59);
    return days * 86400 + hours * 3600 + minutes * 60 + secs;
}

int64_t MinutesToSeconds(int64_t minutes)
{
    return minutes * 60;
}

int64_t HoursToSeconds(int64_t hours)
{
    return hours * 3600;
}

int64_t DaysToSeconds(int64_t days)
{
    // The 25000-day limit is 2160000000 seconds, more than an int32_t holds, so the product must
    // stay 64-bit.
    return (days < 0 ? 0 : days > 25000 ? 25000 : days) * 86400;
}

int64_t TimeOfDaySeconds(CTimeValue t)
{
    const SystemTimeRecord r = t.ToSystemTime();
    // This is the local clock reading, 47109 for 13:05:09, not the time elapsed since midnight,
    // which differs on days when the clocks change.
    return static_cast<int64_t>(r.hour) * 3600 + r.minute * 60 + r.second;
}

CTimeValue StartOfDay(CTimeValue t)
{
    // Such values come back unchanged, whereas the month functions return NEXT_RUN_NEVER for them.
    if (t.GetTime() < 0 || t.IsNever())
        return t;
    const SystemTimeRecord r = t.ToSystemTime();
    // Where midnight does not exist the library gives the first moment of the day (01:00).
    return LocalTime(r.year, r.month, r.day, 0, 0, 0);
}

CTimeValue StartOfToday()
{
    return StartOfDay(CTimeValue::GetCurrentTime());
}

CTimeValue StartOfHour(CTimeValue t)
{
    if (t.GetTime() < 0 || t.IsNever())
        return t;
    const SystemTimeRecord r = t.ToSystemTime();
    // Subtracting, 1530 seconds for 14:25:30, keeps the right occurrence of an hour that repeats
    // when clocks go back; rebuilding from parts would leave that choice to mktime.
    return t.AddSeconds(-(static_cast<int64_t>(r.minute) * 60 + r.second));
}

CTimeValue StartOfMonth(CTimeValue now)
{
    const SystemTimeRecord r = now.ToSystemTime();
    if (now.GetTime() < 0 || now.IsNever())
        return CTimeValue(NEXT_RUN_NEVER);
    return LocalTime(r.year, r.month, 1, 0, 0, 0);
}

CTimeValue StartOfNextMonth(CTimeValue now)
{
    const SystemTimeRecord r = now.ToSystemTime();
    if (now.GetTime() < 0 || now.IsNever())
        return CTimeValue(NEXT_RUN_NEVER);
    // December moves on to January of the next year.
    return r.month == 12 ? LocalTime(r.year + 1, 1, 1, 0, 0, 0) : LocalTime(r.year, r.month + 1, 1, 0, 0, 0);
}
