// Loads the containers' archive forms from arbitrary bytes: damaged or hostile project-file data
// must fail cleanly, never read past the data or ask for memory it does not hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/buf.h"
#include "core/base/dwordset.h"
#include "core/base/indexedarray.h"
#include "core/base/pairmap.h"
#include "platform/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), bytes.size(), 0);
    CArchive ar(&file, CArchive::load);
    try {
        CBuf buf;
        buf.Read(ar);
        CDWordSet set;
        set.Serialize(ar);
        for (int i = 0; i + 1 < set.GetCount(); ++i)
            set.Find(set[i], true);
        CPairMap map;
        map.Serialize(ar);
        map.LowerBound(CPair{1, 2});
        CIndexedArray<uint32_t> table;
        if (table.Read(ar))
            table.FindOrInsert(7, true);
        CBuf rest;
        rest.Read(ar);
        rest.DecodeEscapes("%");
        rest.ReplaceAll("//", "/");
        rest.GetExtension();
        rest.CountStrings();
    } catch (const CArchiveException&) {
        // The data ended inside a count: the archive's own end-of-file report.
    }
    return 0;
}
