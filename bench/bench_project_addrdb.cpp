// The address database at its record limit: adds 65,530 addresses of a crawl-like mix (a few
// hundred servers, thousands of directories, every file distinct), saves the database to a file,
// loads it back (with the checks a loaded file gets), and finds every address again. Prints the
// times and the process's peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "platform/archive.h"
#include "project/addrdb.h"

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main()
{
    const int n = CAddrDb::MAX_RECORDS;
    std::vector<CUrl> urls;
    urls.reserve(n);
    char text[160];
    unsigned seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        int host = (seed >> 8) % 300;
        int dir = (seed >> 4) % 4000;
        const char* scheme = i % 10 == 0 ? "https" : "http";
        std::snprintf(text, sizeof text, "%s://www.site%d.example.com/section%d/sub%d/page-%d.html?id=%d#frag", scheme,
                      host, dir % 97, dir, i, i * 7);
        urls.emplace_back(text, theDefaultUrl, false);
    }
    long peakBeforeDb = PeakKb();

    CAddrDb db;
    g_pActiveAddrDb = &db;
    auto t = Clock::now();
    for (int i = 0; i < n; ++i) {
        WORD referrer = i == 0 ? ADDR_NONE : static_cast<WORD>(i / 3);
        if (db.Add(urls[i], 1, referrer, nullptr) != i) {
            std::fprintf(stderr, "add %d failed\n", i);
            return 1;
        }
    }
    double addMs = Ms(t);

    char path[] = "/tmp/bench_addrdb_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return 1;
    close(fd);
    t = Clock::now();
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        if (!db.Serialize(ar, 0xBABA1000))
            return 1;
        ar.Close();
        file.Close();
    }
    double saveMs = Ms(t);
    CFileStatus status;
    CFile::GetStatus(path, status);

    CAddrDb loaded;
    g_pActiveAddrDb = &loaded;
    t = Clock::now();
    {
        CFile file(path, CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        if (!loaded.Serialize(ar, 0xBABA1000)) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
    }
    double loadMs = Ms(t);
    unlink(path);

    t = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (loaded.Find(urls[i]) != i) {
            std::fprintf(stderr, "find %d failed\n", i);
            return 1;
        }
    }
    double findMs = Ms(t);

    std::printf("records %d, servers %d, directories %d, file names %d, file %llu bytes\n", loaded.GetRecordCount(),
                loaded.Hosts().GetCount(), loaded.Paths().GetCount(), loaded.Files().GetCount(),
                static_cast<unsigned long long>(status.m_size));
    std::printf("add   %8.1f ms  %6.2f us/address\n", addMs, addMs * 1000 / n);
    std::printf("save  %8.1f ms\n", saveMs);
    std::printf("load  %8.1f ms  (pools, table, index rebuild, checks)\n", loadMs);
    std::printf("find  %8.1f ms  %6.2f us/address\n", findMs, findMs * 1000 / n);
    std::printf("peak memory %ld KiB (%ld KiB before the databases: parsed addresses and the program)\n", PeakKb(),
                peakBeforeDb);
    return 0;
}
