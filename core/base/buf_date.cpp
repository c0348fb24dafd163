// CBuf date readers: the two RFC forms and the asctime form of HTTP dates (all GMT), and the
// numeric month/day/year form (local time).
#include "core/base/buf.h"
#include "core/base/textscan.h"
#include "core/base/textutil.h"
#include "platform/datetime.h"

using textscan::LeadingInt;
using textscan::TokenAt;

namespace
{

// The content as text (up to its first NUL), without blanks at either end.
struct TextView {
    const char* p;
    const char* end;
};

TextView Trimmed(const CBuf& buf)
{
    const char* p = buf.GetData();
    const char* end = textscan::TextEnd(p, p + buf.GetLength());
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    return {p, end};
}

int TokenNumber(const TextView& v, int n, const char* seps)
{
    return LeadingInt(TokenAt(v.p, v.end, n, seps), v.end);
}

// 1-12 for a token whose first three bytes name a month in any case; 0 otherwise.
int MonthOfToken(const TextView& v, int n, const char* seps)
{
    static const char kNames[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    const char* p = TokenAt(v.p, v.end, n, seps);
    if (v.end - p < 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (ToLower(p[0]) == kNames[3 * m] && ToLower(p[1]) == kNames[3 * m + 1] && ToLower(p[2]) == kNames[3 * m + 2])
            return m + 1;
    return 0;
}

bool RestIs(const char* p, const char* end, const char* word)
{
    for (; *word; ++word, ++p)
        if (p >= end || ToLower(*p) != *word)
            return false;
    return p == end;
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

CTime CBuf::ParseDate()
{
    const TextView v = Trimmed(*this);
    if (v.p == v.end)
        return CTime(0);
    CTime t = ParseRfcDate();
    if (t.GetTime() == 0)
        t = ParseAscTime();
    if (t.GetTime() == 0)
        t = ParseNumericDate();
    return t;
}

CTime CBuf::ParseRfcDate()
{
    const TextView v = Trimmed(*this);
    const int day = TokenNumber(v, 1, ", ");
    if (day == 0)
        return CTime(0);
    const int month = MonthOfToken(v, 2, "- ");
    if (month == 0)
        return CTime(0);
    int year = TokenNumber(v, 3, "- ");
    if (year < 100) {
        year += 1900;
        if (year < 1970)
            year += 100;
    }
    return MakeGmtTime(year, month, day, TokenNumber(v, 4, " :-"), TokenNumber(v, 5, " :-"), TokenNumber(v, 6, " :-"));
}

CTime CBuf::ParseAscTime()
{
    const TextView v = Trimmed(*this);
    int day = TokenNumber(v, 2, " ");
    if (day == 0)
        return CTime(0);
    const int month = MonthOfToken(v, 1, " ");
    if (month == 0)
        return CTime(0);
    int year = TokenNumber(v, 6, " :");
    if (year < 100)
        year += year >= 70 ? 1900 : 2000;
    // Out-of-range fields are clamped rather than refused; like every HTTP date, this form
    // names GMT.
    year = Clamp(year, 1971, 2035);
    day = Clamp(day, 1, 31);
    return MakeGmtTime(year, month, day, TokenNumber(v, 3, " :"), TokenNumber(v, 4, " :"), TokenNumber(v, 5, " :"));
}

CTime CBuf::ParseNumericDate()
{
    static const char kSeps[] = " /-#.\\:";
    const TextView v = Trimmed(*this);
    int month = TokenNumber(v, 0, kSeps);
    int day = TokenNumber(v, 1, kSeps);
    int year = TokenNumber(v, 2, kSeps);
    int hour = TokenNumber(v, 3, kSeps);
    const int minute = TokenNumber(v, 4, kSeps);
    const int second = TokenNumber(v, 5, kSeps);
    const char* rest = TokenAt(v.p, v.end, 6, kSeps);
    if (hour < 12 && RestIs(rest, v.end, "pm"))
        hour += 12;
    else if (hour == 12 && RestIs(rest, v.end, "am"))
        hour = 0; // 12:xx am is just after midnight
    if (month > 12) {
        const int t = month;
        month = day;
        day = t;
    }
    if (year < 70)
        year += 2000;
    else if (year < 100)
        year += 1900;
    if (month < 1 || month > 12 || day >= 32 || year < 1970 || year > 2038)
        return CTime(0);
    // Local time, daylight saving as the system decides; the calendar carries a day of 0 or
    // hours past 23 over.
    const CTime t(year, month, day, hour, minute, second);
    return CTime(t.GetTime() == -1 ? 0 : t.GetTime());
}
