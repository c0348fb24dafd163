// Helpers the network benchmarks share: CPU times, the programs they start (nginx, curl) found
// and started with an argument vector, free loopback ports, and the large test file with its
// comparison.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace bench
{

inline double CpuSeconds(const rusage& u)
{
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of this process so far, every thread included.
inline double OwnCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

inline std::string FindProgram(const char* name)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/bin", "/sbin", "/bin"}) {
        std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Starts a program with an argument vector (no shell), its output appended to log.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& log)
{
    SpawnOptions options;
    options.outputPath = log;
    return SpawnProcess(args, options);
}

// The child's exit code, -1 when it did not exit normally; its CPU use into *usage when given.
inline int WaitExit(pid_t pid, rusage* usage = nullptr)
{
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid)
        return -1;
    if (usage)
        *usage = u;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int FreePort()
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

// A socket connected to port on 127.0.0.1, or -1.
inline int ConnectLoopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool WaitForPort(int port)
{
    for (int i = 0; i < 500; ++i) {
        const int fd = ConnectLoopback(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline bool FileEquals(const std::string& path, const std::string& expected)
{
    std::ifstream in(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    size_t at = 0;
    while (in) {
        in.read(&block[0], static_cast<std::streamsize>(block.size()));
        size_t n = static_cast<size_t>(in.gcount());
        if (n == 0)
            break;
        if (at + n > expected.size() || std::memcmp(block.data(), expected.data() + at, n) != 0)
            return false;
        at += n;
    }
    return at == expected.size();
}

// The large file's bytes: no block repeats within the file.
inline std::string LargeFile(long long size)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    std::uint32_t x = 2463534242u;
    for (size_t i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

} // namespace bench
