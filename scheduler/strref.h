// CStrRef: a non-owning view of bytes, held by value. Every scheduler routine takes its texts
// as views; CDynString (dynstring.h) begins with one, so a string passes wherever a view does.
#pragma once

#include <cstdint>

class CDynString;

class CStrRef
{
public:
    // Bit 31 of the length word: the view is the head of a CDynString (set only by CDynString).
    static constexpr uint32_t OWNED_FLAG = 0x80000000u;
    static constexpr uint32_t LENGTH_MASK = 0x7FFFFFFFu;

    CStrRef() : m_data(nullptr), m_lengthWord(0) {}
    // A NUL-terminated text; null gives the empty view.
    CStrRef(const char* text);
    CStrRef(const char* data, uint32_t length) : m_data(data), m_lengthWord(length & LENGTH_MASK) {}
    // A copy is a plain view: it never keeps the owner flag, so it cannot be taken for a string.
    CStrRef(const CStrRef& other) : m_data(other.m_data), m_lengthWord(other.Length()) {}
    CStrRef& operator=(const CStrRef& other)
    {
        m_data = other.m_data;
        m_lengthWord = other.Length();
        return *this;
    }

    const char* Data() const { return m_data; }
    uint32_t Length() const { return m_lengthWord & LENGTH_MASK; }
    bool IsEmpty() const { return Length() == 0; }
    uint32_t LengthWord() const { return m_lengthWord; }
    bool IsOwned() const { return (m_lengthWord & OWNED_FLAG) != 0; }
    char operator[](uint32_t i) const { return m_data[i]; }

    // At most count bytes from pos (count < 0: the rest); pos at or past the end gives an empty
    // view with null data.
    CStrRef Mid(int pos, int count = -1) const;
    // Searches in the range [start, min(end, length)); end < 0 means the end of the view.
    int Find(char c, int start = 0, int end = -1) const;
    int ReverseFind(char c, int start = 0, int end = -1) const;
    int FindFirstOf(const CStrRef& set, int start = 0, int end = -1) const;
    int FindNotOf(const CStrRef& set, int start = 0, int end = -1) const;
    bool Contains(const char* p) const;
    // p - data, or -1 when p lies before the data (or is null).
    int OffsetOf(const char* p) const;
    bool StartsWithChar(char c) const;
    // Three-way, case-sensitive, bytes compared as signed 8-bit values.
    int Compare(const CStrRef& other) const;
    // Leading white space, one optional sign, decimal digits; no overflow check (wraps).
    int64_t ParseInt64() const;
    // Bytes from start up to the next delimiter or the end. Walk a list with
    // for (t = v.Token(0, d); v.Contains(t.Data()); t = v.NextToken(t, d)).
    CStrRef Token(int start, char delimiter) const;
    CStrRef NextToken(const CStrRef& previous, char delimiter) const;

    // A NUL-terminated form, for immediate use: "" when empty; the string's own terminated
    // buffer when this view heads a CDynString; otherwise a copy in this thread's temporary ring.
    const char* CStr() const;
    // The program's string resource with that id, held in this thread's ring; empty when missing.
    static CStrRef LoadString(uint32_t id);

protected:
    // mutable: a const string may still be terminated (and so regrown) in place by CStr().
    mutable const char* m_data;
    uint32_t m_lengthWord;
};
