/*
 * Manages a container's subscribers through the container's own list pointer, taken by reference
 * so that Subscribe can fill it and Unsubscribe can null it. A container nobody observes therefore
 * carries just a null pointer, and Notify returns at once for it.
 */
#include "scheduler/observerlist.h"

#include <new>

bool NotifyObserverList(CObserverList* const& observers, uint32_t first, int32_t count, bool atEnd)
{
    return CObserverList::Notify(observers, first, count, atEnd);
}

void DeleteObserverList(CObserverList* list)
{
    delete list;
}

bool CObserverList::Subscribe(CObserverList*& observers, const ObserverEntry& entry)
{
    // Remembered so that a failed insert takes back only a list made by this call; an older list
    // still holds other subscribers.
    const bool created = observers == nullptr;
    if (created) {
        observers = new (std::nothrow) CObserverList;
        if (!observers)
            return false;
    }
    if (observers->m_entries.InsertAt(static_cast<int>(observers->m_entries.GetCount()), entry) < 0) {
        if (created) {
            delete observers;
            observers = nullptr;
        }
        return false;
    }
    return true;
}

bool CObserverList::Subscribe(CObserverList*& observers, void* userData, ObserverCallback callback)
{
    ObserverEntry entry;
    entry.userData = userData;
    entry.callback = callback;
    return Subscribe(observers, entry);
}

bool CObserverList::Unsubscribe(CObserverList*& observers, void* userData)
{
    if (!observers)
        return false;
    // Entries compare by user data alone, so the key needs no callback. Unknown user data removes
    // nothing, and the result is still true.
    ObserverEntry key;
    key.userData = userData;
    const int at = observers->m_entries.Find(key);
    if (at >= 0)
        observers->m_entries.RemoveAt(at, 1);
    if (observers->m_entries.GetCount() == 0) {
        delete observers;
        observers = nullptr;
        return false;
    }
    return true;
}

bool CObserverList::Notify(CObserverList* const& observers, uint32_t first, int32_t count, bool atEnd)
{
    if (!observers)
        return false;
    // Last subscribed first; the list is read afresh at every step.
    for (uint32_t i = observers->m_entries.GetCount(); i > 0; --i) {
        const CObserverList* list = observers;
        if (!list)
            break;
        // The index was set before the callbacks ran; if the list has shrunk from 3 entries to 1,
        // index 2 is skipped and 1 is still called.
        if (i > list->m_entries.GetCount())
            continue;
        // A copy, so the call does not depend on the array's storage staying in place.
        const ObserverEntry entry = list->m_entries[i - 1];
        if (entry.callback)
            entry.callback(entry.userData, first, count, atEnd, 0);
    }
    return true;
}
