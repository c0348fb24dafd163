// Bounded scanning helpers shared by the CBuf text and date readers. Every helper works on a
// range [p, end) and never reads at or past end.
#pragma once

#include <climits>
#include <cstring>

#include "platform/ascii.h"

namespace textscan
{

inline bool IsPrintable(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}
inline bool IsPunct(unsigned char c)
{
    return c > 0x20 && c < 0x7F && !IsAlnum(c);
}

// The text of a range: up to its first NUL, as a NUL-terminated reading of it would see.
inline const char* TextEnd(const char* p, const char* end)
{
    const void* nul = p < end ? memchr(p, 0, end - p) : nullptr;
    return nul ? static_cast<const char*>(nul) : end;
}

inline bool IsIn(unsigned char c, const char* set)
{
    return set && c && strchr(set, c);
}

// Start of token n (from 0) of the range read as tokens separated by runs of separator bytes,
// leading separators skipped; end when there are fewer tokens.
inline const char* TokenAt(const char* p, const char* end, int n, const char* seps)
{
    while (p < end && IsIn(*p, seps))
        ++p;
    for (int i = 0; i < n && p < end; ++i) {
        while (p < end && !IsIn(*p, seps))
            ++p;
        while (p < end && IsIn(*p, seps))
            ++p;
    }
    return p;
}

inline const char* TokenEnd(const char* p, const char* end, const char* seps)
{
    while (p < end && !IsIn(*p, seps))
        ++p;
    return p;
}

// The number at the start of a range, read as atoi does (white space, a sign, digits; 0 when
// none), saturating instead of overflowing.
inline int LeadingInt(const char* p, const char* end)
{
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    long long value = 0;
    for (; p < end && IsDigit(*p); ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace textscan
