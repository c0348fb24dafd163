// CDWordSet: lookup by bisection and the archive form.
#include "core/base/dwordset.h"

#include "core/base/growarchive.h"
#include "platform/archive.h"

namespace
{

// A subtraction would give the wrong sign for distant values: 0xFFFFFFFF minus 1, taken as an int,
// is -2.
int CompareValues(uint32_t a, uint32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int CDWordSet::Find(uint32_t value, bool add)
{
    int at = 0;
    int found = GrowBisect(GetData(), GetCount(), value, CompareValues, &at);
    if (found >= 0 || !add)
        return found;
    // GrowBisect left the insertion place in at: looking for 25 in 10, 20, 30 gives 2.
    return InsertAt(value, at);
}

bool CDWordSet::Remove(uint32_t value)
{
    int i = Find(value, false);
    if (i < 0)
        return false;
    RemoveAt(i, 1);
    return true;
}

void CDWordSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(GetCount());
        for (uint32_t v : *this)
            ar << static_cast<DWORD>(v);
        return;
    }
    SetCount(0);
    long long count = ReadCheckedCount(ar, 4);
    if (count <= 0)
        return;
    // ReadCheckedCount caps 4-byte items at 0x1FFFFFFF, so the cast keeps the value.
    Reserve(static_cast<int>(count));
    for (long long i = 0; i < count; ++i) {
        DWORD v = 0;
        ar >> v;
        // Appending keeps the ascending order because the storing branch writes the values in that
        // order.
        Add(v);
    }
}
