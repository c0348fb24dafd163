/*
 * Stores all texts in one string and their running end offsets in an array, so text i spans from
 * the previous end to its own. Insert and RemoveAll update both before notifying observers.
 */
#include "scheduler/textlist.h"

CTextList::~CTextList()
{
    // Must come before the observers are deleted, so that they still hear of the removal.
    RemoveAll();
    DeleteObserverList(m_observers);
}

int CTextList::Insert(const CStrRef& text, int position)
{
    const uint32_t count = GetCount();
    uint32_t pos = position < 0 ? 0 : static_cast<uint32_t>(position);
    if (pos > count)
        pos = count;
    const uint32_t start = pos ? m_ends[pos - 1] : 0;
    const uint32_t n = text.Length();
    if (n && m_text.Insert(text, static_cast<int>(start)) < 0)
        return -1;
    if (m_ends.InsertAt(static_cast<int>(pos), start) < 0) {
        if (n)
            m_text.Erase(static_cast<int>(start), static_cast<int>(n));
        return -1;
    }
    // The new entry was inserted with its start as a provisional end. Inserting 2 bytes at
    // position 1 into ends 3, 5 gives 3, 3, 5 and then 3, 5, 7.
    for (uint32_t i = pos; i < count + 1; ++i)
        m_ends[i] += n;
    NotifyObserverList(m_observers, pos, 1, pos == count);
    return static_cast<int>(pos);
}

uint32_t CTextList::RemoveAll()
{
    const uint32_t old = GetCount();
    if (old == 0)
        return 0;
    m_text.Empty();
    m_ends.RemoveAll();
    NotifyObserverList(m_observers, 0, -static_cast<int32_t>(old), true);
    return old;
}

CStrRef CTextList::GetAt(uint32_t i) const
{
    if (i >= GetCount())
        return CStrRef();
    const uint32_t start = i ? m_ends[i - 1] : 0;
    const uint32_t end = m_ends[i];
    if (end == start)
        return CStrRef();
    return CStrRef(m_text.Data() + start, end - start);
}
