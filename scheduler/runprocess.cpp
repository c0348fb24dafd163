/*
 * Turns a program and its arguments into an argument vector, starts the process and blocks the
 * calling thread until it ends.
 */
#include "scheduler/runprocess.h"

#include "platform/process.h"
#include "scheduler/maindoc.h"

namespace
{

std::string Text(const CStrRef& text)
{
    // Copies by length, so a NUL byte inside the text reaches SpawnProcess instead of silently
    // cutting the argument short.
    return text.Length() ? std::string(text.Data(), text.Length()) : std::string();
}

} // namespace

int RunProgramAndWait(const CStrRef& program, const CDynArray<CDynString>& arguments,
                      const std::vector<std::string>& environment, int showCommand)
{
    std::vector<std::string> argv;
    argv.push_back(Text(program));
    for (uint32_t i = 0; i < arguments.GetCount(); ++i)
        argv.push_back(Text(arguments[i]));
    SpawnOptions options;
    options.environment = environment;
    options.showCommand = showCommand;
    const pid_t pid = SpawnProcess(argv, options);
    // Must come before the wait, since 0 or a negative number names no single child.
    if (pid <= 0)
        return RUN_END_NOT_STARTED;
    // The exit code is not looked at: a child that exits with an error still counts as
    // RUN_END_EXITED.
    const ProcessExit end = WaitProcess(pid);
    // A child whose end cannot be known did not succeed either.
    return end.how == ProcessEnd::Exited ? RUN_END_EXITED : RUN_END_KILLED;
}
