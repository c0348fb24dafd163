#include "scheduler/strformat.h"

#include <cstdio>
#include <cstring>

#include "scheduler/tempstring.h"

namespace
{

// A terminated form of the view that stays valid through the rest of one formatting call:
// a large copy would be freed by the ring's next request, so it goes into holder instead.
const char* TerminatedText(const CStrRef& view, CDynString& holder)
{
    if (view.IsOwned() || view.Length() <= TEMP_RING_LARGE)
        return view.CStr();
    holder.Assign(view);
    return holder.CStr();
}

// Formats into result, whose buffer was reserved from the estimate. Should the estimate ever
// fall short, the buffer is grown to the measured length and the text formatted again, so
// the output never runs past the buffer.
template <class... Args> void FormatInto(CDynString& result, int64_t estimate, const char* format, Args... args)
{
    if (estimate >= static_cast<int64_t>(CStrRef::LENGTH_MASK) || !result.Reserve(static_cast<uint32_t>(estimate)))
        return;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    int written = std::snprintf(result.Buffer(), result.Capacity(), format, args...);
    if (written >= 0 && static_cast<uint32_t>(written) >= result.Capacity()) {
        if (!result.Reserve(static_cast<uint32_t>(written)))
            return;
        written = std::snprintf(result.Buffer(), result.Capacity(), format, args...);
    }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (written < 0 || static_cast<uint32_t>(written) >= result.Capacity())
        return;
    result.SetLength(static_cast<uint32_t>(written));
}

} // namespace

int64_t EstimateFormatLength(const CStrRef& format)
{
    const int length = static_cast<int>(format.Length());
    int64_t total = length;
    int at = format.Find('%');
    while (at >= 0) {
        if (at + 1 < length && format[static_cast<uint32_t>(at + 1)] == '%') {
            at = format.Find('%', at + 2);
            continue;
        }
        int pos = at + 1;
        while (pos < length && std::strchr(" 0#+-%", format[static_cast<uint32_t>(pos)]) &&
               format[static_cast<uint32_t>(pos)] != '\0')
            ++pos;
        const int64_t width = format.Mid(pos).ParseInt64();
        total += width + 6;
        at = format.Find('%', pos);
    }
    return total;
}

CDynString FormatString(const CStrRef& format, const CStrRef& argument)
{
    CDynString result, formatHolder, argumentHolder;
    const char* f = TerminatedText(format, formatHolder);
    const char* a = TerminatedText(argument, argumentHolder);
    FormatInto(result, EstimateFormatLength(format) + argument.Length(), f, a);
    return result;
}

CDynString FormatString2(const CStrRef& format, const CStrRef& argument1, const CStrRef& argument2)
{
    CDynString result, formatHolder, holder1, holder2;
    const char* f = TerminatedText(format, formatHolder);
    const char* a1 = TerminatedText(argument1, holder1);
    const char* a2 = TerminatedText(argument2, holder2);
    FormatInto(result, EstimateFormatLength(format) + argument1.Length() + argument2.Length(), f, a1, a2);
    return result;
}

CStrRef FormatInt(int32_t value)
{
    char* buffer = GetTempBuffer(13);
    if (!buffer)
        return CStrRef();
    const int n = std::snprintf(buffer, 14, "%d", value);
    return n > 0 ? CStrRef(buffer, static_cast<uint32_t>(n)) : CStrRef();
}
