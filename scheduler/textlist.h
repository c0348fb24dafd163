// CTextList: an ordered list of texts kept back to back in one string, with the end offset of
// each text. Observers hear of every text inserted or removed.
#pragma once

#include <cstdint>

#include "scheduler/dynarray.h"
#include "scheduler/dynstring.h"

class CTextList
{
public:
    CTextList() = default;
    CTextList(const CTextList&) = delete;
    CTextList& operator=(const CTextList&) = delete;
    ~CTextList();

    // Position clamped to the count; notifies (position, +1, at end = the new text is the
    // last). Returns the position, or -1 when memory runs out (the list is then unchanged).
    int Insert(const CStrRef& text, int position);
    int Append(const CStrRef& text) { return Insert(text, static_cast<int>(GetCount())); }
    // Returns the old count; notifies (0, -old count, at end) when there was anything.
    uint32_t RemoveAll();

    uint32_t GetCount() const { return m_ends.GetCount(); }
    // Text i; an empty text (or an index out of range) gives a view with null data.
    CStrRef GetAt(uint32_t i) const;
    uint32_t GetEnd(uint32_t i) const { return m_ends[i]; }
    CObserverList*& Observers() { return m_observers; }

private:
    CObserverList* m_observers = nullptr;
    CDynString m_text;
    CDynArray<uint32_t> m_ends;
};
