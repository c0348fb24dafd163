// Fetching from nginx on 127.0.0.1 through the connection manager with 10 connections: 2,000
// small files, then one 200 MB file spilled to disk as a run stores it. curl fetches the same
// files in the same run, 10 transfers at once, for comparison. Prints requests per second and
// MB/s for both.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "platform/message.h"

extern char** environ;

namespace
{

constexpr int kSmallFiles = 2000;
constexpr int kSmallSize = 2048;
constexpr long long kLargeSize = 200LL * 1000 * 1000;
constexpr int kConnections = 10;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string FindProgram(const char* name)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/bin", "/sbin", "/bin"}) {
        std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    close(fd);
    return port;
}

bool WaitForPort(int port)
{
    for (int i = 0; i < 500; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Fetches the addresses through theConnectionManager, kConnections at once; the body bytes in all.
struct Fetcher {
    std::vector<std::string> urls;
    std::string spillFolder;
    DWORD memoryLimit = 0;
    size_t next = 0, finished = 0, failed = 0;
    unsigned long long bytes = 0;
    HWND hwnd = 0;

    bool StartNext()
    {
        if (next >= urls.size())
            return false;
        CConnectionRequest request;
        request.url = CUrl(urls[next++].c_str(), theDefaultUrl, false);
        request.ownerWnd = hwnd;
        request.userAgent = "quarn-bench";
        request.spillFolder = spillFolder.c_str();
        request.memoryLimit = memoryLimit;
        return theConnectionManager.StartConnection(request);
    }

    double Run()
    {
        hwnd = CreateMessageTarget([this](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg != WM_CONN_DONE)
                return 1;
            auto* conn = reinterpret_cast<CConnection*>(w);
            ++finished;
            if (conn->m_status != 200)
                ++failed;
            bytes += conn->m_received;
            if (!conn->m_spillPath.IsEmpty())
                std::remove(conn->m_spillPath.GetText());
            StartNext();
            return 1;
        });
        auto start = Clock::now();
        for (int i = 0; i < kConnections; ++i)
            StartNext();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&]() {
            if (finished == urls.size() && theConnectionManager.GetCount() == 0)
                loop.quit();
        });
        check.start(1);
        loop.exec();
        double seconds = SecondsSince(start);
        DestroyMessageTarget(hwnd);
        return seconds;
    }
};

double RunCurl(const std::string& curl, const std::string& config, const std::string& log)
{
    auto start = Clock::now();
    pid_t pid =
        Spawn({curl, "-s", "-S", "--parallel", "--parallel-max", std::to_string(kConnections), "-K", config}, log);
    if (pid < 0 || WaitExit(pid) != 0)
        return -1;
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    std::string small(kSmallSize, 's');
    for (int i = 0; i < kSmallFiles; ++i)
        WriteFile(root + "/small/f" + std::to_string(i) + ".txt", small);
    {
        std::ofstream big(root + "/large.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        for (long long left = kLargeSize; left > 0; left -= static_cast<long long>(block.size()))
            big.write(block.data(), static_cast<std::streamsize>(std::min<long long>(left, block.size())));
    }

    const int port = FreePort();
    const std::string conf =
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + work + "/nginx.pid;\nerror_log " + work +
        "/error.log warn;\nevents { worker_connections 256; }\n"
        "http {\n default_type application/octet-stream;\n access_log off;\n sendfile on;\n"
        " keepalive_timeout 0;\n client_body_temp_path " +
        work + "/cb;\n proxy_temp_path " + work + "/px;\n fastcgi_temp_path " + work + "/fc;\n uwsgi_temp_path " +
        work + "/uw;\n scgi_temp_path " + work + "/sc;\n server {\n  listen 127.0.0.1:" + std::to_string(port) +
        ";\n  root " + root + ";\n }\n}\n";
    WriteFile(work + "/nginx.conf", conf);
    pid_t server = Spawn({nginx, "-p", work, "-c", work + "/nginx.conf", "-e", work + "/error.log"}, work + "/run.log");
    if (server < 0 || !WaitForPort(port)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    Fetcher small10;
    for (int i = 0; i < kSmallFiles; ++i)
        small10.urls.push_back(base + "/small/f" + std::to_string(i) + ".txt");
    double ourSmall = small10.Run();

    Fetcher large;
    large.urls.push_back(base + "/large.bin");
    large.spillFolder = work + "/spill/";
    large.memoryLimit = 4 * 1024 * 1024;
    double ourLarge = large.Run();

    Fetcher inMemory;
    inMemory.urls.push_back(base + "/large.bin");
    double ourMemory = inMemory.Run();

    std::string smallConfig, largeConfig;
    for (int i = 0; i < kSmallFiles; ++i)
        smallConfig += "url = \"" + base + "/small/f" + std::to_string(i) + ".txt\"\noutput = \"/dev/null\"\n";
    largeConfig = "url = \"" + base + "/large.bin\"\noutput = \"" + work + "/curl-large.bin\"\n";
    WriteFile(work + "/small.curl", smallConfig);
    WriteFile(work + "/large.curl", largeConfig);
    double curlSmall = RunCurl(curl, work + "/small.curl", work + "/curl.log");
    double curlLarge = RunCurl(curl, work + "/large.curl", work + "/curl.log");

    kill(server, SIGTERM);
    WaitExit(server);

    const double mb = static_cast<double>(kLargeSize) / 1e6;
    std::printf("small files: %d of %d bytes, %d connections\n", kSmallFiles, kSmallSize, kConnections);
    std::printf("  quarn: %8.0f requests/s  (%.2f s, %zu failed, %llu bytes)\n", kSmallFiles / ourSmall, ourSmall,
                small10.failed, small10.bytes);
    if (curlSmall > 0)
        std::printf("  curl:  %8.0f requests/s  (%.2f s)\n", kSmallFiles / curlSmall, curlSmall);
    std::printf("large file: %.0f MB, spilled to disk past 4 MiB\n", mb);
    std::printf("  quarn: %8.1f MB/s  (%.2f s, %zu failed, %llu bytes)\n", mb / ourLarge, ourLarge, large.failed,
                large.bytes);
    std::printf("  quarn: %8.1f MB/s  kept in memory (%.2f s, %zu failed)\n", mb / ourMemory, ourMemory,
                inMemory.failed);
    if (curlLarge > 0)
        std::printf("  curl:  %8.1f MB/s  (%.2f s)\n", mb / curlLarge, curlLarge);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return small10.failed || large.failed || inMemory.failed ||
           large.bytes != static_cast<unsigned long long>(kLargeSize);
}
