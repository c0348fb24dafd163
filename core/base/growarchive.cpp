// Archive helpers shared by the containers.
#include "core/base/growarchive.h"

#include "platform/archive.h"

long long ReadCheckedCount(CArchive& ar, unsigned itemBytes)
{
    DWORD count = 0;
    ar >> count;
    // No container holds 2 GiB (its offsets are ints): a count that asks for more is damage as
    // well, even in a file long enough to hold it, and must not reach an int conversion.
    ULONGLONG bytes = static_cast<ULONGLONG>(count) * itemBytes;
    if (bytes > ar.GetBytesLeft() || bytes > 0x7FFFFFFFULL) {
        SkipRest(ar);
        return -1;
    }
    return count;
}

void SkipRest(CArchive& ar)
{
    char chunk[4096];
    while (ar.Read(chunk, sizeof chunk) == sizeof chunk) {
    }
}
