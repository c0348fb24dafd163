// CBlockIndexedArray<T>: the address database's indexed array: elements in order of addition,
// and an index of their numbers sorted by the instance's comparison, so that an element is found
// by bisection. The index is kept in blocks of at most BLOCK numbers: an insertion moves the
// numbers of one block, never the whole index, so adding stays cheap at tens of thousands of
// elements; and since it holds numbers, not pointers, growing the elements leaves it untouched.
#pragma once

#include <algorithm>
#include <cstring>

#include "core/base/growarchive.h"
#include "core/base/growarray.h"
#include "platform/archive.h"
#include "platform/types.h"

// Compare is a callable int(const T& a, const T& b) returning <0, 0 or >0; it may carry state
// (a string pool's comparison looks into the pool's characters).
template <class T, class Compare> class CBlockIndexedArray
{
public:
    enum { BLOCK = 512 };

    // Where a key is, or belongs, in the index: a block and a place in it.
    struct Slot {
        int block = 0;
        int place = 0;
    };

    explicit CBlockIndexedArray(int capacity = 0, unsigned step = 0, int count = 0, Compare compare = Compare())
        : m_elems(capacity, step, count), m_blocks(0, 16), m_compare(compare)
    {
        RebuildIndex();
    }
    CBlockIndexedArray(const CBlockIndexedArray&) = delete;
    CBlockIndexedArray& operator=(const CBlockIndexedArray&) = delete;
    ~CBlockIndexedArray() { FreeIndex(); }

    int GetCount() const { return m_elems.GetCount(); }
    int GetCapacity() const { return m_elems.GetCapacity(); }
    unsigned GetGrowStep() const { return m_elems.GetGrowStep(); }
    bool IsEmpty() const { return m_elems.IsEmpty(); }
    T* GetData() { return m_elems.GetData(); }
    const T* GetData() const { return m_elems.GetData(); }
    T& operator[](int i) { return m_elems[i]; }
    const T& operator[](int i) const { return m_elems[i]; }
    T* begin() { return m_elems.begin(); }
    T* end() { return m_elems.end(); }
    const T* begin() const { return m_elems.begin(); }
    const T* end() const { return m_elems.end(); }
    Compare& GetCompare() { return m_compare; }

    // How many numbers the index holds, and the element number at sorted position i (a walk over
    // the blocks: for checks, not for lookups).
    int GetIndexCount() const { return m_indexed; }
    int GetBlockCount() const { return m_blocks.GetCount(); }
    int GetIndexed(int i) const
    {
        for (const Block& b : m_blocks) {
            if (i < b.count)
                return static_cast<int>(b.items[i]);
            i -= b.count;
        }
        return -1;
    }

    // Bisection over the blocks' first elements, then within the block: the number of an element
    // equal to key, or -1 with *slot set to where key belongs.
    int Search(const T& key, Slot* slot) const
    {
        Slot s;
        int found = -1;
        const int blocks = m_blocks.GetCount();
        if (blocks > 0) {
            // The last block whose first element is not above key (the first block when all are).
            int lo = 0, hi = blocks - 1;
            while (lo < hi) {
                int mid = lo + (hi - lo + 1) / 2;
                if (m_compare(key, m_blocks[mid].first) < 0)
                    hi = mid - 1;
                else
                    lo = mid;
            }
            const Block& b = m_blocks[lo];
            int first = 0, last = b.count; // the first place whose element is not below key
            while (first < last) {
                int mid = first + (last - first) / 2;
                if (m_compare(m_elems[b.items[mid]], key) < 0)
                    first = mid + 1;
                else
                    last = mid;
            }
            if (first < b.count && m_compare(key, m_elems[b.items[first]]) == 0)
                found = static_cast<int>(b.items[first]);
            s.block = lo;
            s.place = first;
        }
        if (slot)
            *slot = s;
        return found;
    }
    // The number of the element with elem's key; when absent and insert is set, appends a copy.
    int FindOrInsert(const T& elem, bool insert)
    {
        Slot slot;
        int found = Search(elem, &slot);
        if (found >= 0 || !insert)
            return found;
        return InsertAt(elem, slot);
    }
    // Appends elem and puts its number at the slot a search gave; returns its number. Throws the
    // platform's out-of-memory exception with nothing changed but a block split.
    int InsertAt(const T& elem, Slot slot)
    {
        MakeRoom(slot);
        int number = m_elems.Add(elem);
        Block& b = m_blocks[slot.block];
        std::memmove(b.items + slot.place + 1, b.items + slot.place, sizeof(DWORD) * (b.count - slot.place));
        b.items[slot.place] = static_cast<DWORD>(number);
        if (slot.place == 0)
            b.first = m_elems[number];
        ++b.count;
        ++m_indexed;
        return number;
    }
    // Appends elem without an index entry (loading); call RebuildIndex when all are in.
    int AddUnindexed(const T& elem) { return m_elems.Add(elem); }

    // Room for n elements in all (the array's rule).
    void Reserve(int n) { m_elems.Reserve(n); }
    // New capacity k (and grow step unless GROW_KEEP_STEP); the index is rebuilt only when
    // elements were cut off.
    void Reallocate(int k, unsigned step = GROW_KEEP_STEP)
    {
        bool cut = k < m_elems.GetCount();
        m_elems.Reallocate(k, step);
        if (cut)
            RebuildIndex();
    }
    // Every element's number, sorted, in full blocks; nothing for an empty array.
    void RebuildIndex()
    {
        const int n = m_elems.GetCount();
        if (n == 0)
            return;
        CGrowArray<DWORD> sorted(n, 0, n);
        for (int i = 0; i < n; ++i)
            sorted[i] = static_cast<DWORD>(i);
        std::sort(sorted.begin(), sorted.end(),
                  [this](DWORD a, DWORD b) { return m_compare(m_elems[a], m_elems[b]) < 0; });
        CGrowArray<Block> blocks(n / BLOCK + 1, 16);
        try {
            for (int at = 0; at < n; at += BLOCK) {
                Block b = NewBlock();
                b.count = std::min<int>(BLOCK, n - at);
                std::memcpy(b.items, sorted.GetData() + at, sizeof(DWORD) * b.count);
                b.first = m_elems[b.items[0]];
                blocks.Add(b);
            }
        } catch (...) {
            FreeBlocks(blocks);
            throw;
        }
        FreeIndex();
        m_blocks.Attach(blocks);
        m_indexed = n;
    }

    // Frees the elements and the index; the grow step stays.
    void Free()
    {
        m_elems.Free();
        FreeIndex();
    }
    // Takes over the other's elements, capacity, step and index, leaving it empty (nothing when
    // both share storage).
    void Attach(CBlockIndexedArray& other)
    {
        if (other.GetData() == GetData())
            return;
        m_elems.Attach(other.m_elems);
        FreeIndex();
        m_blocks.Attach(other.m_blocks);
        m_indexed = other.m_indexed;
        other.m_indexed = 0;
    }

    // u32 count, then the raw elements in order of addition.
    void Write(CArchive& ar) const
    {
        ar << static_cast<DWORD>(m_elems.GetCount());
        if (m_elems.GetCount() > 0)
            ar.Write(m_elems.GetData(), static_cast<UINT>(sizeof(T) * m_elems.GetCount()));
    }
    // False on a short read (checked before anything is allocated); the array is then empty.
    bool Read(CArchive& ar)
    {
        long long n = ReadCheckedCount(ar, sizeof(T));
        Free();
        if (n < 0)
            return false;
        Reserve(static_cast<int>(n));
        if (n > 0) {
            UINT bytes = static_cast<UINT>(sizeof(T) * n);
            if (ar.Read(m_elems.GetData(), bytes) != bytes) {
                Free();
                return false;
            }
            m_elems.SetCount(static_cast<int>(n));
        }
        RebuildIndex();
        return true;
    }

private:
    // A block keeps a copy of its first element, so that the bisection over the blocks reads
    // this array alone instead of an element far away in memory for every step.
    struct Block {
        DWORD* items; // BLOCK slots
        int count;
        T first;
    };

    static Block NewBlock()
    {
        Block b{};
        b.items = static_cast<DWORD*>(GrowAllocRaw(sizeof(DWORD) * BLOCK));
        b.count = 0;
        return b;
    }
    static void FreeBlocks(CGrowArray<Block>& blocks)
    {
        for (Block& b : blocks)
            GrowFreeRaw(b.items);
        blocks.Free();
    }
    void FreeIndex()
    {
        FreeBlocks(m_blocks);
        m_indexed = 0;
    }
    // Makes sure the slot's block has a free place, splitting a full one (the slot follows its
    // place); past the end of a full last block a new block starts, so that numbers added in order
    // leave full blocks behind.
    void MakeRoom(Slot& slot)
    {
        if (m_blocks.IsEmpty()) {
            InsertBlock(0, NewBlock());
            slot = Slot();
            return;
        }
        Block& full = m_blocks[slot.block];
        if (full.count < BLOCK)
            return;
        Block fresh = NewBlock();
        if (slot.block == m_blocks.GetCount() - 1 && slot.place == full.count) {
            InsertBlock(slot.block + 1, fresh);
            ++slot.block;
            slot.place = 0;
            return;
        }
        const int half = BLOCK / 2;
        std::memcpy(fresh.items, full.items + half, sizeof(DWORD) * (BLOCK - half));
        fresh.count = BLOCK - half;
        fresh.first = m_elems[fresh.items[0]];
        InsertBlock(slot.block + 1, fresh);
        m_blocks[slot.block].count = half; // only now: the insertion may have failed
        if (slot.place > half) {
            ++slot.block;
            slot.place -= half;
        }
    }
    void InsertBlock(int at, Block b)
    {
        try {
            m_blocks.InsertAt(b, at);
        } catch (...) {
            GrowFreeRaw(b.items);
            throw;
        }
    }

    CGrowArray<T> m_elems;
    CGrowArray<Block> m_blocks;
    int m_indexed = 0;
    Compare m_compare;
};
