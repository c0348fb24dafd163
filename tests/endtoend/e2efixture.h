// What the end-to-end tests share: the scheduler's windows in this process with the real main
// program beside them (build/bin/quarn) and a private profile for both, a deadline that stops any
// main program this process started that outlives it, the window made wide for a picture, and the
// schedule as last saved.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/tray.h"
#include "platform/registry.h"
#include "scheduler/regpath.h"
#include "scheduler/runcontext.h"
#include "tests/endtoend/projects.h"
#include "tests/scheduler_gui/schedfixture.h"

namespace e2etest
{

inline std::string MainProgram()
{
    return std::string(QUARN_BINARY_DIR) + "/bin/quarn";
}

// The children of the process (this one by default) whose program is the main program.
inline std::vector<pid_t> MainProgramChildren(pid_t parent = getpid())
{
    std::vector<pid_t> found;
    std::error_code ec;
    const std::string program = std::filesystem::weakly_canonical(MainProgram(), ec).string();
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (struct dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        const std::string stat = quarntest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        if (std::atol(stat.c_str() + close + 4) != parent)
            continue;
        const std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
        if (!ec && exe == program)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Kills, by process id, every main program this process started that still runs when the
// deadline passes, so that a program that never ends fails its test instead of hanging it. Its
// waiter (the scheduler's run thread) then reaps it.
class Deadline
{
public:
    explicit Deadline(int seconds)
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
                return;
            for (pid_t pid : MainProgramChildren()) {
                kill(pid, SIGKILL);
                ++m_killed;
            }
        });
    }
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    int Killed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_killed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    int m_killed = 0;
    std::thread m_thread;
};

class EndToEnd : public schedtest::SchedulerApp
{
protected:
    void SetUp() override
    {
        SchedulerApp::SetUp();
        struct stat st;
        ASSERT_EQ(stat(MainProgram().c_str(), &st), 0) << "build quarn first: " << MainProgram();
        SetMainProgramPath(CStrRef(MainProgram().c_str()));
        std::remove(ScheduleFilePath().c_str());
        RegStoreDeleteKey(HKEY_CURRENT_USER, "Software");
        RegStoreDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
        RemoveAutostartEntry(kInstanceName);
        // The main program's proxy was looked for already: its first start would report it.
        RegStoreWrite(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\Proxy", "Checked", REG_DWORD,
                      RegDwordBytes(1));
        CTrayIcon::OverrideTrayAvailable(1);
    }
    void TearDown() override
    {
        EndApp();
        EXPECT_EQ(deadline.Killed(), 0) << "a main program did not end by itself";
        CTrayIcon::OverrideTrayAvailable(-1);
        SetMainProgramPath(CStrRef());
        SchedulerApp::TearDown();
    }

    // The window shown, wide enough, with columns wide enough for whole texts (as a user would
    // drag them), for a picture.
    void ShowWide()
    {
        app->Frame()->ShowAndRaise();
        app->Frame()->resize(1400, 260);
        const int widths[SCHEDULE_COLUMN_COUNT] = {110, 200, 240, 120, 130, 590};
        for (int column = 0; column < SCHEDULE_COLUMN_COUNT; ++column)
            app->Frame()->List()->SetColumnWidth(column, widths[column]);
    }
    // The schedule as the scheduler last saved it.
    std::unique_ptr<CMainDoc> SavedSchedule() const
    {
        auto saved = std::make_unique<CMainDoc>();
        saved->SetPathName(CStrRef(ScheduleFilePath().c_str()));
        EXPECT_TRUE(saved->Load(CTimeValue::GetCurrentTime()));
        return saved;
    }

    // Every process a test starts ends within three minutes, or is stopped.
    Deadline deadline{180};
    quarntest::TempDir dir{"quarn-e2e"};
};

inline bool HasResultKey(uint32_t slot)
{
    const CDynString key = ScheduleResultKey(slot);
    return RegStoreKeyExists(HKEY_LOCAL_MACHINE, std::string(key.Data(), key.Length() - 1));
}

} // namespace e2etest
