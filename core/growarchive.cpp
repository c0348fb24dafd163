// Archive helpers shared by the containers.
#include "core/growarchive.h"

#include "platform/archive.h"

long long ReadCheckedCount(CArchive& ar, unsigned itemBytes)
{
    DWORD count = 0;
    ar >> count;
    // The 64-bit product cannot wrap; in 32 bits, 0x40000000 items of 4 bytes would give 0 and
    // pass.
    if (static_cast<ULONGLONG>(count) * itemBytes > ar.GetBytesLeft()) {
        SkipRest(ar);
        return -1;
    }
    return count;
}

void SkipRest(CArchive& ar)
{
    char chunk[4096];
    // A read shorter than the chunk, 0 included, ends the loop.
    while (ar.Read(chunk, sizeof chunk) == sizeof chunk) {
    }
}
