// Archive helpers shared by the containers: stored counts are checked against the bytes left.
#pragma once

#include <cstdint>

class CArchive;

// Reads a u32 count of items of itemBytes bytes each. When the items cannot all be there (more
// than the bytes left) or would take 2 GiB or more, the rest of the data is skipped, as a short
// read would, and -1 returned.
long long ReadCheckedCount(CArchive& ar, unsigned itemBytes);
// Reads and drops everything that is left.
void SkipRest(CArchive& ar);
