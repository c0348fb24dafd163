/*
 * Searches, compares, parses and splits byte ranges by their stored length, not by a terminating
 * NUL. Searches return offsets from the start of the view, or -1, while Mid and the token methods
 * return views into the same bytes, which must outlive them. Only CStr and LoadString may need
 * storage, and they take it from the string itself or from the thread's temporary ring.
 */
#include "scheduler/strref.h"

#include <cstring>

#include "scheduler/dynstring.h"
#include "scheduler/tempstring.h"

namespace
{

// The range [start, min(end, length)) as two clamped offsets.
void ClampRange(uint32_t length, int start, int end, uint32_t& from, uint32_t& to)
{
    // The start is not limited to the length, so from can exceed to: length 5 with start 7 gives 7
    // and 5. Callers must treat from >= to as an empty range.
    from = start < 0 ? 0 : static_cast<uint32_t>(start);
    to = (end < 0 || static_cast<uint32_t>(end) > length) ? length : static_cast<uint32_t>(end);
}

bool InSet(const CStrRef& set, char c)
{
    // The length test keeps a null data pointer away from memchr. The search is by length, so a
    // NUL byte can be a member of the set.
    return set.Length() != 0 && std::memchr(set.Data(), static_cast<unsigned char>(c), set.Length()) != nullptr;
}

bool IsBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

CStrRef::CStrRef(const char* text) : m_data(text), m_lengthWord(0)
{
    if (text) {
        const size_t n = std::strlen(text);
        // Capping at 31 bits keeps bit 31 clear; otherwise a huge length would read as the owner
        // flag.
        m_lengthWord = static_cast<uint32_t>(n > LENGTH_MASK ? LENGTH_MASK : n);
    }
}

CStrRef CStrRef::Mid(int pos, int count) const
{
    const uint32_t length = Length();
    // A negative pos becomes 0 without shortening count, so Mid(-2, 3) yields the first three
    // bytes.
    const uint32_t from = pos < 0 ? 0 : static_cast<uint32_t>(pos);
    if (from >= length)
        return CStrRef();
    uint32_t n = length - from;
    if (count >= 0 && static_cast<uint32_t>(count) < n)
        n = static_cast<uint32_t>(count);
    return CStrRef(m_data + from, n);
}

int CStrRef::Find(char c, int start, int end) const
{
    uint32_t from, to;
    ClampRange(Length(), start, end, from, to);
    if (from >= to)
        return -1;
    const void* hit = std::memchr(m_data + from, static_cast<unsigned char>(c), to - from);
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_data) : -1;
}

int CStrRef::ReverseFind(char c, int start, int end) const
{
    uint32_t from, to;
    ClampRange(Length(), start, end, from, to);
    // Counting from one past the candidate lets the unsigned index reach offset 0 without wrapping
    // below it.
    for (uint32_t i = to; i > from; --i) {
        if (m_data[i - 1] == c)
            return static_cast<int>(i - 1);
    }
    return -1;
}

int CStrRef::FindFirstOf(const CStrRef& set, int start, int end) const
{
    if (set.IsEmpty())
        return -1;
    uint32_t from, to;
    ClampRange(Length(), start, end, from, to);
    for (uint32_t i = from; i < to; ++i) {
        if (InSet(set, m_data[i]))
            return static_cast<int>(i);
    }
    return -1;
}

int CStrRef::FindNotOf(const CStrRef& set, int start, int end) const
{
    uint32_t from, to;
    ClampRange(Length(), start, end, from, to);
    for (uint32_t i = from; i < to; ++i) {
        // With an empty set no byte is a member, so the first offset of a non-empty range is
        // returned.
        if (!InSet(set, m_data[i]))
            return static_cast<int>(i);
    }
    return -1;
}

bool CStrRef::Contains(const char* p) const
{
    return p && m_data && p >= m_data && p < m_data + Length();
}

int CStrRef::OffsetOf(const char* p) const
{
    // There is no upper check, so a pointer past the end gives an offset beyond the length;
    // NextToken rejects that through its own bound.
    if (!p || !m_data || p < m_data)
        return -1;
    return static_cast<int>(p - m_data);
}

bool CStrRef::StartsWithChar(char c) const
{
    return Length() != 0 && m_data[0] == c;
}

int CStrRef::Compare(const CStrRef& other) const
{
    const uint32_t a = Length(), b = other.Length();
    // Views starting at the same byte differ only in length, so the difference is returned.
    // Callers may rely on the sign, not on exactly -1 or 1.
    if (m_data == other.m_data)
        return static_cast<int>(a) - static_cast<int>(b);
    if (a == 0)
        return b == 0 ? 0 : -1;
    const uint32_t n = a < b ? a : b;
    for (uint32_t i = 0; i < n; ++i) {
        // Signed comparison puts bytes from 0x80 up before ASCII: 0xE9 counts as -23 and sorts
        // before 'a'.
        const signed char x = static_cast<signed char>(m_data[i]);
        const signed char y = static_cast<signed char>(other.m_data[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

int64_t CStrRef::ParseInt64() const
{
    const uint32_t length = Length();
    uint32_t i = 0;
    while (i < length && IsBlank(static_cast<unsigned char>(m_data[i])))
        ++i;
    bool negative = false;
    if (i < length && (m_data[i] == '+' || m_data[i] == '-')) {
        negative = m_data[i] == '-';
        ++i;
    }
    uint64_t value = 0; // unsigned, so an overlong number wraps instead of being undefined
    for (; i < length && m_data[i] >= '0' && m_data[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint64_t>(m_data[i] - '0');
    // Parsing stops at the first non-digit, and no digits give 0. For " -42x" value is 42, and 0 -
    // 42 wraps to the bit pattern of -42.
    return static_cast<int64_t>(negative ? 0 - value : value);
}

CStrRef CStrRef::Token(int start, char delimiter) const
{
    CStrRef rest = Mid(start);
    if (!rest.Data())
        return rest;
    const int end = rest.Find(delimiter);
    // A delimiter right at start gives an empty view with non-null data, which lets a Contains
    // walk continue past empty items.
    return end < 0 ? rest : rest.Mid(0, end);
}

CStrRef CStrRef::NextToken(const CStrRef& previous, char delimiter) const
{
    const int offset = OffsetOf(previous.Data());
    if (offset < 0)
        return CStrRef();
    // The extra 1 steps over the delimiter. In "a,,b" the tokens start at 0, 2 and 3, the middle
    // one empty; in "a," next is 2, the length, so no empty last token appears.
    const int64_t next = static_cast<int64_t>(offset) + previous.Length() + 1;
    if (next >= static_cast<int64_t>(Length()))
        return CStrRef();
    return Token(static_cast<int>(next), delimiter);
}

const char* CStrRef::CStr() const
{
    if (Length() == 0)
        return "";
    // Only a CDynString ever stores the flag, and a copied view drops it, so this is safe.
    if (IsOwned())
        return static_cast<const CDynString*>(this)->CStr();
    // Nothing is known about the byte after a plain view, so it is never read: copy instead.
    return CopyToTemp(m_data, Length());
}

CStrRef CStrRef::LoadString(uint32_t id)
{
    return LoadTempString(id);
}
