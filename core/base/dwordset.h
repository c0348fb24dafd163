// CDWordSet: 32-bit values kept in ascending unsigned order without duplicates.
#pragma once

#include <cstdint>

#include "core/base/growarray.h"

class CArchive;

class CDWordSet : public CGrowArray<uint32_t, GROW_PLAIN>
{
public:
    explicit CDWordSet(int capacity = 0, unsigned step = 0) : CGrowArray(capacity, step) {}

    // Index of the value, or -1; when absent and add is set, inserts it in order and returns its index.
    int Find(uint32_t value, bool add = false);
    // True when the value was there and is now removed.
    bool Remove(uint32_t value);

    // u32 count, then the raw values. A count beyond the bytes left reads as a short read: the
    // set stays empty, the rest of the data is skipped and nothing is allocated for it.
    void Serialize(CArchive& ar);
};
