// A stand-in for the main program, started by the scheduler's run tests. It appends one record
// per run to "<project path>.runs": its argument vector, QUARN_SHOWCMD, how many descriptors it
// inherited, its scheduling policy (as sched_getscheduler and /proc/self/sched tell it), when it
// started and ended (monotonic milliseconds) and whether another run held the project file
// meanwhile. What it does is read from the project file, "key=value" lines:
//   sleep_ms=N   how long the run lasts (default 100)
//   hold=PATH    then it also waits until PATH exists (at most ten minutes)
//   result=TEXT  the Result value (default "Done"); error=N the Error value (default 0)
//   nokey=1      write no result key
//   signal=1     die by SIGKILL after writing the key
//   exit=N       the exit code (default 0)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "scheduler/regpath.h"
#include "tests/support/procinfo.h"

namespace
{

long long NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Control(const std::string& control, const char* key, const char* fallback)
{
    const std::string prefix = std::string(key) + "=";
    size_t at = 0;
    while (at < control.size()) {
        size_t end = control.find('\n', at);
        if (end == std::string::npos)
            end = control.size();
        if (control.compare(at, prefix.size(), prefix) == 0)
            return control.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const long long start = NowMs();
    const int inherited = quarntest::InheritedDescriptors();
    const int policy = sched_getscheduler(0);
    const int procPolicy = quarntest::SchedPolicyFromProc("/proc/self/sched");
    if (argc < 2)
        return 2;
    const std::string project = argv[argc - 1];
    std::string control;
    const int projectFd = open(project.c_str(), O_RDONLY | O_CLOEXEC);
    bool overlap = false;
    if (projectFd >= 0) {
        char buffer[4096];
        const ssize_t n = read(projectFd, buffer, sizeof buffer);
        if (n > 0)
            control.assign(buffer, static_cast<size_t>(n));
        // Another run of the same project would hold the lock now.
        overlap = flock(projectFd, LOCK_EX | LOCK_NB) != 0;
    }
    long slot = -1;
    for (int i = 1; i < argc - 1; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == 's')
            slot = std::strtol(argv[i] + 2, nullptr, 10);
    }

    usleep(static_cast<useconds_t>(std::atol(Control(control, "sleep_ms", "100").c_str()) * 1000));
    const std::string hold = Control(control, "hold", "");
    for (long long until = NowMs() + 600000; !hold.empty() && access(hold.c_str(), F_OK) != 0 && NowMs() < until;)
        usleep(10000);

    const char* show = std::getenv("QUARN_SHOWCMD");
    std::string record = "RUN\n" + quarntest::RecordField("argc", std::to_string(argc));
    for (int i = 0; i < argc; ++i)
        record += quarntest::RecordField("arg", argv[i]);
    record += quarntest::RecordField("show", show ? show : "(unset)");
    record += quarntest::RecordField("inherited", std::to_string(inherited));
    record += quarntest::RecordField("policy", std::to_string(policy));
    record += quarntest::RecordField("procpolicy", std::to_string(procPolicy));
    record += quarntest::RecordField("overlap", overlap ? "1" : "0");
    record += quarntest::RecordField("start", std::to_string(start));
    record += quarntest::RecordField("end", std::to_string(NowMs()));
    record += "END\n";
    const std::string log = project + ".runs";
    const int logFd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (logFd >= 0) {
        if (write(logFd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
            std::perror("fakequarn: log");
        close(logFd);
    }

    if (Control(control, "nokey", "0") != "1" && slot >= 0) {
        const std::string key = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule" + std::to_string(slot) + "\\";
        const std::string result = Control(control, "result", "Done");
        RegWritePathString(HKEY_LOCAL_MACHINE, CStrRef((key + "Project").c_str()), CStrRef(project.c_str()));
        RegWritePathString(HKEY_LOCAL_MACHINE, CStrRef((key + "Result").c_str()),
                           CStrRef(result.empty() ? " " : result.c_str()));
        RegWritePathDword(HKEY_LOCAL_MACHINE, CStrRef((key + "Error").c_str()),
                          static_cast<uint32_t>(std::atol(Control(control, "error", "0").c_str())));
    }
    if (projectFd >= 0)
        close(projectFd); // releases the lock only after the key is written
    if (Control(control, "signal", "0") == "1")
        raise(SIGKILL);
    return std::atoi(Control(control, "exit", "0").c_str());
}
