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
// With -w (the new-project wizard, started by New... as "-s255 -w") there is no project: it
// appends its arguments and QUARN_SHOWCMD as one line to $QUARN_FAKE_LOG, waits
// $QUARN_FAKE_SLEEP_MS (default 200) and leaves $QUARN_FAKE_PROJECT as the slot's "Project" (a
// single blank when that is empty, as the main program writes an empty text; no key when unset).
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

std::string ResultKey(long slot)
{
    return "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule" + std::to_string(slot) + "\\";
}

int WizardFlow(int argc, char** argv, long slot)
{
    if (const char* log = std::getenv("QUARN_FAKE_LOG")) {
        std::string line;
        for (int i = 1; i < argc; ++i)
            line += std::string(i > 1 ? " " : "") + argv[i];
        const char* show = std::getenv("QUARN_SHOWCMD");
        line += std::string("|") + (show ? show : "(unset)") + "\n";
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                std::perror("fakequarn: log");
            close(fd);
        }
    }
    const char* sleep = std::getenv("QUARN_FAKE_SLEEP_MS");
    usleep(static_cast<useconds_t>((sleep ? std::atol(sleep) : 200) * 1000));
    const char* project = std::getenv("QUARN_FAKE_PROJECT");
    if (project && slot >= 0) {
        const std::string key = ResultKey(slot);
        RegWritePathString(HKEY_LOCAL_MACHINE, CStrRef((key + "Project").c_str()), CStrRef(*project ? project : " "));
        RegWritePathString(HKEY_LOCAL_MACHINE, CStrRef((key + "Result").c_str()), CStrRef("saved"));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-w") == 0) {
            long slot = -1;
            for (int j = 1; j < argc; ++j) {
                if (argv[j][0] == '-' && argv[j][1] == 's')
                    slot = std::strtol(argv[j] + 2, nullptr, 10);
            }
            return WizardFlow(argc, argv, slot);
        }
    }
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
        const std::string key = ResultKey(slot);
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
