// CPairMap: lookup by bisection and the archive form.
#include "core/base/pairmap.h"

#include "core/base/growarchive.h"
#include "platform/archive.h"

namespace
{

int CompareKeys(const CPair& a, const CPair& b)
{
    // Compared rather than subtracted: the keys are unsigned, so 3 - 5 would wrap to a huge
    // positive number.
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
}

// The map's full order: {5, 1} comes before {5, 9}, and both come before {6, 0}.
int ComparePairs(const CPair& a, const CPair& b)
{
    int c = CompareKeys(a, b);
    if (c != 0)
        return c;
    return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
}

} // namespace

int CPairMap::Find(const CPair& pair, bool add)
{
    int at = 0;
    int found = GrowBisect(GetData(), GetCount(), pair, ComparePairs, &at);
    if (found >= 0 || !add)
        return found;
    return InsertAt(pair, at);
}

// The value plays no part in the search. When the key is absent, no pair shares it, so the
// position found by key alone also fits the full order.
int CPairMap::FindKey(const CPair& pair, bool add)
{
    int at = 0;
    int found = GrowBisect(GetData(), GetCount(), pair, CompareKeys, &at);
    if (found >= 0 || !add)
        return found;
    return InsertAt(pair, at);
}

int CPairMap::LowerBound(const CPair& pair) const
{
    int at = 0;
    GrowBisect(GetData(), GetCount(), pair, ComparePairs, &at);
    return at;
}

void CPairMap::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(GetCount());
        for (const CPair& p : *this)
            ar << static_cast<DWORD>(p.key) << static_cast<DWORD>(p.value);
        return;
    }
    SetCount(0);
    long long count = ReadCheckedCount(ar, 8);
    if (count <= 0)
        return;
    Reserve(static_cast<int>(count));
    // Pairs are appended in the order read, without sorting; the bisections rely on that order
    // being ascending, as the storing branch writes it.
    for (long long i = 0; i < count; ++i) {
        DWORD key = 0;
        DWORD value = 0;
        ar >> key >> value;
        Add(CPair{key, value});
    }
}
