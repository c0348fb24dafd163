// CIndexedArray<T>: an array in order of addition plus an index of pointers to its elements,
// sorted by the instance's comparison, so that elements can be found by bisection.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/base/growarchive.h"
#include "core/base/growarray.h"
#include "platform/archive.h"

// Default order: operator< of the elements.
template <class T> struct CIndexedLess {
    int operator()(const T& a, const T& b) const { return a < b ? -1 : (b < a ? 1 : 0); }
};

// Compare is a callable int(const T& a, const T& b) returning <0, 0 or >0; it may carry state
// (a string pool's comparison looks into the pool's characters).
template <class T, class Compare = CIndexedLess<T>, int Kind = GROW_PLAIN>
class CIndexedArray : protected CGrowArray<T, Kind>
{
    using Base = CGrowArray<T, Kind>;

public:
    explicit CIndexedArray(int capacity = 0, unsigned step = 0, int count = 0, Compare compare = Compare())
        : Base(capacity, step, count), m_index(0, 0), m_compare(compare)
    {
        m_index.Reallocate(Base::GetCapacity());
        RebuildIndex();
    }
    // The index points into this array's own block: no copies.
    CIndexedArray(const CIndexedArray&) = delete;
    CIndexedArray& operator=(const CIndexedArray&) = delete;
    // The destructor frees the elements, then the index.
    ~CIndexedArray() { Base::Free(); }

    using Base::begin;
    using Base::end;
    using Base::GetCapacity;
    using Base::GetCount;
    using Base::GetData;
    using Base::GetGrowStep;
    using Base::IsEmpty;
    using Base::operator[];

    Compare& GetCompare() { return m_compare; }
    // The sorted index: GetIndexCount() pointers to the elements.
    int GetIndexCount() const { return m_index.GetCount(); }
    T* GetIndexed(int i) const { return m_index[i]; }
    T* const* GetIndex() const { return m_index.GetData(); }
    // Position of an element in the array.
    int IndexOf(const T* element) const { return static_cast<int>(element - Base::GetData()); }

    // Bisection over the index: the array index of an element equal to key, or -1 with
    // *insertAt set to the index position where it belongs.
    int Search(const T& key, int* insertAt) const
    {
        auto byPointer = [this](const T* const& x, const T* const& e) { return m_compare(*x, *e); };
        const T* k = &key;
        int found = GrowBisect<const T*>(m_index.GetData(), m_index.GetCount(), k, byPointer, insertAt);
        return found < 0 ? -1 : IndexOf(m_index[found]);
    }
    // Index of the element with elem's key; when absent and insert is set, appends a copy.
    int FindOrInsert(const T& elem, bool insert)
    {
        int at = 0;
        int found = Search(elem, &at);
        if (found >= 0 || !insert)
            return found;
        return InsertAt(elem, at);
    }
    // Appends elem and inserts its pointer at index position indexPos; returns its array index.
    int InsertAt(const T& elem, int indexPos)
    {
        if (Base::GetCount() == Base::GetCapacity()) {
            if (&elem >= Base::GetData() && &elem < Base::GetData() + Base::GetCount()) {
                T copy(elem); // the element lives in the block about to move
                Reallocate(Base::CheckedCapacity(static_cast<long long>(Base::GetCapacity()) + Base::GrowthStep()));
                return InsertAt(copy, indexPos);
            }
            Reallocate(Base::CheckedCapacity(static_cast<long long>(Base::GetCapacity()) + Base::GrowthStep()));
        }
        int index = Base::Add(elem);
        m_index.InsertAt(Base::GetData() + index, indexPos);
        return index;
    }

    // Appends elem without an index entry (loading); call RebuildIndex when all are in.
    int AddUnindexed(const T& elem)
    {
        if (Base::GetCount() == Base::GetCapacity())
            Reallocate(Base::CheckedCapacity(static_cast<long long>(Base::GetCapacity()) + Base::GrowthStep()));
        return Base::Add(elem);
    }

    // Room for n elements in all (the array's rule); the index follows.
    void Reserve(int n)
    {
        if (Base::GetCapacity() >= n)
            return;
        long long cap = Base::GetCapacity();
        // Same arithmetic as the array's own Reserve, applied to this array's capacity.
        if (Base::GetGrowStep() == 0)
            cap = n;
        else
            cap += static_cast<long long>(Base::GetGrowStep()) * ((n - cap) / Base::GetGrowStep() + 1);
        Reallocate(Base::CheckedCapacity(cap));
    }
    // New capacity k: the index is re-pointed into the new block in its order (rebuilt when
    // elements were cut off). Both blocks are made before anything changes.
    void Reallocate(int k, unsigned step = GROW_KEEP_STEP)
    {
        if (k < 0)
            k = 0;
        CGrowArray<T*> fresh(k, m_index.GetGrowStep());
        bool cut = k < Base::GetCount();
        uintptr_t oldBase = reinterpret_cast<uintptr_t>(Base::GetData());
        Base::Reallocate(k, step);
        if (cut) {
            for (int i = 0; i < k; ++i)
                fresh.Add(Base::GetData() + i);
            SortIndex(fresh);
        } else {
            for (T* p : m_index)
                fresh.Add(Base::GetData() + (reinterpret_cast<uintptr_t>(p) - oldBase) / sizeof(T));
        }
        m_index.Attach(fresh);
    }
    // Pointers to every element in array order, sorted; nothing for an empty array.
    void RebuildIndex()
    {
        int n = Base::GetCount();
        if (n == 0)
            return;
        m_index.Reallocate(Base::GetCapacity());
        m_index.SetCount(n);
        for (int i = 0; i < n; ++i)
            m_index[i] = Base::GetData() + i;
        SortIndex(m_index);
    }

    // Frees the elements and the index; the grow step stays.
    void Free()
    {
        Base::Free();
        m_index.Free();
    }
    // Takes over the other's elements, capacity, step and index, leaving it empty.
    void Attach(CIndexedArray& other)
    {
        if (other.GetData() == Base::GetData())
            return;
        Base::Attach(other);
        m_index.Attach(other.m_index);
    }

    // u32 count, then the raw elements in array order.
    void Write(CArchive& ar) const
    {
        static_assert(Kind != GROW_CONSTRUCTED, "raw archive form of plain elements only");
        ar << static_cast<DWORD>(Base::GetCount());
        if (Base::GetCount() > 0)
            ar.Write(Base::GetData(), static_cast<UINT>(sizeof(T) * Base::GetCount()));
    }
    // False on a short read (checked before anything is allocated); the table is then empty.
    bool Read(CArchive& ar)
    {
        static_assert(Kind != GROW_CONSTRUCTED, "raw archive form of plain elements only");
        long long n = ReadCheckedCount(ar, sizeof(T));
        Free();
        if (n < 0)
            return false;
        Reserve(static_cast<int>(n));
        if (n > 0) {
            UINT bytes = static_cast<UINT>(sizeof(T) * n);
            if (ar.Read(Base::GetData(), bytes) != bytes) {
                Free();
                return false;
            }
            Base::SetCount(static_cast<int>(n));
        }
        RebuildIndex();
        return true;
    }

private:
    void SortIndex(CGrowArray<T*>& index)
    {
        std::sort(index.begin(), index.end(), [this](const T* a, const T* b) { return m_compare(*a, *b) < 0; });
    }

    CGrowArray<T*> m_index;
    Compare m_compare;
};
