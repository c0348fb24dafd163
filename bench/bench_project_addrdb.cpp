// The address database at its record limit, in rounds: 65,530 addresses of a crawl-like mix (a few
// hundred servers, thousands of directories, every file distinct) are added, the database is saved
// as the project file holds it, loaded back (with the checks a loaded file gets) and every address
// is found again. Beside it in every round the same address texts go into a hash map of strings
// (std::unordered_map), the least a table of addresses costs. Each round checks what it made: every
// record's address text, referrer and children count, the saved bytes (the same in every round and
// again after loading), every loaded record and every find. Prints wall and CPU time per phase, the
// heap bytes per record and the saved file's fingerprint.
//
// Usage: bench_project_addrdb [--rounds N]   (at least 5)
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/roundstats.h"
#include "core/base/url.h"
#include "platform/archive.h"
#include "project/addrdb.h"

namespace
{

const int kRecords = CAddrDb::MAX_RECORDS;
const int kEdge = 1000; // the first and the last adds timed apart

size_t HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The address texts: with a fragment, as found in pages, and as the database keeps them.
void MakeAddresses(std::vector<std::string>& found, std::vector<std::string>& kept)
{
    char text[160];
    unsigned seed = 12345;
    for (int i = 0; i < kRecords; ++i) {
        seed = seed * 1103515245u + 12345u;
        int host = (seed >> 8) % 300;
        int dir = (seed >> 4) % 4000;
        const char* scheme = i % 10 == 0 ? "https" : "http";
        std::snprintf(text, sizeof text, "%s://www.site%d.example.com/section%d/sub%d/page-%d.html?id=%d", scheme, host,
                      dir % 97, dir, i, i * 7);
        kept.emplace_back(text);
        found.push_back(kept.back() + "#frag");
    }
}

WORD ReferrerOf(int i)
{
    return i == 0 ? ADDR_NONE : static_cast<WORD>(i / 3);
}

// Children of record j: the records i > 0 with i / 3 == j.
int ExpectedChildren(int j)
{
    int n = 0;
    for (int i = 3 * j; i < 3 * j + 3 && i < kRecords; ++i)
        n += i > 0 ? 1 : 0;
    return n;
}

std::string Save(CAddrDb& db)
{
    CMemFile mem(64 * 1024);
    {
        CArchive ar(&mem, CArchive::store);
        bench::Require(db.Serialize(ar, 0xBABA1000), "the database saves");
        ar.Close();
    }
    size_t size = static_cast<size_t>(mem.GetLength());
    BYTE* bytes = mem.Detach();
    std::string out(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return out;
}

bool Load(CAddrDb& db, std::string bytes)
{
    CMemFile mem(reinterpret_cast<BYTE*>(&bytes[0]), bytes.size(), 0);
    CArchive ar(&mem, CArchive::load);
    return db.Serialize(ar, 0xBABA1000);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = bench::Rounds(argc, argv);
    std::vector<std::string> found, kept;
    MakeAddresses(found, kept);
    std::vector<CUrl> pristine;
    pristine.reserve(kRecords);
    for (const std::string& text : found)
        pristine.emplace_back(text.c_str(), theDefaultUrl, false);

    const double perAddress = 1e6 / kRecords, perEdge = 1e6 / kEdge;
    bench::Phase addFirst("add, first 1,000", "us/address", perEdge);
    bench::Phase addLast("add, last 1,000 (to 65,530)", "us/address", perEdge);
    bench::Phase addAll("add, all 65,530", "us/address", perAddress);
    bench::Phase save("save", "ms", 1e3);
    bench::Phase load("load (with the checks)", "ms", 1e3);
    bench::Phase find("find every address", "us/address", perAddress);
    bench::Phase mapAdd("hash map of the texts: add", "us/address", perAddress);
    bench::Phase mapFind("hash map of the texts: find", "us/address", perAddress);
    std::vector<double> dbBytes, mapBytes;
    unsigned long long fingerprint = 0;
    size_t savedSize = 0;

    for (int round = 0; round < rounds; ++round) {
        std::vector<CUrl> urls = pristine; // Add cuts the fragment off in place
        size_t heapBefore = HeapInUse();
        {
            CAddrDb db;
            g_pActiveAddrDb = &db;
            addAll.Start();
            addFirst.Start();
            int i = 0;
            for (; i < kRecords; ++i) {
                if (i == kEdge)
                    addFirst.Stop();
                if (i == kRecords - kEdge)
                    addLast.Start();
                bench::Require(db.Add(urls[i], 1, ReferrerOf(i), nullptr) == i,
                               "every address is added as a new record");
            }
            addLast.Stop();
            addAll.Stop();
            dbBytes.push_back(static_cast<double>(HeapInUse() - heapBefore) / kRecords);

            for (i = 0; i < kRecords; ++i) {
                const CAddrRec& rec = *db.GetRecord(i);
                bench::Require(kept[i] == rec.GetUrlText().GetText(), "each record holds its address without fragment");
                bench::Require(rec.GetReferrerIndex() == ReferrerOf(i), "each record keeps its referrer");
                bench::Require(rec.GetChildren() == ExpectedChildren(i), "each referrer counts its children");
            }

            save.Start();
            std::string bytes = Save(db);
            save.Stop();
            unsigned long long print = bench::Fingerprint(bytes.data(), bytes.size());
            if (round == 0) {
                fingerprint = print;
                savedSize = bytes.size();
            }
            bench::Require(print == fingerprint, "every round saves the same bytes");

            CAddrDb loaded;
            g_pActiveAddrDb = &loaded;
            load.Start();
            bench::Require(Load(loaded, bytes), "the saved database loads");
            load.Stop();
            bench::Require(loaded.GetRecordCount() == kRecords, "every record is loaded");
            for (i = 0; i < kRecords; ++i)
                bench::Require(std::memcmp(loaded.GetRecord(i)->Raw(), db.GetRecord(i)->Raw(), CAddrRec::SIZE) == 0,
                               "each loaded record is the saved one");
            bench::Require(Save(loaded) == bytes, "the loaded database saves the same bytes");

            find.Start();
            for (i = 0; i < kRecords; ++i)
                bench::Require(loaded.Find(urls[i]) == i, "every address is found at its index");
            find.Stop();
            g_pActiveAddrDb = nullptr;
        }

        size_t mapBefore = HeapInUse();
        {
            std::unordered_map<std::string, int> map;
            mapAdd.Start();
            for (int i = 0; i < kRecords; ++i)
                bench::Require(map.emplace(kept[i], i).second, "every text is new to the map");
            mapAdd.Stop();
            mapBytes.push_back(static_cast<double>(HeapInUse() - mapBefore) / kRecords);
            mapFind.Start();
            for (int i = 0; i < kRecords; ++i)
                bench::Require(map.find(kept[i])->second == i, "every text is found in the map");
            mapFind.Stop();
        }
    }

    bench::PrintHeader(rounds);
    std::printf("database: %d records; saved %zu bytes, fingerprint %016llx\n", kRecords, savedSize, fingerprint);
    for (const bench::Phase* p : {&addFirst, &addLast, &addAll, &save, &load, &find, &mapAdd, &mapFind})
        p->Print();
    std::printf(
        "  heap per record: database %.1f / %.1f / %.1f bytes, hash map of the texts %.1f / %.1f / %.1f bytes\n",
        bench::Phase::Min(dbBytes), bench::Phase::Median(dbBytes), bench::Phase::Max(dbBytes),
        bench::Phase::Min(mapBytes), bench::Phase::Median(mapBytes), bench::Phase::Max(mapBytes));
    return 0;
}
