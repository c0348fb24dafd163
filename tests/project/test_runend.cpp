// ctest-label: thread
// The end of a run: the final message and its error value, closing an unattended program, the
// restart after a delay, trimming the project folder to its limit, the temporary folder, the run
// report and the removal of dead files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/project/runfixture.h"

using namespace runtest;

namespace
{

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A site whose pages all answer.
void TwoPages(ScriptedNet& net)
{
    net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a><img src=\"i.gif\"></html>");
    net.answers["http://s.test/a.html"] = Page("<html>a</html>");
    net.answers["http://s.test/i.gif"] = File("GIF89a", "image/gif");
}

} // namespace

// The first case that holds gives the final message: text, counts appended, error value.
TEST(RunEnd, FinalMessageTable)
{
    struct Row {
        const char* name;
        std::function<void(CQuarnDoc&)> set;
        const char* text;
        bool counts;
        int error;
    };
    const Row rows[] = {
        {"aborted by user", [](CQuarnDoc& d) { d.m_abortedByUser = 1, d.m_requestCount = 3; },
         "Project Aborted by User:", true, 0},
        {"stopped", [](CQuarnDoc& d) { d.MoveRun(RunEvent::Stop); }, "Project Stopped by User:", true, 0},
        {"no first response", [](CQuarnDoc& d) { d.m_waitingFirstResponse = 1; },
         "Project Aborted:  Tarnwick Quarn cannot connect to the Internet.", false, 1},
        {"nothing new", [](CQuarnDoc& d) { d.m_requestCount = 7; },
         "Project Completed:  7 files were read, but no new files", false, 0},
        {"time limit",
         [](CQuarnDoc& d) {
             d.m_requestCount = 2, d.m_successCount = 1, d.m_stopTimeLimit = 1, d.m_timeLimitMinutes = 45;
         },
         "Project Stopped:  The time limit (45 min) was reached.", true, 0},
        {"line lost", [](CQuarnDoc& d) { d.m_requestCount = 2, d.m_successCount = 1, d.m_stopDialup = 1; },
         "Project Stopped:  Your Internet connection was severed", true, 1},
        {"disk", [](CQuarnDoc& d) { d.m_requestCount = 2, d.m_successCount = 1, d.m_stopDiskSpace = 1; },
         "Project Stopped:  The free space on your hard drive fell below the requested minimum (24 MB).", true, 0},
        {"completed", [](CQuarnDoc& d) { d.m_requestCount = 2, d.m_successCount = 1; }, "Project Completed:", true, 0},
        {"nothing read, ran before", [](CQuarnDoc& d) { d.m_settings.SetNumber(PS_PAGES_READ, 9); },
         "Project Completed:  No files were read during this session.  Since this project appears", false, 1},
        {"nothing read, never ran", [](CQuarnDoc&) {},
         "Project Completed:  No files were read during this session.  It is likely", false, 1},
    };
    for (const Row& row : rows) {
        RunProject p;
        p.host.freeSpaceMB = 24;
        p.doc.MoveRun(RunEvent::Start);
        row.set(p.doc);
        p.doc.EndRun();
        ASSERT_EQ(1u, p.host.finalMessages.size()) << row.name;
        EXPECT_EQ(0u, p.host.finalMessages[0].text.find(row.text)) << row.name << ": " << p.host.finalMessages[0].text;
        EXPECT_EQ(row.counts, p.host.finalMessages[0].counts) << row.name;
        EXPECT_EQ(row.error, p.host.finalMessages[0].error) << row.name;
        EXPECT_FALSE(p.doc.IsRunning());
        EXPECT_EQ("Idle", p.host.LastPane(1));
    }
}

// With exit when done, a run closes the program unless the user aborted it; a limit's abort
// closes it too.
TEST(RunEnd, ExitWhenDone)
{
    struct Row {
        bool byUser, byLimit;
        int closes;
    };
    for (const Row row : {Row{false, false, 1}, Row{true, false, 0}, Row{false, true, 1}}) {
        RunProject p;
        p.doc.m_exitWhenDone = 1;
        p.doc.MoveRun(RunEvent::Start);
        p.doc.m_abortedByUser = row.byUser;
        p.doc.m_stoppedByLimit = row.byLimit;
        p.doc.SetModifiedFlag();
        p.doc.EndRun();
        EXPECT_EQ(row.closes, p.host.closes) << row.byUser << row.byLimit;
        // Closing saves the project (autosave is on) and leaves nothing to ask about.
        EXPECT_FALSE(p.doc.IsModified());
    }
}

// A project set to run continuously restarts after its delay, also after a limit stopped it, but
// not after the user aborted it; the run start is zeroed at every end, so a restart after the
// time limit does not stop at once.
TEST(RunEnd, RestartWhenDone)
{
    RunProject p;
    TwoPages(p.net);
    p.AddStart("http://s.test/");
    p.doc.m_settings.SetFlag(PS_RUN_CONTINUOUSLY, true);
    p.doc.m_settings.SetNumber(PS_RESTART_DELAY, 0);
    p.doc.m_timeLimitOn = 1;
    p.doc.m_timeLimitMinutes = 1;
    p.clock.Freeze();
    ASSERT_TRUE(p.StartHeld());
    p.clock.Advance(61); // the time limit stops the first run
    ASSERT_TRUE(p.driver.RunUntil([&] { return !p.host.timedMessages.empty(); }, 5000));
    p.net.hold = false;
    ASSERT_EQ(1u, p.host.timedMessages.size());
    EXPECT_EQ("Project Completed:  Restarting in 0 seconds.", p.host.timedMessages[0].first);
    EXPECT_TRUE(p.host.finalMessages.empty()); // a restarting run shows no final message
    EXPECT_EQ(1, p.host.restartTimerSets);
    EXPECT_EQ(0, p.doc.m_runStart.GetTime());
    // The timer posts Start: the second run begins and is not stopped by the limit at once.
    p.net.hold = true;
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.doc.GetRunNumber() == 2 && p.net.InFlight() == 1; }, 5000));
    p.driver.RunUntil([] { return false; }, 200);
    EXPECT_TRUE(p.doc.IsRunning());
    EXPECT_FALSE(p.doc.IsAborting());
    p.doc.OnProjectAbort(); // by the user: no restart
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ(2u, p.doc.GetRunNumber());
    EXPECT_EQ(1, p.host.restartTimerSets);
    EXPECT_EQ("Project Aborted by User:", p.Final());

    // A timer that cannot be set posts Start at once.
    RunProject q;
    TwoPages(q.net);
    q.AddStart("http://s.test/");
    q.doc.m_settings.SetFlag(PS_RUN_CONTINUOUSLY, true);
    q.host.restartTimerWorks = false;
    q.clock.Advance(5); // runs start later than the answers they get: the restart finds work
    q.doc.OnProjectStart();
    ASSERT_TRUE(q.driver.RunUntil([&] { return q.doc.GetRunNumber() >= 2; }, 10000))
        << q.doc.GetRunNumber() << " running " << q.doc.IsRunning() << " msgs " << q.host.runMessages.size() << " "
        << (q.host.runMessages.empty() ? "" : q.host.runMessages.back().text) << " posted "
        << q.host.postedCommands.size() << " reqs " << q.net.requests.size();
    q.doc.m_settings.SetFlag(PS_RUN_CONTINUOUSLY, false); // the run under way is the last
    ASSERT_TRUE(
        q.driver.RunUntil([&] { return !q.doc.IsRunning() && q.doc.GetRunState().Get() == RunState::Idle; }, 10000));
    ASSERT_FALSE(q.host.postedCommands.empty());
    for (UINT command : q.host.postedCommands)
        EXPECT_EQ(ID_PROJECT_START, command);
    EXPECT_GT(q.host.restartTimerKills, 0); // each Start kills the restart timer
}

// The end of a run waits for its workers (here its server's robots file, which never comes) and
// dispatches messages meanwhile: a restart due at once must still begin the next run, not be
// taken by the end that is still under way.
TEST(RunEnd, ARestartDueWhileTheEndWaitsIsNotLost)
{
    RunProject p;
    p.net.answerFor = [](const CRunRequest&) {
        Answer a = Page("<html>only</html>");
        a.serverAddr = 0x0100007F;
        return a;
    };
    p.AddStart("http://s.test/");
    p.doc.m_settings.SetFlag(PS_RUN_CONTINUOUSLY, true);
    p.doc.m_settings.SetNumber(PS_RESTART_DELAY, 0);
    p.doc.SetWorkerWaitMs(300);
    p.clock.Advance(5); // runs start later than the answers they get: the restart finds work
    ASSERT_TRUE(p.StartHeld());
    p.net.ReleaseOne(); // the start page; the robots file it asks for stays held
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.doc.GetRunNumber() == 2 && p.doc.IsRunning(); }, 10000))
        << "run " << p.doc.GetRunNumber() << ", timer set " << p.host.restartTimerSets << " times";
    EXPECT_EQ(1, p.host.restartTimerSets);
    p.doc.m_settings.SetFlag(PS_RUN_CONTINUOUSLY, false);
    p.doc.OnProjectAbort();
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ(2u, p.doc.GetRunNumber());
}

// Over its limit, the project folder loses first files that are neither pages nor embedded, the
// most recent first, then embedded files, then pages; each is marked 731 and the pages are
// relinked. The temporary folder is neither counted nor trimmed; an empty folder path trims
// nothing.
TEST(RunEnd, FolderTrimming)
{
    RunProject p;
    p.net.answers["http://s.test/"] =
        Page("<html><a href=\"a.zip\">z</a><a href=\"b.zip\">z</a><img src=\"i.gif\"></html>");
    p.net.answers["http://s.test/a.zip"] = File(std::string(3000, 'a'), "application/zip");
    p.net.answers["http://s.test/b.zip"] = File(std::string(3000, 'b'), "application/zip");
    p.net.answers["http://s.test/i.gif"] = File(std::string(3000, 'g'), "image/gif");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    const std::string start = p.Stored("index.htm");
    ASSERT_FALSE(start.empty());
    ASSERT_EQ(200, p.Status("http://s.test/b.zip"));

    // Limit: the page (which grows by the note on the deleted file), the image and one zip; a spill
    // left in the temporary folder does not count.
    p.doc.m_settings.SetNumber(PS_FOLDER_SIZE_LIMIT, static_cast<DWORD>(start.size()) + 6000 + 1000);
    ::mkdir((p.Folder() + "kvdtmp").c_str(), 0700);
    ASSERT_TRUE(quarntest::WriteFile(p.Folder() + "kvdtmp/kvdXYZ123", std::string(50000, 's')));
    p.doc.MoveRun(RunEvent::Start);
    p.doc.m_requestCount = p.doc.m_successCount = 1;
    p.doc.EndRun();
    // The zip added last goes first; one was enough.
    const CAddrRec* a = p.Find("http://s.test/a.zip");
    const CAddrRec* b = p.Find("http://s.test/b.zip");
    ASSERT_TRUE(a && b);
    const bool aFirst = a->GetIndex() > b->GetIndex();
    EXPECT_EQ(aFirst ? 731 : 200, a->GetStatus());
    EXPECT_EQ(aFirst ? 200 : 731, b->GetStatus());
    EXPECT_EQ(200, p.Status("http://s.test/i.gif"));
    EXPECT_EQ(200, p.Status("http://s.test/"));
    // The link to the deleted file now tells why it is missing.
    const std::string relinked = p.Stored("index.htm");
    EXPECT_NE(std::string::npos, relinked.find("it was deleted in order to comply with a project limit condition."));
    EXPECT_FALSE(Exists(p.Folder() + "kvdtmp"));

    // No project folder: nothing is trimmed or deleted, wherever the program runs.
    RunProject q;
    q.doc.SetPathName("");
    q.doc.m_settings.SetNumber(PS_FOLDER_SIZE_LIMIT, 1);
    const std::string here = q.dir.Path() + "/kvdtmp";
    ::mkdir(here.c_str(), 0700);
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, ::chdir(q.dir.Path().c_str()));
    q.doc.MoveRun(RunEvent::Start);
    q.doc.EndRun();
    EXPECT_EQ(0, ::chdir(cwd));
    EXPECT_TRUE(Exists(here));
}

// A stored file named like the temporary folder stays when the run's temporary files go.
TEST(RunEnd, TheTemporaryFolderGoesButNotAStoredEntryOfItsName)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"kvdtmp\">t</a></html>");
    p.net.answers["http://s.test/kvdtmp"] = File("a stored file", "application/octet-stream");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(200, p.Status("http://s.test/kvdtmp"));
    EXPECT_EQ("a stored file", p.Stored("kvdtmp"));
}

// The run report: one line per address, twelve tab-separated fields, CR LF.
TEST(RunEnd, RunReport)
{
    quarntest::ScopedTimeZone tz("UTC");
    RunProject p;
    TwoPages(p.net);
    p.AddStart("http://s.test/");
    p.doc.m_settings.SetFlag(PS_WRITE_REPORT, true);
    ASSERT_TRUE(p.Run());
    const std::string report = quarntest::ReadFile(p.dir.Path() + "/site.rep");
    ASSERT_FALSE(report.empty());
    std::vector<std::string> lines;
    for (size_t at = 0; at < report.size();) {
        size_t end = report.find("\r\n", at);
        ASSERT_NE(std::string::npos, end);
        lines.push_back(report.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(static_cast<size_t>(p.doc.m_db.GetRecordCount()), lines.size());
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        size_t tab = lines[0].find('\t', at);
        fields.push_back(lines[0].substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            break;
        at = tab + 1;
    }
    ASSERT_EQ(12u, fields.size());
    EXPECT_EQ("0", fields[0]);
    EXPECT_EQ("200", fields[1]);
    EXPECT_EQ("1", fields[2]);
    EXPECT_EQ(19u, fields[3].size()); // mm/dd/yyyy hh:mm:ss
    EXPECT_EQ("http://s.test/", fields[5]);
    EXPECT_EQ("http://s.test/", fields[6]); // a starting address is its own referrer
    EXPECT_EQ(p.Folder() + "index.htm", fields[7]);
    EXPECT_EQ("m", fields[8]);
    EXPECT_EQ("text/html", fields[9]);
    EXPECT_EQ("0", fields[10]);
    EXPECT_EQ("", fields[11]);
    EXPECT_EQ(std::string(p.dir.Path() + "/site.rep"), std::string(p.host.reportPath));
}

// A file stored in an earlier run that answers 404 now loses its copy and its local name, and the
// pages are relinked.
TEST(RunEnd, DeadFilesAreRemoved)
{
    RunProject p;
    TwoPages(p.net);
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    ASSERT_EQ("<html>a</html>", p.Stored("a.html"));
    p.net.answers["http://s.test/a.html"] = Status(404);
    p.doc.m_settings.SetFlag(PS_REMOVE_DEAD_FILES, true);
    p.clock.Advance(5);
    ASSERT_TRUE(p.Run());
    EXPECT_FALSE(Exists(p.Folder() + "a.html"));
    EXPECT_EQ(404, p.Status("http://s.test/a.html"));
    EXPECT_EQ(0, p.Find("http://s.test/a.html")->GetLocalFile());
    EXPECT_NE(std::string::npos, p.Stored("index.htm").find("the server reports that this file cannot be found."));
}
