/*
 * Converts between a day count held as a double and calendar parts, C library times and text. Each
 * conversion passes through SetDateTime or GetDateTime: FromTime and ParseDateTime end in the
 * first, while ToTime and Format reach the second by way of ToParts. Both rest on DaysFromCivil
 * and CivilFromDays, which count from 1970, shifted by kOleEpochDays to 1899-12-30. Parsing moves
 * a Reader along the text and puts it back when the date attempt fails, so that the same
 * characters can be tried as a time.
 */
#include "platform/oledate.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/ascii.h"
#include "platform/datetime.h"

namespace
{

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // The year is taken to start in March, which puts the leap day last and lets one formula give
    // the days before each month. January and February then belong to the year before: 1970-01-01
    // is day 306 of year 1969, and the result is 0.
    y -= m <= 2;
    // Integer division truncates toward zero; the - 399 makes it round down for negative years, so
    // that yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, with the same March-based year: z = -25569 gives era 4, yoe 299 and
// doy 304, which is 1899-12-30.
void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
const int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);

// Century years are leap only when 400 divides them: 2000 is, 1900 is not.
bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// A small reader over the text, white space skipped before every token.
struct Reader {
    const char* p;
    void SkipSpace()
    {
        while (*p && IsSpace(static_cast<unsigned char>(*p)))
            ++p;
    }
    // Up to maxDigits digits; false when there is none.
    bool Number(int& value, int& digits, int maxDigits = 4)
    {
        value = 0;
        digits = 0;
        while (IsDigit(static_cast<unsigned char>(*p)) && digits < maxDigits) {
            value = value * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        // A further digit means the number is too long: with maxDigits 2, 123 fails instead of
        // reading as 12. p stays where reading stopped.
        return digits > 0 && !IsDigit(static_cast<unsigned char>(*p));
    }
};

bool ParseDate(Reader& r, int& year, int& month, int& dayOfMonth)
{
    const char* start = r.p;
    int digits = 0, yearDigits = 0;
    int y = 0, m = 0, d = 0;
    if (!r.Number(m, digits, 2) || *r.p != '/')
        return r.p = start, false;
    ++r.p;
    if (!r.Number(d, digits, 2) || *r.p != '/')
        return r.p = start, false;
    ++r.p;
    if (!r.Number(y, yearDigits, 4) || yearDigits == 3)
        return r.p = start, false;
    if (yearDigits <= 2)
        y += y <= 37 ? 2000 : 1900;
    // The month is tested before DaysInMonth uses it as an index. Short years are already widened
    // here, so y < 100 refuses four digits such as 0099.
    if (m < 1 || m > 12 || y < 100 || d < 1 || d > DaysInMonth(y, m))
        return r.p = start, false;
    year = y;
    month = m;
    dayOfMonth = d;
    return true;
}

bool ParseTime(Reader& r, int& h, int& mi, int& s)
{
    const char* start = r.p;
    int digits = 0;
    mi = s = 0;
    // When this fails at least one character is still unread, so the end test in ParseDateTime
    // refuses the text.
    if (!r.Number(h, digits, 2))
        return false;
    bool hadMinutes = false;
    if (*r.p == ':') {
        ++r.p;
        if (!r.Number(mi, digits, 2) || digits != 2)
            return r.p = start, false;
        hadMinutes = true;
        if (*r.p == ':') {
            ++r.p;
            if (!r.Number(s, digits, 2) || digits != 2)
                return r.p = start, false;
        }
    }
    r.SkipSpace();
    int half = -1; // 0 AM, 1 PM
    const char c = ToLower(static_cast<unsigned char>(*r.p));
    if (c == 'a' || c == 'p') {
        half = c == 'p';
        ++r.p;
        if (ToLower(static_cast<unsigned char>(*r.p)) == 'm')
            ++r.p;
        // Refuses a word that merely starts like AM or PM, such as "5 pmx".
        if (IsAlpha(static_cast<unsigned char>(*r.p)))
            return r.p = start, false;
    }
    // A bare number is no time.
    if (!hadMinutes && half < 0)
        return r.p = start, false;
    if (half >= 0) {
        if (h < 1 || h > 12)
            return r.p = start, false;
        // 12 % 12 is 0, so 12 AM becomes hour 0 and 12 PM hour 12; 5 PM becomes 17.
        h = h % 12 + (half ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 59)
        return r.p = start, false;
    return true;
}

// The calendar parts of a value as the C library keeps them, weekday and day of the year too.
bool ToParts(const COleDateTime& value, struct tm& tm)
{
    int y, mo, d, h, mi, s;
    if (!value.GetDateTime(y, mo, d, h, mi, s))
        return false;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    const int64_t days = DaysFromCivil(y, mo, d);
    // 11 is Thursday's 4 plus 7, which keeps the sum positive before 1970: day -1 gives (-1 + 11)
    // % 7 = 3, a Wednesday.
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
    return true;
}

} // namespace

COleDateTime COleDateTime::FromTime(int64_t time)
{
    COleDateTime value;
    struct tm tm;
    // A failed conversion leaves the default 0, and so do parts that SetDateTime refuses, such as
    // a year past 9999.
    if (!CTime(time).GetLocalTm(&tm))
        return value;
    value.SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return value;
}

bool COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // Whole days and time of day are worked out apart because their signs can differ: 1899-12-28
    // 18:00 is day -2 with fraction 0.75, stored as -2.75.
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - kOleEpochDays);
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before day 0 the fraction still counts forward from the (negative) whole day.
    m_dt = days >= 0 ? days + fraction : days - fraction;
    return true;
}

bool COleDateTime::GetDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second) const
{
    if (!std::isfinite(m_dt) || m_dt < -657434.0 || m_dt > 2958465.99999)
        return false;
    // Rounds toward zero to undo SetDateTime: -2.75 gives whole -2 and 0.75 of a day, 18:00.
    // Rounding down would give day -3.
    double whole = m_dt < 0 ? std::ceil(m_dt) : std::floor(m_dt);
    int64_t secs = std::llround(std::fabs(m_dt - whole) * 86400.0);
    // For 0.999999 the seconds round to 86400, which would read as hour 24; it becomes 00:00 of
    // day 1.
    if (secs >= 86400) { // rounding carried into the next calendar day
        secs -= 86400;
        whole += 1;
    }
    CivilFromDays(static_cast<int64_t>(whole) + kOleEpochDays, year, month, day);
    hour = static_cast<int>(secs / 3600);
    minute = static_cast<int>(secs / 60 % 60);
    second = static_cast<int>(secs % 60);
    return year >= 100 && year <= 9999;
}

bool COleDateTime::ToTime(int64_t& time) const
{
    struct tm tm;
    if (!ToParts(*this, tm))
        return false;
    tm.tm_isdst = -1;
    // mktime may rewrite the fields of tm, so the date asked for is copied first.
    const int y = tm.tm_year + 1900, mo = tm.tm_mon + 1, d = tm.tm_mday;
    const time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1) && !(y == 1969 && mo == 12 && d == 31))
        return false;
    time = static_cast<int64_t>(t);
    return true;
}

CString COleDateTime::Format(const char* format) const
{
    struct tm tm;
    return ToParts(*this, tm) ? FormatTimeParts(tm, format) : CString();
}

bool COleDateTime::ParseDateTime(const char* text)
{
    if (!text)
        return false;
    Reader r{text};
    r.SkipSpace();
    // These defaults are day 0 at midnight, so a time alone yields just its fraction: "6:00" gives
    // 0.25.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    // In "6:30 PM" the 6 is first read as a month; the missing slash sends the reader back to the
    // start for ParseTime.
    const bool hasDate = ParseDate(r, y, mo, d);
    r.SkipSpace();
    const bool hasTime = *r.p && ParseTime(r, h, mi, s);
    r.SkipSpace();
    if ((!hasDate && !hasTime) || *r.p)
        return false;
    // Works on a separate value so that m_dt keeps its old content when the parts are refused.
    COleDateTime parsed;
    if (!parsed.SetDateTime(y, mo, d, h, mi, s))
        return false;
    m_dt = parsed.m_dt;
    return true;
}
