#include "core/base/textutil.h"

#include <cstdio>

#include "core/base/buf.h"
#include "core/base/mutexlock.h"
#include "platform/ascii.h"

namespace
{

// Each routine keeps its own lock and buffer. Function-local statics are made once, before a
// second thread can get past their definition.
struct NumberTextBuffer {
    CMutexLock lock;
    char text[16];
};

NumberTextBuffer& ULongBuffer()
{
    static NumberTextBuffer b;
    return b;
}

NumberTextBuffer& LongBuffer()
{
    static NumberTextBuffer b;
    return b;
}

NumberTextBuffer& DigitBuffer()
{
    static NumberTextBuffer b;
    return b;
}

// Days from 1970-01-01 to a date of the Gregorian calendar (month 1-12); a day past the end of
// the month carries over into the next.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

} // namespace

CString ULongToText(uint32_t number)
{
    NumberTextBuffer& b = ULongBuffer();
    CMutexGuard guard(b.lock);
    snprintf(b.text, sizeof b.text, "%u", static_cast<unsigned>(number));
    return CString(b.text);
}

CString LongToText(int32_t number)
{
    NumberTextBuffer& b = LongBuffer();
    CMutexGuard guard(b.lock);
    snprintf(b.text, sizeof b.text, "%d", static_cast<int>(number));
    return CString(b.text);
}

int GetDecimalDigit(int32_t number, int k)
{
    NumberTextBuffer& b = DigitBuffer();
    CMutexGuard guard(b.lock);
    int n = snprintf(b.text, sizeof b.text, "%d", static_cast<int>(number));
    if (k < 0 || n <= k)
        return -1;
    return static_cast<unsigned char>(b.text[n - 1 - k]) - '0';
}

const char* OrdinalSuffix(int32_t number)
{
    const int last = GetDecimalDigit(number, 0);
    if (GetDecimalDigit(number, 1) != 1) {
        if (last == 1)
            return "st";
        if (last == 2)
            return "nd";
        if (last == 3)
            return "rd";
    }
    return "th";
}

CBuf FormatBuf(const char* format, const char* a1, const char* a2, const char* a3, const char* a4, const char* a5,
               const char* a6, const char* a7, const char* a8)
{
    CBuf buf(0, 32u);
    buf.Format(format, a1, a2, a3, a4, a5, a6, a7, a8);
    return buf;
}

namespace
{
const int64_t kStartOf2039 = 2177452800; // 2039-01-01 00:00:00 GMT
} // namespace

CTime MakeGmtTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1970 || year > 2038 || month < 1 || month > 12 || day < 1 || day > 31)
        return CTime(0);
    // Computed from the fields directly: the time-zone offset that a local conversion would
    // have to undo is exactly what this leaves out.
    const int64_t days = DaysFromCivil(year, month, day);
    const int64_t t = days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    // Out-of-range hours or minutes can carry the instant anywhere (a header's "4444444444:00"
    // would land centuries away); an instant outside the years the fields may name is no date.
    if (t <= 0 || t >= kStartOf2039)
        return CTime(0);
    return CTime(t);
}

CTimeSpan SecondsToTimeSpan(int64_t seconds)
{
    return CTimeSpan(seconds < 0 ? 0 : seconds);
}

const char* StrFindNoCase(const char* text, const char* find)
{
    if (!text || !find || !*text)
        return nullptr;
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (find[i] && p[i] && ToLower(p[i]) == ToLower(find[i]))
            ++i;
        if (!find[i])
            return p;
    }
    return nullptr;
}

bool IsWindowsNT()
{
    return true;
}
bool IsWindows9x()
{
    return false;
}
bool IsWin9xOrNT4()
{
    return true;
}
