// CStrPool: an interning pool of NUL-terminated texts. Each distinct text is stored once and known
// by its number (its position in order of addition); a sorted index finds a text by bisection.
#pragma once

#include <cstring>

#include "core/base/buf.h"
#include "platform/types.h"
#include "project/blockindex.h"

class CArchive;

// Orders string offsets by the texts they point to in a pool's characters (bytes unsigned).
struct CStrPoolCompare {
    const CBuf* chars = nullptr;
    int operator()(const DWORD& a, const DWORD& b) const
    {
        const char* base = chars->GetData();
        return std::strcmp(base + a, base + b);
    }
};

class CStrPool
{
public:
    // Grow steps of the offsets (strings) and of the characters (bytes).
    explicit CStrPool(unsigned offsetStep = 0, unsigned charStep = 32);
    CStrPool(const CStrPool&) = delete;
    CStrPool& operator=(const CStrPool&) = delete;

    // The text's number, adding it when absent. length -1: up to the NUL; a text is always cut at
    // its first NUL, since the stored form separates texts by NULs. May throw CMemoryException
    // (the pool is then as before).
    int Intern(const char* text, int length = -1);
    // The text's number, or -1 when absent; never adds.
    int Find(const char* text, int length = -1);
    // Text of number n, which must be valid.
    const char* Get(int n) const { return m_chars.GetData() + m_offsets[n]; }
    int GetCount() const { return m_offsets.GetCount(); }
    bool IsValid(int n) const { return n >= 0 && n < m_offsets.GetCount(); }

    // Room for n strings in the offsets.
    void Reserve(int n) { m_offsets.Reserve(n); }
    // New offsets capacity (and grow step unless GROW_KEEP_STEP); the index follows.
    void Reallocate(int capacity, unsigned step = GROW_KEEP_STEP) { m_offsets.Reallocate(capacity, step); }
    // Frees the offsets, the index and the characters; the grow steps stay.
    void Empty();
    // Takes over the other's storage and grow steps, leaving it empty.
    void Attach(CStrPool& other);

    unsigned GetOffsetStep() const { return m_offsets.GetGrowStep(); }
    unsigned GetCharStep() const { return m_chars.GetGrowStep(); }
    void SetCharStep(unsigned step) { m_chars.SetGrowStep(step); }
    const CBuf& GetChars() const { return m_chars; }
    // Offsets in order of the texts, for checks.
    int GetSortedNumber(int i) const { return m_offsets.GetIndexed(i); }

    // u32 string count, u32 byte count, then the characters as held.
    void Write(CArchive& ar) const;
    // False (and the pool empty) when the data ends early, the count does not match the strings
    // found, or the last text lacks its NUL.
    bool Read(CArchive& ar);

private:
    int Search(const char* text, int length, bool add);

    CBuf m_chars; // before m_offsets: the comparison points at it
    CBlockIndexedArray<DWORD, CStrPoolCompare> m_offsets;
};
