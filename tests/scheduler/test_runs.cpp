// ctest-label: thread
// Running scheduled projects for real: due items start a fake main program (tool_fakequarn)
// on run threads, which report through WM_RUN_FINISHED to a message target standing in for the
// main window; the outcome comes back through the result key in the test's private store.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/message.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "scheduler/maindoc.h"
#include "scheduler/runcontext.h"
#include "tests/support/procinfo.h"
#include "tests/support/testenv.h"

namespace
{

std::string S(const CStrRef& v)
{
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

CStrRef V(const std::string& s)
{
    return CStrRef(s.data(), static_cast<uint32_t>(s.size()));
}

using RecordedRun = quarntest::RunRecord;

// The runs the fake recorded for a project.
std::vector<RecordedRun> RunsOf(const std::string& project)
{
    return quarntest::ParseRunRecords(quarntest::ReadFile(project + ".runs"));
}

// The main window of these tests: hands finished runs to the document.
class RunWindow : public CMsgTarget
{
public:
    explicit RunWindow(CMainDoc& doc) : m_doc(doc) { Create(); }
    ~RunWindow() override { Destroy(); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_RUN_FINISHED)
            return m_doc.OnRunFinished(static_cast<uint32_t>(wParam), lParam) ? 1 : 0;
        return CMsgTarget::WindowProc(msg, wParam, lParam);
    }

private:
    CMainDoc& m_doc;
};

class Host : public CMainDocHost
{
public:
    bool AskYesNo(const CStrRef& question) override
    {
        questions.push_back(S(question));
        return answer;
    }
    std::vector<std::string> questions;
    bool answer = false;
};

// How long a wait for another process or thread may take: lost or wrong messages fail a test,
// slowness on a loaded machine must not.
constexpr int kPatience = 120000;

const std::string kFake = std::string(QUARN_BINARY_DIR) + "/tests/tool_fakequarn";
const std::string kResultRoot = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler";

class ScheduledRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        struct stat st;
        ASSERT_EQ(stat(kFake.c_str(), &st), 0) << "build tool_fakequarn first: " << kFake;
        SetMainProgramPath(V(kFake));
        PublishMainWindow(window.GetSafeHwnd());
        ASSERT_NE(window.GetSafeHwnd(), 0u);
        doc.SetHost(&host);
    }

    void TearDown() override
    {
        EXPECT_TRUE(PumpUntil([&] { return doc.GetLiveRunCount() == 0; })) << "runs still under way";
        EXPECT_TRUE(WaitForWorkerThreads(kPatience));
        PublishMainWindow(0);
        SetMainProgramPath(CStrRef());
        EXPECT_TRUE(RegStoreEnumKeys(HKEY_LOCAL_MACHINE, kResultRoot).empty()) << "a result key was left";
    }

    // A project file whose lines tell the fake what to do.
    std::string Project(const std::string& name, const std::string& control = "")
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(quarntest::WriteFile(path, control));
        return path;
    }

    uint32_t Add(const std::string& path, int32_t kind = SCHEDULE_ONCE, const char* connection = "")
    {
        CScheduleItem item;
        item.m_projectPath = V(path);
        item.m_kind = kind;
        item.m_connection = connection;
        item.m_nextRun = 0; // due at once
        return static_cast<uint32_t>(doc.m_items.InsertAt(static_cast<int>(doc.m_items.GetCount()), item));
    }

    // Every wait of these tests: bounded, so that a lost message fails the test, and generous, so
    // that a starved machine does not.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kPatience)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            WaitAndPumpMessages(10);
        }
        return true;
    }

    bool WaitIdle(uint32_t index)
    {
        return PumpUntil([&] { return !doc.m_items[index].m_running; });
    }

    // Ticks once a second's worth of times as the main window's timer would, until done.
    bool TickUntil(const std::function<bool()>& done, int timeoutMs = kPatience)
    {
        return PumpUntil(
            [&] {
                doc.RunDueItems(CTimeValue::GetCurrentTime());
                return done();
            },
            timeoutMs);
    }

    quarntest::TempDir dir;
    CMainDoc doc;
    RunWindow window{doc};
    Host host;
};

TEST_F(ScheduledRuns, DueItemStartsTheMainProgramWithTheExactArguments)
{
    const std::string path = Project("My Site \"quoted\" it's -s9 here.kvd", "result=Saved 12 files\n");
    const uint32_t i = Add(path);
    CScheduleItem& item = doc.m_items[i];
    item.m_runCommand = RUN_UPDATE;
    item.m_connection = "Dial \"Home\" Net";
    item.m_disconnect = 1;
    item.m_timeLimit = 45;
    const std::string relinked = Project("relink me.kvd");
    const uint32_t j = Add(relinked);
    doc.m_items[j].m_runCommand = RUN_RELINK;
    doc.m_items[j].m_connection = "ignored";
    doc.m_conflictMode = CONFLICT_LAUNCH;

    const CTimeValue now = CTimeValue::GetCurrentTime();
    doc.RunDueItems(now);
    EXPECT_TRUE(doc.m_items[i].m_running);
    EXPECT_EQ(doc.m_items[i].m_slot, 1u);
    EXPECT_EQ(doc.m_items[j].m_slot, 2u);
    EXPECT_EQ(doc.m_items[i].m_runStart, now.GetTime());
    ASSERT_TRUE(WaitIdle(i));
    ASSERT_TRUE(WaitIdle(j));

    const std::vector<RecordedRun> runs = RunsOf(path);
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> expected = {kFake, "-s1", "-u", "-aDial \"Home\" Net", "-d", "-t45", "-e", path};
    EXPECT_EQ(runs[0].args, expected);
    EXPECT_EQ(runs[0].fields.at("show"), "2");
    EXPECT_EQ(runs[0].fields.at("inherited"), "0");
    EXPECT_EQ(S(doc.m_items[i].m_lastResult), "Saved 12 files");
    EXPECT_EQ(doc.m_items[i].m_lastRun, now.GetTime());
    EXPECT_EQ(doc.m_items[i].m_nextRun, NEXT_RUN_NEVER); // a once item in the past
    EXPECT_EQ(doc.m_items[i].m_slot, 1u);

    const std::vector<RecordedRun> relinks = RunsOf(relinked);
    ASSERT_EQ(relinks.size(), 1u);
    const std::vector<std::string> relinkArgs = {kFake, "-s2", "-l", relinked};
    EXPECT_EQ(relinks[0].args, relinkArgs);
    // The display text keeps the classic form.
    EXPECT_EQ(S(doc.m_items[j].BuildArgumentText()), " /s2 /l \"" + relinked + "\"");
    EXPECT_EQ(S(doc.m_items[i].BuildArgumentText()), " /s1 /u \"/aDial \"Home\" Net\" /d /t45 /e \"" + path + "\"");
}

// The threads of this process at idle priority, from /proc.
int IdleThreads()
{
    int idle = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (quarntest::SchedPolicyFromProc(task.path().string() + "/sched") == SCHED_IDLE)
            ++idle;
    }
    return idle;
}

// The run thread waits at idle priority, but the main program it starts runs at normal priority
// (a child of an idle thread would stay idle for good: an unprivileged user cannot leave it).
TEST_F(ScheduledRuns, MainProgramRunsAtNormalPriorityWhileItsThreadIdles)
{
    // The run lasts until the test has looked.
    const std::string hold = dir.File("looked");
    const std::string path = Project("priority.kvd", "sleep_ms=0\nhold=" + hold + "\n");
    const uint32_t i = Add(path);
    // Run threads of earlier tests may still be on their way out.
    ASSERT_TRUE(PumpUntil([] { return IdleThreads() == 0; }));
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    ASSERT_TRUE(doc.m_items[i].m_running);
    EXPECT_TRUE(PumpUntil([] { return IdleThreads() == 1; })) << "the run thread waits at idle priority";
    ASSERT_TRUE(quarntest::WriteFile(hold, ""));
    ASSERT_TRUE(WaitIdle(i));
    const std::vector<RecordedRun> runs = RunsOf(path);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::stoi(runs[0].fields.at("policy")), SCHED_OTHER);
    EXPECT_EQ(std::stoi(runs[0].fields.at("procpolicy")), SCHED_OTHER);
}

TEST_F(ScheduledRuns, FailedRunIsRetriedThenItsFollowersStart)
{
    const std::string path = Project("flaky.kvd", "error=1\nresult=Network down\nsleep_ms=20\n");
    const uint32_t i = Add(path);
    doc.m_items[i].m_retryLimit = 2;
    doc.m_items[i].m_retryInterval = 10;
    const std::string next = Project("next.kvd", "sleep_ms=20\n");
    const uint32_t f = Add(next, SCHEDULE_AFTER_PROJECT);
    doc.m_items[f].m_followedItem = i;
    doc.m_items[f].m_nextRun = NEXT_RUN_NEVER;

    for (uint32_t attempt = 1; attempt <= 3; ++attempt) {
        const int32_t before = CTimeValue::GetCurrentTime().GetTime();
        doc.RunDueItems(CTimeValue(doc.m_items[i].m_nextRun < before ? before : doc.m_items[i].m_nextRun));
        ASSERT_TRUE(doc.m_items[i].m_running) << attempt;
        ASSERT_TRUE(WaitIdle(i)) << attempt;
        const int32_t after = CTimeValue::GetCurrentTime().GetTime();
        EXPECT_EQ(S(doc.m_items[i].m_lastResult), "Network down");
        EXPECT_EQ(RunsOf(next).size(), 0u);
        if (attempt < 3) {
            EXPECT_EQ(doc.m_items[i].m_retriesDone, attempt);
            EXPECT_GE(doc.m_items[i].m_nextRun, before + 605);
            EXPECT_LE(doc.m_items[i].m_nextRun, after + 605);
            EXPECT_EQ(doc.m_items[f].m_nextRun, NEXT_RUN_NEVER) << "followers wait for the last retry";
            // Not due before its retry time.
            EXPECT_FALSE(doc.IsItemDue(i, CTimeValue(doc.m_items[i].m_nextRun - 1)));
        }
    }
    EXPECT_EQ(RunsOf(path).size(), 3u);
    EXPECT_EQ(doc.m_items[i].m_retriesDone, 0u);
    EXPECT_EQ(doc.m_items[i].m_nextRun, NEXT_RUN_NEVER);
    // The follower (delay 0) is due at once and starts on the next tick.
    EXPECT_TRUE(doc.IsItemDue(f, CTimeValue::GetCurrentTime()));
    ASSERT_TRUE(TickUntil([&] { return RunsOf(next).size() == 1 && !doc.m_items[f].m_running; }));
    EXPECT_EQ(S(doc.m_items[f].m_lastResult), "Done");
}

TEST_F(ScheduledRuns, RunsWithoutAnOutcomeAreFailures)
{
    const std::string noKey = Project("nokey.kvd", "nokey=1\nsleep_ms=10\n");
    const std::string killed = Project("killed.kvd", "signal=1\nresult=Half done\nsleep_ms=10\n");
    const std::string quiet = Project("quiet.kvd", "result=\nsleep_ms=10\n");
    const uint32_t a = Add(noKey), b = Add(killed), c = Add(quiet);
    for (uint32_t i : {a, b, c})
        doc.m_items[i].m_retryLimit = 1;
    doc.m_conflictMode = CONFLICT_LAUNCH;
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    for (uint32_t i : {a, b, c})
        ASSERT_TRUE(WaitIdle(i));
    const std::string systemError = S(RunMessageText(IDS_SYSTEM_ERROR));
    EXPECT_EQ(systemError, "A system error prevented the project from running.");
    EXPECT_EQ(S(doc.m_items[a].m_lastResult), systemError);
    EXPECT_EQ(doc.m_items[a].m_retriesDone, 1u) << "no result key: a failure, so retried";
    EXPECT_EQ(S(doc.m_items[b].m_lastResult), "Half done");
    EXPECT_EQ(doc.m_items[b].m_retriesDone, 1u) << "killed by a signal: a failure";
    // A blank Result is an empty text, and a run that ended by itself with Error 0 succeeded.
    EXPECT_EQ(S(doc.m_items[c].m_lastResult), "");
    EXPECT_EQ(doc.m_items[c].m_retriesDone, 0u);
}

TEST_F(ScheduledRuns, MainProgramThatCannotStartIsAFailure)
{
    SetMainProgramPath(V(dir.File("no such program")));
    const std::string path = Project("lonely.kvd");
    const uint32_t i = Add(path);
    doc.m_items[i].m_retryLimit = 1;
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    ASSERT_TRUE(WaitIdle(i));
    EXPECT_EQ(S(doc.m_items[i].m_lastResult), S(RunMessageText(IDS_SYSTEM_ERROR)));
    EXPECT_EQ(doc.m_items[i].m_retriesDone, 1u);
    EXPECT_EQ(doc.GetLiveRunCount(), 0u);
}

TEST_F(ScheduledRuns, ProjectPathWithANulByteIsNeverStarted)
{
    std::string path = Project("cut.kvd");
    const uint32_t i = Add(path);
    doc.m_items[i].m_projectPath.Append(CStrRef("\0.other", 7));
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    ASSERT_TRUE(WaitIdle(i));
    EXPECT_EQ(RunsOf(path).size(), 0u);
    EXPECT_EQ(S(doc.m_items[i].m_lastResult), S(RunMessageText(IDS_SYSTEM_ERROR)));
}

TEST_F(ScheduledRuns, SharedConnectionWaitsForTheFirstRun)
{
    const std::string first = Project("first.kvd", "sleep_ms=600\n");
    const std::string second = Project("second.kvd", "sleep_ms=50\n");
    const uint32_t a = Add(first, SCHEDULE_ONCE, "ISP");
    const uint32_t b = Add(second, SCHEDULE_ONCE, "ISP");
    doc.m_waitMinutes = 5;
    const CTimeValue now = CTimeValue::GetCurrentTime();
    doc.RunDueItems(now);
    EXPECT_TRUE(doc.m_items[a].m_running);
    EXPECT_FALSE(doc.m_items[b].m_running);
    EXPECT_EQ(doc.m_items[b].m_waitStart, now.GetTime());
    // Tried again on every tick; it starts once the first has finished.
    ASSERT_TRUE(TickUntil([&] { return RunsOf(second).size() == 1 && !doc.m_items[b].m_running; }));
    const std::vector<RecordedRun> one = RunsOf(first), two = RunsOf(second);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_GE(two[0].Number("start"), one[0].Number("end"));
    EXPECT_EQ(doc.m_items[b].m_waitStart, 0);
}

TEST_F(ScheduledRuns, ConflictingRunIsGivenUpAfterThePreferredWait)
{
    const std::string first = Project("long.kvd", "sleep_ms=1500\n");
    const std::string second = Project("blocked.kvd");
    const std::string follower = Project("follower.kvd", "sleep_ms=10\n");
    const uint32_t a = Add(first);
    const uint32_t b = Add(second);
    const uint32_t f = Add(follower, SCHEDULE_AFTER_PROJECT);
    doc.m_items[f].m_followedItem = b;
    doc.m_items[f].m_nextRun = NEXT_RUN_NEVER;
    doc.m_waitMinutes = 0;
    const CTimeValue now = CTimeValue::GetCurrentTime();
    doc.RunDueItems(now); // two empty connection names conflict
    ASSERT_TRUE(doc.m_items[a].m_running);
    EXPECT_EQ(doc.m_items[b].m_waitStart, now.GetTime());
    doc.RunDueItems(now.AddSeconds(59));
    EXPECT_EQ(doc.m_items[b].m_waitStart, now.GetTime()) << "less than a whole minute: still waiting";
    doc.RunDueItems(now.AddSeconds(60));
    EXPECT_FALSE(doc.m_items[b].m_running);
    EXPECT_EQ(S(doc.m_items[b].m_lastResult), "Connection was in use by another project; could not run.");
    EXPECT_EQ(doc.m_items[b].m_waitStart, 0);
    EXPECT_EQ(doc.m_items[b].m_retriesDone, 0u);
    // Given up counts as finished without error: its follower is due.
    EXPECT_EQ(doc.m_items[f].m_nextRun, now.AddSeconds(60).GetTime());
    ASSERT_TRUE(WaitIdle(a));
    EXPECT_EQ(RunsOf(second).size(), 0u);
}

TEST_F(ScheduledRuns, LaunchModeStartsSharedConnectionsTogetherButNeverOneProjectTwice)
{
    const std::string shared = Project("shared.kvd", "sleep_ms=500\n");
    const std::string other = Project("other.kvd", "sleep_ms=500\n");
    const uint32_t a = Add(shared, SCHEDULE_ONCE, "ISP");
    const uint32_t b = Add(other, SCHEDULE_ONCE, "ISP");
    const uint32_t c = Add(shared, SCHEDULE_ONCE, "Another");
    doc.m_conflictMode = CONFLICT_LAUNCH;
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    EXPECT_TRUE(doc.m_items[a].m_running);
    EXPECT_TRUE(doc.m_items[b].m_running);
    EXPECT_FALSE(doc.m_items[c].m_running) << "the same project file is already being run";
    EXPECT_NE(doc.m_items[c].m_waitStart, 0);
    // Not even Run Now's "run anyway" starts it.
    host.answer = true;
    doc.RunNow(c);
    EXPECT_FALSE(doc.m_items[c].m_running);
    ASSERT_TRUE(TickUntil([&] { return RunsOf(shared).size() == 2 && !doc.m_items[c].m_running; }));
    const std::vector<RecordedRun> runs = RunsOf(shared);
    EXPECT_EQ(runs[0].fields.at("overlap"), "0");
    EXPECT_EQ(runs[1].fields.at("overlap"), "0");
    EXPECT_GE(runs[1].Number("start"), runs[0].Number("end"));
}

TEST_F(ScheduledRuns, RunNowAsksOnAConflictAndRefusesARunningItem)
{
    const std::string busy = Project("busy.kvd", "sleep_ms=800\n");
    const std::string mine = Project("mine.kvd", "sleep_ms=10\n");
    const uint32_t a = Add(busy, SCHEDULE_ONCE, "ISP");
    const uint32_t b = Add(mine, SCHEDULE_ONCE, "ISP");
    doc.m_items[b].m_nextRun = NEXT_RUN_NEVER;
    doc.m_waitMinutes = 10;
    doc.RunNow(a);
    ASSERT_TRUE(doc.m_items[a].m_running);
    EXPECT_TRUE(host.questions.empty());
    // Run Now on the running item starts nothing and asks nothing.
    doc.RunNow(a);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(doc.GetLiveRunCount(), 1u);
    // The conflict asks; No leaves the item waiting.
    doc.RunNow(b);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0],
              "This project's connection would conflicts with an already running project; do you want to run it "
              "anyway? ");
    EXPECT_FALSE(doc.m_items[b].m_running);
    EXPECT_NE(doc.m_items[b].m_waitStart, 0);
    // Yes runs it beside the other.
    host.answer = true;
    doc.RunNow(b);
    EXPECT_EQ(host.questions.size(), 2u);
    EXPECT_TRUE(doc.m_items[b].m_running);
    EXPECT_EQ(doc.m_items[b].m_slot, 2u);
    ASSERT_TRUE(WaitIdle(a));
    ASSERT_TRUE(WaitIdle(b));
    EXPECT_EQ(RunsOf(busy).size(), 1u);
    EXPECT_EQ(RunsOf(mine).size(), 1u);
}

// Items are deleted and the schedule reloaded while runs go on: slots come from the runs that
// are live, so no two runs ever report under one slot.
TEST_F(ScheduledRuns, SlotsNeverCollideAcrossDeletionAndReload)
{
    doc.m_conflictMode = CONFLICT_LAUNCH;
    const std::string slow = Project("slow.kvd", "sleep_ms=900\n");
    const uint32_t a = Add(slow);
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    ASSERT_EQ(doc.m_items[a].m_slot, 1u);
    doc.DeleteItem(a);
    EXPECT_EQ(doc.m_items.GetCount(), 0u);

    const std::string second = Project("second.kvd", "sleep_ms=700\n");
    const uint32_t b = Add(second);
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    EXPECT_EQ(doc.m_items[b].m_slot, 2u) << "slot 1 is still live for the deleted item's run";

    // Reloading forgets every running flag, not the runs.
    CDynString file;
    ASSERT_TRUE(doc.StoreToBytes(file));
    ASSERT_TRUE(doc.LoadFromBytes(file.Data(), file.Length(), CTimeValue::GetCurrentTime()));
    ASSERT_EQ(doc.m_items.GetCount(), 1u);
    EXPECT_FALSE(doc.m_items[0].m_running);
    doc.m_items[0].m_nextRun = 0;
    const std::string third = Project("third.kvd", "sleep_ms=50\n");
    const uint32_t c = Add(third);
    doc.RunDueItems(CTimeValue::GetCurrentTime());
    // Item 0 (second.kvd) is still being run by its old run: it waits; third.kvd gets slot 3.
    EXPECT_FALSE(doc.m_items[0].m_running);
    EXPECT_NE(doc.m_items[0].m_waitStart, 0);
    EXPECT_EQ(doc.m_items[c].m_slot, 3u);

    ASSERT_TRUE(TickUntil([&] { return RunsOf(second).size() == 2 && doc.GetLiveRunCount() == 0; }));
    // Runs that shared a slot never overlapped in time.
    std::map<std::string, std::vector<RecordedRun>> bySlot;
    for (const std::string& project : {slow, second, third}) {
        for (const RecordedRun& run : RunsOf(project)) {
            bySlot[run.args.at(1)].push_back(run);
            EXPECT_EQ(run.fields.at("overlap"), "0") << project;
        }
    }
    for (const auto& slot : bySlot) {
        for (size_t x = 0; x < slot.second.size(); ++x) {
            for (size_t y = x + 1; y < slot.second.size(); ++y)
                EXPECT_TRUE(slot.second[x].Number("end") <= slot.second[y].Number("start") ||
                            slot.second[y].Number("end") <= slot.second[x].Number("start"))
                    << slot.first << " was used by two runs at once";
        }
    }
    EXPECT_EQ(RunsOf(slow).size() + RunsOf(second).size() + RunsOf(third).size(), 4u);
}

// Many runs of different lengths under way at once: at every moment the running items' slots
// are distinct, and every run reports under its own.
TEST_F(ScheduledRuns, OverlappingRunsKeepDistinctSlots)
{
    doc.m_conflictMode = CONFLICT_LAUNCH;
    std::vector<std::string> projects;
    for (int k = 0; k < 6; ++k) {
        projects.push_back(Project("p" + std::to_string(k) + ".kvd", "sleep_ms=" + std::to_string(50 + 70 * k) + "\n"));
        const uint32_t i = Add(projects.back(), SCHEDULE_HOURLY);
        doc.m_items[i].m_delayOrMinute = 0;
        doc.m_items[i].m_nextRun = 0;
    }
    int started = 0;
    const auto tick = [&] {
        // Make every idle item due again, so runs keep starting while others end.
        for (uint32_t i = 0; i < doc.m_items.GetCount(); ++i) {
            if (!doc.m_items[i].m_running && started < 24) {
                doc.m_items[i].m_nextRun = 0;
                ++started;
            }
        }
        doc.RunDueItems(CTimeValue::GetCurrentTime());
        std::map<uint32_t, int> live;
        for (uint32_t i = 0; i < doc.m_items.GetCount(); ++i) {
            if (doc.m_items[i].m_running) {
                EXPECT_NE(doc.m_items[i].m_slot, NEW_PROJECT_SLOT);
                EXPECT_EQ(++live[doc.m_items[i].m_slot], 1) << "slot " << doc.m_items[i].m_slot;
            }
        }
        return started >= 24 && doc.GetLiveRunCount() == 0;
    };
    ASSERT_TRUE(PumpUntil(tick));
    size_t total = 0;
    for (const std::string& p : projects)
        total += RunsOf(p).size();
    EXPECT_GE(total, 24u);
}

} // namespace
