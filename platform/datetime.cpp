/*
 * Converts between seconds since the epoch and calendar fields, and formats the fields as text.
 * CTime stores a single 64-bit count; each getter and formatter derives its fields from it anew
 * through ToTm, in local time or GMT. FormatTm does the formatting for both CTime methods and
 * FormatTimeParts, with English names whatever the locale. GetMonotonicMs stands apart and
 * measures elapsed time.
 */
#include "platform/datetime.h"

#include <cstdio>
#include <cstring>

namespace
{

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Returns false when time_t is too narrow for the value or the library cannot express it; out is
// then not to be used. The _r functions write to the caller's struct, not to a shared static one.
bool ToTm(int64_t t, struct tm* out, bool local)
{
    time_t tt = static_cast<time_t>(t);
    if (static_cast<int64_t>(tt) != t)
        return false;
    return (local ? localtime_r(&tt, out) : gmtime_r(&tt, out)) != nullptr;
}

// The width is a minimum padded with zeros: 7 at width 2 gives "07", 123 gives "123".
void AppendNumber(CString& out, int value, int width)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", width, value);
    out += digits;
}

CString FormatTm(const struct tm& tm, const char* format)
{
    CString out;
    if (!format)
        return out;
    for (const char* p = format; *p; ++p) {
        // A '%' at the very end stands for itself; testing for it here keeps the step below from
        // passing the NUL.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        char c = *++p;
        // Only the name tables use these clamped values, to stay inside their bounds; the numeric
        // codes print the fields as given.
        int wday = tm.tm_wday >= 0 && tm.tm_wday < 7 ? tm.tm_wday : 0;
        int mon = tm.tm_mon >= 0 && tm.tm_mon < 12 ? tm.tm_mon : 0;
        switch (c) {
        case 'a':
            out.Append(kDays[wday], 3);
            break;
        case 'A':
            out += kDays[wday];
            break;
        case 'b':
            out.Append(kMonths[mon], 3);
            break;
        case 'B':
            out += kMonths[mon];
            break;
        case 'd':
            AppendNumber(out, tm.tm_mday, 2);
            break;
        case 'H':
            AppendNumber(out, tm.tm_hour, 2);
            break;
        case 'I':
            // Hours 0 and 12 both show as 12, and 13 shows as 01.
            AppendNumber(out, tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, 2);
            break;
        case 'j':
            AppendNumber(out, tm.tm_yday + 1, 3);
            break;
        case 'm':
            AppendNumber(out, tm.tm_mon + 1, 2);
            break;
        case 'M':
            AppendNumber(out, tm.tm_min, 2);
            break;
        case 'p':
            out += tm.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'S':
            AppendNumber(out, tm.tm_sec, 2);
            break;
        case 'w':
            AppendNumber(out, tm.tm_wday, 1);
            break;
        case 'y':
            // C's remainder can be negative, so 100 is added: year -1 gives 99, year 2024 gives
            // 24.
            AppendNumber(out, ((tm.tm_year + 1900) % 100 + 100) % 100, 2);
            break;
        case 'Y':
            AppendNumber(out, tm.tm_year + 1900, 1);
            break;
        case '%':
            out += '%';
            break;
        // An unknown code is copied through with its '%'.
        default:
            out += '%';
            out += c;
            break;
        }
    }
    return out;
}

} // namespace

// Takes local time. mktime normalises fields out of range, so 31 April becomes 1 May, and a
// negative dst lets it decide whether summer time applies. If it fails, its -1 is what gets
// stored.
CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = dst;
    m_time = static_cast<int64_t>(mktime(&tm));
}

CTime CTime::GetCurrentTime()
{
    return CTime(static_cast<int64_t>(time(nullptr)));
}

// Returns the caller's own struct, or null when it was null or the time cannot be converted.
struct tm* CTime::GetGmtTm(struct tm* tm) const
{
    return tm && ToTm(m_time, tm, false) ? tm : nullptr;
}

struct tm* CTime::GetLocalTm(struct tm* tm) const
{
    return tm && ToTm(m_time, tm, true) ? tm : nullptr;
}

namespace
{

struct tm LocalParts(int64_t t)
{
    struct tm tm;
    if (!ToTm(t, &tm, true)) {
        // These values cancel the offsets the getters add, so after a failed conversion year,
        // month, day and weekday all read 0. A day of 0 tells this apart from a real midnight.
        std::memset(&tm, 0, sizeof tm);
        tm.tm_year = -1900;
        tm.tm_mon = -1;
        tm.tm_wday = -1;
    }
    return tm;
}

} // namespace

int CTime::GetYear() const
{
    return LocalParts(m_time).tm_year + 1900;
}
int CTime::GetMonth() const
{
    return LocalParts(m_time).tm_mon + 1;
}
int CTime::GetDay() const
{
    return LocalParts(m_time).tm_mday;
}
int CTime::GetHour() const
{
    return LocalParts(m_time).tm_hour;
}
int CTime::GetMinute() const
{
    return LocalParts(m_time).tm_min;
}
int CTime::GetSecond() const
{
    return LocalParts(m_time).tm_sec;
}
// 1 is Sunday and 7 is Saturday.
int CTime::GetDayOfWeek() const
{
    return LocalParts(m_time).tm_wday + 1;
}

CString CTime::Format(const char* format) const
{
    struct tm tm;
    return ToTm(m_time, &tm, true) ? FormatTm(tm, format) : CString();
}

CString CTime::FormatGmt(const char* format) const
{
    struct tm tm;
    return ToTm(m_time, &tm, false) ? FormatTm(tm, format) : CString();
}

// Formats fields as the caller filled them, without normalising or deriving any: tm_wday must be
// set for a correct day name.
CString FormatTimeParts(const struct tm& parts, const char* format)
{
    return FormatTm(parts, format);
}

// Unaffected by changes to the wall clock, so only differences between two calls mean anything. 2
// s and 345678901 ns give 2345.
long long GetMonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
