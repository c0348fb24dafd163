// Texts that the page rewrite writes into stored pages, and the checks that keep them readable by
// the next scan: addresses with the bytes that would end a marker encoded, '&' escaped where the
// address parser would decode a reference, the map names already in a page.
#pragma once

#include "core/base/buf.h"
#include "platform/ascii.h"

#include <cstdint>
#include <cstring>

// Offset of the first c in the buffer, or -1.
inline int FindByte(const CBuf& b, char c)
{
    const void* hit = b.IsEmpty() ? nullptr : std::memchr(b.GetData(), c, static_cast<size_t>(b.GetLength()));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - b.GetData()) : -1;
}

// Offset of the '#' that begins a link's fragment, or -1. The '#' of a decimal character
// reference ("&#38;") belongs to the address, whose references are decoded later: page generators
// write the '&' between query pairs that way.
inline int FindFragmentStart(const CBuf& b)
{
    const char* d = b.GetData();
    const int n = b.GetLength();
    for (int at = FindByte(b, '#'); at >= 0;) {
        if (at == 0 || d[at - 1] != '&' || at + 1 >= n || !IsDigit(static_cast<unsigned char>(d[at + 1])))
            return at;
        const void* next = std::memchr(d + at + 1, '#', static_cast<size_t>(n - at - 1));
        at = next ? static_cast<int>(static_cast<const char*>(next) - d) : -1;
    }
    return -1;
}

// Appends a literal text (its length known at compile time).
template <size_t N> inline void AppendLiteral(CBuf& b, const char (&text)[N])
{
    b.AppendBytes(text, static_cast<int>(N - 1));
}

// Appends pieces to a buffer with one look for room: at most `most` bytes in all, written on
// destruction's account (the buffer's length is set when the writer goes).
class CPieces
{
public:
    CPieces(CBuf& buf, int most) : m_buf(buf)
    {
        buf.Reserve(most + 1);
        m_at = buf.GetData() + buf.GetLength();
    }
    ~CPieces() { m_buf.SetEnd(static_cast<int>(m_at - m_buf.GetData())); }
    CPieces(const CPieces&) = delete;
    CPieces& operator=(const CPieces&) = delete;

    void Add(const void* data, int n)
    {
        if (n > 0) {
            std::memcpy(m_at, data, static_cast<size_t>(n));
            m_at += n;
        }
    }
    void Add(const CBuf& b) { Add(b.GetData(), b.GetLength()); }
    template <size_t N> void Add(const char (&text)[N]) { Add(text, static_cast<int>(N - 1)); }

private:
    CBuf& m_buf;
    char* m_at;
};

// True for a replacement that is a full address ("http://", "https://", "ftp://").
bool IsAbsoluteReplacement(const CBuf& r);

// The bytes that cannot stand in a marker's value or a double-quoted value: '"' and '<' (a "</"
// would cut the value on reading), and in script text also '*' (a "*/" would end a script marker)
// and '\'' (no string of the script may begin inside its marker).
const char* MarkerBreakers(bool script);
// Encodes those bytes in place as %22, %3C, %2A and %27.
void EncodeMarkerBreakers(CBuf& text, bool script);

// The text as written into a page: a text that the address parser would read back changed (an
// "&reg=" in a query decodes as a character reference) has every '&' written as "&amp;".
CBuf ProtectReferences(const CBuf& text);
// The same, in place.
void ProtectReferencesIn(CBuf& text);

// The highest n of the "KVDMAPn" names (any case) in the bytes, or -1 when there is none.
int FindHighestMapNumber(const char* d, uint32_t n);
