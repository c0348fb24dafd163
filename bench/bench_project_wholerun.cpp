// A whole run from Start to the end of the run, headless, against nginx on 127.0.0.1 serving a
// generated site of N pages with two files each (N = 1,000 and 10,000 by default), with 10
// connections and no wait between requests; then the update pass, in which every answer is 304.
// Beside it in the same round, on the same site: wget --mirror --convert-links, wget2 --mirror
// --convert-links --max-threads=10 (and its -N update pass) and httrack -c10. Each run is a
// process of its own: wall time, CPU time (user + system) and peak memory are the process's;
// requests per second count quarn's requests (its update pass checks the pages again, not the
// embedded files), and for a peer every file of the site. "Links right" is the share of the links in the
// stored pages that lead to a stored file. Figures are the min, median and max over the rounds.
//
// httrack runs with its bandwidth and connection limits lifted (the others have none) and is
// stopped at a time cap (120 s by default); its row then says how many files it had by then.
//
// bench_project_wholerun [--rounds N] [--pages 1000,10000] [--no-peers] [--no-httrack] [--httrack-cap S]
// bench_project_wholerun --serve N FOLDER: generates the site of N pages below FOLDER, serves it
// and prints its address, until stopped; for profiling one "--child URL PROJECT first" by hand.
#include <QCoreApplication>

#include <signal.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchnginx.h"
#include "core/page/linkinfo.h"
#include "tests/project/runharness.h"
#include "tests/support/sitegen.h"

namespace
{

using Clock = std::chrono::steady_clock;

// ---- The child: one run of quarn ----

// Runs the project (new, or loaded from its file for the update pass) and prints one line:
// "RESULT <run seconds> <requests> <successes> <records> <final message>".
int RunChild(const std::string& url, const std::string& project, bool update)
{
    int argc = 1;
    char name[] = "bench_project_wholerun";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    runtest::RunHost host;
    runtest::ManualClock clock;
    CQuarnDoc doc;
    host.doc = &doc;
    doc.SetHost(&host);
    if (update) {
        // A later run: what the first one retrieved lies before this run's start.
        clock.Advance(2);
        doc.SetClock(&clock);
        if (!doc.OnOpenDocument(project.c_str()))
            return 2;
    } else {
        doc.SetPathName(project.c_str());
        doc.m_settings.SetNumber(PS_CONNECTIONS, 10);
        doc.m_settings.SetNumber(PS_SERVER_WAIT, 0);
        doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
        CUrl start(url.c_str(), theDefaultUrl, false);
        bool isNew = false;
        int index = doc.m_db.Add(start, LINK_HREF, ADDR_NONE, &isNew);
        doc.m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "", 60000, 0, static_cast<DWORD>(index)));
    }
    runtest::IdleDriver driver(doc);
    const Clock::time_point t0 = Clock::now();
    doc.OnProjectStart();
    if (!driver.RunToEnd(600000))
        return 3;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The user-interface thread's own CPU time: the run's serial part.
    rusage self{};
    getrusage(RUSAGE_THREAD, &self);
    std::printf("UI THREAD CPU %.3f\n", bench::CpuSeconds(self));
    std::printf("RESULT %.4f %u %u %d %s\n", seconds, doc.m_requestCount, doc.m_successCount, doc.m_db.GetRecordCount(),
                host.finalMessages.empty() ? "-" : host.finalMessages.back().text.c_str());
    WaitForWorkerThreads(10000);
    return 0;
}

// ---- The child: the server's floor ----

// Fetches every file below root from the server at url with 10 threads, each a plain HTTP/1.0 GET
// on a connection of its own, read to the close and dropped: no parsing, no links, no storing.
// What this takes is what the server and the loopback cost any client; prints "RESULT <seconds> <files>".
int RunFloor(const std::string& url, const std::string& root)
{
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            paths.push_back(it->path().string().substr(root.size()));
    const size_t colon = url.find(':', 7);
    const int port = std::atoi(url.c_str() + colon + 1);
    std::atomic<size_t> next{0};
    std::atomic<long> failed{0};
    const Clock::time_point t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t)
        threads.emplace_back([&] {
            char block[65536];
            for (size_t i; (i = next++) < paths.size();) {
                const int fd = bench::ConnectLoopback(port);
                const std::string request = "GET " + paths[i] + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
                long got = 0;
                if (fd >= 0 &&
                    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
                    for (ssize_t n; (n = ::recv(fd, block, sizeof block, 0)) > 0;)
                        got += n;
                if (got == 0)
                    ++failed;
                if (fd >= 0)
                    ::close(fd);
            }
        });
    for (std::thread& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("RESULT %.4f %zu %zu 0 -\n", seconds, paths.size(), paths.size() - static_cast<size_t>(failed.load()));
    return failed.load() == 0 ? 0 : 1;
}

// ---- The parent ----

struct Sample {
    double wall = 0, cpu = 0, peakMb = 0, runWall = 0;
    long requests = 0;
    double linksRight = 0;
    bool ok = false;
    bool capped = false; // stopped at its time cap
    long files = 0;      // files it stored
    double uiCpu = -1;   // quarn: its user-interface thread's CPU seconds
};

struct Series {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    std::string Text(const char* format) const
    {
        if (values.empty())
            return "-";
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        char out[128];
        char a[32], b[32], c[32];
        std::snprintf(a, sizeof a, format, v.front());
        std::snprintf(b, sizeof b, format, v[v.size() / 2]);
        std::snprintf(c, sizeof c, format, v.back());
        std::snprintf(out, sizeof out, "%s / %s / %s", a, b, c);
        return out;
    }
};

struct Results {
    Series wall, cpu, peak, rps, links, uiCpu;
    int failures = 0;
    int capped = 0;
    long cappedFiles = 0;
    void Add(const Sample& s, long files)
    {
        if (s.capped) {
            ++capped;
            cappedFiles = s.files;
            rps.Add(s.wall > 0 ? static_cast<double>(s.files) / s.wall : 0);
            return;
        }
        if (!s.ok) {
            ++failures;
            return;
        }
        wall.Add(s.wall);
        cpu.Add(s.cpu);
        peak.Add(s.peakMb);
        // quarn says how many requests it made; a peer's first run fetches every file.
        const double requests = static_cast<double>(s.requests > 0 ? s.requests : files);
        rps.Add(s.wall > 0 ? requests / s.wall : 0);
        if (s.linksRight >= 0)
            links.Add(s.linksRight);
        if (s.uiCpu >= 0)
            uiCpu.Add(s.uiCpu);
    }
};

std::string ReadText(const std::string& path)
{
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            out.append(block, n);
        std::fclose(f);
    }
    return out;
}

std::string Decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The share of href and src values in the stored pages below folder that name a stored file.
double LinksRight(const std::string& folder, long* pages)
{
    long links = 0, right = 0;
    *pages = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (!it->is_regular_file() || (path.size() < 5 || path.compare(path.size() - 5, 5, ".html") != 0))
            continue;
        ++*pages;
        const std::string text = ReadText(path);
        const std::string dir = path.substr(0, path.rfind('/') + 1);
        for (const char* attr : {"href=\"", "src=\""}) {
            const size_t n = std::strlen(attr);
            for (size_t at = 0; (at = text.find(attr, at)) != std::string::npos;) {
                at += n;
                std::string value = text.substr(at, text.find('"', at) - at);
                value = value.substr(0, value.find('#'));
                ++links;
                struct stat st;
                if (!value.empty() && value.find(':') == std::string::npos &&
                    ::stat((dir + Decoded(value)).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    ++right;
            }
        }
    }
    return links ? 100.0 * static_cast<double>(right) / static_cast<double>(links) : 0;
}

// Runs a program and measures its process; ok when it exits with one of okCodes.
// A program given capSeconds (0: no cap) is stopped then and counted as not done.
Sample Measure(const std::vector<std::string>& args, const std::string& log, std::vector<int> okCodes = {0},
               int capSeconds = 0)
{
    Sample s;
    const Clock::time_point t0 = Clock::now();
    pid_t pid = bench::Spawn(args, log);
    rusage u{};
    int code = -1;
    if (pid > 0 && capSeconds > 0) {
        for (;;) {
            int status = 0;
            pid_t done = wait4(pid, &status, WNOHANG, &u);
            if (done == pid) {
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::duration<double>(Clock::now() - t0).count() > capSeconds) {
                kill(pid, SIGTERM);
                bench::WaitExit(pid, &u);
                s.capped = true;
                break;
            }
            usleep(20000);
        }
    } else if (pid > 0) {
        code = bench::WaitExit(pid, &u);
    }
    s.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    s.cpu = bench::CpuSeconds(u);
    s.peakMb = static_cast<double>(u.ru_maxrss) / 1024.0;
    s.ok = std::find(okCodes.begin(), okCodes.end(), code) != okCodes.end();
    return s;
}

// The RESULT line the child printed last into log.
bool ChildResult(const std::string& log, Sample& s)
{
    const std::string text = ReadText(log);
    const size_t at = text.rfind("RESULT ");
    if (at == std::string::npos)
        return false;
    unsigned requests = 0, successes = 0;
    int records = 0;
    if (std::sscanf(text.c_str() + at, "RESULT %lf %u %u %d", &s.runWall, &requests, &successes, &records) != 4)
        return false;
    s.requests = requests;
    const size_t ui = text.rfind("UI THREAD CPU ");
    if (ui != std::string::npos)
        std::sscanf(text.c_str() + ui, "UI THREAD CPU %lf", &s.uiCpu);
    return true;
}

void Remove(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void PrintRow(const char* tool, const Results& r)
{
    std::string note;
    if (r.failures)
        note += " (" + std::to_string(r.failures) + " failed)";
    if (r.capped)
        note += " (stopped at the cap in " + std::to_string(r.capped) + " rounds, " + std::to_string(r.cappedFiles) +
                " files by then)";
    std::printf("  %-22s wall s %-26s cpu s %-26s peak MB %-24s req/s %-30s links right %% %s%s\n", tool,
                r.wall.Text("%.3f").c_str(), r.cpu.Text("%.3f").c_str(), r.peak.Text("%.1f").c_str(),
                r.rps.Text("%.0f").c_str(), r.links.Text("%.1f").c_str(), note.c_str());
}

long CountFiles(const std::string& folder)
{
    long n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        n += it->is_regular_file();
    return n;
}

// Serves a generated site of the given pages below folder until the process is stopped.
int Serve(int pages, const std::string& folder)
{
    const std::string root = folder + "/site";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(folder + "/nginx");
    if (pages < 1 || !sitegen::GenerateSite(root, pages, 2))
        return 1;
    bench::Nginx nginx;
    if (!nginx.Start(folder + "/nginx", root))
        return 1;
    std::printf("%s/index.html\n", nginx.BaseUrl().c_str());
    std::fflush(stdout);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    int signal = 0;
    sigwait(&set, &signal);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], argv[3], std::strcmp(argv[4], "update") == 0);

    if (argc >= 4 && std::strcmp(argv[1], "--floor") == 0)
        return RunFloor(argv[2], argv[3]);

    if (argc >= 4 && std::strcmp(argv[1], "--serve") == 0)
        return Serve(std::atoi(argv[2]), argv[3]);

    int rounds = 3;
    std::vector<int> sizes = {1000, 10000};
    bool peers = true;
    bool skipHttrack = false;
    int httrackCap = 120;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                sizes.push_back(std::atoi(p));
                while (*p && *p != ',')
                    ++p;
                if (*p)
                    ++p;
            }
        } else if (std::strcmp(argv[i], "--no-peers") == 0)
            peers = false;
        else if (std::strcmp(argv[i], "--no-httrack") == 0)
            skipHttrack = true;
        else if (std::strcmp(argv[i], "--httrack-cap") == 0 && i + 1 < argc)
            httrackCap = std::max(1, std::atoi(argv[++i]));
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string wget = bench::FindProgram("wget"), wget2 = bench::FindProgram("wget2"),
                      httrack = bench::FindProgram("httrack");
    char templ[] = "/tmp/quarn-wholerun-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const std::string work = templ;
    std::printf("whole run, headless, 10 connections, no wait; %d rounds; min / median / max\n", rounds);
    for (int pages : sizes) {
        const std::string root = work + "/site" + std::to_string(pages);
        std::filesystem::create_directories(root);
        if (!sitegen::GenerateSite(root, pages, 2))
            return 1;
        const long files = pages + 1 + 2L * pages;
        bench::Nginx nginx;
        std::filesystem::create_directories(work + "/nginx" + std::to_string(pages));
        if (!nginx.Start(work + "/nginx" + std::to_string(pages), root)) {
            std::fprintf(stderr, "nginx did not start\n");
            return 1;
        }
        const std::string url = nginx.BaseUrl() + "/index.html";
        Results floor, ours, ourUpdate, rWget, rWget2, rWget2Update, rHttrack;
        for (int round = 0; round < rounds; ++round) {
            const std::string out = work + "/out";
            Remove(out);
            std::filesystem::create_directories(out);
            const std::string log = work + "/child.log";
            Remove(log);
            Sample f = Measure({self, "--floor", url, root}, log);
            f.ok = f.ok && ChildResult(log, f);
            f.linksRight = -1; // it stores nothing
            floor.Add(f, files);
            Sample s = Measure({self, "--child", url, out + "/site.kvd", "first"}, log);
            s.ok = s.ok && ChildResult(log, s) && s.requests >= files;
            long stored = 0;
            s.linksRight = LinksRight(out + "/site", &stored);
            ours.Add(s, files);
            Sample u = Measure({self, "--child", url, out + "/site.kvd", "update"}, log);
            u.ok = u.ok && ChildResult(log, u);
            u.linksRight = LinksRight(out + "/site", &stored);
            ourUpdate.Add(u, files);
            if (!peers)
                continue;
            if (!wget.empty()) {
                Remove(out + "/wget");
                Sample w =
                    Measure({wget, "--mirror", "--convert-links", "-q", "-e", "robots=off", "-P", out + "/wget", url},
                            work + "/wget.log", {0, 8});
                w.linksRight = LinksRight(out + "/wget", &stored);
                rWget.Add(w, files);
            }
            if (!wget2.empty()) {
                Remove(out + "/wget2");
                Sample w = Measure({wget2, "--mirror", "--convert-links", "--max-threads=10", "-q", "--robots=off",
                                    "-P", out + "/wget2", url},
                                   work + "/wget2.log", {0, 8});
                w.linksRight = LinksRight(out + "/wget2", &stored);
                rWget2.Add(w, files);
                Sample n = Measure(
                    {wget2, "--mirror", "-N", "--max-threads=10", "-q", "--robots=off", "-P", out + "/wget2", url},
                    work + "/wget2.log", {0, 8});
                n.linksRight = LinksRight(out + "/wget2", &stored);
                rWget2Update.Add(n, files);
            }
            if (!httrack.empty() && !skipHttrack) {
                Remove(out + "/httrack");
                // httrack's own limits on bandwidth and connections are lifted, as the other
                // programs have none; it still has a time cap and is counted by what it stored.
                Sample h = Measure({httrack, url, "-O", out + "/httrack", "-c10", "--disable-security-limits",
                                    "-%c1000", "-A1000000000", "-q", "-s0", "-I0"},
                                   work + "/httrack.log", {0, 1}, httrackCap);
                h.linksRight = LinksRight(out + "/httrack", &stored);
                h.files = CountFiles(out + "/httrack/" +
                                     url.substr(7, url.find('/', 7) - 7).replace(url.find(':', 7) - 7, 1, "_"));
                rHttrack.Add(h, files);
            }
        }
        std::printf("N = %d pages (%ld files in all)\n", pages, files);
        PrintRow("floor: plain GETs", floor);
        PrintRow("quarn", ours);
        PrintRow("quarn update (304s)", ourUpdate);
        std::printf("  %-22s cpu s %s (the first run), %s (the update)\n", "quarn's UI thread",
                    ours.uiCpu.Text("%.3f").c_str(), ourUpdate.uiCpu.Text("%.3f").c_str());
        if (peers) {
            PrintRow("wget --mirror", rWget);
            PrintRow("wget2 --max-threads=10", rWget2);
            PrintRow("wget2 -N update", rWget2Update);
            PrintRow("httrack -c10", rHttrack);
        }
        std::fflush(stdout);
    }
    Remove(work);
    return 0;
}
