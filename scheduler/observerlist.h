// CObserverList: the subscribers of one container. It is created by the first subscription,
// deleted when its last entry goes and deleted with the container. Notifications reach the
// entries from the last subscribed to the first.
#pragma once

#include <cstdint>

#include "scheduler/dynarray.h"
#include "scheduler/observer.h"

class CObserverList
{
public:
    // Appends a copy of the entry (the same user data may be subscribed twice); false when the
    // list or the entry cannot be stored.
    static bool Subscribe(CObserverList*& observers, const ObserverEntry& entry);
    static bool Subscribe(CObserverList*& observers, void* userData, ObserverCallback callback);
    // Removes the first entry with that user data; deletes an emptied list. True when a list
    // remains.
    static bool Unsubscribe(CObserverList*& observers, void* userData);
    // Calls every entry with (user data, first, count, at end, 0); false when there is no list.
    // A callback must not subscribe or unsubscribe on the container that is notifying it.
    static bool Notify(CObserverList* const& observers, uint32_t first, int32_t count, bool atEnd);

    uint32_t GetCount() const { return m_entries.GetCount(); }
    const ObserverEntry& GetAt(uint32_t i) const { return m_entries[i]; }

private:
    CDynArray<ObserverEntry> m_entries;
};
