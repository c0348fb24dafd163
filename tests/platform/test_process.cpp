// ctest-label: thread
// Processes for real: children started with tool_process, which reports what it was given;
// the single instance with two and more copies of tool_process; autostart entries byte for byte
// and read back by a real desktop launcher (gio).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/message.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "tests/platform/rawrequest.h"
#include "tests/support/procinfo.h"
#include "tests/support/testenv.h"

// These tests start real processes and compare what the children record with what was asked for.
// The children append to report or log files in a temporary folder, and the tests read those files
// after waiting for an exit or polling for a line. The single-instance tests run several copies
// against one lock and socket, and each copy has to be ready before the next step. Autostart
// entries are compared as text and then launched by gio. Environment variables belong to the whole
// test process, so tests that set them also clear them.
extern char** environ;

namespace
{

const std::string kTool = std::string(QUARN_BINARY_DIR) + "/tests/tool_process";
// Generous: these wait for other processes, which a loaded machine may starve for long.
constexpr int kPatienceMs = 120000;

using Report = quarntest::RunRecord;

// A path with no file yet gives an empty list, which lets callers poll for the first record and
// check that nothing ran. Several children given the same path add their records in the order they
// ran.
std::vector<Report> ReadReports(const std::string& path)
{
    return quarntest::ParseRunRecords(quarntest::ReadFile(path));
}

// The condition is tested before the clock, so it is checked at least once even with a timeout of
// zero, and a condition that comes true during the last sleep still counts as success. The steady
// clock keeps changes of the system time out of the limit.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = kPatienceMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class ProcessTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a tool that was not built
    // gives one clear message and not a row of failed starts.
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(stat(kTool.c_str(), &st), 0) << "build tool_process first: " << kTool;
    }
    quarntest::TempDir dir;
};

TEST_F(ProcessTest, ChildGetsItsArgumentVectorWholeAndNoDescriptors)
{
    const std::string report = dir.File("report");
    // A shell would split, expand or drop these words. The child must report the same vector, with
    // the empty argument and the line break intact, which holds only when no shell or joined
    // command line comes between.
    const std::vector<std::string> argv = {
        kTool, "report", report, "two words", "it's \"quoted\"", "$(rm -rf x); `y`", "", "line\nbreak", "-s3", "*"};
    // A descriptor opened without close-on-exec must not reach the child.
    const int leaked = open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which the child has in any case. A lower number
    // here would make the check for inherited descriptors meaningless.
    ASSERT_GE(leaked, 3);
    setenv("QUARN_SHOWCMD", "9", 1);
    setenv("QUARN_TEST_VAR", "inherited", 1);
    SpawnOptions options;
    options.showCommand = SW_SHOWMINIMIZED;
    options.inputPath = "/dev/null";
    options.outputPath = dir.File("output");
    const pid_t pid = SpawnProcess(argv, options);
    // The descriptor must stay open until the child has started, or there would be nothing for it
    // to inherit.
    close(leaked);
    unsetenv("QUARN_SHOWCMD");
    unsetenv("QUARN_TEST_VAR");
    ASSERT_GT(pid, 0);
    const ProcessExit end = WaitProcess(pid);
    EXPECT_TRUE(end.Succeeded());
    const std::vector<Report> reports = ReadReports(report);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].args, argv);
    EXPECT_EQ(reports[0].fields.at("show"), "2") << "the inherited value is replaced";
    EXPECT_EQ(reports[0].fields.at("var"), "inherited");
    EXPECT_EQ(reports[0].fields.at("inherited"), "0");
    // One output path takes both streams. They have to share a single open file, since two
    // separate opens would have their own offsets and could overwrite each other's text.
    EXPECT_EQ(quarntest::ReadFile(dir.File("output")), "text on stdout\ntext on stderr\n");
    struct stat st;
    ASSERT_EQ(stat(dir.File("output").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProcessTest, GivenEnvironmentIsTheChildsWhole)
{
    const std::string report = dir.File("report");
    setenv("QUARN_TEST_VAR", "not for the child", 1);
    SpawnOptions options;
    // No show command is set in the options for this first start, so the 3 given here must reach
    // the child as it is.
    options.environment = std::vector<std::string>{"QUARN_TEST_VAR=given", "QUARN_SHOWCMD=3"};
    pid_t pid = SpawnProcess({kTool, "report", report}, options);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitProcess(pid).Succeeded());
    // Without a show state of its own the environment's stays.
    options.environment = std::vector<std::string>{};
    // An environment that is given but empty differs from none given: the child gets nothing from
    // the parent, so its variable reads as unset. The show command is still added on top, as 0.
    options.showCommand = SW_HIDE;
    pid = SpawnProcess({kTool, "report", report}, options);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitProcess(pid).Succeeded());
    unsetenv("QUARN_TEST_VAR");
    const std::vector<Report> reports = ReadReports(report);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].fields.at("var"), "given");
    EXPECT_EQ(reports[0].fields.at("show"), "3");
    EXPECT_EQ(reports[1].fields.at("var"), "(unset)");
    EXPECT_EQ(reports[1].fields.at("show"), "0");
}

TEST_F(ProcessTest, EndsAreToldApart)
{
    pid_t pid = SpawnProcess({kTool, "exit", "42"});
    ASSERT_GT(pid, 0);
    ProcessExit end = WaitProcess(pid);
    // The meaning of the code depends on how the process ended: an exit status after Exited, a
    // signal number after Signalled. An exit with 9 and a death by SIGKILL would otherwise look
    // the same.
    EXPECT_EQ(end.how, ProcessEnd::Exited);
    EXPECT_EQ(end.code, 42);
    EXPECT_FALSE(end.Succeeded());
    // Reaped once: waiting again cannot know anything.
    EXPECT_EQ(WaitProcess(pid).how, ProcessEnd::Lost);

    pid = SpawnProcess({kTool, "signal", std::to_string(SIGKILL)});
    ASSERT_GT(pid, 0);
    end = WaitProcess(pid);
    EXPECT_EQ(end.how, ProcessEnd::Signalled);
    EXPECT_EQ(end.code, SIGKILL);

    pid = SpawnProcess({kTool, "exit", "0"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitProcess(pid).Succeeded());

    // Not a child of this process.
    EXPECT_EQ(WaitProcess(1).how, ProcessEnd::Lost);
}

TEST_F(ProcessTest, WaitingIsBoundedAndStoppingEndsTheChild)
{
    const pid_t pid = SpawnProcess({kTool, "sleep", "600000"});
    ASSERT_GT(pid, 0);
    ProcessExit end;
    // A timeout of zero looks once and returns. Neither bounded wait reaps or harms the child, so
    // it is still there for StopProcess to end.
    EXPECT_FALSE(WaitProcessFor(pid, 0, end));
    EXPECT_FALSE(WaitProcessFor(pid, 50, end));
    end = StopProcess(pid, kPatienceMs);
    EXPECT_EQ(end.how, ProcessEnd::Signalled);
    // SIGTERM as the end shows that the polite signal was enough and that StopProcess did not need
    // a stronger one within its time.
    EXPECT_EQ(end.code, SIGTERM);

    const pid_t quick = SpawnProcess({kTool, "exit", "5"});
    ASSERT_GT(quick, 0);
    ASSERT_TRUE(WaitProcessFor(quick, kPatienceMs, end));
    EXPECT_EQ(end.how, ProcessEnd::Exited);
    EXPECT_EQ(end.code, 5);
}

TEST_F(ProcessTest, WhatCannotBeStartedIsRefused)
{
    // Clearing errno first makes sure the value checked below comes from this call and not from an
    // earlier failure.
    errno = 0;
    EXPECT_EQ(SpawnProcess({dir.File("no such program")}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(SpawnProcess({}), -1);
    const std::string report = dir.File("report");
    errno = 0;
    // The length of 7 keeps the zero byte inside the string (3 + 1 + 3). Passed on as a C string,
    // the argument would silently become "cut", so the whole start is refused with EINVAL.
    EXPECT_EQ(SpawnProcess({kTool, "report", report, std::string("cut\0off", 7)}), -1);
    EXPECT_EQ(errno, EINVAL);
    SpawnOptions options;
    options.environment = std::vector<std::string>{std::string("A=b\0c", 5)};
    EXPECT_EQ(SpawnProcess({kTool, "report", report}, options), -1);
    // Fresh options drop the bad environment, so that the missing input file is the sole reason
    // left for the refusal.
    options = SpawnOptions();
    options.inputPath = dir.File("missing input");
    EXPECT_EQ(SpawnProcess({kTool, "report", report}, options), -1);
    EXPECT_TRUE(ReadReports(report).empty()) << "nothing may have run";
}

// An idle thread's children would be idle for good; the platform starts them at normal priority.
TEST_F(ProcessTest, ChildOfAnIdleThreadRunsAtNormalPriority)
{
    const std::string report = dir.File("report"), raw = dir.File("raw");
    bool idle = false;
    pid_t rawPid = -1;
    ProcessExit end;
    ASSERT_TRUE(StartWorkerThread(
        [&] {
            idle = IsIdlePriorityThread();
            SpawnOptions quiet;
            quiet.outputPath = "/dev/null";
            end = WaitProcess(SpawnProcess({kTool, "report", report}, quiet));
            // The same start without the platform, as a check that the test sees the fault.
            std::string a = kTool, b = "report", c = raw;
            // posix_spawn wants pointers to writable characters, so the arguments are copied into
            // strings that outlive the call.
            char* argv[] = {&a[0], &b[0], &c[0], nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // The order matters: descriptor 1 is opened on /dev/null first, and descriptor 2 then
            // becomes a copy of it.
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
            // With no attributes given, the child takes over the scheduling policy of the calling
            // thread, so this one stays idle.
            if (posix_spawn(&rawPid, argv[0], &actions, nullptr, argv, environ) == 0)
                WaitProcess(rawPid);
            posix_spawn_file_actions_destroy(&actions);
        },
        ThreadPriority::Idle));
    // The worker writes to locals of this test by reference, so they may be read only after it has
    // ended.
    ASSERT_TRUE(WaitForWorkerThreads(kPatienceMs));
    EXPECT_TRUE(idle) << "the worker itself stays at idle priority";
    EXPECT_TRUE(end.Succeeded());
    const std::vector<Report> reports = ReadReports(report), rawReports = ReadReports(raw);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(std::stoi(reports[0].fields.at("policy")), SCHED_OTHER);
    ASSERT_EQ(rawReports.size(), 1u);
    EXPECT_EQ(std::stoi(rawReports[0].fields.at("policy")), SCHED_IDLE);
}

TEST(StartupShowCommand, ReadsTheFourStatesOnly)
{
    // A value counts only when it is exactly one digit from 0 to 3. "2x" is not read as 2, and
    // everything else, a missing variable included, falls back to the normal state.
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"0", SW_HIDE},          {"1", SW_SHOWNORMAL},  {"2", SW_SHOWMINIMIZED},
                 {"3", SW_SHOWMAXIMIZED}, {"4", SW_SHOWNORMAL},  {"", SW_SHOWNORMAL},
                 {"2x", SW_SHOWNORMAL},   {"-1", SW_SHOWNORMAL}, {nullptr, SW_SHOWNORMAL}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("QUARN_SHOWCMD", c.value, 1);
        else
            unsetenv("QUARN_SHOWCMD");
        EXPECT_EQ(GetStartupShowCommand(), c.expected) << (c.value ? c.value : "(unset)");
    }
    // The variable would otherwise stay set for later tests in this process and for the children
    // they start.
    unsetenv("QUARN_SHOWCMD");
}

// ---- Single instance ----

class SingleInstanceTest : public ProcessTest
{
protected:
    void TearDown() override
    {
        // Only copies that were not waited for are still listed here, so a test that stopped early
        // leaves no process behind.
        for (pid_t pid : m_started)
            StopProcess(pid, kPatienceMs);
    }

    // A first copy that has said it is ready.
    pid_t StartFirst(const std::string& log, int shows = -1)
    {
        // The optional last argument is the number of shows after which the copy ends by itself.
        // Without it the copy runs until a test kills or stops it.
        std::vector<std::string> argv = {kTool, "instance", m_name, log};
        if (shows >= 0)
            argv.push_back(std::to_string(shows));
        const pid_t pid = SpawnProcess(argv);
        if (pid > 0)
            m_started.push_back(pid);
        // Later steps depend on the first copy holding the lock and answering its socket, so the
        // start is complete only once the log says ready. Starting a second copy earlier would be
        // a race for first place.
        EXPECT_TRUE(WaitFor([&] { return quarntest::ReadFile(log).find("ready\n") != std::string::npos; }))
            << "the first copy did not start";
        return pid;
    }

    // A later copy: its exit code (0 when the first answered its request, 8 when it found no
    // first copy running).
    int StartSecond()
    {
        const pid_t pid = SpawnProcess({kTool, "second", m_name});
        // A failed start gives -1, which cannot be mistaken for an exit code.
        return pid > 0 ? Wait(pid).code : -1;
    }

    // Waits for a copy to end; one that does not is stopped, and the test fails.
    ProcessExit Wait(pid_t pid)
    {
        ProcessExit end;
        if (!WaitProcessFor(pid, kPatienceMs, end)) {
            ADD_FAILURE() << "a copy did not end";
            end = StopProcess(pid, 1000);
        }
        // The process has been reaped, so its number may be given to another process. Taking it
        // off the list keeps TearDown from stopping a stranger.
        m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
        return end;
    }

    // All copies share this name and so compete for the same lock and socket. A copy left running
    // would be the first one in the next test.
    const std::string m_name = "quarn-test-instance";
    std::vector<pid_t> m_started;
};

TEST_F(SingleInstanceTest, SecondStartShowsTheFirstAndEnds)
{
    const std::string log = dir.File("first.log");
    // Two shows are allowed: one is used by the second copy and one by the direct request further
    // down.
    const pid_t first = StartFirst(log, 2);
    ASSERT_GT(first, 0);
    EXPECT_EQ(StartSecond(), 0) << "the second copy's show was answered";
    EXPECT_TRUE(WaitFor([&] { return quarntest::ReadFile(log) == "ready\nshow 7 513\n"; }));
    {
        // This process is a later copy too.
        CSingleInstance here(m_name);
        EXPECT_EQ(here.Acquire(), InstanceState::OtherRuns);
        // Listening needs the lock. This object was told that another copy runs, so it must not
        // take over that copy's socket.
        EXPECT_FALSE(here.Listen(1, WM_USER, 0, 0));
        EXPECT_TRUE(CSingleInstance::RequestShow(m_name, kPatienceMs));
    }
    // Its second show ends the first copy normally: the socket goes, the lock file stays.
    EXPECT_TRUE(Wait(first).Succeeded());
    EXPECT_EQ(quarntest::ReadFile(log), "ready\nshow 7 513\nshow 7 513\n");
    struct stat st;
    EXPECT_NE(lstat(CSingleInstance::SocketPath(m_name).c_str(), &st), 0);
    EXPECT_EQ(lstat(CSingleInstance::LockPath(m_name).c_str(), &st), 0);
    // With no copy running, a request finds no one and the next start is the first.
    EXPECT_FALSE(CSingleInstance::RequestShow(m_name, 200));
    CSingleInstance next(m_name);
    EXPECT_EQ(next.Acquire(), InstanceState::First);
    // Asking again while holding the lock gives the same answer, so a copy does not mistake its
    // own lock for another's.
    EXPECT_EQ(next.Acquire(), InstanceState::First);
}

TEST_F(SingleInstanceTest, OnlyTheShowRequestIsAnswered)
{
    const std::string log = dir.File("first.log");
    // With one show allowed, a refused request that counted as a show would end the copy early and
    // leave a line in the log.
    const pid_t first = StartFirst(log, 1);
    ASSERT_GT(first, 0);
    const std::string socket = CSingleInstance::SocketPath(m_name);
    // Each text comes close to the accepted one or breaks its form: another word, text after it,
    // the word doubled, wrong case, nothing, a mere beginning, far too long, and a zero byte
    // before the newline. The length of 6 keeps that zero byte (4 + 1 + 1).
    for (const std::string& request :
         {std::string("quit\n"), std::string("show now\n"), std::string("showshow"), std::string("SHOW\n"),
          std::string(""), std::string("sh"), std::string(4096, 's'), std::string("show\0\n", 6)}) {
        std::string answer;
        // Both checks are needed, since an empty answer proves a refusal only when the connection
        // was made.
        EXPECT_TRUE(RawRequest(socket, request, answer)) << "could not connect";
        EXPECT_EQ(answer, "") << "answered \"" << request << "\"";
    }
    EXPECT_EQ(quarntest::ReadFile(log), "ready\n") << "a refused request reached the window";
    // Once the request is the one it accepts, with or without its newline, it is answered.
    std::string answer;
    EXPECT_TRUE(RawRequest(socket, "show", answer));
    EXPECT_EQ(answer, "ok\n");
    EXPECT_TRUE(Wait(first).Succeeded());
    EXPECT_EQ(quarntest::ReadFile(log), "ready\nshow 7 513\n");
}

TEST_F(SingleInstanceTest, LockLeftByADeadCopyDoesNotBlockANewStart)
{
    const std::string dead = dir.File("dead.log");
    const pid_t killed = StartFirst(dead);
    ASSERT_GT(killed, 0);
    // SIGKILL leaves the copy no chance to clean up, so its lock file and socket stay on disk. The
    // kernel drops the lock itself with the process, which is why the file alone must not count as
    // a running copy.
    kill(killed, SIGKILL);
    EXPECT_EQ(Wait(killed).how, ProcessEnd::Signalled);
    struct stat st;
    ASSERT_EQ(lstat(CSingleInstance::LockPath(m_name).c_str(), &st), 0) << "the dead copy left its lock file";
    ASSERT_EQ(lstat(CSingleInstance::SocketPath(m_name).c_str(), &st), 0) << "and its socket";
    EXPECT_FALSE(CSingleInstance::RequestShow(m_name, 200)) << "no one answers on the dead socket";

    const std::string log = dir.File("first.log");
    const pid_t first = StartFirst(log, 1);
    ASSERT_GT(first, 0);
    // An exit code of 0 shows that the new copy replaced the dead socket and answers on it, and
    // did more than just take the lock.
    EXPECT_EQ(StartSecond(), 0);
    EXPECT_TRUE(Wait(first).Succeeded());
    EXPECT_EQ(quarntest::ReadFile(log), "ready\nshow 7 513\n");
    EXPECT_EQ(quarntest::ReadFile(dead), "ready\n");
}

TEST_F(SingleInstanceTest, AnotherUsersRequestIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string log = dir.File("first.log");
    const pid_t first = StartFirst(log, 1);
    ASSERT_GT(first, 0);
    // Open the way to the socket for the other user, so that only the peer check stands between.
    const std::string socket = CSingleInstance::SocketPath(m_name);
    std::vector<std::string> opened;
    // Walks from the folder up to the root, for example /run/a, then /run, then an empty string
    // that ends the loop. Folders without the search bit for others get it, since one closed
    // folder on the way would stop the other user before the socket.
    for (std::string path = CSingleInstance::Folder(); path.size() > 1; path = path.substr(0, path.rfind('/'))) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && (st.st_mode & 0001) == 0) {
            chmod(path.c_str(), (st.st_mode & 07777) | 0711);
            opened.push_back(path);
        }
    }
    // Connecting to a Unix socket needs write permission on it.
    chmod(socket.c_str(), 0666);
    const pid_t other = SpawnProcess({kTool, "request-as", "65534", m_name});
    ASSERT_GT(other, 0);
    // The child must have ended before the folders are closed again, or it might fail to connect
    // and report 7.
    const int code = WaitProcess(other).code;
    for (const std::string& path : opened)
        chmod(path.c_str(), 0700);
    EXPECT_EQ(code, 3) << "3: connected and refused; 7: could not even connect";
    EXPECT_EQ(quarntest::ReadFile(log), "ready\n");
    // The refused request has not used up the single show, and the first copy still answers its
    // own user.
    EXPECT_EQ(StartSecond(), 0);
    EXPECT_TRUE(Wait(first).Succeeded());
}

// Where the lock and socket live, a folder too deep for a socket address, and no folder at all.
TEST_F(ProcessTest, InstanceFolderFallsBackAndDeepFoldersStillWork)
{
    quarntest::ScopedEnv runtime("XDG_RUNTIME_DIR"), config("XDG_CONFIG_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(CSingleInstance::Folder(), RegStoreFolder());
    setenv("XDG_RUNTIME_DIR", dir.File("not made").c_str(), 1);
    EXPECT_EQ(CSingleInstance::Folder(), RegStoreFolder()) << "a runtime folder that does not exist";

    std::string deep = dir.Path();
    // A Unix socket address on Linux holds a path of at most 108 bytes. At 160 or more the folder
    // alone is too long, before the name of the socket is added.
    while (deep.size() < 160)
        deep += "/a-rather-long-folder-name";
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    {
        CSingleInstance instance("deep");
        ASSERT_EQ(instance.Acquire(), InstanceState::First);
        int shown = 0;
        const HWND window = CreateMessageTarget([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
            // Adding the comparison counts one for the expected message and zero for others, so a
            // show delivered twice would not pass as one.
            shown += msg == WM_USER + 3;
            return 0;
        });
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(instance.Listen(window, WM_USER + 3, 0, 0));
        EXPECT_FALSE(instance.Listen(window, WM_USER + 3, 0, 0)) << "it answers already";
        EXPECT_TRUE(CSingleInstance::RequestShow("deep", kPatienceMs));
        EXPECT_TRUE(WaitFor([&] {
            // The window belongs to this thread, so the poll has to pump messages itself for the
            // handler to run.
            PumpMessages();
            return shown == 1;
        }));
        struct stat st;
        ASSERT_EQ(lstat(CSingleInstance::SocketPath("deep").c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The handler refers to the local counter, which goes out of scope before the instance
        // does. Destroying the target first keeps a late message from reaching it.
        DestroyMessageTarget(window);
    }
    struct stat st;
    EXPECT_NE(lstat(CSingleInstance::SocketPath("deep").c_str(), &st), 0) << "removed at the end";

    // Nowhere to put a lock: copies cannot be told apart, and nothing listens.
    unsetenv("XDG_RUNTIME_DIR");
    // /dev/null is not a folder, so nothing can be created below it, not even by root.
    setenv("XDG_CONFIG_HOME", "/dev/null/config", 1);
    CSingleInstance nowhere("nowhere");
    EXPECT_EQ(nowhere.Acquire(), InstanceState::Unavailable);
    EXPECT_FALSE(nowhere.Listen(1, WM_USER, 0, 0));
    EXPECT_FALSE(CSingleInstance::RequestShow("nowhere", 100));
    // A slash in the name would lead the lock and socket into another folder, so such a name is
    // refused like a missing folder.
    CSingleInstance badName("a/b");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(badName.Acquire(), InstanceState::Unavailable);
}

// ---- Autostart ----

TEST(Autostart, ExecValueFollowsTheDesktopEntryRules)
{
    // Two layers of escaping apply in turn. Quoting puts a backslash before a quote, backtick,
    // dollar or backslash, and the value layer then doubles every backslash: a\b becomes a\\b and
    // then a\\\\b in the file. A line break is touched by the second layer only and gets one
    // backslash. A percent sign is doubled and needs no quotes by itself.
    const struct {
        std::vector<std::string> argv;
        const char* exec;
    } cases[] = {
        {{"/usr/bin/quarnplan", "-a"}, "/usr/bin/quarnplan -a"},
        {{"/home/u/My \"Q\" $HOME 100% dir/quarnplan", "-a", "-s"},
         "\"/home/u/My \\\\\"Q\\\\\" \\\\$HOME 100%% dir/quarnplan\" -a -s"},
        {{"/opt/a\\b", "x`y"}, "\"/opt/a\\\\\\\\b\" \"x\\\\`y\""},
        {{"/p", "", "50%", "it's"}, "/p \"\" 50%% \"it's\""},
        {{"/p", "a\nb", "c\td", "e\rf"}, "/p \"a\\nb\" \"c\\td\" e\\rf"},
        {{"/p", "a;b", "<x>", "~", "a|b&c", "*?", "#", "(x)"},
         "/p \"a;b\" \"<x>\" \"~\" \"a|b&c\" \"*?\" \"#\" \"(x)\""},
        {{"/p", "=a=b", "-x=%f"}, "/p =a=b -x=%%f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecValue(c.argv), c.exec) << c.argv[0];
}

TEST(Autostart, EntryIsWrittenByteForByteAndRemoved)
{
    quarntest::TempDir config;
    // The cfg folder does not exist yet, so the write has to create it, and the slash at the end
    // must not be doubled in the path.
    quarntest::ScopedEnv configHome("XDG_CONFIG_HOME", config.Path() + "/cfg/");
    const std::string path = AutostartEntryPath("quarnplan");
    EXPECT_EQ(path, config.Path() + "/cfg/autostart/quarnplan.desktop");
    ASSERT_TRUE(WriteAutostartEntry("quarnplan", "Tarnwick Quarn Scheduler",
                                    {"/srv/My \"Q\" $HOME 100% dir/quarnplan", "-a", "-s"}));
    EXPECT_EQ(quarntest::ReadFile(path), "[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Version=1.0\n"
                                         "Name=Tarnwick Quarn Scheduler\n"
                                         "Exec=\"/srv/My \\\\\"Q\\\\\" \\\\$HOME 100%% dir/quarnplan\" -a -s\n"
                                         "Terminal=false\n");
    // Rewritten in place with the new command line.
    ASSERT_TRUE(WriteAutostartEntry("quarnplan", " lead\\blank", {"/usr/bin/quarnplan", "-a"}));
    EXPECT_EQ(quarntest::ReadFile(path), "[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Version=1.0\n"
                                         "Name=\\slead\\\\blank\n"
                                         "Exec=/usr/bin/quarnplan -a\n"
                                         "Terminal=false\n");
    // No command, a zero byte inside an argument and a name that leads out of the folder are each
    // refused before the existing entry is touched.
    EXPECT_FALSE(WriteAutostartEntry("quarnplan", "x", {}));
    EXPECT_FALSE(WriteAutostartEntry("quarnplan", "x", {std::string("/a\0b", 4)}));
    EXPECT_FALSE(WriteAutostartEntry("../quarnplan", "x", {"/usr/bin/quarnplan"}));
    EXPECT_EQ(quarntest::ReadFile(path).find("Exec=/usr/bin/quarnplan -a\n") != std::string::npos, true)
        << "a refused write leaves the entry";
    EXPECT_TRUE(RemoveAutostartEntry("quarnplan"));
    struct stat st;
    EXPECT_NE(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(RemoveAutostartEntry("quarnplan")) << "nothing left is success";

    // Without XDG_CONFIG_HOME the entry lives under ~/.config.
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(AutostartEntryPath("quarnplan"), std::string(home) + "/.config/autostart/quarnplan.desktop");
}

// A desktop's own launcher reads the entry back into the same argument vector. (It looks for the
// program under its Exec text before undoing "%%", so the program's own path here holds no '%'.)
TEST_F(ProcessTest, DesktopLauncherRunsTheEntryWithTheSameArguments)
{
    const std::string gio = "/usr/bin/gio";
    struct stat st;
    ASSERT_EQ(stat(gio.c_str(), &st), 0) << "gio (libglib2.0-bin, tools/install-deps) is needed";
    const std::string folder = dir.File("My \"Q\" $HOME `x` a\\b dir");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string program = folder + "/tool process";
    // The link lets the tool run under a path full of characters that need quoting, without
    // copying the program.
    ASSERT_EQ(symlink(kTool.c_str(), program.c_str()), 0);
    const std::string report = dir.File("report 100%");
    const std::vector<std::string> argv = {program, "report", report, "it's", "", "50%", "$(x)", "a\\\\b", "-s"};
    quarntest::TempDir config;
    std::string entry;
    {
        quarntest::ScopedEnv configHome("XDG_CONFIG_HOME", config.Path());
        ASSERT_TRUE(WriteAutostartEntry("quarn-test", "Test", argv));
        // The path depends on XDG_CONFIG_HOME, so it is taken while the variable is set. The
        // folder is declared outside this block and keeps the entry on disk for the launch.
        entry = AutostartEntryPath("quarn-test");
    }
    SpawnOptions options;
    options.outputPath = dir.File("gio.log");
    const pid_t pid = SpawnProcess({gio, "launch", entry}, options);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitProcess(pid).Succeeded()) << quarntest::ReadFile(dir.File("gio.log"));
    // The launcher can end before the program it started has written its report, so its exit is
    // not enough and the report is polled.
    ASSERT_TRUE(WaitFor([&] { return !ReadReports(report).empty(); })) << quarntest::ReadFile(dir.File("gio.log"));
    EXPECT_EQ(ReadReports(report)[0].args, argv);
}

} // namespace
