// Starting and waiting for tool_regwriter, the second process of the registry tests. Its
// binary sits beside the test programs.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

inline std::string ToolPath()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return self.substr(0, self.rfind('/') + 1) + "tool_regwriter";
}

// Starts the tool with the arguments and this environment; -1 when it cannot be started.
inline pid_t StartTool(const std::vector<std::string>& args)
{
    std::vector<std::string> all{ToolPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// Its exit status (128 when it did not exit).
inline int WaitTool(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// True, with the status, once it has exited; never waits.
inline bool Exited(pid_t pid, int& code)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return false;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return true;
}
