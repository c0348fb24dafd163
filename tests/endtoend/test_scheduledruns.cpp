// The scheduler and the main program together, as real processes: the scheduler's window in this
// process (offscreen) starts build/bin/quarn for an item that falls due, on a project made through
// the document's own operations and served by nginx on 127.0.0.1; the site lands in the project's
// folder, the run's outcome in the item's row (Last Run, Last Result) and in the saved schedule,
// its result key is gone, and the item that follows it runs after it. A project that cannot be
// loaded shows why in its row; a run that fails is retried after its interval, and its follower
// starts only after the last try; a relink item rewrites the stored pages and ends by itself. The
// quarnplan program itself finds quarn beside it and runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/endtoend/e2efixture.h"
#include "tests/support/servers.h"
#include "tests/support/sitegen.h"

using namespace e2etest;
using schedtest::S;

namespace
{

// The files below a folder by their path relative to it, with their bytes.
std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file())
            files[std::filesystem::relative(it->path(), folder).string()] = quarntest::ReadFile(it->path().string());
    }
    return files;
}

std::string Listing(const std::map<std::string, std::string>& files)
{
    std::string text;
    for (const auto& file : files)
        text += file.first + "\n";
    return text;
}

// The line numbers of the access log whose request asks for a path below prefix.
std::vector<size_t> RequestLines(const std::string& log, const std::string& prefix)
{
    std::vector<size_t> lines;
    size_t at = 0;
    for (size_t n = 0; at < log.size(); ++n) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        if (log.substr(at, end - at).find("\"GET " + prefix) != std::string::npos)
            lines.push_back(n);
        at = end + 1;
    }
    return lines;
}

bool StartsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

TEST_F(EndToEnd, ADueItemRunsTheMainProgramAndTheItemFollowingItRunsAfterIt)
{
    // Two small sites under one server: the first project copies /a/, the one that follows it /b/.
    quarntest::TempDir site("quarn-e2e-site");
    ASSERT_EQ(mkdir(site.File("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(site.File("b").c_str(), 0755), 0);
    ASSERT_TRUE(sitegen::GenerateSite(site.File("a"), 12, 2));
    ASSERT_TRUE(sitegen::GenerateSite(site.File("b"), 5, 1));
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(site.Path())) << nginx.Log();
    // Project paths with a blank and a letter outside ASCII travel as one argument each.
    const std::string folder = dir.File("my sites");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string first = folder + "/Caf\xc3\xa9 A.kvd";
    const std::string second = folder + "/b.kvd";
    ASSERT_TRUE(MakeProject(first, nginx.BaseUrl() + "/a/index.html"));
    ASSERT_TRUE(MakeProject(second, nginx.BaseUrl() + "/b/index.html"));

    // Due two seconds from now, once; the other when the first is finished.
    const CTimeValue due = CTimeValue::GetCurrentTime().AddSeconds(2);
    CScheduleItem once;
    once.m_projectPath = first.c_str();
    once.m_kind = SCHEDULE_ONCE;
    once.m_time = due.GetTime();
    CScheduleItem follower;
    follower.m_projectPath = second.c_str();
    follower.m_kind = SCHEDULE_AFTER_PROJECT;
    follower.m_followedItem = 0;
    WriteSchedule({once, follower});

    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    ShowWide();
    CMainDoc* doc = a.Document();
    EXPECT_EQ(Cell(0, 0), "Caf\xc3\xa9 A");
    EXPECT_EQ(Cell(1, 1), "when project Caf\xc3\xa9 A is finished");
    EXPECT_EQ(Cell(1, 3), "Waiting for Caf\xc3\xa9 A");
    EXPECT_EQ(Cell(0, 4), "Never");
    EXPECT_EQ(Cell(0, 5), "");

    // Until both have run, watching that the two never run at once.
    bool firstShownRunning = false;
    bool secondShownRunning = false;
    bool together = false;
    ASSERT_TRUE(quarntest::WaitUntil(
        [&] {
            const CScheduleItem& i0 = doc->m_items[0];
            const CScheduleItem& i1 = doc->m_items[1];
            together = together || (i0.m_running && i1.m_running);
            firstShownRunning = firstShownRunning || (i0.m_running && Cell(0, 3) == "Running");
            secondShownRunning = secondShownRunning || (i1.m_running && Cell(1, 3) == "Running");
            return !i0.m_running && !i1.m_running && !i1.m_lastResult.IsEmpty();
        },
        120000))
        << S(doc->m_items[0].m_lastResult);
    const CTimeValue after = CTimeValue::GetCurrentTime();
    EXPECT_TRUE(firstShownRunning);
    EXPECT_TRUE(secondShownRunning);
    EXPECT_FALSE(together);

    // The outcomes, as the main program left them in the result key, in the rows.
    const CScheduleItem& i0 = doc->m_items[0];
    const CScheduleItem& i1 = doc->m_items[1];
    for (int row = 0; row < 2; ++row) {
        const std::string result = S(doc->m_items[row].m_lastResult);
        EXPECT_TRUE(StartsWith(result, "Project Completed:  ")) << row << ": " << result;
        EXPECT_NE(result.find("files were requested"), std::string::npos) << row << ": " << result;
        EXPECT_EQ(Cell(row, 5), result) << row;
        EXPECT_TRUE(StartsWith(Cell(row, 4), "today at ") || StartsWith(Cell(row, 4), "yesterday at ")) << Cell(row, 4);
    }
    // Not before its time; the follower after it; both before now.
    EXPECT_GE(i0.m_lastRun, due.GetTime());
    EXPECT_GE(i1.m_lastRun, i0.m_lastRun);
    EXPECT_LE(i1.m_lastRun, after.GetTime());
    EXPECT_EQ(Cell(0, 3), "Never"); // done once
    EXPECT_EQ(Cell(1, 3), "Waiting for Caf\xc3\xa9 A");
    // Each run's key was read and removed (both ran as slot 1: nothing else was running).
    EXPECT_FALSE(HasResultKey(1));
    EXPECT_FALSE(HasResultKey(2));
    EXPECT_EQ(doc->GetLiveRunCount(), 0u);

    // The server saw every request of the first run before any of the second.
    const std::string log = quarntest::ReadFile(nginx.WorkDir() + "/access.log");
    const std::vector<size_t> ofFirst = RequestLines(log, "/a/");
    const std::vector<size_t> ofSecond = RequestLines(log, "/b/");
    ASSERT_FALSE(ofFirst.empty()) << log;
    ASSERT_FALSE(ofSecond.empty()) << log;
    EXPECT_LT(ofFirst.back(), ofSecond.front()) << log;

    // The sites are in the projects' folders: every file, the images byte for byte (the pages
    // have their links rewritten).
    const std::vector<std::pair<std::string, std::string>> projects{{first, "a"}, {second, "b"}};
    for (const auto& [project, part] : projects) {
        const std::string projectFolder = project.substr(0, project.size() - 4);
        const std::map<std::string, std::string> served = FilesBelow(site.File(part));
        const std::map<std::string, std::string> stored = FilesBelow(projectFolder);
        std::map<std::string, std::string> storedByName;
        for (const auto& file : stored)
            storedByName[std::filesystem::path(file.first).filename().string()] = file.second;
        EXPECT_EQ(stored.size(), served.size()) << Listing(stored);
        for (const auto& file : served) {
            const std::string name = std::filesystem::path(file.first).filename().string();
            ASSERT_EQ(storedByName.count(name), 1u) << part << "/" << file.first << " missing:\n" << Listing(stored);
            if (name.find(".html") == std::string::npos)
                EXPECT_EQ(storedByName[name], file.second) << file.first;
            else
                EXPECT_NE(storedByName[name].find("</html>"), std::string::npos) << file.first;
        }
        // The project file holds the run: every address met.
        EXPECT_GE(ProjectRecordCount(project), static_cast<int>(served.size())) << project;
    }

    // The schedule was saved with both outcomes.
    const auto saved = SavedSchedule();
    ASSERT_EQ(saved->m_items.GetCount(), 2u);
    EXPECT_EQ(S(saved->m_items[0].m_lastResult), S(i0.m_lastResult));
    EXPECT_EQ(S(saved->m_items[1].m_lastResult), S(i1.m_lastResult));
    EXPECT_EQ(saved->m_items[0].m_lastRun, i0.m_lastRun);
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(a.Frame(), "e2e_scheduler_after_real_runs")));
}

TEST_F(EndToEnd, ARunWhoseProjectCannotBeLoadedShowsWhyInItsRow)
{
    const std::string damagedBytes = DamagedProjectBytes();
    const std::string damaged = dir.File("damaged.kvd");
    ASSERT_TRUE(quarntest::WriteFile(damaged, damagedBytes));
    CScheduleItem item;
    item.m_projectPath = damaged.c_str();
    item.m_kind = SCHEDULE_AT_STARTUP; // due at once: loaded during start-up
    CScheduleItem follower;
    follower.m_projectPath = damaged.c_str();
    follower.m_kind = SCHEDULE_AFTER_PROJECT;
    follower.m_followedItem = 0;
    follower.m_runCommand = RUN_UPDATE;
    WriteSchedule({item, follower});

    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    ShowWide();
    CMainDoc* doc = a.Document();
    ASSERT_TRUE(quarntest::WaitUntil(
        [&] { return !doc->m_items[1].m_lastResult.IsEmpty() && !doc->m_items[1].m_running; }, 120000));
    // The failure is the main program's own message; with no error value it is not retried and
    // the follower still runs (and meets the same).
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(S(doc->m_items[row].m_lastResult), MainProgramText(7039)) << row;
        EXPECT_EQ(Cell(row, 5), MainProgramText(7039)) << row;
        EXPECT_NE(Cell(row, 4), "Never") << row;
        EXPECT_EQ(doc->m_items[row].m_retriesDone, 0u) << row;
    }
    EXPECT_EQ(Cell(0, 3), "Next startup");
    EXPECT_FALSE(HasResultKey(1));
    // Nothing was written over the damaged file, and no folder was made for it.
    EXPECT_EQ(quarntest::ReadFile(damaged), damagedBytes);
    EXPECT_FALSE(std::filesystem::exists(dir.File("damaged")));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(a.Frame(), "e2e_scheduler_damaged_project")));
}

TEST_F(EndToEnd, TheSchedulerProgramFindsTheMainProgramBesideItAndRunsIt)
{
    quarntest::TempDir site("quarn-e2e-site");
    ASSERT_TRUE(sitegen::GenerateSite(site.Path(), 4, 1));
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(site.Path())) << nginx.Log();
    const std::string project = dir.File("program run.kvd");
    ASSERT_TRUE(MakeProject(project, nginx.BaseUrl() + "/index.html"));
    CScheduleItem item;
    item.m_projectPath = project.c_str();
    item.m_kind = SCHEDULE_AT_STARTUP;
    WriteSchedule({item});
    // No program path set here: quarnplan looks for quarn in its own folder (build/bin).
    const std::string program = std::string(QUARN_BINARY_DIR) + "/bin/quarnplan";
    std::vector<std::string> env = CurrentEnvironment();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    SpawnOptions options;
    options.environment = env;
    options.outputPath = dir.File("quarnplan.log");
    const pid_t scheduler = SpawnProcess({program, "-a"}, options);
    ASSERT_GT(scheduler, 0);
    // Until it has saved the outcome; then it is ended (activated, it would stay).
    std::unique_ptr<CMainDoc> saved;
    const bool recorded = quarntest::WaitUntil(
        [&] {
            saved = SavedSchedule();
            return saved->m_items.GetCount() == 1 && !saved->m_items[0].m_lastResult.IsEmpty();
        },
        120000);
    // A main program that outlives the wait is stopped with it.
    for (pid_t pid : MainProgramChildren(scheduler))
        kill(pid, SIGKILL);
    StopProcess(scheduler, 5000);
    ASSERT_TRUE(recorded) << quarntest::ReadFile(dir.File("quarnplan.log"));
    const std::string result = S(saved->m_items[0].m_lastResult);
    EXPECT_EQ(result.rfind("Project Completed:  ", 0), 0u) << result;
    EXPECT_NE(saved->m_items[0].m_lastRun, 0);
    EXPECT_FALSE(HasResultKey(1));
    EXPECT_GE(ProjectRecordCount(project), 9);
    EXPECT_EQ(FilesBelow(dir.File("program run")).size(), 9u) << Listing(FilesBelow(dir.File("program run")));
}

TEST_F(EndToEnd, AFailedRunIsRetriedAfterItsIntervalAndThenItsFollowerStarts)
{
    // A server that closes every connection without an answer: the main program reads nothing
    // and reports the run failed (Error 1). The follower copies a site from another server.
    quarntest::TempDir site("quarn-e2e-site");
    ASSERT_TRUE(sitegen::GenerateSite(site.Path(), 2, 1));
    quarntest::NginxServer silent;
    ASSERT_TRUE(silent.Start(site.Path(), "location / { return 444; }")) << silent.Log();
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(site.Path())) << nginx.Log();
    const std::string failing = dir.File("unanswered.kvd");
    ASSERT_TRUE(MakeProject(failing, silent.BaseUrl() + "/index.html"));
    const std::string next = dir.File("next.kvd");
    ASSERT_TRUE(MakeProject(next, nginx.BaseUrl() + "/index.html"));
    CScheduleItem item;
    item.m_projectPath = failing.c_str();
    item.m_kind = SCHEDULE_ONCE; // its next run shows the time of the retry
    item.m_time = CTimeValue::GetCurrentTime().AddSeconds(2).GetTime();
    item.m_retryLimit = 1;
    item.m_retryInterval = 0; // again five seconds after the end
    CScheduleItem follower;
    follower.m_projectPath = next.c_str();
    follower.m_kind = SCHEDULE_AFTER_PROJECT;
    follower.m_followedItem = 0;
    WriteSchedule({item, follower});

    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    CMainDoc* doc = a.Document();
    // The first run fails: it is due again a little later, and the follower waits.
    ASSERT_TRUE(quarntest::WaitUntil([&] { return doc->m_items[0].m_retriesDone == 1; }, 120000))
        << S(doc->m_items[0].m_lastResult) << " | " << S(doc->m_items[1].m_lastResult);
    const CTimeValue firstEnd = CTimeValue::GetCurrentTime();
    const std::string failure = S(doc->m_items[0].m_lastResult);
    EXPECT_EQ(failure, MainProgramText(7061));
    EXPECT_EQ(Cell(0, 5), failure);
    // Five seconds after the end, which lies between the run's start and now.
    EXPECT_GE(doc->m_items[0].m_nextRun, doc->m_items[0].m_lastRun + 5);
    EXPECT_LE(doc->m_items[0].m_nextRun, firstEnd.GetTime() + 6);
    const size_t firstRequests =
        RequestLines(quarntest::ReadFile(silent.WorkDir() + "/access.log"), "/index.html").size();
    EXPECT_GE(firstRequests, 1u);
    EXPECT_TRUE(StartsWith(Cell(0, 3), "today at ") || StartsWith(Cell(0, 3), "tomorrow at ")) << Cell(0, 3);
    EXPECT_TRUE(doc->m_items[1].m_lastResult.IsEmpty());
    EXPECT_FALSE(doc->m_items[1].m_running);
    const int32_t firstStart = doc->m_items[0].m_lastRun;

    // The retry fails as well; the limit reached, the follower starts.
    ASSERT_TRUE(quarntest::WaitUntil(
        [&] { return !doc->m_items[1].m_lastResult.IsEmpty() && !doc->m_items[1].m_running; }, 120000));
    EXPECT_EQ(doc->m_items[0].m_retriesDone, 0u);
    EXPECT_GE(doc->m_items[0].m_lastRun, firstStart + 5);
    EXPECT_EQ(S(doc->m_items[0].m_lastResult), failure);
    EXPECT_EQ(Cell(0, 3), "Never");
    EXPECT_TRUE(StartsWith(S(doc->m_items[1].m_lastResult), "Project Completed:  ")) << S(doc->m_items[1].m_lastResult);
    EXPECT_GE(doc->m_items[1].m_lastRun, doc->m_items[0].m_lastRun);
    EXPECT_FALSE(HasResultKey(1));
    // The retry asked the server again.
    EXPECT_GT(RequestLines(quarntest::ReadFile(silent.WorkDir() + "/access.log"), "/index.html").size(), firstRequests);
}

namespace
{

// A generated site of three pages served by nginx, whose start page also links to a server that
// the project leaves alone.
struct SiteWithAnAwayLink {
    const std::string away = "http://127.0.0.1:1/elsewhere.html";
    quarntest::TempDir root{"quarn-e2e-site"};
    quarntest::NginxServer nginx;
    bool Start()
    {
        return sitegen::GenerateSite(root.Path(), 3, 1) &&
               quarntest::WriteFile(root.File("index.html"), quarntest::ReadFile(root.File("index.html")) +
                                                                 "<a href=\"" + away + "\">away</a>\n") &&
               nginx.Start(root.Path());
    }
    std::string StartPage() const { return nginx.BaseUrl() + "/index.html"; }
};

} // namespace

TEST_F(EndToEnd, ARelinkItemRewritesTheStoredPagesAndEnds)
{
    SiteWithAnAwayLink site;
    ASSERT_TRUE(site.Start()) << site.nginx.Log();
    const std::string& away = site.away;
    const std::string project = dir.File("relinked.kvd");
    ASSERT_TRUE(MakeProject(project, site.StartPage()));
    CScheduleItem run;
    run.m_projectPath = project.c_str();
    run.m_kind = SCHEDULE_AT_STARTUP;
    CScheduleItem relink;
    relink.m_projectPath = project.c_str();
    relink.m_kind = SCHEDULE_HOURLY;
    relink.m_runCommand = RUN_RELINK;
    WriteSchedule({run, relink});

    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    CMainDoc* doc = a.Document();
    ASSERT_TRUE(
        quarntest::WaitUntil([&] { return !doc->m_items[0].m_running && doc->m_items[0].m_lastRun != 0; }, 120000));
    // The link that was not followed leads to the page that tells why.
    const std::string stored = dir.File("relinked/index.html");
    const std::string before = quarntest::ReadFile(stored);
    EXPECT_NE(before.find("href=\"javascript:if(confirm('" + away), std::string::npos) << before;

    // Now to the server itself: the relink item, run at once, rewrites the stored page.
    ASSERT_TRUE(LinkUnretrievedToInternet(project));
    EXPECT_EQ(Cell(1, 2), "Relink files");
    a.Frame()->List()->SelectRow(1);
    a.Frame()->ExecuteCommand(ID_RUN_PROJECT);
    ASSERT_TRUE(
        quarntest::WaitUntil([&] { return !doc->m_items[1].m_running && doc->m_items[1].m_lastRun != 0; }, 120000));
    const std::string after = quarntest::ReadFile(stored);
    EXPECT_NE(after.find("href=\"" + away + "\""), std::string::npos) << after;
    EXPECT_EQ(after.find("javascript:"), std::string::npos) << after;
    // A relink ends with no final message: the row's result stays empty, and it is not retried.
    EXPECT_EQ(S(doc->m_items[1].m_lastResult), "");
    EXPECT_EQ(Cell(1, 5), "");
    EXPECT_EQ(doc->m_items[1].m_retriesDone, 0u);
    EXPECT_FALSE(HasResultKey(1));
    EXPECT_EQ(doc->GetLiveRunCount(), 0u);
}

} // namespace

namespace
{

// Runs the main program with the arguments, as a user would from a shell, until it ends by
// itself (or the time runs out, when it is stopped): how it ended.
ProcessExit RunMainProgram(const std::vector<std::string>& arguments, const std::string& log, int timeoutMs)
{
    std::vector<std::string> argv = {MainProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = CurrentEnvironment();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    SpawnOptions options;
    options.environment = env;
    options.outputPath = log;
    const pid_t pid = SpawnProcess(argv, options);
    ProcessExit end;
    if (pid <= 0)
        return end;
    if (!WaitProcessFor(pid, timeoutMs, end)) {
        StopProcess(pid, 2000);
        return ProcessExit();
    }
    return end;
}

} // namespace

// The main program given only /l and a project, with no scheduler behind it: it relinks the
// stored pages, saves the project and closes by itself.
TEST_F(EndToEnd, TheMainProgramToldOnlyToRelinkEndsByItself)
{
    SiteWithAnAwayLink site;
    ASSERT_TRUE(site.Start()) << site.nginx.Log();
    const std::string& away = site.away;
    const std::string project = dir.File("alone.kvd");
    ASSERT_TRUE(MakeProject(project, site.StartPage()));
    const std::string log = dir.File("quarn.log");
    // First a run of its own, closing when done.
    EXPECT_TRUE(RunMainProgram({"/r", "/e", project}, log, 120000).Succeeded()) << quarntest::ReadFile(log);
    const std::string stored = dir.File("alone/index.html");
    ASSERT_NE(quarntest::ReadFile(stored).find("href=\"javascript:if(confirm('" + away), std::string::npos)
        << quarntest::ReadFile(stored);

    ASSERT_TRUE(LinkUnretrievedToInternet(project));
    const ProcessExit end = RunMainProgram({"/l", project}, log, 60000);
    EXPECT_TRUE(end.Succeeded()) << static_cast<int>(end.how) << " " << end.code << "\n" << quarntest::ReadFile(log);
    const std::string after = quarntest::ReadFile(stored);
    EXPECT_NE(after.find("href=\"" + away + "\""), std::string::npos) << after;
    EXPECT_EQ(after.find("javascript:"), std::string::npos) << after;
}
