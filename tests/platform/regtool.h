// Starting and waiting for tool_regwriter, the second process of the registry tests. Its
// binary sits beside the test programs.
#pragma once

#include <string>
#include <vector>

#include <unistd.h>

#include "platform/process.h"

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
    return SpawnProcess(all);
}

// Its exit status (128 when it did not exit).
inline int WaitTool(pid_t pid)
{
    const ProcessExit end = WaitProcess(pid);
    return end.how == ProcessEnd::Exited ? end.code : 128;
}

// True, with the status, once it has exited; never waits.
inline bool Exited(pid_t pid, int& code)
{
    ProcessExit end;
    if (!WaitProcessFor(pid, 0, end))
        return false;
    code = end.how == ProcessEnd::Exited ? end.code : 128;
    return true;
}
