#include "scheduler/runprocess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "scheduler/maindoc.h"

extern char** environ;

namespace
{

bool HasNul(const CStrRef& text)
{
    return text.Length() && std::memchr(text.Data(), 0, text.Length()) != nullptr;
}

bool IsShowVariable(const CStrRef& entry)
{
    static const char kName[] = "QUARN_SHOWCMD=";
    return entry.Length() >= sizeof kName - 1 && std::memcmp(entry.Data(), kName, sizeof kName - 1) == 0;
}

} // namespace

void CopyEnvironment(CDynArray<CDynString>& environment)
{
    environment.RemoveAll();
    for (char** e = environ; e && *e; ++e)
        environment.InsertAt(static_cast<int>(environment.GetCount()), CDynString(*e));
}

int RunProgramAndWait(const CStrRef& program, const CDynArray<CDynString>& arguments,
                      const CDynArray<CDynString>& environment, int showState)
{
    if (program.IsEmpty() || HasNul(program))
        return RUN_END_NOT_STARTED;
    // Owned copies, each terminated, so that the pointers below stay put.
    std::vector<std::string> texts;
    texts.emplace_back(program.Data(), program.Length());
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) {
        if (HasNul(arguments[i]))
            return RUN_END_NOT_STARTED;
        texts.emplace_back(arguments[i].Length() ? arguments[i].Data() : "", arguments[i].Length());
    }
    const size_t argc = texts.size();
    for (uint32_t i = 0; i < environment.GetCount(); ++i) {
        const CDynString& entry = environment[i];
        if (!IsShowVariable(entry) && !HasNul(entry) && entry.Length())
            texts.emplace_back(entry.Data(), entry.Length());
    }
    texts.push_back("QUARN_SHOWCMD=" + std::to_string(showState));
    std::vector<char*> argv, envp;
    for (size_t i = 0; i < texts.size(); ++i)
        (i < argc ? argv : envp).push_back(&texts[i][0]);
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return RUN_END_NOT_STARTED;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return RUN_END_NOT_STARTED;
    }
    // Nothing but the standard descriptors reaches the child, whatever was opened without
    // close-on-exec; signals start unblocked and at their defaults.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return RUN_END_NOT_STARTED;

    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return RUN_END_KILLED; // the child's end cannot be known: not a success
    if (WIFEXITED(status))
        return RUN_END_EXITED;
    return RUN_END_KILLED;
}
