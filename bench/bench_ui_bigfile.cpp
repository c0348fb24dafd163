// One 200 MB file from nginx on 127.0.0.1 through a connection whose owner is the real main
// window (its handling of every state and progress message, its pulse drawing the ThreadBar and
// the panes), beside curl in the same run. Each round fetches the file once kept in memory, once
// spilled to a temporary file as a run stores it, and once with curl to a file; the figures are
// the min, median and max over the rounds of the rate and of the CPU time (curl's from its own
// process), and once as a whole run of a project whose one address is the file, through the
// document and the window as the program runs it. Every copy is compared with the file it came
// from.
//
// bench_ui_bigfile [rounds]   (5 by default)
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>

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
#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "core/page/linkinfo.h"
#include "platform/gui/msgbox.h"
#include "platform/message.h"
#include "project/quarndoc.h"
#include "ui/mainframe.h"
#include "ui/resources.h"

namespace
{

using namespace bench;

constexpr long long kSize = 200LL * 1000 * 1000;
using Clock = std::chrono::steady_clock;

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Series {
    std::vector<double> values;
    double At(double fraction) const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1))];
    }
};

void PrintLine(const char* who, const Series& seconds, const Series& cpu)
{
    const double mb = static_cast<double>(kSize) / 1e6;
    std::printf("  %-22s %8.1f %8.1f %8.1f MB/s   cpu %6.2f %6.2f %6.2f s\n", who, mb / seconds.At(1),
                mb / seconds.At(0.5), mb / seconds.At(0), cpu.At(0), cpu.At(0.5), cpu.At(1));
}

// The main window as the program has it; only the end of the transfer is taken here, where the
// document's result processing would otherwise get it.
class BenchFrame : public CMainFrame
{
public:
    std::string expectedPath;
    const std::string* expected = nullptr;
    bool finished = false;
    bool good = false;
    Clock::time_point end;
    double cpuEnd = 0;
    unsigned stateMessages = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CONN_STATE)
            ++stateMessages;
        if (msg != WM_CONN_DONE)
            return CMainFrame::WindowProc(msg, wParam, lParam);
        end = Clock::now();
        cpuEnd = OwnCpuSeconds();
        auto* conn = reinterpret_cast<CConnection*>(wParam);
        if (conn->m_status == 200 && conn->m_received == static_cast<DWORD>(kSize)) {
            if (!conn->m_spillPath.IsEmpty())
                expectedPath = conn->m_spillPath.GetText();
            else
                good = static_cast<long long>(conn->m_body.GetLength()) == kSize &&
                       std::memcmp(conn->m_body.GetData(), expected->data(), expected->size()) == 0;
        }
        finished = true;
        return 1;
    }
};

struct Sample {
    double seconds = 0;
    double cpu = 0;
    bool good = false;
    unsigned messages = 0;
};

Sample FetchThroughWindow(BenchFrame& frame, const std::string& url, const std::string& spillFolder,
                          const std::string& expected)
{
    frame.finished = frame.good = false;
    frame.expectedPath.clear();
    frame.expected = &expected;
    frame.stateMessages = 0;
    CConnectionRequest request;
    request.url = CUrl(url.c_str(), theDefaultUrl, false);
    request.ownerWnd = frame.GetSafeHwnd();
    request.userAgent = "quarn-bench";
    request.spillFolder = spillFolder.c_str();
    request.memoryLimit = spillFolder.empty() ? 0 : 4 * 1024 * 1024;
    const double cpuStart = OwnCpuSeconds();
    const Clock::time_point start = Clock::now();
    if (!theConnectionManager.StartConnection(request))
        return Sample();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (frame.finished && theConnectionManager.GetCount() == 0)
            loop.quit();
    });
    check.start(1);
    loop.exec();
    Sample s{std::chrono::duration<double>(frame.end - start).count(), frame.cpuEnd - cpuStart, frame.good,
             frame.stateMessages};
    if (!frame.expectedPath.empty()) {
        s.good = FileEquals(frame.expectedPath, expected);
        std::remove(frame.expectedPath.c_str());
    }
    return s;
}

// A whole run of a project whose one starting address is the file: Start, the idle ticks, the
// workers' messages through the run to the window, the file stored in the project folder, the end
// of the run. The time runs from Start to the end.
Sample RunProject(BenchFrame& frame, const std::string& url, const std::string& folder, const std::string& expected)
{
    std::filesystem::create_directories(folder);
    CQuarnDoc doc;
    doc.SetHost(&frame);
    CUrl address(url.c_str(), theDefaultUrl, false);
    bool isNew = false;
    const int index = doc.m_db.Add(address, LINK_HREF, ADDR_NONE, &isNew);
    doc.m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "", 5, 0, static_cast<DWORD>(index)));
    const std::string path = folder + "/big.kvd";
    if (index < 0 || !doc.OnSaveDocument(path.c_str()))
        return Sample();
    doc.SetPathName(path.c_str());
    SetIdleHook([&](LONG) {
        if (doc.IsRunning())
            doc.OnIdleTick();
        return false;
    });
    const double cpuStart = OwnCpuSeconds();
    const Clock::time_point start = Clock::now();
    doc.OnProjectStart();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!doc.IsRunning())
            loop.quit();
    });
    check.start(1);
    loop.exec();
    Sample s{std::chrono::duration<double>(Clock::now() - start).count(), OwnCpuSeconds() - cpuStart, false, 0};
    SetIdleHook(IdleHook());
    CAddrRec* rec = doc.m_db.GetRecord(index);
    const CBuf stored = rec ? doc.LocalPathOf(*rec) : CBuf();
    s.good = rec && rec->GetStatus() == 200 && !stored.IsEmpty() &&
             FileEquals(std::string(reinterpret_cast<const char*>(stored.GetData()), stored.GetLength()), expected);
    doc.SetHost(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return s;
}

Sample RunCurl(const std::string& curl, const std::string& url, const std::string& out, const std::string& log)
{
    const Clock::time_point start = Clock::now();
    rusage usage{};
    const pid_t pid = Spawn({curl, "-s", "-S", "-o", out, url}, log);
    const bool ok = pid >= 0 && WaitExit(pid, &usage) == 0;
    return {std::chrono::duration<double>(Clock::now() - start).count(), CpuSeconds(usage), ok, 0};
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char templ[] = "/tmp/quarn-bench-ui-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const std::string work = templ;
    // A profile of its own: the window reads and writes its settings there.
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    QApplication qt(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string nginx = FindProgram("nginx"), curl = FindProgram("curl");
    if (nginx.empty() || curl.empty()) {
        std::fprintf(stderr, "nginx and curl are needed\n");
        return 1;
    }
    const std::string root = work + "/root";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(work + "/spill");
    const std::string body = LargeFile(kSize);
    WriteFile(root + "/large.bin", body);
    const int port = FreePort();
    const std::string conf =
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + work + "/nginx.pid;\nerror_log " + work +
        "/error.log warn;\nevents { worker_connections 64; }\n"
        "http {\n default_type application/octet-stream;\n access_log off;\n sendfile on;\n"
        " keepalive_timeout 0;\n client_body_temp_path " +
        work + "/cb;\n proxy_temp_path " + work + "/px;\n fastcgi_temp_path " + work + "/fc;\n uwsgi_temp_path " +
        work + "/uw;\n scgi_temp_path " + work + "/sc;\n server {\n  listen 127.0.0.1:" + std::to_string(port) +
        ";\n  root " + root + ";\n }\n}\n";
    WriteFile(work + "/nginx.conf", conf);
    const pid_t server =
        Spawn({nginx, "-p", work, "-c", work + "/nginx.conf", "-e", work + "/error.log"}, work + "/run.log");
    if (server < 0 || !WaitForPort(port)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/large.bin";

    InstallQuarnResources();
    CQuarnDoc doc;
    doc.m_transferStart = CTime::GetCurrentTime();
    BenchFrame frame;
    if (!frame.Create()) {
        std::fprintf(stderr, "the main window could not be made\n");
        return 1;
    }
    frame.show();

    // The run's final message would ask for a click.
    SetMessageBoxHook([](const QString&, unsigned) { return IDOK; });
    Series memSeconds, memCpu, spillSeconds, spillCpu, runSeconds, runCpu, curlSeconds, curlCpu;
    unsigned messages = 0;
    bool good = true;
    for (int round = 0; round < rounds && good; ++round) {
        Sample s = FetchThroughWindow(frame, url, std::string(), body);
        memSeconds.values.push_back(s.seconds);
        memCpu.values.push_back(s.cpu);
        messages = s.messages;
        good = good && s.good;
        s = FetchThroughWindow(frame, url, work + "/spill/", body);
        spillSeconds.values.push_back(s.seconds);
        spillCpu.values.push_back(s.cpu);
        good = good && s.good;
        s = RunProject(frame, url, work + "/project" + std::to_string(round), body);
        runSeconds.values.push_back(s.seconds);
        runCpu.values.push_back(s.cpu);
        good = good && s.good;
        s = RunCurl(curl, url, work + "/curl.bin", work + "/curl.log");
        curlSeconds.values.push_back(s.seconds);
        curlCpu.values.push_back(s.cpu);
        good = good && s.good && FileEquals(work + "/curl.bin", body);
        std::remove((work + "/curl.bin").c_str());
        if (!good)
            std::fprintf(stderr, "round %d: a transfer failed or fetched other bytes\n", round + 1);
    }
    kill(server, SIGTERM);
    WaitExit(server);

    std::printf("%zu rounds; one %.0f MB file, contents checked; min, median, max over the rounds\n",
                memSeconds.values.size(), static_cast<double>(kSize) / 1e6);
    PrintLine("quarn window, memory", memSeconds, memCpu);
    PrintLine("quarn window, spilled", spillSeconds, spillCpu);
    PrintLine("quarn run of the file", runSeconds, runCpu);
    PrintLine("curl, to a file", curlSeconds, curlCpu);
    std::printf("  state messages the window handled per transfer: %u\n", messages);
    std::printf("  quarn / curl rate (medians): in memory %.2f, spilled %.2f, whole run %.2f\n",
                curlSeconds.At(0.5) / memSeconds.At(0.5), curlSeconds.At(0.5) / spillSeconds.At(0.5),
                curlSeconds.At(0.5) / runSeconds.At(0.5));
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return good ? 0 : 1;
}
