// CDynString: the scheduler's owning, growable, observable byte string. Contents may hold NULs
// and are not kept terminated; CStr() terminates on demand. Memory failures are results
// (null, false, -1), never exceptions, and leave the string as it was.
#pragma once

#include <cstdint>

#include "scheduler/observer.h"
#include "scheduler/strref.h"

class CDynString : public CStrRef
{
public:
    CDynString() : m_observers(nullptr), m_capacity(0) {}
    CDynString(const CStrRef& view);
    CDynString(const char* text);
    CDynString(const char* bytes, uint32_t n);
    CDynString(const CDynString& other);
    CDynString(CDynString&& other) noexcept;
    ~CDynString();

    // Copies send no notification; a move is Attach. The observer list never travels.
    CDynString& operator=(const CDynString& other);
    CDynString& operator=(const CStrRef& view);
    CDynString& operator=(const char* text);
    CDynString& operator=(CDynString&& other) noexcept;

    // Empty, then release the buffer.
    void Free();
    // Free this string (with its notification), then take other's buffer; other is left empty
    // with length word 0x80000000.
    void Attach(CDynString& other);

    // Room for n bytes: capacity becomes the smallest power of two >= 4 and > n. Returns the
    // data pointer; null when the allocation fails (or for n = 0 on a string with no buffer).
    char* Reserve(uint32_t n);
    // Stores length n (bytes past the old length undefined); false when n cannot be reserved.
    bool SetLength(uint32_t n);
    bool Assign(const char* bytes, uint32_t n);
    bool Assign(const CStrRef& view) { return Assign(view.Data(), view.Length()); }
    // Returns the old length; notifies (0, -old, at end) when there was anything.
    uint32_t Empty();
    // Returns the (clamped) position, or -1 when room cannot be had; notifies (pos, +n, at end).
    int Insert(const CStrRef& view, int position);
    int InsertChar(char c, int position);
    int Append(const CStrRef& view) { return Insert(view, static_cast<int>(Length())); }
    // Appends the view and one NUL that becomes part of the contents (NUL-separated lists).
    int AppendWithNul(const CStrRef& view);
    // Returns how many bytes were removed; count < 0 means everything from position on.
    uint32_t Erase(int position, int count);
    void TruncateRight(uint32_t n);
    void TrimRight(const CStrRef& set);

    // "" when empty; otherwise terminated in place. For immediate use.
    const char* CStr() const;
    // Makes sure a NUL follows the last byte (growing the buffer when needed); the length does
    // not change. False when no room could be had.
    bool Terminate() const;

    // Writable bytes (after SetLength or Reserve).
    char* Buffer() { return const_cast<char*>(m_data); }
    uint32_t Capacity() const { return m_capacity; }
    CObserverList*& Observers() { return m_observers; }

private:
    void StoreLength(uint32_t n) { m_lengthWord = n | OWNED_FLAG; }
    bool Grow(uint32_t n) const;

    CObserverList* m_observers;
    mutable uint32_t m_capacity;
};

// A new string of a followed by b (or by the character c); empty when memory runs out.
CDynString Concat(const CStrRef& a, const CStrRef& b);
CDynString Concat(const CStrRef& a, char c);
