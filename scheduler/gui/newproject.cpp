/*
 * Starts the main program to create a project and hands back the path it leaves in the registry. A
 * worker thread waits for the program while the calling thread pumps messages, and g_waiting is
 * set for that time so that the frame's timer starts no runs.
 */
#include "scheduler/gui/newproject.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/message.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "scheduler/maindoc.h"
#include "scheduler/regpath.h"
#include "scheduler/runcontext.h"
#include "scheduler/runprocess.h"

namespace
{

bool g_waiting = false;

struct NewProjectRun {
    CDynString program;
    CDynArray<CDynString> arguments;
    std::vector<std::string> environment;
    std::atomic<int> how{RUN_END_NOT_STARTED};
    std::atomic<bool> done{false};
};

bool Add(CDynArray<CDynString>& list, const char* text)
{
    return list.InsertAt(static_cast<int>(list.GetCount()), CDynString(text)) >= 0;
}

} // namespace

bool IsWaitingForNewProject()
{
    return g_waiting;
}

bool RunNewProjectFlow(CDynString& project)
{
    // Shared with the worker's lambda, so the record lives until both sides have let go of it.
    auto run = std::make_shared<NewProjectRun>();
    run->program = GetMainProgramPath();
    bool started = Add(run->arguments, "-s255") && Add(run->arguments, "-w");
    try {
        run->environment = CurrentEnvironment();
    } catch (const std::bad_alloc&) {
        started = false;
    }
    if (started) {
        g_waiting = true;
        // The program is waited for on a worker, so that this thread can keep its windows drawn.
        started = StartWorkerThread([run]() {
            // The result is stored before done is set, so the loop below, once it sees done, reads
            // the final value.
            run->how = RunProgramAndWait(run->program, run->arguments, run->environment, SW_HIDE);
            run->done = true;
        });
        while (started && !run->done)
            WaitAndPumpMessages(50);
        g_waiting = false;
        started = started && run->how != RUN_END_NOT_STARTED;
    }
    const CDynString key = ScheduleResultKey(NEW_PROJECT_SLOT);
    project = RegReadPathString(HKEY_LOCAL_MACHINE, Concat(key, CStrRef("Project")));
    if (project.Length() == 1 && project[0] == ' ')
        project.Empty();
    // Deleted after reading, so that a later call cannot pick up this project's path again.
    RegDeletePathKey(HKEY_LOCAL_MACHINE, key);
    return started;
}
