/*
 * Keeps a byte string in one malloc buffer whose size is a power of two. Requests for room go
 * through SetLength or Reserve to Grow, which replaces the buffer; a refused request leaves buffer
 * and length as they were. Insert, Erase and Empty finish the change before they notify the
 * observers, while Assign and SetLength stay silent. A pointer into the buffer lasts only until
 * the string grows, is freed or is attached.
 */
#include "scheduler/dynstring.h"

#include <cstdlib>
#include <cstring>

#include "scheduler/tempstring.h"

namespace
{

constexpr uint32_t kMaxBytes = 0x80000000u; // requests of 2^31 or more are refused

// Smallest power of two that is at least 4 and greater than n (n < 2^31).
uint32_t CapacityFor(uint32_t n)
{
    // n = 3 gives 4 and n = 4 gives 8, so a new buffer has a spare byte for a NUL. With n below
    // 2^31 the result is at most 2^31, which still fits 32 bits.
    uint32_t capacity = 4;
    while (capacity <= n)
        capacity <<= 1;
    return capacity;
}

} // namespace

CDynString::CDynString(const CStrRef& view) : CDynString()
{
    Assign(view);
}

CDynString::CDynString(const char* text) : CDynString()
{
    Assign(CStrRef(text));
}

CDynString::CDynString(const char* bytes, uint32_t n) : CDynString()
{
    Assign(bytes, n);
}

CDynString::CDynString(const CDynString& other) : CDynString()
{
    Assign(other);
}

CDynString::CDynString(CDynString&& other) noexcept : CDynString()
{
    // The default constructor has already made this string empty, so the Free inside Attach finds
    // nothing to release.
    Attach(other);
}

CDynString::~CDynString()
{
    // Observers must hear of the removal before their list is deleted.
    Free();
    DeleteObserverList(m_observers);
}

CDynString& CDynString::operator=(const CDynString& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

CDynString& CDynString::operator=(const CStrRef& view)
{
    Assign(view);
    return *this;
}

CDynString& CDynString::operator=(const char* text)
{
    Assign(CStrRef(text));
    return *this;
}

CDynString& CDynString::operator=(CDynString&& other) noexcept
{
    Attach(other);
    return *this;
}

void CDynString::Free()
{
    Empty();
    std::free(const_cast<char*>(m_data));
    m_data = nullptr;
    m_capacity = 0;
}

void CDynString::Attach(CDynString& other)
{
    // Without this test the string would free the very buffer it is about to take.
    if (&other == this)
        return;
    Free();
    m_data = other.m_data;
    m_lengthWord = other.m_lengthWord;
    m_capacity = other.m_capacity;
    // Ownership has moved; a pointer left here would be freed a second time by other's destructor.
    other.m_data = nullptr;
    other.m_capacity = 0;
    other.m_lengthWord = OWNED_FLAG;
}

bool CDynString::Grow(uint32_t n) const
{
    if (n >= kMaxBytes)
        return false;
    const uint32_t capacity = CapacityFor(n);
    char* fresh = static_cast<char*>(std::malloc(capacity));
    if (!fresh)
        return false;
    // Only bytes within the length are carried over; anything beyond it, a terminator included, is
    // lost.
    if (Length() != 0)
        std::memcpy(fresh, m_data, Length());
    std::free(const_cast<char*>(m_data));
    m_data = fresh;
    m_capacity = capacity;
    return true;
}

char* CDynString::Reserve(uint32_t n)
{
    if (m_capacity >= n)
        return Buffer();
    return Grow(n) ? Buffer() : nullptr;
}

bool CDynString::SetLength(uint32_t n)
{
    if (m_capacity < n && !Reserve(n))
        return false;
    StoreLength(n);
    return true;
}

bool CDynString::Assign(const char* bytes, uint32_t n)
{
    if (!bytes)
        n = 0;
    // A sub-range of this string never needs more room than it has, so memmove suffices.
    if (!SetLength(n))
        return false;
    if (n)
        std::memmove(Buffer(), bytes, n);
    return true;
}

uint32_t CDynString::Empty()
{
    const uint32_t old = Length();
    if (old == 0)
        return 0;
    StoreLength(0);
    NotifyObserverList(m_observers, 0, -static_cast<int32_t>(old), true);
    return old;
}

int CDynString::Insert(const CStrRef& view, int position)
{
    const uint32_t length = Length();
    uint32_t pos = position < 0 ? 0 : static_cast<uint32_t>(position);
    if (pos > length)
        pos = length;
    const uint32_t n = view.Length();
    if (n == 0)
        return position;
    if (static_cast<uint64_t>(length) + n >= kMaxBytes)
        return -1;
    // The source may be part of this string, which growing or moving would change under it.
    if (Contains(view.Data())) {
        CDynString copy(view);
        // The constructor cannot report a failed allocation, so the copy's length tells. The
        // nested call then has a source outside this buffer.
        if (copy.Length() != n)
            return -1;
        return Insert(copy, static_cast<int>(pos));
    }
    if (length + n > m_capacity && !Reserve(length + n))
        return -1;
    char* data = Buffer();
    // The tail may overlap its new place, hence memmove: inserting 2 bytes at position 1 of a
    // 4-byte string moves 3 bytes from offset 1 to offset 3.
    std::memmove(data + pos + n, data + pos, length - pos);
    std::memcpy(data + pos, view.Data(), n);
    StoreLength(length + n);
    NotifyObserverList(m_observers, pos, static_cast<int32_t>(n), pos == length);
    return static_cast<int>(pos);
}

int CDynString::InsertChar(char c, int position)
{
    return Insert(CStrRef(&c, 1), position);
}

int CDynString::AppendWithNul(const CStrRef& view)
{
    // The extra 1 is the NUL. Appending "ab" to a string of length 2 needs 5 bytes and returns 2,
    // where the view begins.
    const uint64_t total = static_cast<uint64_t>(Length()) + view.Length() + 1;
    if (total >= kMaxBytes)
        return -1;
    // Reserved first, so the two appends cannot fail halfway.
    if (m_capacity < total) {
        if (Contains(view.Data())) {
            // Reserve would free the buffer that the view points into.
            CDynString copy(view);
            if (copy.Length() != view.Length())
                return -1;
            return AppendWithNul(copy);
        }
        if (!Reserve(static_cast<uint32_t>(total)))
            return -1;
    }
    const int pos = Append(view);
    InsertChar('\0', static_cast<int>(Length()));
    return pos;
}

uint32_t CDynString::Erase(int position, int count)
{
    const uint32_t length = Length();
    const uint32_t pos = position < 0 ? 0 : static_cast<uint32_t>(position);
    if (pos >= length)
        return 0;
    // With length 10, position 7 and count 5, only the last 3 bytes go. Removing everything is
    // left to Empty, whose notification says "at end"; a partial erase does not, even at the tail.
    uint32_t n = count < 0 ? length : static_cast<uint32_t>(count);
    if (pos == 0 && n >= length)
        return Empty();
    if (n > length - pos)
        n = length - pos;
    if (n == 0)
        return 0;
    char* data = Buffer();
    std::memmove(data + pos, data + pos + n, length - pos - n);
    StoreLength(length - n);
    NotifyObserverList(m_observers, pos, -static_cast<int32_t>(n), false);
    return n;
}

void CDynString::TruncateRight(uint32_t n)
{
    const uint32_t length = Length();
    if (n >= length)
        Erase(0, static_cast<int>(length));
    else if (n)
        Erase(static_cast<int>(length - n), static_cast<int>(n));
}

void CDynString::TrimRight(const CStrRef& set)
{
    // Scans backwards without changing anything, so one erase and one notification cover all the
    // trimmed bytes. An empty set trims nothing.
    uint32_t keep = Length();
    while (keep > 0 && set.Length() &&
           std::memchr(set.Data(), static_cast<unsigned char>(m_data[keep - 1]), set.Length()))
        --keep;
    TruncateRight(Length() - keep);
}

bool CDynString::Terminate() const
{
    // The buffer can be exactly full: SetLength(3) makes a capacity of 4, a later SetLength(4)
    // fits without growing, and the NUL then needs Grow(5), which makes 8.
    const uint32_t length = Length();
    // The byte after the end is written, never probed: within the capacity it is ours.
    if (m_capacity <= length && !Grow(length + 1))
        return false;
    const_cast<char*>(m_data)[length] = '\0';
    return true;
}

const char* CDynString::CStr() const
{
    // An empty string may have no buffer at all, so a literal is returned.
    if (Length() == 0)
        return "";
    if (!Terminate())
        return CopyToTemp(m_data, Length());
    return m_data;
}

CDynString Concat(const CStrRef& a, const CStrRef& b)
{
    CDynString result;
    const uint64_t total = static_cast<uint64_t>(a.Length()) + b.Length();
    // One reservation covers both parts, so the Assign and Append below need no allocation of
    // their own.
    if (total >= kMaxBytes || !result.Reserve(static_cast<uint32_t>(total)))
        return result;
    result.Assign(a);
    result.Append(b);
    return result;
}

CDynString Concat(const CStrRef& a, char c)
{
    return Concat(a, CStrRef(&c, 1));
}
