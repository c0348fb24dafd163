// The ring of 20 temporary buffers behind NUL-terminated access to views, FormatInt and
// string resources. Each thread has its own ring, so a run thread can never recycle a buffer
// the user interface thread is still reading. A buffer stays valid until 20 further requests
// on the same thread, except one of more than 4096 bytes, which the very next request frees.
#pragma once

#include <cstdint>

#include "scheduler/strref.h"

constexpr int TEMP_RING_SLOTS = 20;
constexpr uint32_t TEMP_RING_LARGE = 4096;

// A buffer of at least n + 1 bytes from the next slot; null when memory runs out.
char* GetTempBuffer(uint32_t n);
// Copies n bytes (up to an embedded NUL, the rest zero-filled) into a ring buffer with a NUL at
// offset n; "" when no buffer could be had.
const char* CopyToTemp(const char* bytes, uint32_t n);
// The program's string resource with that id, copied into the ring; empty when missing.
CStrRef LoadTempString(uint32_t id);

// The program's string table: text of a resource id, or null when there is none. The
// application installs it at start-up, before any LoadString; without one every id is missing.
typedef const char* (*StringResourceLookup)(uint32_t id);
void SetStringResourceLookup(StringResourceLookup lookup);

// Size recorded for slot i of this thread's ring (0 for a free slot); for diagnostics and tests.
uint32_t TempRingSlotSize(int slot);
