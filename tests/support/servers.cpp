/*
 * Holds the groundwork for tests that talk to real servers: finding a port and a program, filling
 * in a configuration template, and owning a child process. NginxServer puts these together: its
 * constructor makes a work folder, Start writes the configuration and launches nginx on up to five
 * ports in turn, and the destructor stops the process and deletes the folder. Log reads files in
 * that folder, so fetch it while the object lives.
 */
#include "tests/support/servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "tests/support/testenv.h"
#include "tests/support/workdirserver.h"

namespace quarntest
{

int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    addr.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    // Closing gives the port up again, so another process can take it before the caller's server
    // binds it; the Start methods retry for that reason.
    close(fd);
    return port;
}

int ListenOnLoopback(int backlog, int& port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // The steps run left to right and stop at the first failure. Unlike FreePort, success keeps
    // the socket open, so the port stays taken; the caller must close the descriptor. On failure
    // port is left unchanged.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(sa.sin_port);
    return fd;
}

bool WaitForPort(int port, int timeoutMs)
{
    // The steady clock keeps the limit right even when the system time is changed during the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try uses a new socket, since one whose connect failed cannot portably be used
        // again.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string FindProgram(const std::string& name)
{
    // The first executable match wins, so /usr/sbin comes before /usr/local/bin. PATH is not
    // consulted.
    const char* dirs[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"};
    for (const char* d : dirs) {
        std::string p = std::string(d) + "/" + name;
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    return std::string();
}

ServerProcess::~ServerProcess()
{
    Stop();
}

bool ServerProcess::Start(const std::vector<std::string>& argv, const std::string& logPath)
{
    // Ends an earlier child first, so one object owns at most one process and no pid is lost.
    Stop();
    SpawnOptions options;
    options.inputPath = "/dev/null";
    options.outputPath = logPath;
    const pid_t pid = SpawnProcess(argv, options);
    if (pid <= 0)
        return false;
    m_pid = pid;
    return true;
}

void ServerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    StopProcess(m_pid, 1000);
    // Forgetting the pid makes a second Stop, such as the destructor's, do nothing instead of
    // signalling a process that was later given the same number.
    m_pid = -1;
}

std::string Substitute(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& kv : values) {
        std::string key = "@" + kv.first + "@";
        // The search goes on behind the inserted value, so a value that contains its own key
        // cannot loop forever. With PORT as 8080, "listen @PORT@;" becomes "listen 8080;". Pairs
        // are applied in order, so a later pair also replaces its key inside values inserted
        // earlier.
        for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + kv.second.size()))
            text.replace(pos, key.size(), kv.second);
    }
    return text;
}

NginxServer::NginxServer()
{
    char templ[] = "/tmp/quarn-nginx-XXXXXX";
    if (mkdtemp(templ))
        m_work = templ;
}

NginxServer::~NginxServer()
{
    m_process.Stop();
    if (!m_work.empty()) {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_work, ec);
    }
}

bool NginxServer::Start(const std::string& rootDir, const std::string& extraServerConfig)
{
    std::string nginx = FindProgram("nginx");
    if (nginx.empty() || m_work.empty())
        return false;
    std::string templ = ReadFile(FixturePath("support/nginx.conf.in"));
    if (templ.empty())
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreePort();
        // EXTRA comes last, so placeholders such as @PORT@ inside extraServerConfig stay as
        // written.
        std::string conf = Substitute(
            templ,
            {{"PORT", std::to_string(m_port)}, {"ROOT", rootDir}, {"WORK", m_work}, {"EXTRA", extraServerConfig}});
        if (!WriteFile(m_work + "/nginx.conf", conf))
            return false;
        // The -e option names the log nginx uses before it has read its configuration, so early
        // errors also reach the file that Log returns.
        if (!m_process.Start({nginx, "-p", m_work, "-c", m_work + "/nginx.conf", "-e", m_work + "/error.log"},
                             m_work + "/run.log"))
            return false;
        // Only nginx itself listening counts: another test may have taken the port after FreePort.
        if (WaitUntilListening(m_process.Pid(), m_port, 5000))
            return true;
        m_process.Stop(); // the port was taken in between, or the configuration failed
    }
    return false;
}

std::string NginxServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string NginxServer::Log() const
{
    return ReadFile(m_work + "/error.log") + ReadFile(m_work + "/run.log");
}

} // namespace quarntest
