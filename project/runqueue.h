// CRunQueue: a retrieval queue of address indices. Requests are taken from its end; pages join at
// its front and files at its end, so both ends take new entries in constant time (a block with
// room kept before the first entry), however long the queue of a large site grows. Each entry
// carries a 16-bit key (the record's server number), and the queue counts its entries by key, so
// that the choice of the next server need not walk the queue of a site with one server.
#pragma once

#include <unordered_map>

#include "core/base/growarray.h"
#include "platform/types.h"

class CRunQueue
{
public:
    CRunQueue() : m_block(0, 2048) {}

    int GetCount() const { return m_block.GetCount() - m_head; }
    bool IsEmpty() const { return GetCount() == 0; }
    // Position 0 is the front; GetCount() - 1 the end, where requests are taken.
    DWORD operator[](int position) const { return m_block[m_head + position].index; }
    WORD KeyAt(int position) const { return m_block[m_head + position].key; }

    void PushBack(DWORD index, WORD key);
    void PushFront(DWORD index, WORD key);
    // Removes the entry at position (nothing outside the queue).
    void RemoveAt(int position);
    // Position of the last entry equal to index, or -1.
    int Find(DWORD index) const;
    // Entries with the key.
    int CountKey(WORD key) const;
    // The keys present, with their counts.
    const std::unordered_map<WORD, int>& Keys() const { return m_keys; }
    // Empties the queue, keeping its block.
    void Clear();
    void Free();
    // Moves every entry of other to this (empty) queue, leaving other empty.
    void TakeOver(CRunQueue& other);

private:
    struct Entry {
        DWORD index;
        WORD key;
    };
    void Counted(WORD key, int delta);

    CGrowArray<Entry> m_block;
    int m_head = 0; // entries before it are free room for the front
    std::unordered_map<WORD, int> m_keys;
};
