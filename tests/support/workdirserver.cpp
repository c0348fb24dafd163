#include "tests/support/workdirserver.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

namespace quarntest
{

namespace
{

// The socket inodes of the listening IPv4 TCP sockets on port.
std::set<unsigned long> ListeningInodes(int port)
{
    std::set<unsigned long> inodes;
    FILE* file = fopen("/proc/net/tcp", "re");
    if (!file)
        return inodes;
    char line[512];
    if (!fgets(line, sizeof line, file)) { // the column titles
        fclose(file);
        return inodes;
    }
    while (fgets(line, sizeof line, file)) {
        unsigned localPort = 0, state = 0;
        unsigned long inode = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        if (sscanf(line, " %*d: %*x:%x %*x:%*x %x %*x:%*x %*x:%*x %*x %*u %*d %lu", &localPort, &state, &inode) == 3 &&
            static_cast<int>(localPort) == port && state == 0x0A && inode != 0)
            inodes.insert(inode);
    }
    fclose(file);
    return inodes;
}

// True when the process holds one of the sockets. A process whose descriptors cannot be read
// (one that made itself undumpable) counts as holding them: then only its being alive is known.
bool HoldsSocket(int pid, const std::set<unsigned long>& inodes)
{
    if (inodes.empty())
        return false;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return errno == EACCES;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        char target[64];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if (sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.count(inode)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// True when the child has ended; it is not reaped, so that its owner still waits for it.
bool HasEnded(int pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

} // namespace

bool WaitUntilListening(int pid, int port, int waitMs)
{
    if (pid <= 0 || port <= 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (HasEnded(pid))
            return false;
        if (HoldsSocket(pid, ListeningInodes(port)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

WorkDirServer::WorkDirServer(const char* prefix)
{
    std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()))
        m_work = name.data();
}

WorkDirServer::~WorkDirServer()
{
    m_process.Stop();
    if (!m_work.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_work, ec);
    }
}

} // namespace quarntest
