// Loads an address database from arbitrary bytes. Whatever loads must be safe to walk with every
// accessor and must save and load back to the same bytes; whatever does not load leaves an empty,
// seeded database. The first byte picks the file version.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "platform/archive.h"
#include "project/addrdb.h"
#include "tests/core/memarchive.h"

namespace
{

struct Host : CAddrDbHost {
};

std::string Save(CAddrDb& db)
{
    return coretest::Stored([&](CArchive& ar) {
        if (!db.Serialize(ar, 0xBABA1000))
            std::abort();
    });
}

bool Load(CAddrDb& db, const std::string& bytes, DWORD version)
{
    bool ok = false;
    coretest::Loaded(bytes, [&](CArchive& ar) { ok = db.Serialize(ar, version); });
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const DWORD versions[] = {0xBABECAFE, 0x0D0EE1ED, 0xBABA1000};
    DWORD version = versions[data[0] % 3];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Host host;
    CAddrDb db;
    db.SetHost(&host);
    g_pActiveAddrDb = &db;
    if (!Load(db, bytes, version)) {
        if (db.GetRecordCount() != 0 || db.Files().GetCount() != 2 || db.Types().GetCount() != 5)
            std::abort();
        g_pActiveAddrDb = nullptr;
        return 0;
    }
    int count = db.GetRecordCount();
    for (int i = 0; i < count; ++i) {
        CAddrRec* r = db.GetRecord(i);
        r->GetUrlText();
        r->GetRoot();
        r->IsEnabled();
        r->IsListedUnder(0);
        r->IsDescendantOf(count - 1);
        r->GetContentClass(true);
        r->GetRedirectTarget();
        r->GetAccount();
        if (r->GetIndex() != i)
            std::abort();
        if (db.Records().FindOrInsert(*r, false) < 0)
            std::abort();
    }
    for (CStartAddr& s : db.StartAddrs()) {
        s.GetAddrRec();
        s.GetPatternSet();
    }
    CUrl url("http://example.com/x", theDefaultUrl, false);
    db.Add(url, 1, count > 0 ? 0 : ADDR_NONE, nullptr);
    // The accessors may have repaired what they walk; the result still saves and loads as it is.
    std::string saved = Save(db);
    CAddrDb again;
    g_pActiveAddrDb = &again;
    if (!Load(again, saved, 0xBABA1000) || Save(again) != saved)
        std::abort();
    g_pActiveAddrDb = nullptr;
    return 0;
}
