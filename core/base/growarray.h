// CGrowArray<T>: the program's growable array (begin, end, limit and a 16-bit grow step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// How a block of an array is made and how its elements move.
enum GrowKind {
    GROW_PLAIN,      // raw block, byte copies, never constructed or destroyed
    GROW_ZEROED,     // as plain, each new block zero-filled over its whole capacity
    GROW_CONSTRUCTED // every slot constructed; elements move by assignment
};

// Grow step value that tells Reallocate to keep the current step.
const unsigned GROW_KEEP_STEP = 0xFFFF;

// Raw storage for the plain kinds; throws the platform's out-of-memory exception.
void* GrowAllocRaw(size_t bytes);
// The block resized, in place where the allocator can (a large block is remapped, not copied);
// throws with the block unchanged when it cannot.
void* GrowReallocRaw(void* block, size_t bytes);
void GrowFreeRaw(void* block);
// Throws the platform's out-of-memory exception (CMemoryException).
[[noreturn]] void GrowThrowMemory();

// Equality used by CGrowArray::Find; specialise for element types with their own rule.
template <class T> struct CGrowArrayTraits {
    static bool Equal(const T& a, const T& b) { return a == b; }
};

template <class T, int Kind = std::is_trivially_copyable<T>::value ? GROW_PLAIN : GROW_CONSTRUCTED> class CGrowArray
{
    static_assert(Kind == GROW_CONSTRUCTED || std::is_trivially_copyable<T>::value,
                  "plain and zero-filled arrays hold trivially copyable elements only");

public:
    explicit CGrowArray(int capacity = 0, unsigned step = 0, int count = 0)
        : m_begin(nullptr), m_end(nullptr), m_limit(nullptr), m_step(static_cast<uint16_t>(step))
    {
        if (capacity > 0)
            Reallocate(capacity);
        if (count > 0)
            SetCount(count);
    }
    CGrowArray(const CGrowArray& other) : m_begin(nullptr), m_end(nullptr), m_limit(nullptr), m_step(other.m_step)
    {
        CopyFrom(other);
    }
    CGrowArray(CGrowArray&& other) noexcept
        : m_begin(other.m_begin), m_end(other.m_end), m_limit(other.m_limit), m_step(other.m_step)
    {
        other.m_begin = other.m_end = other.m_limit = nullptr;
    }
    ~CGrowArray() { ReleaseBlock(); }

    // Nothing when both share one block; else copies the elements and the grow step.
    CGrowArray& operator=(const CGrowArray& other)
    {
        if (other.m_begin != m_begin) {
            CGrowArray copy(other);
            Attach(copy);
        } else {
            m_step = other.m_step;
        }
        return *this;
    }
    CGrowArray& operator=(CGrowArray&& other) noexcept
    {
        if (&other != this)
            Attach(other);
        return *this;
    }

    int GetCount() const { return static_cast<int>(m_end - m_begin); }
    int GetCapacity() const { return static_cast<int>(m_limit - m_begin); }
    unsigned GetGrowStep() const { return m_step; }
    void SetGrowStep(unsigned step) { m_step = static_cast<uint16_t>(step); }
    bool IsEmpty() const { return m_end == m_begin; }
    T* GetData() { return m_begin; }
    const T* GetData() const { return m_begin; }
    T& operator[](int i) { return m_begin[i]; }
    const T& operator[](int i) const { return m_begin[i]; }
    T* begin() { return m_begin; }
    T* end() { return m_end; }
    const T* begin() const { return m_begin; }
    const T* end() const { return m_end; }
    T* GetLimit() { return m_limit; }

    // New block of exactly k slots; the first min(count, k) elements move over.
    void Reallocate(int k, unsigned step = GROW_KEEP_STEP)
    {
        if (k < 0)
            k = 0;
        CheckedCapacity(k);
        if constexpr (Kind != GROW_CONSTRUCTED) {
            if (m_begin && k > 0) {
                // Raw blocks are resized where they stand: a large buffer that grows is neither
                // copied nor held twice.
                const int n = GetCount() < k ? GetCount() : k;
                T* block = static_cast<T*>(GrowReallocRaw(m_begin, sizeof(T) * static_cast<size_t>(k))); // may throw
                if constexpr (Kind == GROW_ZEROED)
                    std::memset(static_cast<void*>(block + n), 0, sizeof(T) * static_cast<size_t>(k - n));
                if (step != GROW_KEEP_STEP)
                    m_step = static_cast<uint16_t>(step);
                m_begin = block;
                m_end = block + n;
                m_limit = block + k;
                return;
            }
        }
        T* block = MakeBlock(k); // may throw; nothing changed yet
        if (step != GROW_KEEP_STEP)
            m_step = static_cast<uint16_t>(step);
        int n = GetCount() < k ? GetCount() : k;
        MoveElements(block, m_begin, n);
        ReleaseBlock();
        m_begin = block;
        m_end = block ? block + n : nullptr;
        m_limit = block ? block + k : nullptr;
    }

    // Room for n elements in all: whole steps until the capacity exceeds n, exactly n for step 0.
    void Reserve(int n)
    {
        int cap = GetCapacity();
        if (cap >= n)
            return;
        if (m_step == 0) {
            Reallocate(n);
            return;
        }
        long long grown = cap + static_cast<long long>(m_step) * ((n - cap) / m_step + 1);
        Reallocate(CheckedCapacity(grown));
    }

    // Sets the count directly, making room first; new slots hold whatever the kind leaves there.
    void SetCount(int n)
    {
        if (n < 0)
            n = 0;
        if (n > GetCapacity())
            Reserve(n);
        if (m_begin)
            m_end = m_begin + n;
    }

    // Inserts a copy of elem before pos (a pointer into this array, or its end); returns the new index.
    int InsertAt(const T& elem, T* pos)
    {
        int index = pos ? static_cast<int>(pos - m_begin) : GetCount();
        return InsertAt(elem, index);
    }
    int InsertAt(const T& elem, int index)
    {
        int count = GetCount();
        if (index < 0 || index > count)
            index = count;
        if (m_end == m_limit) {
            if (&elem >= m_begin && &elem < m_limit) {
                T copy(elem); // elem lives in the block about to move
                Grow();
                return InsertAt(copy, index);
            }
            Grow();
        }
        T* slot = m_begin + index;
        if constexpr (Kind == GROW_CONSTRUCTED) {
            T copy(elem);
            for (T* p = m_end; p > slot; --p)
                *p = std::move(p[-1]);
            *slot = std::move(copy);
        } else {
            alignas(T) unsigned char copy[sizeof(T)];
            std::memcpy(copy, &elem, sizeof(T));
            std::memmove(static_cast<void*>(slot + 1), slot, sizeof(T) * (count - index));
            std::memcpy(static_cast<void*>(slot), copy, sizeof(T));
        }
        ++m_end;
        return index;
    }
    int Add(const T& elem) { return InsertAt(elem, GetCount()); }

    // Removes n elements from index, n clamped to the elements that follow it.
    void RemoveAt(int index, int n = 1)
    {
        int count = GetCount();
        if (index < 0 || index >= count || n <= 0)
            return;
        if (n > count - index)
            n = count - index;
        T* slot = m_begin + index;
        if constexpr (Kind == GROW_CONSTRUCTED) {
            for (T* p = slot; p + n < m_end; ++p)
                *p = std::move(p[n]);
            for (T* p = m_end - n; p < m_end; ++p)
                *p = T(); // a vacated slot keeps no storage of its own
        } else {
            std::memmove(static_cast<void*>(slot), slot + n, sizeof(T) * (count - index - n));
        }
        m_end -= n;
    }
    // Removes n elements at pos; a count past the end stops at the end.
    void Remove(T* pos, int n = 1)
    {
        if (pos)
            RemoveAt(static_cast<int>(pos - m_begin), n);
    }

    // Linear search for an equal element; appends a copy when absent and asked. Index or -1.
    int Find(const T& elem, bool add = false)
    {
        for (T* p = m_begin; p < m_end; ++p)
            if (CGrowArrayTraits<T>::Equal(*p, elem))
                return static_cast<int>(p - m_begin);
        return add ? Add(elem) : -1;
    }
    int Find(const T& elem) const
    {
        for (const T* p = m_begin; p < m_end; ++p)
            if (CGrowArrayTraits<T>::Equal(*p, elem))
                return static_cast<int>(p - m_begin);
        return -1;
    }

    // Releases the block; the grow step stays.
    void Free()
    {
        ReleaseBlock();
        m_begin = m_end = m_limit = nullptr;
    }
    // Takes over the other's block and step, leaving it with null pointers.
    void Attach(CGrowArray& other)
    {
        if (other.m_begin == m_begin)
            return;
        ReleaseBlock();
        m_begin = other.m_begin;
        m_end = other.m_end;
        m_limit = other.m_limit;
        m_step = other.m_step;
        other.m_begin = other.m_end = other.m_limit = nullptr;
    }
    // Forgets the block without releasing it (it now belongs to another owner).
    void Detach()
    {
        m_begin = m_end = m_limit = nullptr;
        m_step = 0;
    }

protected:
    // Growth when full: the step, or count/8 clamped to 4..1024 for step 0.
    int GrowthStep() const
    {
        if (m_step != 0)
            return m_step;
        int g = GetCount() / 8;
        return g < 4 ? 4 : (g > 1024 ? 1024 : g);
    }
    void Grow() { Reallocate(CheckedCapacity(static_cast<long long>(GetCapacity()) + GrowthStep())); }

    // Blocks stay below 2 GiB, so that every byte offset fits an int.
    static int CheckedCapacity(long long n)
    {
        if (n > static_cast<long long>(0x7FFFFFFF / sizeof(T)))
            GrowThrowMemory();
        return static_cast<int>(n);
    }

    void CopyFrom(const CGrowArray& other)
    {
        int n = other.GetCount();
        if (n == 0)
            return;
        T* block = MakeBlock(n);
        if constexpr (Kind == GROW_CONSTRUCTED) {
            try {
                for (int i = 0; i < n; ++i)
                    block[i] = other.m_begin[i];
            } catch (...) {
                delete[] block; // an element's copy ran out of storage: the new block goes too
                throw;
            }
        } else {
            std::memcpy(static_cast<void*>(block), other.m_begin, sizeof(T) * n);
        }
        m_begin = block;
        m_end = m_limit = block + n;
    }

    static T* MakeBlock(int k)
    {
        if (k <= 0)
            return nullptr;
        if constexpr (Kind == GROW_CONSTRUCTED) {
            try {
                return new T[k];
            } catch (const std::bad_alloc&) {
                GrowThrowMemory();
            }
        } else {
            void* raw = GrowAllocRaw(sizeof(T) * static_cast<size_t>(k));
            if constexpr (Kind == GROW_ZEROED)
                std::memset(raw, 0, sizeof(T) * static_cast<size_t>(k));
            return static_cast<T*>(raw);
        }
    }
    static void MoveElements(T* to, T* from, int n)
    {
        if (n <= 0 || !to || !from)
            return;
        if constexpr (Kind == GROW_CONSTRUCTED) {
            for (int i = 0; i < n; ++i)
                to[i] = std::move(from[i]);
        } else {
            std::memcpy(static_cast<void*>(to), from, sizeof(T) * n);
        }
    }
    void ReleaseBlock()
    {
        if (!m_begin)
            return;
        if constexpr (Kind == GROW_CONSTRUCTED)
            delete[] m_begin;
        else
            GrowFreeRaw(m_begin);
    }

    T* m_begin;
    T* m_end;
    T* m_limit;
    uint16_t m_step;
};

// Bisection over a sorted block as the ordered containers do it: the index of an element equal to
// x, or -1 with *insertAt set to the place where x belongs. compare(x, element) is <0, 0 or >0.
template <class T, class Compare> int GrowBisect(const T* data, int count, const T& x, Compare compare, int* insertAt)
{
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = compare(x, data[mid]);
        if (c < 0) {
            hi = mid - 1;
        } else if (c == 0) {
            *insertAt = mid;
            return mid;
        } else {
            lo = mid + 1;
        }
    }
    if (lo < count) {
        int c = compare(x, data[lo]);
        if (c == 0) {
            *insertAt = lo;
            return lo;
        }
        if (c > 0)
            ++lo;
    }
    *insertAt = lo;
    return -1;
}
