// CBuf: storage, building, searching, comparing and cleaning.
#include "core/base/buf.h"

#include <cstring>

namespace
{

// Plain char may be signed; the cast maps bytes from 0x80 up to 128-255, so range tests and shifts
// in value behave the same on either kind of platform.
inline unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}

inline unsigned char LowerAscii(unsigned char c)
{
    // Bytes outside A-Z, high bytes included, pass through unchanged, so the result doesn't depend
    // on the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

inline int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Zero is a valid digit value, so failure has to be negative; DecodeEscapes tests for that.
    return -1;
}

// A NUL byte of the content is a member of every set.
inline bool InSet(const char* set, char c)
{
    if (c == 0)
        return true;
    return set && std::strchr(set, c) != nullptr;
}

inline int TextLength(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

bool SameBytes(const char* a, const char* b, int n, bool noCase)
{
    // An empty range matches, and memcmp is kept away from the null pointers a buffer without a
    // block may hold.
    if (n <= 0)
        return true;
    if (!noCase)
        return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
    for (int i = 0; i < n; ++i)
        if (LowerAscii(Byte(a[i])) != LowerAscii(Byte(b[i])))
            return false;
    return true;
}

} // namespace

CBuf::CBuf(int capacity, int step, int length) : CGrowArray(capacity, static_cast<unsigned>(step), length)
{
}

CBuf::CBuf(const char* text) : CGrowArray(0, 32)
{
    int n = TextLength(text);
    // The extra byte holds the NUL written below: "abc" gets a block of 4 with length 3. A null
    // text gets one byte and length 0.
    Reallocate(n + 1);
    if (n)
        std::memcpy(m_begin, text, static_cast<size_t>(n));
    m_end = m_begin + n;
    *m_end = 0;
}

CBuf::CBuf(const void* data, int n) : CGrowArray(0, 32)
{
    if (n <= 0)
        return;
    Reallocate(n);
    // With null data the length is still n; Read uses this to get a block that it then fills from
    // the archive.
    if (data)
        std::memcpy(m_begin, data, static_cast<size_t>(n));
    m_end = m_begin + n;
}

CBuf::CBuf(const CBuf& other) : CGrowArray(other)
{
    m_step = 32;
}

CBuf::CBuf(CBuf&& other) noexcept : CGrowArray(std::move(other))
{
    m_step = 32;
}

CBuf& CBuf::operator=(const CBuf& other)
{
    CGrowArray::operator=(other);
    return *this;
}

CBuf& CBuf::operator=(CBuf&& other) noexcept
{
    CGrowArray::operator=(std::move(other));
    return *this;
}

// The qualified call matters: the base Reserve is given a total here, while CBuf::Reserve counts
// from the end of the content.
void CBuf::SetCapacity(int n)
{
    CGrowArray::Reserve(n);
}

void CBuf::Reserve(int n)
{
    // Computed in 64 bits so that length plus n can't overflow. Length 30, n 10 and capacity 32
    // give a shortfall of 8.
    long long shortfall = static_cast<long long>(GetLength()) + n - GetCapacity();
    if (n <= 0 || shortfall <= 0)
        return;
    long long capacity;
    // Step 0 grows to the exact size. Otherwise whole steps are added: shortfall 8 with step 32
    // takes capacity 32 to 64. A shortfall of exactly 32 adds two steps, giving 96.
    if (m_step == 0)
        capacity = static_cast<long long>(GetLength()) + n;
    else
        capacity = GetCapacity() + static_cast<long long>(m_step) * (shortfall / m_step + 1);
    Reallocate(CheckedCapacity(capacity));
}

int CBuf::Realloc(int n)
{
    Reallocate(n);
    return n;
}

void CBuf::SetEnd(int length)
{
    if (length < 0)
        length = 0;
    if (length > GetCapacity())
        length = GetCapacity();
    // Without a block there is nothing to point into, so the end stays as it is.
    if (m_begin)
        m_end = m_begin + length;
}

void CBuf::Attach(CBuf& other)
{
    CGrowArray::Attach(other);
}

void CBuf::Terminate()
{
    // A full block has no byte left for the NUL. Growing may move the block, so pointers into the
    // content must be taken after this call.
    if (m_end == m_limit)
        Reserve(1);
    *m_end = 0;
}

// Replaces n bytes at offset by textLength bytes of text, which may lie inside this buffer.
int CBuf::ReplaceRange(int offset, int n, const char* text, int textLength)
{
    // An append that fits, of bytes from elsewhere: the common case, done at once.
    if (n == 0 && textLength > 0 && text && offset == GetLength() && textLength <= m_limit - m_end &&
        !(text >= m_begin && text < m_limit)) {
        // The condition above has ruled out both growth and overlap, so memcpy will do and neither
        // the temporary buffer nor the tail move is needed.
        std::memcpy(m_end, text, static_cast<size_t>(textLength));
        m_end += textLength;
        return offset;
    }
    // Declared at this level so that the copy outlives the memcpy at the end, which may read from
    // it.
    CBuf own;
    if (text && textLength > 0 && text >= m_begin && text < m_limit) {
        // The nested ReplaceRange works on own, which doesn't contain text, so it makes no further
        // copy.
        own.AppendBytes(text, textLength); // the block may move below
        text = own.m_begin;
    }
    int length = GetLength();
    int grow = textLength - n;
    if (grow > 0)
        Reserve(grow);
    // Taken after Reserve, since the block may have moved.
    char* at = m_begin + offset;
    // The tail moves before the new text goes in, or a longer text would overwrite it. Replacing 2
    // bytes at offset 1 of "abcdef" by 3 moves "def" from index 3 to 4, and the length becomes 7.
    // Source and target can overlap, hence memmove.
    if (grow != 0)
        std::memmove(at + textLength, at + n, static_cast<size_t>(length - offset - n));
    if (textLength > 0)
        std::memcpy(at, text, static_cast<size_t>(textLength));
    m_end = m_begin + length + grow;
    return offset;
}

void CBuf::Assign(const char* text)
{
    // The text is already at the front, so the content and its length are left alone.
    if (text && text == m_begin)
        return;
    int n = TextLength(text);
    // A text inside this block is no longer than the block, so it can slide to the front without
    // growing; growing first could leave the pointer stale.
    if (n && text >= m_begin && text < m_limit) {
        std::memmove(m_begin, text, static_cast<size_t>(n)); // a tail of our own content
    } else {
        // Counting the NUL here spares Terminate a second reallocation.
        if (n + 1 > GetCapacity())
            SetCapacity(n + 1);
        if (n)
            std::memcpy(m_begin, text, static_cast<size_t>(n));
    }
    m_end = m_begin + n;
    Terminate();
}

void CBuf::Append(const char* text)
{
    int n = TextLength(text);
    if (n == 0)
        return;
    if (text >= m_begin && text < m_limit) {
        // The copy is made before Reserve, which could release the block text points into.
        CBuf own(text, n); // the block may move below
        Reserve(n + 1);
        ReplaceRange(GetLength(), 0, own.m_begin, n);
        return;
    }
    // One byte more than the text needs, so a later Terminate can write its NUL without growing.
    // With the room in place, ReplaceRange takes its short path.
    Reserve(n + 1);
    ReplaceRange(GetLength(), 0, text, n);
}

void CBuf::AppendBytes(const void* data, int n)
{
    if (!data || n <= 0)
        return;
    ReplaceRange(GetLength(), 0, static_cast<const char*>(data), n);
}

int CBuf::AppendBuf(const CBuf& other)
{
    // Read before the change, so a buffer appended to itself reports its old length; ReplaceRange
    // copies the overlapping bytes first.
    int n = other.GetLength();
    if (n > 0)
        ReplaceRange(GetLength(), 0, other.m_begin, n);
    return n;
}

void CBuf::Prepend(const char* text)
{
    // The count includes the NUL, so "ab" before "cd" gives five bytes with a NUL in the middle. A
    // null text is swapped for "" because that one NUL still has to be read from somewhere.
    ReplaceRange(0, 0, text ? text : "", TextLength(text) + 1);
}

int CBuf::Insert(const char* text, int offset)
{
    // An offset equal to the length is accepted and appends.
    if (offset < 0 || offset > GetLength())
        return -1;
    return ReplaceRange(offset, 0, text, TextLength(text));
}

int CBuf::InsertBuf(const CBuf& other, int offset)
{
    if (offset < 0 || offset > GetLength())
        return -1;
    return ReplaceRange(offset, 0, other.m_begin, other.GetLength());
}

int CBuf::InsertChar(char c, int offset)
{
    if (offset < 0 || offset > GetLength())
        return -1;
    return CGrowArray::InsertAt(c, offset);
}

int CBuf::FindOrAddChar(char c, bool add)
{
    int i = FindChar(c);
    if (i < 0 && add)
        i = InsertChar(c, GetLength());
    return i;
}

void CBuf::Erase(int offset, int n)
{
    if (offset < 0 || offset >= GetLength() || n <= 0)
        return;
    // Comparing with the remaining length avoids offset + n, which could overflow for a huge n.
    if (n > GetLength() - offset)
        n = GetLength() - offset;
    ReplaceRange(offset, n, nullptr, 0);
}

void CBuf::EraseAt(int offset, int n)
{
    Erase(offset, n); // clamped as well: never move bytes from past the end
}

// n counts the bytes taken out, not the length of text. A null text just removes them, and an
// offset equal to the length appends.
void CBuf::ReplaceAt(const char* text, int n, int offset)
{
    if (offset < 0 || offset > GetLength())
        return;
    if (n < 0)
        n = 0;
    if (n > GetLength() - offset)
        n = GetLength() - offset;
    ReplaceRange(offset, n, text, TextLength(text));
}

int CBuf::ReplaceNext(const char* find, const char* replacement, int start, int limit, bool caseSensitive)
{
    int p = FindIn(find, start, limit, !caseSensitive);
    if (p < 0)
        return -1;
    // Both lengths are measured before ReplaceRange changes any bytes.
    int n = TextLength(replacement);
    ReplaceRange(p, TextLength(find), replacement, n);
    return p + n;
}

void CBuf::ReplaceAll(const char* find, const char* replacement)
{
    int findLength = TextLength(find);
    if (findLength == 0)
        return; // an empty text is found everywhere: nothing sensible to replace
    int replacementLength = TextLength(replacement);
    // Resume just after the last occurrence of find inside the replacement, else at its start,
    // so that a match running from the replacement into the following bytes is replaced again.
    int resume = 0;
    // A replacement shorter than find can't contain it, so resume stays 0: "aaaa" with "aa"
    // replaced by "a" shrinks to "a". With "ab" replaced by "xaby" the probe finds offset 1 and
    // resume becomes 3, so the new "ab" isn't matched again and the loop ends.
    if (replacementLength >= findLength) {
        CBuf probe(replacement);
        for (int p = probe.Find(find); p >= 0; p = probe.Find(find, p + 1))
            resume = p + findLength;
    }
    int from = 0;
    for (;;) {
        int after = ReplaceNext(find, replacement, from, -1, true);
        if (after < 0)
            break;
        // Subtracting the replacement's length gives its start; resume then skips the part that
        // already contains find.
        from = after - replacementLength + resume;
    }
}

void CBuf::ReplaceChar(char from, char to)
{
    for (char* p = m_begin; p < m_end; ++p)
        if (*p == from)
            *p = to;
}

int CBuf::FindIn(const char* text, int start, int limit, bool noCase) const
{
    // Empty content finds nothing, not even an empty text, which matches at start in other content
    // when the range allows it.
    if (IsEmpty())
        return -1;
    int n = TextLength(text);
    // One past the last possible start: length 10 and a text of 3 give 8. A text longer than the
    // content leaves no start to try.
    int stop = GetLength() - n + 1;
    // The limit bounds where a match may start; its bytes may run past it.
    if (limit >= 0 && limit < stop)
        stop = limit;
    if (start < 0)
        start = 0;
    for (int p = start; p < stop; ++p)
        if (SameBytes(m_begin + p, text, n, noCase))
            return p;
    return -1;
}

int CBuf::Find(const char* text, int start, int limit) const
{
    return FindIn(text, start, limit, false);
}

int CBuf::FindNoCase(const char* text, int start, int limit) const
{
    return FindIn(text, start, limit, true);
}

int CBuf::FindChar(char c, int start, int limit) const
{
    int stop = (limit >= 0 && limit < GetLength()) ? limit : GetLength();
    for (int p = start < 0 ? 0 : start; p < stop; ++p)
        if (m_begin[p] == c)
            return p;
    return -1;
}

int CBuf::FindOneOf(const char* set, int start, int limit) const
{
    // InSet counts NUL as a member, so the search also stops at a NUL in the content, even for a
    // null set.
    int stop = (limit >= 0 && limit < GetLength()) ? limit : GetLength();
    for (int p = start < 0 ? 0 : start; p < stop; ++p)
        if (InSet(set, m_begin[p]))
            return p;
    return -1;
}

int CBuf::FindLastOf(const char* set, int lower, int upper) const
{
    if (lower < 0)
        lower = 0;
    if (IsEmpty() || lower >= GetLength())
        return -1;
    // lower is included and upper is not: upper 5 starts the backward scan at index 4.
    int top = (upper >= 0 && upper < GetLength()) ? upper : GetLength();
    for (int p = top - 1; p >= lower; --p)
        if (InSet(set, m_begin[p]))
            return p;
    return -1;
}

bool CBuf::Equals(const char* text) const
{
    if (!text)
        return false;
    // The content need not hold a NUL, so the search is bounded by the length. Content "abc", NUL,
    // "xyz" equals "abc".
    const void* nul = IsEmpty() ? nullptr : std::memchr(m_begin, 0, static_cast<size_t>(GetLength()));
    int m = nul ? static_cast<int>(static_cast<const char*>(nul) - m_begin) : GetLength();
    return m == TextLength(text) && SameBytes(m_begin, text, m, false);
}

bool CBuf::StartsWith(const char* text) const
{
    int n = TextLength(text);
    return text && GetLength() >= n && SameBytes(m_begin, text, n, false);
}

bool CBuf::StartsWithNoCase(const char* text) const
{
    int n = TextLength(text);
    return text && GetLength() >= n && SameBytes(m_begin, text, n, true);
}

// Compares at the very end of the content, so a NUL stored as its last byte counts: "a.txt" with
// its NUL inside the content doesn't end with ".txt".
bool CBuf::EndsWith(const char* text) const
{
    int n = TextLength(text);
    return text && GetLength() >= n && SameBytes(m_end - n, text, n, false);
}

bool CBuf::EndsWithNoCase(const char* text) const
{
    int n = TextLength(text);
    return text && GetLength() >= n && SameBytes(m_end - n, text, n, true);
}

bool CBuf::IsTerminated() const
{
    if (IsEmpty())
        return false;
    // The NUL may be the last content byte or the one just after. The limit is tested first, since
    // a full block has no byte after the content.
    return m_end[-1] == 0 || (m_end < m_limit && *m_end == 0);
}

int CBuf::TrimLeft(const char* set)
{
    int n = 0;
    while (n < GetLength() && InSet(set, m_begin[n]))
        ++n;
    Erase(0, n);
    return n;
}

int CBuf::TrimRight(const char* set)
{
    int n = 0;
    while (n < GetLength() && InSet(set, m_end[-1 - n]))
        ++n;
    // Moving the end is enough; the block keeps its size. NULs at the end go too, as InSet accepts
    // them for every set.
    m_end -= n;
    return n;
}

int CBuf::RemoveNonPrintable(bool alsoHighAndDel)
{
    // Compacts in place: out never gets ahead of p, so no byte is overwritten before it is read.
    // Tabs and line ends are below 0x20 and go as well.
    char* out = m_begin;
    for (char* p = m_begin; p < m_end; ++p) {
        unsigned char b = Byte(*p);
        bool drop = b < 0x20 || (alsoHighAndDel && b >= 0x7F);
        if (!drop)
            *out++ = *p;
    }
    int removed = static_cast<int>(m_end - out);
    m_end = out;
    return removed;
}

void CBuf::MakeLower()
{
    // The loop below stops at a NUL, so one must exist first. An earlier NUL in the content ends
    // it sooner, leaving later strings unchanged.
    Terminate();
    for (char* p = m_begin; *p; ++p)
        *p = static_cast<char>(LowerAscii(Byte(*p)));
}

char* CBuf::GetText()
{
    Terminate();
    return m_begin;
}

char* CBuf::GetNthString(int n)
{
    Terminate();
    char* p = m_begin;
    for (int i = 0; i < n && p < m_end; ++i) {
        char* nul = static_cast<char*>(std::memchr(p, 0, static_cast<size_t>(m_end - p)));
        // Without a further NUL the result is the end, where Terminate has put one, so asking for
        // too high an n yields an empty string.
        p = nul ? nul + 1 : m_end;
    }
    return p;
}

int CBuf::CountStrings() const
{
    if (IsEmpty())
        return 0;
    int count = 0;
    for (const char* p = m_begin; p < m_end; ++p)
        if (*p == 0)
            ++count;
    // A last string without its own NUL still counts: "a", NUL, "b" has one NUL but two strings.
    return m_end[-1] == 0 ? count : count + 1;
}

namespace
{

// Offset of the dot that starts the extension (after the last backslash), or -1.
int ExtensionDot(const CBuf& buf)
{
    int dot = -1;
    int slash = -1;
    for (int i = 0; i < buf.GetLength(); ++i) {
        if (buf[i] == '.')
            dot = i;
        else if (buf[i] == '\\')
            slash = i;
    }
    // A dot in a folder name doesn't count: "dir.x\file" has its dot at 3 and backslash at 5,
    // giving -1. With neither present both are -1, giving -1 too.
    return dot > slash ? dot : -1;
}

} // namespace

bool CBuf::StripExtension()
{
    int dot = ExtensionDot(*this);
    if (dot < 0)
        return false;
    m_end = m_begin + dot;
    return true;
}

CBuf CBuf::GetExtension() const
{
    int dot = ExtensionDot(*this);
    if (dot < 0)
        return CBuf();
    // Starts past the dot: "a.TXT" has its dot at 1 and yields 5 - 1 - 1 = 3 bytes. A name ending
    // in the dot yields an empty buffer.
    CBuf ext(m_begin + dot + 1, GetLength() - dot - 1);
    for (char* p = ext.m_begin; p < ext.m_end; ++p)
        *p = static_cast<char>(LowerAscii(Byte(*p)));
    return ext;
}

void CBuf::DecodeEscapes(const char* prefix)
{
    int n = TextLength(prefix);
    Terminate();
    if (n == 0)
        return;
    // The bound keeps the second hex digit inside the content: for "%41", i + n + 1 is 2, below
    // the length 3.
    for (int i = 0; i + n + 1 < GetLength(); ++i) {
        if (!SameBytes(m_begin + i, prefix, n, true))
            continue;
        int high = HexValue(Byte(m_begin[i + n]));
        int low = HexValue(Byte(m_begin[i + n + 1]));
        if (high < 0 || low < 0)
            continue;
        m_begin[i] = static_cast<char>(16 * high + low);
        // Drops the rest of the escape: "%41" becomes 16 * 4 + 1 = 65, 'A', and two bytes go. The
        // loop then moves past the decoded byte, so "%2541" ends as "%41" and isn't decoded twice.
        Erase(i + 1, n + 1);
        Terminate();
    }
}
