/*
 * Keeps the process-wide state that the application sets and the run threads read. The flags and
 * the window handle are separate atomics, so each is consistent by itself but two of them read in
 * a row may belong to different moments. The program path is a string and needs a mutex instead.
 */
#include "scheduler/runcontext.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/programpaths.h"

namespace
{

std::atomic<bool> g_starting{false};
std::atomic<bool> g_activated{false};
std::atomic<bool> g_suspended{false};
std::atomic<HWND> g_mainWindow{0};

std::mutex& PathLock()
{
    static std::mutex lock;
    return lock;
}

CDynString& ProgramPathSetting()
{
    static CDynString path;
    return path;
}

} // namespace

void SetSchedulerStarting(bool starting)
{
    g_starting.store(starting);
}

bool IsSchedulerStarting()
{
    return g_starting.load();
}

void SetSchedulerActivated(bool activated)
{
    g_activated.store(activated);
}

bool IsSchedulerActivated()
{
    return g_activated.load();
}

void SetSchedulerSuspended(bool suspended)
{
    g_suspended.store(suspended);
}

bool IsSchedulerSuspended()
{
    return g_suspended.load();
}

CDynString GetProgramFolder()
{
    const std::string folder = ProgramFolder();
    return CDynString(folder.data(), static_cast<uint32_t>(folder.size()));
}

void SetMainProgramPath(const CStrRef& path)
{
    std::lock_guard<std::mutex> hold(PathLock());
    ProgramPathSetting() = path;
}

CDynString GetMainProgramPath()
{
    {
        std::lock_guard<std::mutex> hold(PathLock());
        // The returned copy is made before the guard is released, so a concurrent
        // SetMainProgramPath cannot change the string halfway through.
        if (!ProgramPathSetting().IsEmpty())
            return ProgramPathSetting();
    }
    // The default is worked out on each call and not stored, so setting an empty path brings it
    // back.
    return Concat(GetProgramFolder(), CStrRef("quarn"));
}

void PublishMainWindow(HWND window)
{
    g_mainWindow.store(window);
}

HWND GetMainWindow()
{
    return g_mainWindow.load();
}
