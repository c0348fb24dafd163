// CDynArray: the scheduler's observable growable array. Storage for n elements is the smallest
// power of two that is at least 4 and at least n. Plain elements move byte for byte; others
// (the schedule items) are copied, moved and destroyed with their own operations. Every
// insertion and removal notifies the observers; replacing elements and SetCount do not.
// A failed allocation is a result (null, -1) and leaves the array and its observers untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "scheduler/observer.h"

template <class T> class CDynArray
{
public:
    CDynArray() = default;
    CDynArray(const CDynArray&) = delete;
    CDynArray& operator=(const CDynArray&) = delete;
    ~CDynArray()
    {
        Free();
        DeleteObserverList(m_observers);
    }

    uint32_t GetCount() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }
    T& operator[](uint32_t i) { return m_data[i]; }
    const T& operator[](uint32_t i) const { return m_data[i]; }
    CObserverList*& Observers() { return m_observers; }

    // The storage (null when there is none yet, or when the allocation failed).
    T* Reserve(uint32_t n)
    {
        if (m_capacity >= n)
            return m_data;
        uint64_t capacity = 4;
        while (capacity < n)
            capacity <<= 1;
        if (capacity > kMaxElements)
            return nullptr;
        T* fresh = static_cast<T*>(std::malloc(static_cast<size_t>(capacity) * sizeof(T)));
        if (!fresh)
            return nullptr;
        Relocate(fresh, m_data, m_count);
        std::free(m_data);
        m_data = fresh;
        m_capacity = static_cast<uint32_t>(capacity);
        return m_data;
    }

    // Sets the count without notification: new elements are value-initialised (blank items),
    // surplus ones destroyed, last first.
    bool SetCount(uint32_t n)
    {
        if (n > m_capacity && !Reserve(n))
            return false;
        for (uint32_t i = m_count; i < n; ++i)
            new (m_data + i) T();
        for (uint32_t i = m_count; i > n; --i)
            m_data[i - 1].~T();
        m_count = n;
        return true;
    }

    int InsertAt(int position, const T& element) { return InsertRangeAt(position, &element, 1); }

    // One notification (position, +n, at end = position was the old count).
    int InsertRangeAt(int position, const T* run, uint32_t n)
    {
        uint32_t pos = position < 0 ? 0 : static_cast<uint32_t>(position);
        if (pos > m_count)
            pos = m_count;
        if (n == 0)
            return static_cast<int>(pos);
        if (static_cast<uint64_t>(m_count) + n > kMaxElements)
            return -1;
        // A run taken from this array would move or be freed under the copy: copy it first.
        if (run + n > m_data && run < m_data + m_count) {
            CDynArray copy;
            if (copy.InsertRangeAt(0, run, n) < 0)
                return -1;
            return InsertRangeAt(static_cast<int>(pos), copy.m_data, n);
        }
        if (m_count + n > m_capacity && !Reserve(m_count + n))
            return -1;
        OpenGap(pos, n);
        for (uint32_t i = 0; i < n; ++i)
            new (m_data + pos + i) T(run[i]);
        const uint32_t oldCount = m_count;
        m_count += n;
        NotifyObserverList(m_observers, pos, static_cast<int32_t>(n), pos == oldCount);
        return static_cast<int>(pos);
    }

    // Returns how many were removed; n < 0 means everything from position on.
    uint32_t RemoveAt(int position, int n = 1)
    {
        const uint32_t pos = position < 0 ? 0 : static_cast<uint32_t>(position);
        if (pos >= m_count)
            return 0;
        uint32_t count = n < 0 ? m_count : static_cast<uint32_t>(n);
        if (pos == 0 && count >= m_count)
            return RemoveAll();
        if (count > m_count - pos)
            count = m_count - pos;
        if (count == 0)
            return 0;
        CloseGap(pos, count);
        m_count -= count;
        NotifyObserverList(m_observers, pos, -static_cast<int32_t>(count), false);
        return count;
    }

    // Destroys every element, last first; the storage stays. Notifies (0, -old count, at end).
    uint32_t RemoveAll()
    {
        const uint32_t old = m_count;
        if (old == 0)
            return 0;
        for (uint32_t i = old; i > 0; --i)
            m_data[i - 1].~T();
        m_count = 0;
        NotifyObserverList(m_observers, 0, -static_cast<int32_t>(old), true);
        return old;
    }

    void Free()
    {
        RemoveAll();
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }

    int Find(const T& element, int start = 0, int end = -1) const
    {
        const uint32_t from = start < 0 ? 0 : static_cast<uint32_t>(start);
        const uint32_t to = (end < 0 || static_cast<uint32_t>(end) > m_count) ? m_count : static_cast<uint32_t>(end);
        for (uint32_t i = from; i < to; ++i) {
            if (m_data[i] == element)
                return static_cast<int>(i);
        }
        return -1;
    }

private:
    // Counts stay below 2^31 (positions are ints) and the bytes within size_t.
    static constexpr uint64_t kMaxElements =
        static_cast<uint64_t>(SIZE_MAX / sizeof(T)) < 0x80000000u ? SIZE_MAX / sizeof(T) : 0x80000000u;
    static constexpr bool kPlain = std::is_trivially_copyable<T>::value;

    // Moves count live elements from src into raw storage dst.
    static void Relocate(T* dst, T* src, uint32_t count)
    {
        if (count == 0)
            return;
        if constexpr (kPlain) {
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), static_cast<size_t>(count) * sizeof(T));
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                new (dst + i) T(std::move(src[i]));
                src[i].~T();
            }
        }
    }

    // Moves the elements from pos up by n; afterwards [pos, pos + n) is raw storage.
    void OpenGap(uint32_t pos, uint32_t n)
    {
        if constexpr (kPlain) {
            std::memmove(static_cast<void*>(m_data + pos + n), static_cast<const void*>(m_data + pos),
                         static_cast<size_t>(m_count - pos) * sizeof(T));
        } else {
            for (uint32_t i = m_count; i > pos; --i) {
                new (m_data + i - 1 + n) T(std::move(m_data[i - 1]));
                m_data[i - 1].~T();
            }
        }
    }

    // Destroys [pos, pos + n) and moves the later elements down over them.
    void CloseGap(uint32_t pos, uint32_t n)
    {
        for (uint32_t i = pos; i < pos + n; ++i)
            m_data[i].~T();
        if constexpr (kPlain) {
            std::memmove(static_cast<void*>(m_data + pos), static_cast<const void*>(m_data + pos + n),
                         static_cast<size_t>(m_count - pos - n) * sizeof(T));
        } else {
            for (uint32_t i = pos + n; i < m_count; ++i) {
                new (m_data + i - n) T(std::move(m_data[i]));
                m_data[i].~T();
            }
        }
    }

    T* m_data = nullptr;
    uint32_t m_count = 0;
    CObserverList* m_observers = nullptr;
    uint32_t m_capacity = 0;
};
