/*
 * Implements a copy-on-write byte string over one heap block that holds a header and the text.
 * Copying a string only raises the block's count; a change either goes through MakeUnique, which
 * separates a shared block first, or builds a new block and swaps it in. Lengths are stored rather
 * than measured, so embedded NULs survive, while a NUL is also kept behind the text for C callers.
 * Searches and comparisons work on the block directly and allocate nothing.
 */
#include "platform/cstring.h"

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ascii.h"
#include "platform/exception.h"

// The shared block: header, then capacity + 1 bytes (room for the NUL).
struct CStringData {
    // Number of CString objects pointing at this block; the text may be changed in place only
    // while it is 1.
    std::atomic<int> refs;
    // Bytes of text without the closing NUL. The text may contain NULs itself, so strlen is no
    // substitute.
    int length;
    // Bytes of text that fit, not counting the NUL; length must not exceed it.
    int capacity;
    char* Chars() { return reinterpret_cast<char*>(this + 1); }
};

namespace
{

// Returns a block with one reference and empty text; the caller owns that reference. The range
// check keeps header, text and NUL together within INT_MAX bytes, so the size passed to malloc
// cannot wrap.
CStringData* Allocate(int capacity)
{
    if (capacity < 0 || static_cast<size_t>(capacity) > static_cast<size_t>(INT_MAX) - sizeof(CStringData) - 1)
        throw CMemoryException();
    void* p = std::malloc(sizeof(CStringData) + static_cast<size_t>(capacity) + 1);
    if (!p)
        throw CMemoryException();
    CStringData* d = new (p) CStringData;
    d->refs.store(1, std::memory_order_relaxed);
    d->length = 0;
    d->capacity = capacity;
    d->Chars()[0] = '\0';
    return d;
}

// Gives up one reference and frees the block with the last one; null is accepted. The
// acquire-release order makes other threads' earlier use of the block visible before it is freed.
void Release(CStringData* d) noexcept
{
    if (d && d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        d->~CStringData();
        std::free(d);
    }
}

// Null counts as length 0, and a length beyond int is cut to INT_MAX rather than turning negative.
int TextLength(const char* text) noexcept
{
    if (!text)
        return 0;
    size_t n = std::strlen(text);
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// The common prefix decides first, by unsigned bytes; if it is equal, the shorter text sorts
// first, so "ab" comes before "abc".
int CompareBytes(const char* a, int na, const char* b, int nb) noexcept
{
    int n = na < nb ? na : nb;
    int r = n > 0 ? std::memcmp(a, b, static_cast<size_t>(n)) : 0;
    if (r != 0)
        return r;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// strchr would find the set's own terminator, so NUL is excluded; a NUL in the text therefore
// stops a trim.
bool InSet(char ch, const char* set) noexcept
{
    return ch != '\0' && set && std::strchr(set, ch) != nullptr;
}

const char kBlanks[] = " \t\r\n\v\f";

} // namespace

CString::CString(const char* text) : m_data(nullptr)
{
    Assign(text, TextLength(text));
}

CString::CString(const char* bytes, int n) : m_data(nullptr)
{
    Assign(bytes, bytes && n > 0 ? n : 0);
}

CString::CString(char ch, int repeat) : m_data(nullptr)
{
    if (repeat > 0) {
        // With no block yet, MakeUnique allocates one; SetLength then records the filled bytes and
        // closes them with a NUL.
        char* p = MakeUnique(repeat);
        std::memset(p, ch, static_cast<size_t>(repeat));
        SetLength(repeat);
    }
}

CString::CString(const CString& other) noexcept : m_data(other.m_data)
{
    if (m_data)
        m_data->refs.fetch_add(1, std::memory_order_relaxed);
}

CString::~CString()
{
    Release(m_data);
}

CString& CString::operator=(const CString& other) noexcept
{
    // Comparing blocks covers self-assignment and strings that already share. Otherwise the new
    // reference is taken before the old one is released.
    if (m_data != other.m_data) {
        if (other.m_data)
            other.m_data->refs.fetch_add(1, std::memory_order_relaxed);
        Release(m_data);
        m_data = other.m_data;
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        Release(m_data);
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}

CString& CString::operator=(const char* text)
{
    Assign(text, TextLength(text));
    return *this;
}

CString& CString::operator=(char ch)
{
    Assign(&ch, 1);
    return *this;
}

// Replaces the text with n bytes, always in a fresh block, so other strings sharing the old one
// keep their text. If Allocate throws, this string is unchanged.
void CString::Assign(const char* bytes, int n)
{
    if (n <= 0) {
        Empty();
        return;
    }
    // The source may lie inside our own block: build the new one before letting go of it.
    CStringData* d = Allocate(n);
    std::memcpy(d->Chars(), bytes, static_cast<size_t>(n));
    d->length = n;
    d->Chars()[n] = '\0';
    Release(m_data);
    m_data = d;
}

int CString::GetLength() const noexcept
{
    return m_data ? m_data->length : 0;
}

void CString::Empty() noexcept
{
    Release(m_data);
    m_data = nullptr;
}

const char* CString::GetString() const noexcept
{
    return m_data ? m_data->Chars() : "";
}

// Every in-place change must get its pointer here. A block that is unshared and large enough is
// returned as it is; otherwise the text moves to a new one, and pointers taken earlier may dangle.
// The length stays the same, so a caller that adds or drops bytes must follow with SetLength.
char* CString::MakeUnique(int minCapacity)
{
    if (m_data && m_data->refs.load(std::memory_order_acquire) == 1 && m_data->capacity >= minCapacity)
        return m_data->Chars();
    int length = GetLength();
    int capacity = minCapacity > length ? minCapacity : length;
    CStringData* d = Allocate(capacity);
    if (length > 0)
        std::memcpy(d->Chars(), m_data->Chars(), static_cast<size_t>(length));
    d->length = length;
    d->Chars()[length] = '\0';
    Release(m_data);
    m_data = d;
    return d->Chars();
}

// Expects an unshared block and a length from 0 to its capacity; neither is checked here. Without
// a block there is nothing to record.
void CString::SetLength(int length)
{
    if (!m_data)
        return;
    m_data->length = length;
    m_data->Chars()[length] = '\0';
}

char CString::GetAt(int index) const
{
    return index >= 0 && index < GetLength() ? m_data->Chars()[index] : '\0';
}

void CString::SetAt(int index, char ch)
{
    // An index out of range is ignored, before any shared block is copied.
    if (index >= 0 && index < GetLength())
        MakeUnique(GetLength())[index] = ch;
}

char* CString::GetBuffer(int minLength)
{
    return MakeUnique(minLength > 0 ? minLength : 0);
}

// Bytes beyond the old text are uninitialised although they already count as part of the string,
// so the caller has to fill them.
char* CString::GetBufferSetLength(int length)
{
    char* p = GetBuffer(length);
    SetLength(length > 0 ? length : 0);
    return p;
}

void CString::ReleaseBuffer(int newLength)
{
    if (!m_data)
        return;
    // The string may have been copied since GetBuffer, so the block is separated again before its
    // length changes. That can replace the block, which is why capacity is read afterwards.
    MakeUnique(0);
    int capacity = m_data->capacity;
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_data->Chars(), static_cast<size_t>(capacity)));
    // A length larger than the block is cut to its capacity, so the NUL stays inside the
    // allocation.
    SetLength(newLength < capacity ? newLength : capacity);
}

void CString::Append(const char* bytes, int n)
{
    if (!bytes || n <= 0)
        return;
    int length = GetLength();
    // Written as a subtraction because length + n could overflow before the test.
    if (n > INT_MAX - length)
        throw CMemoryException();
    // Grow by half again so that a string built by many appends copies O(n) bytes in all.
    int need = length + n;
    int capacity = need;
    // With 10 bytes in a full block, adding 1 needs 11 and reserves 11 + 5 = 16. The inner choice
    // keeps the sum within INT_MAX. A string without a block gets exactly what it needs.
    if (m_data && m_data->capacity < need)
        capacity = need + (need / 2 < INT_MAX - need ? need / 2 : INT_MAX - need);
    // MakeUnique may free the block that bytes points into, so the piece is copied out first. The
    // nested call then sees a foreign pointer and does not come back here.
    if (m_data && bytes >= m_data->Chars() && bytes < m_data->Chars() + length) {
        CString copy(bytes, n); // appending a piece of ourselves
        Append(copy.GetString(), n);
        return;
    }
    char* p = MakeUnique(capacity);
    std::memcpy(p + length, bytes, static_cast<size_t>(n));
    SetLength(need);
}

CString& CString::operator+=(const CString& other)
{
    // The temporary copy holds a reference, so the shared text stays alive and unchanged while
    // this string moves to its own block.
    if (other.m_data == m_data) {
        CString copy(other);
        Append(copy.GetString(), copy.GetLength());
    } else {
        Append(other.GetString(), other.GetLength());
    }
    return *this;
}

CString& CString::operator+=(const char* text)
{
    Append(text, TextLength(text));
    return *this;
}

CString& CString::operator+=(char ch)
{
    Append(&ch, 1);
    return *this;
}

int CString::Compare(const char* text) const noexcept
{
    return CompareBytes(GetString(), GetLength(), text ? text : "", TextLength(text));
}

int CString::Compare(const CString& other) const noexcept
{
    return CompareBytes(GetString(), GetLength(), other.GetString(), other.GetLength());
}

// Letters are compared in lower case, which places '_' (95) before 'A' (folded to 97). Bytes from
// 0x80 up compare by their value.
int CString::CompareNoCase(const char* text) const noexcept
{
    const char* a = GetString();
    int na = GetLength();
    int nb = TextLength(text);
    int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        int ca = ToLower(static_cast<unsigned char>(a[i]));
        int cb = ToLower(static_cast<unsigned char>(text[i]));
        if (ca != cb)
            return ca - cb;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    int length = GetLength();
    if (count >= length)
        return *this;
    // A negative count becomes 0, and Mid then starts at the end and returns an empty string.
    return Mid(length - (count > 0 ? count : 0));
}

CString CString::Mid(int first) const
{
    return Mid(first, INT_MAX);
}

// Out-of-range values are clamped: on "hello", Mid(3, 9) gives "lo" and Mid(-2, 2) gives "he", as
// a negative start moves to 0 without shortening count.
CString CString::Mid(int first, int count) const
{
    int length = GetLength();
    if (first < 0)
        first = 0;
    if (first >= length || count <= 0)
        return CString();
    if (count > length - first)
        count = length - first;
    // The whole text is returned by sharing the block instead of copying bytes.
    if (first == 0 && count == length)
        return *this;
    return CString(GetString() + first, count);
}

int CString::Find(char ch, int start) const noexcept
{
    int length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return -1;
    // memchr works by length, so it can find a NUL and goes on past one.
    const void* p = std::memchr(GetString() + start, ch, static_cast<size_t>(length - start));
    return p ? static_cast<int>(static_cast<const char*>(p) - GetString()) : -1;
}

int CString::Find(const char* text, int start) const noexcept
{
    int length = GetLength();
    int n = TextLength(text);
    if (start < 0)
        start = 0;
    // Testing start first keeps length - start from going negative. An empty text at start ==
    // length passes and is found there.
    if (start > length || n > length - start)
        return -1;
    if (n == 0)
        return start;
    const char* s = GetString();
    // The last position tried leaves exactly n bytes: for length 5 and n 3 that is offset 2.
    for (int i = start; i <= length - n; ++i) {
        if (s[i] == text[0] && std::memcmp(s + i, text, static_cast<size_t>(n)) == 0)
            return i;
    }
    return -1;
}

int CString::ReverseFind(char ch) const noexcept
{
    const char* s = GetString();
    for (int i = GetLength() - 1; i >= 0; --i) {
        if (s[i] == ch)
            return i;
    }
    return -1;
}

int CString::FindOneOf(const char* set) const noexcept
{
    const char* s = GetString();
    for (int i = 0, n = GetLength(); i < n; ++i) {
        if (InSet(s[i], set))
            return i;
    }
    return -1;
}

void CString::MakeLower()
{
    MapBytes(ToLower);
}

void CString::MakeUpper()
{
    MapBytes(ToUpper);
}

// The length never changes, so bytes are mapped in place once the block is unshared; an empty
// string allocates nothing.
void CString::MapBytes(unsigned char (*map)(unsigned char))
{
    int n = GetLength();
    if (n == 0)
        return;
    char* p = MakeUnique(n);
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<char>(map(static_cast<unsigned char>(p[i])));
}

void CString::TrimLeft()
{
    TrimLeft(kBlanks);
}

// A ch of NUL makes an empty set, which trims nothing.
void CString::TrimLeft(char ch)
{
    char set[2] = {ch, '\0'};
    TrimLeft(set);
}

void CString::TrimLeft(const char* set)
{
    const char* s = GetString();
    int n = GetLength();
    int i = 0;
    while (i < n && InSet(s[i], set))
        ++i;
    if (i > 0)
        *this = Mid(i);
}

void CString::TrimRight()
{
    TrimRight(kBlanks);
}

void CString::TrimRight(char ch)
{
    char set[2] = {ch, '\0'};
    TrimRight(set);
}

void CString::TrimRight(const char* set)
{
    const char* s = GetString();
    int n = GetLength();
    int end = n;
    while (end > 0 && InSet(s[end - 1], set))
        --end;
    if (end < n) {
        // Only the length shrinks, but other strings may share the block, so it is separated
        // before the NUL is written.
        MakeUnique(n);
        SetLength(end);
    }
}

int CString::Replace(char oldCh, char newCh)
{
    int count = 0;
    int n = GetLength();
    for (int i = Find(oldCh); i >= 0; i = Find(oldCh, i + 1)) {
        // The first hit separates a shared block, and later calls just return the pointer. Without
        // a hit the string stays shared. The search resumes behind each hit, so equal characters
        // cannot loop forever.
        MakeUnique(n)[i] = newCh;
        ++count;
    }
    return count;
}

// Builds the result apart from this string, so either argument may point into it. The search
// continues behind each match and does not look at inserted text: replacing "aa" by "b" in "aaa"
// gives "ba" and returns 1. A null or empty newText deletes the matches.
int CString::Replace(const char* oldText, const char* newText)
{
    int oldLen = TextLength(oldText);
    if (oldLen == 0)
        return 0;
    int newLen = TextLength(newText);
    CString result;
    int count = 0;
    int from = 0;
    for (int i = Find(oldText); i >= 0; i = Find(oldText, from)) {
        result.Append(GetString() + from, i - from);
        result.Append(newText, newLen);
        from = i + oldLen;
        ++count;
    }
    if (count > 0) {
        result.Append(GetString() + from, GetLength() - from);
        *this = std::move(result);
    }
    return count;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so the writing call needs a second one.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        Empty();
        return;
    }
    // Written to a separate string because an argument may be this string's own text, which has to
    // stay intact until the output is complete.
    CString result;
    char* p = result.GetBuffer(n);
    std::vsnprintf(p, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    result.ReleaseBuffer(n);
    *this = std::move(result);
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a, 1);
    r += b;
    return r;
}

bool operator==(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) == 0;
}
bool operator==(const CString& a, const char* b) noexcept
{
    return a.Compare(b) == 0;
}
bool operator==(const char* a, const CString& b) noexcept
{
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) != 0;
}
bool operator!=(const CString& a, const char* b) noexcept
{
    return a.Compare(b) != 0;
}
bool operator!=(const char* a, const CString& b) noexcept
{
    return b.Compare(a) != 0;
}
bool operator<(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) < 0;
}
bool operator<(const CString& a, const char* b) noexcept
{
    return a.Compare(b) < 0;
}
bool operator<(const char* a, const CString& b) noexcept
{
    // The operands are swapped, so the sign is too: a < b holds when b compares greater than a.
    return b.Compare(a) > 0;
}
bool operator>(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) > 0;
}
