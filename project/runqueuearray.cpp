/*
 * Holds the queue in one block whose live entries start at m_head, so taking the front entry or
 * adding one before it shifts an index, not the entries. Adding and removing also adjust a count
 * per key, which lets CountKey answer without a walk.
 */
#include "project/runqueue.h"

void CRunQueue::Counted(WORD key, int delta)
{
    int& n = m_keys[key];
    n += delta;
    // A key leaves the map with its last entry, so Keys() lists just the servers still queued.
    if (n <= 0)
        m_keys.erase(key);
}

void CRunQueue::PushBack(DWORD index, WORD key)
{
    m_block.Add(Entry{index, key});
    Counted(key, 1);
}

void CRunQueue::PushFront(DWORD index, WORD key)
{
    if (m_head == 0) {
        // Room before the front as large as the queue (at least 2048 entries), so that the
        // entries move once per doubling.
        const int count = GetCount();
        const int room = count < 2048 ? 2048 : count;
        CGrowArray<Entry> block(room + count + 2048, 2048);
        block.SetCount(room + count);
        for (int i = 0; i < count; ++i)
            block[room + i] = m_block[i];
        m_block.Attach(block);
        m_head = room;
    }
    m_block[--m_head] = Entry{index, key};
    Counted(key, 1);
}

void CRunQueue::RemoveAt(int position)
{
    if (position < 0 || position >= GetCount())
        return;
    // The key is read before the entry goes; afterwards the position would name its neighbour.
    Counted(KeyAt(position), -1);
    if (position == 0) {
        ++m_head;
        if (IsEmpty())
            Clear();
        return;
    }
    m_block.RemoveAt(m_head + position);
}

int CRunQueue::Find(DWORD index) const
{
    // Searched from the back, so a duplicated index yields its last position.
    for (int i = GetCount() - 1; i >= 0; --i)
        if ((*this)[i] == index)
            return i;
    return -1;
}

int CRunQueue::CountKey(WORD key) const
{
    auto it = m_keys.find(key);
    return it == m_keys.end() ? 0 : it->second;
}

void CRunQueue::Clear()
{
    m_block.SetCount(0);
    m_head = 0;
    m_keys.clear();
}

void CRunQueue::Free()
{
    m_block.Free();
    m_head = 0;
    m_keys.clear();
}

void CRunQueue::TakeOver(CRunQueue& other)
{
    m_block.Attach(other.m_block);
    m_head = other.m_head;
    m_keys.swap(other.m_keys);
    other.m_head = 0;
    other.m_keys.clear();
}
