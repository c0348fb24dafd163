// Small text helpers of the run: numbers as decimal text and string texts filled with them.
#pragma once

#include <cstdio>

#include "core/base/buf.h"
#include "platform/cstring.h"
#include "project/stringtable.h"

// Unsigned decimal text.
inline CBuf DecimalText(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", value);
    return CBuf(text);
}

// The string text id with its %s conversions filled in.
inline CString FormatString(UINT id, const char* a1 = nullptr, const char* a2 = nullptr)
{
    CBuf out;
    out.Format(QuarnString(id), a1, a2);
    return out.ToCString();
}
