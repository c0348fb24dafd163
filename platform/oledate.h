// COleDateTime: the platform's date-time value, as dialogs exchange it: days since 1899-12-30
// 00:00 as a double, the fraction the time of day (before that date the whole part counts back
// while the fraction still counts forward, so -1.25 is 1899-12-29 06:00). The value 0 is the
// "no time" of the callers that keep one.
//
// Texts: Format writes the strftime-like directives of CTime::Format; ParseDateTime reads a date
// and a time, a date alone (midnight) or a time alone (on day 0, 1899-12-30). Dates are
// month/day/year; a year of one or two digits means 2000-2037 for 0 to 37 and 1938-1999 for 38
// to 99. Times are hours[:minutes[:seconds]] with an optional AM or PM (or A, P), in any case.
#pragma once

#include <cstdint>

#include "platform/cstring.h"

class COleDateTime
{
public:
    COleDateTime() = default;
    explicit COleDateTime(double value) : m_dt(value) {}

    // Local calendar parts of a time in seconds since 1970 (localtime_r); 0 when the time
    // cannot be converted.
    static COleDateTime FromTime(int64_t time);

    // False (value untouched) for parts out of range (years 100 to 9999).
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    // The calendar parts, to the second (rounded); false for values out of range.
    bool GetDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    // The parts taken as local time (mktime, daylight saving left to the system).
    bool ToTime(int64_t& time) const;

    CString Format(const char* format) const;
    // False (value untouched) when the text is no date and/or time.
    bool ParseDateTime(const char* text);

    double m_dt = 0;
};
