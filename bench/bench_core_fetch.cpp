// Fetching from nginx on 127.0.0.1 through the connection manager with 10 connections, beside curl
// in the same run: 2,000 small files, then one 200 MB file spilled to disk as a run stores it and
// the same file kept in memory. Each round runs quarn and curl once on each; the figures are the
// min, median and max over the rounds, wall time and CPU time (user + system; curl's from its own
// process), and quarn's peak memory for the body kept in memory. Every body quarn fetched is
// compared with the file it came from, and curl's large copy likewise.
//
// bench_core_fetch [--rounds N] [--only small|large]   (5 rounds at least, of both by default)
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchnet.h"
#include "bench/roundstats.h"
#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "platform/message.h"

namespace
{

using namespace bench;

constexpr int kSmallFiles = 2000;
constexpr int kSmallSize = 2048;
constexpr long long kLargeSize = 200LL * 1000 * 1000;
constexpr int kConnections = 10;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Context switches of this process so far, every thread included.
long OwnSwitches()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

bool WriteFile(const std::string& path, const char* bytes, size_t n)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes, static_cast<std::streamsize>(n));
    return static_cast<bool>(out);
}

// Small file i: its number, then bytes that differ from file to file.
std::string SmallFile(int i)
{
    std::string s = "file " + std::to_string(i) + "\n";
    while (s.size() < static_cast<size_t>(kSmallSize))
        s += static_cast<char>('a' + (s.size() * 7 + static_cast<size_t>(i)) % 26);
    return s;
}

// The kilobytes of a line of /proc/self/status ("VmHWM:", "VmRSS:").
long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

// Starts the peak-memory figure again from what the process uses now.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Sample {
    double seconds = 0;
    double cpu = 0;
    double switches = 0; // context switches
};

// Fetches the addresses through theConnectionManager, kConnections at once, and checks every body
// against what it must be: in memory, or in the temporary file when it went there.
struct Fetcher {
    std::vector<std::string> urls;
    std::vector<const std::string*> expected; // one per address
    std::string spillFolder;
    DWORD memoryLimit = 0;
    size_t next = 0, finished = 0, failed = 0, wrong = 0, spilled = 0;
    unsigned long long bytes = 0;
    HWND hwnd = 0;
    std::vector<std::string> spillPaths;

    bool StartNext()
    {
        if (next >= urls.size())
            return false;
        CConnectionRequest request;
        request.url = CUrl(urls[next].c_str(), theDefaultUrl, false);
        request.tag = static_cast<int>(next);
        request.ownerWnd = hwnd;
        request.userAgent = "quarn-bench";
        request.spillFolder = spillFolder.c_str();
        request.memoryLimit = memoryLimit;
        ++next;
        return theConnectionManager.StartConnection(request);
    }

    Sample Run()
    {
        next = finished = failed = wrong = spilled = 0;
        bytes = 0;
        spillPaths.clear();
        Clock::time_point end;
        double cpuEnd = 0;
        long switchesEnd = 0;
        // Looks for the workers' end only once the last answer is in, so that no timer adds its
        // wake-ups to the CPU time measured.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&]() {
            if (theConnectionManager.GetCount() == 0)
                loop.quit();
        });
        hwnd = CreateMessageTarget([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg != WM_CONN_DONE)
                return 1;
            auto* conn = reinterpret_cast<CConnection*>(w);
            if (++finished == urls.size()) { // the clock stops before the last body is compared
                end = Clock::now();
                cpuEnd = OwnCpuSeconds();
                switchesEnd = OwnSwitches();
                check.start(1);
            }
            if (conn->m_status != 200)
                ++failed;
            bytes += conn->m_received;
            const std::string& want = *expected[static_cast<size_t>(conn->m_tag)];
            if (!conn->m_spillPath.IsEmpty()) {
                ++spilled;
                spillPaths.push_back(conn->m_spillPath.GetText()); // compared once the clock has stopped
            } else if (static_cast<size_t>(conn->m_body.GetLength()) != want.size() ||
                       std::memcmp(conn->m_body.GetData(), want.data(), want.size()) != 0) {
                ++wrong;
            }
            StartNext();
            return 1;
        });
        const double cpuStart = OwnCpuSeconds();
        const long switchesStart = OwnSwitches();
        auto start = Clock::now();
        for (int i = 0; i < kConnections; ++i)
            StartNext();
        loop.exec();
        DestroyMessageTarget(hwnd);
        for (const std::string& path : spillPaths) {
            if (!FileEquals(path, *expected[0]))
                ++wrong;
            std::remove(path.c_str());
        }
        return {std::chrono::duration<double>(end - start).count(), cpuEnd - cpuStart,
                static_cast<double>(switchesEnd - switchesStart)};
    }

    bool Good() const { return failed == 0 && wrong == 0 && finished == urls.size(); }
};

// curl with a config file of addresses, kConnections transfers at once.
Sample RunCurl(const std::string& curl, const std::string& config, const std::string& log, bool* ok)
{
    auto start = Clock::now();
    rusage usage{};
    pid_t pid =
        Spawn({curl, "-s", "-S", "--parallel", "--parallel-max", std::to_string(kConnections), "-K", config}, log);
    *ok = pid >= 0 && WaitExit(pid, &usage) == 0;
    return {SecondsSince(start), CpuSeconds(usage), static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

// One measure over the rounds; its figures as the other benchmarks give them.
struct Series {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Min() const { return bench::Phase::Min(values); }
    double Median() const { return bench::Phase::Median(values); }
    double Max() const { return bench::Phase::Max(values); }
};

// One line of figures: a rate worked out from the seconds (so its min comes from the slowest
// round), then the CPU time per unit.
void PrintLine(const char* who, const Series& seconds, const Series& cpu, double units, const char* rateUnit,
               double cpuScale, const char* cpuUnit)
{
    std::printf("  %-22s %9.1f %9.1f %9.1f %s   cpu %8.2f %8.2f %8.2f %s\n", who, units / seconds.Max(),
                units / seconds.Median(), units / seconds.Min(), rateUnit, cpu.Min() * cpuScale,
                cpu.Median() * cpuScale, cpu.Max() * cpuScale, cpuUnit);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = bench::Rounds(argc, argv);
    std::string only;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    const bool runSmall = only != "large", runLarge = only != "small";
    std::string nginx = FindProgram("nginx"), curl = FindProgram("curl");
    if (nginx.empty() || curl.empty()) {
        std::fprintf(stderr, "nginx and curl are needed\n");
        return 1;
    }
    char templ[] = "/tmp/quarn-bench-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const std::string work = templ;
    const std::string root = work + "/root";
    std::filesystem::create_directories(root + "/small");
    std::vector<std::string> smallBodies;
    for (int i = 0; i < kSmallFiles; ++i) {
        smallBodies.push_back(SmallFile(i));
        WriteFile(root + "/small/f" + std::to_string(i) + ".txt", smallBodies.back().data(), smallBodies.back().size());
    }
    const std::string largeBody = runLarge ? LargeFile(kLargeSize) : std::string();
    if (runLarge)
        WriteFile(root + "/large.bin", largeBody.data(), largeBody.size());

    const int port = FreePort();
    const std::string conf =
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + work + "/nginx.pid;\nerror_log " + work +
        "/error.log warn;\nevents { worker_connections 256; }\n"
        "http {\n default_type application/octet-stream;\n access_log off;\n sendfile on;\n"
        " keepalive_timeout 0;\n client_body_temp_path " +
        work + "/cb;\n proxy_temp_path " + work + "/px;\n fastcgi_temp_path " + work + "/fc;\n uwsgi_temp_path " +
        work + "/uw;\n scgi_temp_path " + work + "/sc;\n server {\n  listen 127.0.0.1:" + std::to_string(port) +
        ";\n  root " + root + ";\n }\n}\n";
    WriteFile(work + "/nginx.conf", conf.data(), conf.size());
    pid_t server = Spawn({nginx, "-p", work, "-c", work + "/nginx.conf", "-e", work + "/error.log"}, work + "/run.log");
    if (server < 0 || !WaitForPort(port)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    Fetcher small;
    for (int i = 0; i < kSmallFiles; ++i) {
        small.urls.push_back(base + "/small/f" + std::to_string(i) + ".txt");
        small.expected.push_back(&smallBodies[static_cast<size_t>(i)]);
    }
    Fetcher spilled;
    spilled.urls.push_back(base + "/large.bin");
    spilled.expected.push_back(&largeBody);
    spilled.spillFolder = work + "/spill/";
    spilled.memoryLimit = 4 * 1024 * 1024;
    Fetcher inMemory;
    inMemory.urls.push_back(base + "/large.bin");
    inMemory.expected.push_back(&largeBody);

    std::string smallConfig;
    for (int i = 0; i < kSmallFiles; ++i)
        smallConfig += "url = \"" + base + "/small/f" + std::to_string(i) + ".txt\"\noutput = \"/dev/null\"\n";
    const std::string curlCopy = work + "/curl-large.bin";
    const std::string largeConfig = "url = \"" + base + "/large.bin\"\noutput = \"" + curlCopy + "\"\n";
    WriteFile(work + "/small.curl", smallConfig.data(), smallConfig.size());
    WriteFile(work + "/large.curl", largeConfig.data(), largeConfig.size());

    Series ourSmallSwitches, curlSmallSwitches;
    Series ourSmall, ourSmallCpu, curlSmall, curlSmallCpu, ourSpill, ourSpillCpu, ourMem, ourMemCpu, curlLarge,
        curlLargeCpu, peak;
    bool good = true;
    const long baseKb = StatusKb("VmRSS:");
    for (int round = 0; round < rounds && good; ++round) {
        bool curlOk = true;
        Sample s;
        if (runSmall) {
            s = small.Run();
            ourSmall.Add(s.seconds);
            ourSmallCpu.Add(s.cpu);
            ourSmallSwitches.Add(s.switches);
            s = RunCurl(curl, work + "/small.curl", work + "/curl.log", &curlOk);
            curlSmall.Add(s.seconds);
            curlSmallCpu.Add(s.cpu);
            curlSmallSwitches.Add(s.switches);
            good = curlOk && small.Good();
        }
        if (runLarge && good) {
            s = spilled.Run();
            ourSpill.Add(s.seconds);
            ourSpillCpu.Add(s.cpu);
            good = spilled.Good() && spilled.spilled == 1;

            const long beforeKb = StatusKb("VmRSS:");
            ResetPeakMemory();
            s = inMemory.Run();
            peak.Add(static_cast<double>(StatusKb("VmHWM:") - beforeKb) * 1024.0);
            ourMem.Add(s.seconds);
            ourMemCpu.Add(s.cpu);
            good = good && inMemory.Good() && inMemory.spilled == 0;

            s = RunCurl(curl, work + "/large.curl", work + "/curl.log", &curlOk);
            curlLarge.Add(s.seconds);
            curlLargeCpu.Add(s.cpu);
            good = good && curlOk && FileEquals(curlCopy, largeBody);
            std::remove(curlCopy.c_str());
        }
        if (!good)
            std::fprintf(stderr,
                         "round %d: a transfer failed or fetched other bytes (quarn small %zu failed %zu wrong, "
                         "spilled %zu/%zu, in memory %zu/%zu; curl %s)\n",
                         round + 1, small.failed, small.wrong, spilled.failed, spilled.wrong, inMemory.failed,
                         inMemory.wrong, curlOk ? "ok" : "failed");
    }

    kill(server, SIGTERM);
    WaitExit(server);

    bench::PrintHeader(static_cast<int>(std::max(ourSmall.values.size(), ourSpill.values.size())));
    if (runSmall) {
        std::printf("small files: %d of %d bytes, %d connections, contents checked\n", kSmallFiles, kSmallSize,
                    kConnections);
        PrintLine("quarn", ourSmall, ourSmallCpu, kSmallFiles, "req/s", 1e6 / kSmallFiles, "us/req");
        PrintLine("curl", curlSmall, curlSmallCpu, kSmallFiles, "req/s", 1e6 / kSmallFiles, "us/req");
        std::printf("  quarn / curl CPU per request (medians): %.2f\n", ourSmallCpu.Median() / curlSmallCpu.Median());
        std::printf("  context switches per request (medians): quarn %.1f, curl %.1f\n",
                    ourSmallSwitches.Median() / kSmallFiles, curlSmallSwitches.Median() / kSmallFiles);
    }
    if (runLarge) {
        const double mb = static_cast<double>(kLargeSize) / 1e6;
        std::printf("large file: %.0f MB, contents checked\n", mb);
        PrintLine("quarn, spilled past 4M", ourSpill, ourSpillCpu, mb, "MB/s ", 1, "s");
        PrintLine("quarn, in memory", ourMem, ourMemCpu, mb, "MB/s ", 1, "s");
        PrintLine("curl, to a file", curlLarge, curlLargeCpu, mb, "MB/s ", 1, "s");
        std::printf("  quarn / curl rate (medians): spilled %.2f, in memory %.2f\n",
                    curlLarge.Median() / ourSpill.Median(), curlLarge.Median() / ourMem.Median());
        std::printf("  quarn peak memory above the process before the transfer, in memory: %.2f %.2f %.2f x the body "
                    "(process at start %.0f MB)\n",
                    peak.Min() / static_cast<double>(kLargeSize), peak.Median() / static_cast<double>(kLargeSize),
                    peak.Max() / static_cast<double>(kLargeSize), static_cast<double>(baseKb) / 1024.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return good ? 0 : 1;
}
