// CBuf members for formatting, text tests, whole-word keyword search, values after keywords,
// tokens and title case.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "core/base/buf.h"
#include "core/base/textscan.h"

using textscan::IsPrintable;

namespace
{

int PrintTexts(char* dst, size_t size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    // Returns the length the full text needs, without its NUL, even when size is too small. Format
    // relies on this to measure with size 0 before printing.
    int n = vsnprintf(dst, size, format, ap);
    va_end(ap);
    return n;
}

bool Inside(const void* p, const char* begin, const char* limit)
{
    // The pointers may belong to unrelated blocks, where the built-in < has no specified result;
    // the std function objects give a total order.
    std::less_equal<const void*> le;
    std::less<const void*> lt;
    return p && begin && le(begin, p) && lt(p, limit);
}

} // namespace

void CBuf::Format(const char* format, const char* a1, const char* a2, const char* a3, const char* a4, const char* a5,
                  const char* a6, const char* a7, const char* a8)
{
    // A null argument stands for a text the format does not use; print it as empty rather
    // than hand a null pointer to %s.
    const char* a[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    for (const char*& s : a)
        if (!s)
            s = "";
    int n = format ? PrintTexts(nullptr, 0, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]) : -1;
    // Covers a null format as well as a failed measurement; either way the buffer ends up as an
    // empty text.
    if (n < 0) {
        Empty();
        Terminate();
        return;
    }
    // Checked while the old content is still intact, because printing would overwrite its own
    // source.
    bool overlaps = Inside(format, m_begin, m_limit);
    for (const char* s : a)
        overlaps = overlaps || Inside(s, m_begin, m_limit);
    if (overlaps) {
        // The format or an argument lives in this buffer: print into a new block first.
        CBuf out(n + 1, GetGrowStep());
        PrintTexts(out.GetData(), n + 1, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        // vsnprintf was given n + 1 bytes to fit the NUL; the end is set before it, so it stays
        // outside the content.
        out.SetEnd(n);
        Attach(out);
        return;
    }
    // Reserve counts from the end of the content, so emptying first makes n + 1 the total needed.
    Empty();
    Reserve(n + 1);
    PrintTexts(m_begin, n + 1, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    SetEnd(n);
}

bool CBuf::IsText(bool allowHigh) const
{
    const int length = GetLength();
    // One odd byte in eight is tolerated, and at least one: 80 bytes allow 10, while anything
    // under 16 allows 1. Empty content passes as text.
    int allowance = length / 8;
    if (allowance < 1)
        allowance = 1;
    int bad = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = m_begin[i];
        if (c == 0)
            return false;
        if (c >= 0x80 && allowHigh)
            continue;
        // The order of the tests matters: bad goes up just for bytes that are neither printable
        // nor blank, and the text fails at the first one beyond the allowance.
        if (!IsPrintable(c) && !IsSpace(c) && ++bad > allowance)
            return false;
    }
    return true;
}

namespace
{

int FindWordIn(const char* data, int length, const char* keyword, int start, int limit, bool noCase)
{
    if (length <= 0 || !keyword)
        return -1;
    const int klen = static_cast<int>(strlen(keyword));
    if (klen > length)
        return -1;
    // One past the last start at which the whole keyword fits, so the comparisons below stay
    // inside the data.
    const int last = length - klen + 1;
    if (limit < 0 || limit > last)
        limit = last;
    if (start < 0)
        start = 0;
    // A word boundary is required just at an end where the keyword itself has a letter or digit.
    // "cat" isn't found in "concat" or "cats", but "Name:" may be followed directly by a letter.
    const bool wordStart = klen > 0 && IsAlnum(keyword[0]);
    const bool wordEnd = klen > 0 && IsAlnum(keyword[klen - 1]);
    for (int p = start; p < limit; ++p) {
        int i = 0;
        if (noCase)
            while (i < klen && ToLower(data[p + i]) == ToLower(keyword[i]))
                ++i;
        else
            while (i < klen && data[p + i] == keyword[i])
                ++i;
        if (i < klen)
            continue;
        if (wordStart && p > 0 && IsAlnum(data[p - 1]))
            continue;
        if (wordEnd && p + klen < length && IsAlnum(data[p + klen]))
            continue;
        return p;
    }
    return -1;
}

} // namespace

int CBuf::FindWord(const char* keyword, int start, int limit) const
{
    return FindWordIn(m_begin, GetLength(), keyword, start, limit, false);
}

int CBuf::FindWordNoCase(const char* keyword, int start, int limit) const
{
    return FindWordIn(m_begin, GetLength(), keyword, start, limit, true);
}

int CBuf::ExtractValueAfter(CBuf& out, const char* keyword, int start, int limit, bool stopAtLineEnd, bool allowHigh,
                            bool caseSensitive) const
{
    // Emptied before the search, so a missing keyword leaves no old value. For the same reason out
    // must not be the buffer being searched.
    out.Empty();
    const int length = GetLength();
    int p = FindWordIn(m_begin, length, keyword, start, limit, !caseSensitive);
    if (p < 0)
        return -1;
    p += static_cast<int>(strlen(keyword));
    // A high byte is part of a value when high bytes are allowed, so it is not skipped either.
    auto isValueByte = [allowHigh](unsigned char c) { return IsPrintable(c) || (allowHigh && c >= 0x80); };
    // Skips blanks and other bytes that can't start a value. If stopAtLineEnd is set, a line end
    // stops the skipping, so a value isn't taken from the next line.
    while (p < length) {
        const unsigned char c = m_begin[p];
        if (stopAtLineEnd && (c == '\r' || c == '\n'))
            break;
        if (isValueByte(c) && !IsSpace(c))
            break;
        ++p;
    }
    const int first = p;
    while (p < length && isValueByte(m_begin[p]))
        ++p;
    out.AppendBytes(m_begin + first, p - first);
    // Offset just after the value, from which a caller can go on searching. For "Name:  Bob" and
    // "Name:" the value starts at 7 and the result is 10.
    return p;
}

CBuf CBuf::GetValueAfter(const char* keyword, int start, int limit, bool stopAtLineEnd, bool allowHigh) const
{
    return GetValueAfterEx(keyword, start, limit, stopAtLineEnd, allowHigh, false);
}

CBuf CBuf::GetValueAfterEx(const char* keyword, int start, int limit, bool stopAtLineEnd, bool allowHigh,
                           bool caseSensitive) const
{
    CBuf value;
    // The returned offset is dropped, so a missing keyword and an empty value both give an empty
    // buffer.
    ExtractValueAfter(value, keyword, start, limit, stopAtLineEnd, allowHigh, caseSensitive);
    return value;
}

char* CBuf::FindToken(int n, const char* separators)
{
    char* text = GetText();
    const char* end = textscan::TextEnd(text, text + GetLength());
    // TokenAt returns a const pointer; adding its distance to text gives a writable one without a
    // cast. The token isn't cut off: the text runs on behind it.
    return text + (textscan::TokenAt(text, end, n, separators) - text);
}

CBuf CBuf::GetToken(int n, const char* separators)
{
    // Called before m_end is read, since FindToken goes through GetText, which may move the block.
    const char* p = FindToken(n, separators);
    const char* end = textscan::TextEnd(p, m_end);
    return CBuf(p, static_cast<int>(textscan::TokenEnd(p, end, separators) - p));
}

void CBuf::MakeTitleCase()
{
    const int length = GetLength();
    // Everything is lowered first, so capitals found later come from the next loop. Both go by
    // length and so continue past a NUL in the content.
    for (int i = 0; i < length; ++i)
        m_begin[i] = static_cast<char>(ToLower(m_begin[i]));
    for (int i = 0; i < length; ++i) {
        // The first byte is treated as if a blank came before it, so it is capitalised too.
        const unsigned char before = i > 0 ? m_begin[i - 1] : ' ';
        if (IsSpace(before) || textscan::IsPunct(before))
            m_begin[i] = static_cast<char>(ToUpper(m_begin[i]));
    }
    // Turns "Mccoy" into "McCoy". A capital M exists by now just at word starts, so an "mcc"
    // inside a word stays as it is.
    for (int i = 0; i + 3 <= length; ++i)
        if (m_begin[i] == 'M' && m_begin[i + 1] == 'c' && m_begin[i + 2] == 'c')
            m_begin[i + 2] = 'C';
}
