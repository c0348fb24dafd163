// CTime: a point in time as 64-bit seconds since 1970 (UTC); CTimeSpan: a difference of them.
// Local-time conversions go through localtime_r / mktime and follow TZ.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/cstring.h"

class CTimeSpan
{
public:
    CTimeSpan() = default;
    explicit CTimeSpan(int64_t seconds) : m_span(seconds) {}
    CTimeSpan(int64_t days, int hours, int minutes, int seconds)
        : m_span(((days * 24 + hours) * 60 + minutes) * 60 + seconds)
    {
    }

    int64_t GetTotalSeconds() const { return m_span; }
    int64_t GetTotalMinutes() const { return m_span / 60; }
    int64_t GetTotalHours() const { return m_span / 3600; }
    int64_t GetDays() const { return m_span / 86400; }
    // The parts of the span below a day, hour and minute (negative for a negative span).
    int GetHours() const { return static_cast<int>(m_span / 3600 % 24); }
    int GetMinutes() const { return static_cast<int>(m_span / 60 % 60); }
    int GetSeconds() const { return static_cast<int>(m_span % 60); }

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan operator-() const { return CTimeSpan(-m_span); }
    CTimeSpan& operator+=(CTimeSpan o)
    {
        m_span += o.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan o)
    {
        m_span -= o.m_span;
        return *this;
    }
    bool operator==(CTimeSpan o) const { return m_span == o.m_span; }
    bool operator!=(CTimeSpan o) const { return m_span != o.m_span; }
    bool operator<(CTimeSpan o) const { return m_span < o.m_span; }
    bool operator>(CTimeSpan o) const { return m_span > o.m_span; }
    bool operator<=(CTimeSpan o) const { return m_span <= o.m_span; }
    bool operator>=(CTimeSpan o) const { return m_span >= o.m_span; }

private:
    int64_t m_span = 0;
};

class CTime
{
public:
    CTime() = default;
    explicit CTime(int64_t seconds) : m_time(seconds) {}
    // Local time (mktime; tm_isdst = -1 unless dst says otherwise). Out-of-range fields are
    // normalised as mktime does; a time that cannot be represented gives -1.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

    static CTime GetCurrentTime();

    int64_t GetTime() const { return m_time; }

    // Broken-down time into *tm; null when the time cannot be converted.
    struct tm* GetGmtTm(struct tm* tm) const;
    struct tm* GetLocalTm(struct tm* tm) const;

    // Local calendar parts (0 when the time cannot be converted).
    int GetYear() const;
    int GetMonth() const; // 1..12
    int GetDay() const;   // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday .. 7 = Saturday

    // strftime-like, with English names and no locale: %a %A %b %B %d %H %I %j %m %M %p %S %w %y
    // %Y %%; any other directive is copied as it stands. Format is local time, FormatGmt UTC.
    CString Format(const char* format) const;
    CString FormatGmt(const char* format) const;

    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTotalSeconds()); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTotalSeconds()); }
    CTime& operator+=(CTimeSpan s)
    {
        m_time += s.GetTotalSeconds();
        return *this;
    }
    CTime& operator-=(CTimeSpan s)
    {
        m_time -= s.GetTotalSeconds();
        return *this;
    }
    bool operator==(CTime o) const { return m_time == o.m_time; }
    bool operator!=(CTime o) const { return m_time != o.m_time; }
    bool operator<(CTime o) const { return m_time < o.m_time; }
    bool operator>(CTime o) const { return m_time > o.m_time; }
    bool operator<=(CTime o) const { return m_time <= o.m_time; }
    bool operator>=(CTime o) const { return m_time >= o.m_time; }

private:
    int64_t m_time = 0;
};

// The strftime-like formatting of CTime::Format over calendar parts already taken (tm_year,
// tm_mon, tm_mday, tm_hour, tm_min, tm_sec, tm_wday, tm_yday), for dates outside CTime's reach.
CString FormatTimeParts(const struct tm& parts, const char* format);

// Milliseconds of a clock that only goes forward (CLOCK_MONOTONIC), for deadlines and waits.
long long GetMonotonicMs();
