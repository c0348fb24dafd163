// CPairMap: pairs {u32 key, u32 value} in ascending order of key, then value; a key may have
// several values, an exact pair occurs once.
#pragma once

#include <cstdint>

#include "core/base/growarray.h"

class CArchive;

struct CPair {
    uint32_t key;
    uint32_t value;
};

class CPairMap : public CGrowArray<CPair, GROW_ZEROED>
{
public:
    explicit CPairMap(int capacity = 0, unsigned step = 0) : CGrowArray(capacity, step) {}

    // Index of the exact pair, or -1; when absent and add is set, inserts it in order.
    int Find(const CPair& pair, bool add = false);
    // Index of a pair with the pair's key (any value), or -1; when absent and add is set,
    // inserts the given pair in order.
    int FindKey(const CPair& pair, bool add = false);
    // Index of the equal pair, else of the first greater pair, else the count.
    int LowerBound(const CPair& pair) const;

    // u32 count, then each pair as u32 key, u32 value. A count beyond the bytes left reads as a
    // short read: the map stays empty, the rest of the data is skipped, nothing is allocated.
    void Serialize(CArchive& ar);
};
