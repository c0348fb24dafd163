#include "scheduler/runcontext.h"

#include <atomic>
#include <mutex>
#include <unistd.h>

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
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof self)
        return CDynString();
    CStrRef path(self, static_cast<uint32_t>(n));
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CDynString() : CDynString(path.Mid(0, slash + 1));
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
        if (!ProgramPathSetting().IsEmpty())
            return ProgramPathSetting();
    }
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
