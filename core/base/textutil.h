// Small text, number and date helpers shared across the program. The CBuf members of the same
// family (Format, keyword and token reading, date parsing, title case) live in core/buf_text.cpp
// and core/buf_date.cpp.
#pragma once

#include <cstdint>

#include "platform/cstring.h"
#include "platform/datetime.h"

class CBuf;

// Decimal texts of numbers. Connection threads and the user interface thread call these at
// the same time: each routine formats in its own buffer under its own lock.
CString ULongToText(uint32_t number);
CString LongToText(int32_t number);
// Byte k from the right (0 = last) of the signed decimal text, minus '0' (a minus sign gives
// -3); -1 when the text has k bytes or fewer.
int GetDecimalDigit(int32_t number, int k);
// "st", "nd", "rd" or "th" for the number: 1st, 2nd, 3rd, 4th, 11th, 12th, 21st, 111th.
const char* OrdinalSuffix(int32_t number);

// A new buffer filled by CBuf::Format. Each argument is a text or null.
CBuf FormatBuf(const char* format, const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
               const char* a4 = nullptr, const char* a5 = nullptr, const char* a6 = nullptr, const char* a7 = nullptr,
               const char* a8 = nullptr);

// The instant named by fields in GMT; 0 unless year 1970-2038, month 1-12, day 1-31. Hours,
// minutes and seconds out of range carry over as the calendar does.
CTime MakeGmtTime(int year, int month, int day, int hour, int minute, int second);
// A span of that many seconds; a negative count gives 0.
CTimeSpan SecondsToTimeSpan(int64_t seconds);

// First place in text where find begins, ignoring ASCII case; null when either is null or it
// is not found. An empty find text is found at the start of a non-empty text.
const char* StrFindNoCase(const char* text, const char* find);

// Operating-system family tests. This platform answers as the NT family with version 4 or
// later: a multi-user system with per-user profiles and a trash for deleted files.
bool IsWindowsNT();
bool IsWindows9x();
bool IsWin9xOrNT4();
