// Formatting into CDynString. Every argument is a text (numbers go through FormatInt and "%s"),
// and every format is one of the program's own texts, never outside input.
#pragma once

#include <cstdint>

#include "scheduler/dynstring.h"

// The format's length plus, for every conversion, its width + 6 ("%%" adds nothing).
int64_t EstimateFormatLength(const CStrRef& format);
// printf of the format with the argument's NUL-terminated form; empty when memory runs out.
CDynString FormatString(const CStrRef& format, const CStrRef& argument);
CDynString FormatString2(const CStrRef& format, const CStrRef& argument1, const CStrRef& argument2);
// Decimal text of the value, in a 14-byte buffer of this thread's temporary ring.
CStrRef FormatInt(int32_t value);
