// The change notification that every scheduler container (strings, arrays, text lists) sends
// to its observers: (first index, count inserted (+) or removed (-), at end, reserved 0).
#pragma once

#include <cstdint>

typedef void (*ObserverCallback)(void* userData, uint32_t first, int32_t count, bool atEnd, uint32_t reserved);

struct ObserverEntry {
    void* userData = nullptr; // passed back first; identifies the subscription
    ObserverCallback callback = nullptr;
    void* ownerLink = nullptr; // reserved; null in this system

    // Entries are found by their user data alone.
    bool operator==(const ObserverEntry& other) const { return userData == other.userData; }
};

class CObserverList;

// What containers call; the field is read afresh at every step of a notification.
bool NotifyObserverList(CObserverList* const& observers, uint32_t first, int32_t count, bool atEnd);
// Deletes a container's list (null is fine); used by container destructors.
void DeleteObserverList(CObserverList* list);
