// Starting children and waiting for them (process.h).
#include "platform/process.h"
#include "platform/datetime.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/thread.h"

extern char** environ;

namespace
{

// The = is part of the prefix, so a longer name such as QUARN_SHOWCMDX does not match in
// IsShowEntry.
const char kShowName[] = "QUARN_SHOWCMD=";

// Arguments, environment and paths are handed on as C strings, which end at the first NUL;
// SpawnProcess refuses such texts rather than pass them on cut short.
bool HasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

bool IsShowEntry(const std::string& entry)
{
    return entry.compare(0, sizeof kShowName - 1, kShowName) == 0;
}

// A status that is neither an exit nor a signal leaves the default, Lost.
ProcessExit FromStatus(int status)
{
    ProcessExit end;
    if (WIFEXITED(status)) {
        end.how = ProcessEnd::Exited;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.how = ProcessEnd::Signalled;
        end.code = WTERMSIG(status);
    }
    return end;
}

// One look at the child: 1 ended (end set), 0 still running, -1 not a child.
int Reap(pid_t pid, ProcessExit& end, int flags)
{
    int status = 0;
    pid_t got;
    // A signal handler can interrupt waitpid before it has an answer. Without the retry, a running
    // child would be reported as Lost.
    do {
        got = waitpid(pid, &status, flags);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return 0;
    // waitpid failed, for instance because the child was reaped earlier. end is reset so that no
    // older result stays in it.
    if (got != pid) {
        end = ProcessExit();
        return -1;
    }
    end = FromStatus(status);
    return 1;
}

// Holds what posix_spawn needs and releases it however the call ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool haveActions = false;
    bool haveAttributes = false;
    // Destroys just what was initialised, as the flags record, so SpawnProcess can return early at
    // any step.
    ~SpawnSetup()
    {
        if (haveActions)
            posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes)
            posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

int GetStartupShowCommand()
{
    const char* value = std::getenv("QUARN_SHOWCMD");
    // Takes exactly one character from 0 to 3; an empty value, "7" or "03" falls through to
    // SW_SHOWNORMAL.
    if (value && value[0] >= '0' && value[0] <= '3' && value[1] == '\0')
        return value[0] - '0';
    return SW_SHOWNORMAL;
}

std::vector<std::string> CurrentEnvironment()
{
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e)
        entries.emplace_back(*e);
    return entries;
}

pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    if (argv.empty() || argv[0].empty()) {
        errno = ENOENT;
        return -1;
    }
    // An environment that is set but empty is passed on as empty; just an unset one is replaced by
    // this process's own. The local copy may be changed freely below.
    std::vector<std::string> environment = options.environment ? *options.environment : CurrentEnvironment();
    if (options.showCommand >= 0) {
        std::vector<std::string> kept;
        // Every earlier entry is dropped before the new one is added, so the child finds a single
        // value: showCommand 3 leaves just QUARN_SHOWCMD=3.
        for (std::string& entry : environment) {
            if (!IsShowEntry(entry))
                kept.push_back(std::move(entry));
        }
        kept.push_back(kShowName + std::to_string(options.showCommand));
        environment.swap(kept);
    }
    for (const std::string& text : argv) {
        if (HasNul(text)) {
            errno = EINVAL;
            return -1;
        }
    }
    for (const std::string& text : environment) {
        if (HasNul(text)) {
            errno = EINVAL;
            return -1;
        }
    }
    if (HasNul(options.inputPath) || HasNul(options.outputPath) || HasNul(options.workingFolder)) {
        errno = EINVAL;
        return -1;
    }
    // These arrays hold pointers into the strings of argv and environment, so neither may change
    // until posix_spawn has returned. Each ends with the null pointer that marks its end.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    SpawnSetup setup;
    // The posix_spawn family returns its error number instead of setting errno. rc carries the
    // first failure past the remaining steps, and it is copied to errno at the end.
    int rc = posix_spawn_file_actions_init(&setup.actions);
    setup.haveActions = rc == 0;
    if (rc == 0) {
        rc = posix_spawnattr_init(&setup.attributes);
        setup.haveAttributes = rc == 0;
    }
    // The child carries out the file actions in the order they are added. The files are opened
    // before the change of folder, so relative input and output paths start from this process's
    // folder, while a relative argv[0] is resolved in the new one.
    if (rc == 0 && !options.inputPath.empty())
        rc = posix_spawn_file_actions_addopen(&setup.actions, 0, options.inputPath.c_str(), O_RDONLY, 0);
    if (rc == 0 && !options.outputPath.empty()) {
        // Descriptor 2 becomes a duplicate of 1, so output and error share one open file, and
        // O_APPEND puts each write at its end.
        rc = posix_spawn_file_actions_addopen(&setup.actions, 1, options.outputPath.c_str(),
                                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (rc == 0)
            rc = posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
    }
    // Nothing but the standard descriptors reaches the child.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (rc == 0 && !options.workingFolder.empty())
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingFolder.c_str());
    // Blocked and ignored signals are inherited across exec. Without this reset, a child of a
    // thread that blocks SIGTERM could not be ended by StopProcess's first signal.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, sig);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    // The mask and the default set take effect just when their flags are set here.
    if (rc == 0)
        rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    // A child takes the scheduling policy of the thread that starts it, and a child of a thread at
    // idle priority could never leave it: such threads have the helper start it.
    pid_t pid = -1;
    // The lambda writes rc and pid by reference and both are read right after, so the call must
    // not return before it has run.
    RunAtNormalPriority(
        [&] { rc = posix_spawn(&pid, args[0], &setup.actions, &setup.attributes, args.data(), envp.data()); });
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

ProcessExit WaitProcess(pid_t pid)
{
    ProcessExit end;
    // To waitpid, 0 or a negative number means a group or any child, so such a pid is not passed
    // on and the result stays Lost.
    if (pid > 0)
        Reap(pid, end, 0);
    return end;
}

bool WaitProcessFor(pid_t pid, int timeoutMs, ProcessExit& end)
{
    if (pid <= 0) {
        end = ProcessExit();
        return true;
    }
    // Looks once before any waiting, so a timeout of 0 still reaps a child that has ended. A pid
    // that is not a child gives -1, which counts as ended, with end set to Lost.
    const int now = Reap(pid, end, WNOHANG);
    if (now != 0 || timeoutMs <= 0)
        return now != 0;
    const long long deadline = GetMonotonicMs() + timeoutMs;
    // A descriptor that becomes readable when the child ends; without one, look every 10 ms.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        // Worked out anew each round, since poll or usleep can return early. Without pidFd, a
        // timeout of 25 ms sleeps about 10, 10 and 5 ms.
        const long long left = deadline - GetMonotonicMs();
        if (left <= 0)
            break;
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        } else {
            usleep(static_cast<useconds_t>((left < 10 ? left : 10) * 1000));
        }
        // The result of poll is not needed: this look decides whether the child has ended,
        // whatever woke the loop.
        const int state = Reap(pid, end, WNOHANG);
        if (state != 0) {
            if (pidFd >= 0)
                close(pidFd);
            return true;
        }
    }
    if (pidFd >= 0)
        close(pidFd);
    return false;
}

ProcessExit StopProcess(pid_t pid, int graceMs)
{
    ProcessExit end;
    if (pid <= 0)
        return end;
    // An ended child keeps its pid until it is reaped. Looking first means that no signal goes to
    // a pid that is no longer a child and may have been given to another process.
    if (WaitProcessFor(pid, 0, end))
        return end;
    kill(pid, SIGTERM);
    if (WaitProcessFor(pid, graceMs, end))
        return end;
    // SIGKILL cannot be caught or ignored, so the wait that follows needs no time limit of its
    // own.
    kill(pid, SIGKILL);
    return WaitProcess(pid);
}

bool StartDetachedProcess(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    const pid_t pid = SpawnProcess(argv, options);
    if (pid <= 0)
        return false;
    // This thread owns the reaping, and the pid is not given to the caller, so no second wait
    // competes for the exit status.
    std::thread([pid]() { WaitProcess(pid); }).detach();
    return true;
}
