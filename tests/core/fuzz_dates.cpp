// Fuzzes the date readers and the keyword, value and token readers with arbitrary bytes, and
// checks the promises callers rely on: results inside the content, values made only of value
// bytes, tokens free of separators, ParseDate agreeing with the single forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/buf.h"
#include "core/base/textutil.h"

namespace
{

void Check(bool ok)
{
    if (!ok)
        abort();
}

bool IsValueByte(unsigned char c, bool allowHigh)
{
    return (c >= 0x20 && c <= 0x7E) || (allowHigh && c >= 0x80);
}

void FuzzValues(const CBuf& buf, uint8_t flags)
{
    static const char* const kKeywords[] = {"content-type:", "set-cookie:", "path=", "expires=", "a", "=", ""};
    const bool lineEnd = flags & 1, allowHigh = flags & 2, caseSensitive = flags & 4;
    const int length = buf.GetLength();
    for (const char* keyword : kKeywords) {
        const int start = (flags >> 3) % (length + 1);
        const int found = caseSensitive ? buf.FindWord(keyword, start) : buf.FindWordNoCase(keyword, start);
        Check(found == -1 || (found >= start && found <= length));
        CBuf out;
        const int after = buf.ExtractValueAfter(out, keyword, start, -1, lineEnd, allowHigh, caseSensitive);
        Check((after == -1) == (found == -1));
        if (after < 0) {
            Check(out.GetLength() == 0);
            continue;
        }
        Check(after <= length && out.GetLength() <= after);
        for (int i = 0; i < out.GetLength(); ++i)
            Check(IsValueByte(out[i], allowHigh) && out[i] == buf[after - out.GetLength() + i]);
    }
}

void FuzzTokens(CBuf& buf, uint8_t n)
{
    static const char* const kSeparators[] = {", ", "- ", " :-", " /-#.\\:", ""};
    for (const char* seps : kSeparators) {
        const char* token = buf.FindToken(n % 8, seps);
        Check(token >= buf.GetData() && token <= buf.GetData() + buf.GetLength());
        CBuf copy(buf);
        CBuf t = copy.GetToken(n % 8, seps);
        for (int i = 0; i < t.GetLength(); ++i)
            for (const char* s = seps; *s; ++s)
                Check(t[i] != *s && t[i] != 0);
    }
}

void FuzzDates(const CBuf& buf)
{
    CBuf a(buf), b(buf), c(buf), d(buf);
    const int64_t rfc = a.ParseRfcDate().GetTime();
    const int64_t asc = b.ParseAscTime().GetTime();
    const int64_t num = c.ParseNumericDate().GetTime();
    const int64_t any = d.ParseDate().GetTime();
    Check(any == (rfc ? rfc : asc ? asc : num));
    // The GMT forms give instants within the years 1970 to 2038, or nothing, however far the
    // hours and minutes would carry.
    Check(rfc >= 0 && rfc < 2177452800);
    Check(asc >= 0 && asc < 2177452800);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const uint8_t flags = data[0], n = data[1];
    CBuf buf(data + 2, static_cast<int>(size - 2));
    FuzzValues(buf, flags);
    FuzzTokens(buf, n);
    FuzzDates(buf);
    CBuf text(buf);
    const bool wasText = text.IsText(flags & 1);
    text.MakeTitleCase();
    Check(text.GetLength() == buf.GetLength() && text.IsText(flags & 1) == wasText);
    return 0;
}
