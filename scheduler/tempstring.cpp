/*
 * Hands out short-lived buffers from a ring that each thread owns, so the ring needs no lock.
 * CopyToTemp and LoadTempString both draw from GetTempBuffer, and every successful request moves
 * the ring on and brings older results closer to reuse. The resource lookup is the one state
 * shared between threads, held in an atomic pointer.
 */
#include "scheduler/tempstring.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{

// Plain data, so it stays usable (and empty) while the thread's destructors run.
struct TempStringRing {
    char* buffers[TEMP_RING_SLOTS];
    // Capacity without the extra byte allocated for the NUL.
    uint32_t sizes[TEMP_RING_SLOTS];
    int nextIndex;
    bool wrapped;
    bool closed; // the thread is ending: nothing more is handed out
};

thread_local TempStringRing t_ring = {};

// Frees this thread's buffers when the thread ends (the main thread's at exit).
struct TempRingReleaser {
    bool armed = false;
    ~TempRingReleaser()
    {
        for (int i = 0; i < TEMP_RING_SLOTS; ++i) {
            std::free(t_ring.buffers[i]);
            t_ring.buffers[i] = nullptr;
            t_ring.sizes[i] = 0;
        }
        // Stops thread-local destructors that run later from allocating buffers nobody would free.
        t_ring.closed = true;
    }
};

thread_local TempRingReleaser t_releaser;

std::atomic<StringResourceLookup> g_stringLookup{nullptr};

} // namespace

char* GetTempBuffer(uint32_t n)
{
    TempStringRing& ring = t_ring;
    if (ring.closed)
        return nullptr;
    t_releaser.armed = true; // first use registers the thread-exit release
    if (ring.nextIndex >= TEMP_RING_SLOTS) {
        ring.nextIndex = 0;
        ring.wrapped = true;
    }
    const int slot = ring.nextIndex;
    // A slot is reused only after the first lap and when it is large enough; it then keeps its
    // larger recorded size.
    if (!(ring.wrapped && ring.buffers[slot] && ring.sizes[slot] >= n)) {
        std::free(ring.buffers[slot]);
        ring.buffers[slot] = nullptr;
        // Clearing the slot before malloc leaves it empty on failure, and nextIndex has not moved,
        // so the next request tries the same slot.
        ring.sizes[slot] = 0;
        char* fresh = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (!fresh)
            return nullptr;
        ring.buffers[slot] = fresh;
        ring.sizes[slot] = n;
    }
    int previous = slot - 1;
    // Before slot 0 comes the last slot, but only once the ring has wrapped.
    if (previous < 0)
        previous = ring.wrapped ? TEMP_RING_SLOTS - 1 : -1;
    // A buffer of 4096 is kept and one of 4097 is freed here, which limits the memory an idle ring
    // holds.
    if (previous >= 0 && ring.sizes[previous] > TEMP_RING_LARGE) {
        std::free(ring.buffers[previous]);
        ring.buffers[previous] = nullptr;
        ring.sizes[previous] = 0;
    }
    ring.nextIndex = slot + 1;
    return ring.buffers[slot];
}

const char* CopyToTemp(const char* bytes, uint32_t n)
{
    char* buffer = GetTempBuffer(n);
    if (!buffer)
        return "";
    uint32_t copied = 0;
    if (bytes) {
        const void* nul = std::memchr(bytes, 0, n);
        copied = nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - bytes) : n;
        std::memcpy(buffer, bytes, copied);
    }
    // Clears what an earlier user left behind: for n = 5 and "ab" followed by a NUL, offsets 2 to
    // 5 are zeroed.
    std::memset(buffer + copied, 0, static_cast<size_t>(n - copied) + 1);
    return buffer;
}

CStrRef LoadTempString(uint32_t id)
{
    // Pairs with the release store in SetStringResourceLookup.
    StringResourceLookup lookup = g_stringLookup.load(std::memory_order_acquire);
    const char* text = lookup ? lookup(id) : nullptr;
    if (!text)
        return CStrRef();
    const size_t length = std::strlen(text);
    if (length > CStrRef::LENGTH_MASK)
        return CStrRef();
    char* buffer = GetTempBuffer(static_cast<uint32_t>(length));
    if (!buffer)
        return CStrRef();
    std::memcpy(buffer, text, length + 1);
    return CStrRef(buffer, static_cast<uint32_t>(length));
}

void SetStringResourceLookup(StringResourceLookup lookup)
{
    g_stringLookup.store(lookup, std::memory_order_release);
}

uint32_t TempRingSlotSize(int slot)
{
    if (slot < 0 || slot >= TEMP_RING_SLOTS)
        return 0;
    return t_ring.sizes[slot];
}
