// ctest-label: thread
// Run control against a scripted network: Start and its failures, the idle tick, Pause, Stop,
// Abort, the limits, running the starting addresses in turn, retrieving the selection, the second
// pass, and the run-state texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "project/dialup.h"
#include "tests/project/runfixture.h"
#include "tests/support/fakedialup.h"
#include "tests/support/nothreads.h"

using namespace runtest;

namespace
{

const char kSite[] = "http://s.test/";

// A site of a start page, two pages and two images.
void SmallSite(ScriptedNet& net)
{
    net.answers["http://s.test/"] =
        Page("<html><a href=\"a.html\">a</a> <a href=\"b.html\">b</a> <img src=\"i.gif\"></html>");
    net.answers["http://s.test/a.html"] = Page("<html><img src=\"i.gif\"><img src=\"j.gif\"></html>");
    net.answers["http://s.test/b.html"] = Page("<html><a href=\"a.html\">a</a></html>");
    net.answers["http://s.test/i.gif"] = File("GIF89a-i", "image/gif");
    net.answers["http://s.test/j.gif"] = File("GIF89a-jj", "image/gif");
}

// Starts the run with its start page's request held and hands a page body for the start page to
// the store; returns the page's record index.
int StorePageDuringHeldRun(RunProject& p)
{
    const int root = p.AddStart(kSite);
    EXPECT_TRUE(p.StartHeld());
    CAddrRec& page = *p.doc.m_db.GetRecord(root);
    page.SetStatus(200);
    page.SetTypeNumber(1);
    CBuf body("<html><a href=\"x.html\">x</a></html>");
    p.doc.StoreDuringRun(body, page, false, nullptr);
    return root;
}

std::vector<std::string> RequestedAddresses(const ScriptedNet& net)
{
    std::vector<std::string> out;
    for (const CRunRequest& r : net.requests)
        out.push_back(CBuf(r.url.GetText()).GetText());
    return out;
}

} // namespace

TEST(RunControl, AWholeRunRetrievesEverythingOnceAndEndsCompleted)
{
    RunProject p;
    SmallSite(p.net);
    p.AddStart(kSite);
    ASSERT_TRUE(p.Run());

    for (const char* a : {"http://s.test/", "http://s.test/a.html", "http://s.test/b.html", "http://s.test/i.gif",
                          "http://s.test/j.gif"}) {
        EXPECT_EQ(200, p.Status(a)) << a;
        EXPECT_EQ(1, p.net.CountRequests(a)) << a;
    }
    // Files found on a page come before further pages; the first request alone until it is sent.
    EXPECT_EQ("http://s.test/", RequestedAddresses(p.net)[0]);
    ASSERT_EQ(1u, p.host.finalMessages.size());
    EXPECT_EQ("Project Completed:", p.host.finalMessages[0].text);
    EXPECT_TRUE(p.host.finalMessages[0].counts);
    EXPECT_EQ(0, p.host.finalMessages[0].error);
    EXPECT_EQ(5u, p.doc.m_requestCount);
    EXPECT_EQ(5u, p.doc.m_successCount);
    EXPECT_EQ(5u, p.doc.m_newFileCount);
    EXPECT_EQ(5, p.host.retrievedFiles);
    EXPECT_EQ("Idle", p.host.LastPane(1));
    EXPECT_FALSE(p.doc.IsRunning());
    EXPECT_EQ(0, p.doc.m_runStart.GetTime());
    EXPECT_EQ(p.doc.m_settings.GetNumber(PS_LAST_START), p.doc.m_db.StartAddrs()[0].GetLastRun());
    // The run reported to its own target, which is gone with the run.
    EXPECT_EQ(0u, p.doc.GetRunWindow());
    EXPECT_EQ(1u, p.doc.GetRunNumber());
}

// The failures of Start: each shows its message and leaves the project idle with nothing queued.
TEST(RunControl, StartThatCannotRunShowsWhyAndLeavesNothingQueued)
{
    {
        RunProject p; // no file name and no answer in the file dialog: the save fails
        p.doc.SetPathName("");
        p.AddStart(kSite);
        p.doc.m_exitWhenDone = 1;
        p.doc.OnProjectStart();
        EXPECT_FALSE(p.doc.IsRunning());
        ASSERT_EQ(1u, p.host.finalMessages.size());
        EXPECT_EQ(0u, p.host.finalMessages[0].text.find("Tarnwick Quarn was unable to save your project file"));
        EXPECT_TRUE(p.host.finalMessages[0].counts);
        EXPECT_TRUE(p.host.finalMessages[0].force);
        EXPECT_EQ(1, p.host.runButtonResets); // exit when done: the end of the run ran at once
        EXPECT_TRUE(p.net.requests.empty());
    }
    {
        RunProject p; // the only starting address is disabled: nothing to do
        int root = p.AddStart(kSite);
        p.doc.m_db.GetRecord(root)->SetFlag(AF_DISABLED, true);
        p.doc.OnProjectStart();
        EXPECT_FALSE(p.doc.IsRunning());
        ASSERT_EQ(1u, p.host.finalMessages.size());
        EXPECT_EQ(0u, p.host.finalMessages[0].text.find("Project Not Started:  There were no files"));
        EXPECT_FALSE(p.host.finalMessages[0].counts);
        EXPECT_EQ(0, p.host.finalMessages[0].error);
    }
    {
        RunProject p; // the scan's progress window was cancelled: silent
        for (int i = 0; i < 40; ++i)
            p.AddStart("http://s.test/p" + std::to_string(i) + ".html");
        p.host.cancelAtPoll = 1;
        p.doc.OnProjectStart();
        EXPECT_FALSE(p.doc.IsRunning());
        EXPECT_TRUE(p.host.finalMessages.empty());
        EXPECT_TRUE(p.doc.m_primaryQueue.IsEmpty());
        EXPECT_TRUE(p.doc.m_secondaryQueue.IsEmpty());
        for (int i = 0; i < p.doc.m_db.GetRecordCount(); ++i)
            EXPECT_FALSE(p.doc.m_db.GetRecord(i)->HasFlag(AF_QUEUED)) << i;
    }
}

TEST(RunControl, DialUpDecisionsOfStartRequestsAndTheEnd)
{
    quarntest::FakeDialup service;
    service.entries = {"isp"};
    quarntest::ScopedDialup loaded(&service);
    {
        RunProject p; // the dial fails: 7078, error 1, no run
        p.AddStart(kSite);
        p.host.dial.use = 1;
        p.host.dialConnects = false;
        p.doc.OnProjectStart();
        EXPECT_EQ(1, p.host.dials);
        EXPECT_FALSE(p.doc.IsRunning());
        ASSERT_EQ(1u, p.host.finalMessages.size());
        EXPECT_EQ(0u, p.host.finalMessages[0].text.find("Project Aborted:  The autodial connection did not respond"));
        EXPECT_EQ(1, p.host.finalMessages[0].error);
        EXPECT_FALSE(p.doc.m_db.GetRecord(0)->HasFlag(AF_QUEUED));
    }
    {
        RunProject p; // the line drops and cannot be restored: Abort, 7046, error 1
        SmallSite(p.net);
        p.AddStart(kSite);
        p.host.dial.use = 1;
        p.host.dial.entry = "isp";
        p.host.dial.autoReconnect = true;
        p.host.reconnects = false;
        ASSERT_TRUE(p.Run());
        EXPECT_EQ(1, p.host.reconnectCalls);
        ASSERT_EQ(1u, p.host.finalMessages.size());
        EXPECT_EQ("Project Stopped:  Your Internet connection was severed, and Tarnwick Quarn could not reconnect it.",
                  p.host.finalMessages[0].text);
        EXPECT_EQ(1, p.host.finalMessages[0].error);
        EXPECT_TRUE(p.net.requests.empty());
    }
    {
        RunProject p; // completed: the entry is hung up after the question
        SmallSite(p.net);
        p.AddStart(kSite);
        p.host.dial.use = 1;
        p.host.dial.entry = "isp";
        p.host.dial.autoDisconnect = 1;
        p.host.dial.confirmDisconnect = true;
        service.AddConnected("isp");
        ASSERT_TRUE(p.Run());
        ASSERT_EQ(1u, p.host.yesNoQuestions.size());
        EXPECT_EQ("Tarnwick Quarn would like to disconnect your computer from the Internet.  Is this OK?",
                  p.host.yesNoQuestions[0]);
        EXPECT_EQ(std::vector<std::string>{"isp"}, service.hungUp);
        EXPECT_FALSE(service.IsUp("isp"));
    }
}

// The scan's progress window dispatches messages: a Start posted meanwhile must not begin a run
// inside the one being started.
struct ReenteringProgress : CDocProgress {
    CQuarnDoc* doc = nullptr;
    int* polls = nullptr;
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void StepIt() override {}
    bool CheckCancel() override
    {
        ++*polls;
        doc->OnProjectStart();
        return false;
    }
};

struct ReenteringHost : RunHost {
    int polls = 0;
    std::unique_ptr<CDocProgress> CreateProgress(const CString&, bool, bool, int) override
    {
        auto progress = std::make_unique<ReenteringProgress>();
        progress->doc = doc;
        progress->polls = &polls;
        return progress;
    }
};

TEST(RunControl, StartDoesNotNestAndKillsTheRestartTimer)
{
    RunProject p;
    SmallSite(p.net);
    for (int i = 0; i < 40; ++i) // enough records for the scan to poll its progress window
        p.AddStart("http://s.test/x" + std::to_string(i) + ".html");
    ReenteringHost host;
    host.doc = &p.doc;
    p.doc.SetHost(&host);
    p.doc.OnProjectStart();
    EXPECT_GT(host.polls, 0);
    EXPECT_TRUE(p.doc.IsRunning());
    EXPECT_EQ(1u, p.doc.GetRunNumber()); // one run, not two
    EXPECT_EQ(1, host.restartTimerKills);
    EXPECT_TRUE(p.driver.RunToEnd());
    p.doc.SetHost(&p.host);
}

TEST(RunControl, PauseLetsRequestsUnderWayFinishAndStartsNothingNew)
{
    RunProject p;
    SmallSite(p.net);
    p.AddStart(kSite);
    ASSERT_TRUE(p.StartHeld());
    p.doc.OnProjectPause();
    EXPECT_EQ("Paused", p.host.LastPane(1));
    p.net.Release();
    // The answer is processed while paused: the start page is stored, its links queued.
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.Status(kSite) == 200 && p.doc.m_activeScanCount == 0; }, 5000));
    p.driver.RunUntil([] { return false; }, 300);
    EXPECT_EQ(1u, p.net.requests.size());
    EXPECT_TRUE(p.doc.IsRunning());
    EXPECT_FALSE(p.doc.m_primaryQueue.IsEmpty());
    p.doc.OnProjectPause();
    EXPECT_EQ("Running", p.host.LastPane(1));
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ(5u, p.net.requests.size());
    EXPECT_EQ("Project Completed:", p.Final());
}

TEST(RunControl, StopEmptiesTheQueuesAndEndsAfterTheRequestsUnderWay)
{
    RunProject p;
    SmallSite(p.net);
    p.AddStart(kSite);
    p.doc.m_settings.SetNumber(PS_CONNECTIONS, 1);
    ASSERT_TRUE(p.StartHeld());
    p.net.ReleaseOne(); // the start page: its links are queued, one of them is requested
    ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.requests.size() == 2 && p.doc.m_activeScanCount == 0; }, 5000));
    std::vector<DWORD> queued;
    for (int i = 0; i < p.doc.m_primaryQueue.GetCount(); ++i)
        queued.push_back(p.doc.m_primaryQueue[i]);
    ASSERT_FALSE(queued.empty());
    p.doc.OnProjectStop();
    EXPECT_EQ("Stopping", p.host.LastPane(1));
    EXPECT_TRUE(p.doc.m_primaryQueue.IsEmpty());
    for (DWORD i : queued) // a dropped queue leaves no queue marks behind
        EXPECT_EQ(0u, p.doc.m_db.GetRecord(static_cast<int>(i))->GetFlags() &
                          (AF_QUEUED | AF_REFUSED_TYPE | AF_REQUESTED | AF_NAME_ONLY | AF_UPDATE_ONLY));
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ("Project Stopped by User:", p.Final());
    EXPECT_TRUE(p.host.finalMessages.back().counts);
    // Abort after Stop is allowed; Stop after Abort by the user is refused.
    RunProject q;
    SmallSite(q.net);
    q.AddStart(kSite);
    ASSERT_TRUE(q.StartHeld());
    q.doc.OnProjectStop();
    q.doc.OnProjectAbort();
    EXPECT_TRUE(q.doc.IsAborting());
    q.doc.OnProjectStop();
    EXPECT_TRUE(q.doc.IsAborting());
    ASSERT_TRUE(q.driver.RunToEnd());
    EXPECT_EQ("Project Aborted by User:", q.Final());
}

// Stop and Abort drop the queues whatever put the records there: a page found by the run, and one
// the user asked for with Update Now during it. Every record leaves with no queue mark, so the
// next Start judges it afresh.
TEST(RunControl, ADroppedQueueLeavesNoMarksOfUserRequests)
{
    const DWORD marks = AF_QUEUED | AF_REFUSED_TYPE | AF_REQUESTED | AF_NAME_ONLY | AF_UPDATE_ONLY;
    for (bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "Abort" : "Stop");
        RunProject p;
        SmallSite(p.net);
        const int root = p.AddStart(kSite);
        p.doc.m_settings.SetNumber(PS_CONNECTIONS, 1);
        docfake::FakeTree tree;
        p.doc.SetTree(&tree);
        ASSERT_TRUE(p.StartHeld());
        p.net.ReleaseOne(); // the start page: its links are queued, one of them is requested
        ASSERT_TRUE(
            p.driver.RunUntil([&] { return p.net.requests.size() == 2 && p.doc.m_activeScanCount == 0; }, 5000));
        // The start page asked for again while the run goes on: queued, requested, update only.
        tree.selected = root;
        p.doc.OnUpdateNow();
        CAddrRec* start = p.doc.m_db.GetRecord(root);
        ASSERT_EQ(AF_QUEUED | AF_REQUESTED | AF_UPDATE_ONLY,
                  start->GetFlags() & (AF_QUEUED | AF_REQUESTED | AF_UPDATE_ONLY));
        std::vector<DWORD> queued;
        for (int i = 0; i < p.doc.m_primaryQueue.GetCount(); ++i)
            queued.push_back(p.doc.m_primaryQueue[i]);
        for (int i = 0; i < p.doc.m_secondaryQueue.GetCount(); ++i)
            queued.push_back(p.doc.m_secondaryQueue[i]);
        ASSERT_GE(queued.size(), 2u);
        if (abort)
            p.doc.OnProjectAbort();
        else
            p.doc.OnProjectStop();
        EXPECT_TRUE(p.doc.m_primaryQueue.IsEmpty());
        EXPECT_TRUE(p.doc.m_secondaryQueue.IsEmpty());
        for (DWORD i : queued)
            EXPECT_EQ(0u, p.doc.m_db.GetRecord(static_cast<int>(i))->GetFlags() & marks) << i;
        p.net.Release();
        ASSERT_TRUE(p.driver.RunToEnd());
        EXPECT_EQ(abort ? "Project Aborted by User:" : "Project Stopped by User:", p.Final());
        p.doc.SetTree(nullptr);
    }
}

TEST(RunControl, AbortStopsEveryRequestWaitsForItsWorkersAndRemovesTheTemporaryFolder)
{
    RunProject p;
    SmallSite(p.net);
    p.AddStart(kSite);
    ASSERT_TRUE(p.StartHeld());
    const std::string temp = p.Folder() + "kvdtmp";
    ::mkdir(p.Folder().c_str(), 0700);
    ::mkdir(temp.c_str(), 0700);
    ASSERT_TRUE(quarntest::WriteFile(p.Folder() + "keep.txt", "x"));
    ASSERT_TRUE(quarntest::WriteFile(temp + "/kvdAbC123", "spilled body"));
    p.doc.OnProjectAbort();
    // Abort waited for the stopped request to report: nothing is under way any more.
    EXPECT_EQ(0u, p.net.InFlight());
    EXPECT_EQ("Aborting", p.host.LastPane(1));
    EXPECT_EQ(723, p.doc.GetSessionStatus(0));
    EXPECT_EQ(0, p.Status(kSite)); // an aborted transfer keeps the status the record had
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ("Project Aborted by User:", p.Final());
    EXPECT_NE(0, ::access(temp.c_str(), F_OK));
    EXPECT_EQ(0, ::access((p.Folder() + "keep.txt").c_str(), F_OK));
}

TEST(RunControl, TheTimeLimitAndTheFreeSpaceLimitAbortTheRun)
{
    {
        RunProject p;
        SmallSite(p.net);
        p.AddStart(kSite);
        p.doc.m_timeLimitOn = 1;
        p.doc.m_timeLimitMinutes = 2;
        p.clock.Freeze();
        ASSERT_TRUE(p.StartHeld());
        p.clock.Advance(119); // not yet
        p.driver.RunUntil([] { return false; }, 100);
        EXPECT_FALSE(p.doc.IsAborting());
        p.net.ReleaseOne();
        ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.requests.size() >= 2; }, 5000));
        p.clock.Advance(1);
        ASSERT_TRUE(p.driver.RunToEnd());
        EXPECT_EQ(std::vector<UINT>({ID_PROJECT_ABORT}), p.host.postedCommands);
        EXPECT_EQ("Project Stopped:  The time limit (2 min) was reached.", p.Final());
        EXPECT_TRUE(p.host.finalMessages.back().counts);
    }
    {
        RunProject p;
        SmallSite(p.net);
        p.AddStart(kSite);
        p.host.freeSpaceMB = 0x7FFFFFFF; // more than any disk holds
        p.clock.Freeze();
        ASSERT_TRUE(p.StartHeld());
        p.net.ReleaseOne();
        ASSERT_TRUE(p.driver.RunUntil([&] { return p.net.requests.size() >= 2; }, 5000));
        p.clock.Advance(60); // the check runs once more than 60 seconds have passed
        p.driver.RunUntil([] { return false; }, 100);
        EXPECT_FALSE(p.doc.IsAborting());
        EXPECT_TRUE(p.doc.IsRunning());
        p.clock.Advance(1);
        ASSERT_TRUE(p.driver.RunToEnd());
        EXPECT_EQ(std::vector<UINT>({ID_PROJECT_ABORT}), p.host.postedCommands);
        EXPECT_EQ(
            "Project Stopped:  The free space on your hard drive fell below the requested minimum (2147483647 MB).",
            p.Final());
    }
}

TEST(RunControl, StartingAddressesRunOneAfterTheOther)
{
    RunProject p;
    for (const char* s : {"http://a.test/", "http://b.test/", "http://c.test/"})
        p.net.answers[s] = Page(std::string("<html><img src=\"x.gif\"></html>"));
    for (const char* s : {"http://a.test/x.gif", "http://b.test/x.gif", "http://c.test/x.gif"})
        p.net.answers[s] = File("GIF89a", "image/gif");
    p.AddStart("http://a.test/");
    p.AddStart("http://b.test/");
    p.AddStart("http://c.test/");
    p.doc.OnProjectRunSequentially();
    ASSERT_TRUE(p.driver.RunToEnd());
    EXPECT_EQ(std::vector<std::string>({"http://a.test/", "http://a.test/x.gif", "http://b.test/",
                                        "http://b.test/x.gif", "http://c.test/", "http://c.test/x.gif"}),
              RequestedAddresses(p.net));
    EXPECT_EQ("Project Completed:", p.Final());
    EXPECT_FALSE(p.doc.m_runSequentially);

    // A run in turn that cannot start leaves the project as it was: not in turn.
    RunProject q;
    q.AddStart("http://a.test/");
    q.doc.SetPathName(""); // the save fails
    q.doc.OnProjectRunSequentially();
    EXPECT_FALSE(q.doc.IsRunning());
    EXPECT_FALSE(q.doc.m_runSequentially);
}

// Started from the command line to run after clearing: the database and the folder are cleared
// without a question, the starting address stays with its settings, and the mode is used up.
TEST(RunControl, ARunAfterClearingStartsFromTheStartingAddressesAlone)
{
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a></html>");
    p.net.answers["http://s.test/a.html"] = Page("<html>a</html>");
    p.AddStart("http://s.test/", 1, 3);
    ASSERT_TRUE(p.Run());
    ASSERT_EQ(200, p.Status("http://s.test/a.html"));
    ASSERT_FALSE(p.Stored("a.html").empty());

    p.net.answers["http://s.test/"] = Page("<html><a href=\"c.html\">c</a></html>");
    p.net.answers["http://s.test/c.html"] = Page("<html>c</html>");
    p.host.runMode = 3;
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(nullptr, p.Find("http://s.test/a.html"));
    EXPECT_TRUE(p.Stored("a.html").empty());
    EXPECT_EQ(200, p.Status("http://s.test/c.html"));
    EXPECT_TRUE(p.host.questions.empty());
    EXPECT_EQ(0, p.host.runMode);
    EXPECT_EQ(0, p.doc.m_silentClear);
    ASSERT_EQ(1, p.doc.m_db.StartAddrs().GetCount());
    EXPECT_EQ(3, p.doc.m_db.StartAddrs()[0].GetDepth());
    EXPECT_EQ(2u, p.doc.m_settings.GetNumber(PS_FILES_RETRIEVED)); // this run's files alone
    EXPECT_EQ("Project Completed:", p.Final());

    // Once used, the mode clears nothing more.
    ASSERT_TRUE(p.Run());
    EXPECT_NE(nullptr, p.Find("http://s.test/c.html"));
}

TEST(RunControl, RetrieveNowQueuesDuringARunAndRunsOnlyTheSelectionWhenIdle)
{
    RunProject p;
    SmallSite(p.net);
    p.AddStart(kSite);
    docfake::FakeTree tree;
    p.doc.SetTree(&tree);
    ASSERT_TRUE(p.Run());
    const int a = p.doc.m_db.Find(CUrl("http://s.test/a.html", theDefaultUrl, false));
    ASSERT_GE(a, 0);
    p.net.requests.clear();

    // Idle: a run of the selection only, without size limits and without a conditional date.
    tree.selected = a;
    p.doc.OnRetrieveNow();
    EXPECT_TRUE(p.doc.IsRunning());
    ASSERT_TRUE(p.driver.RunToEnd());
    ASSERT_EQ(1u, p.net.requests.size());
    EXPECT_EQ(a, p.net.requests[0].tag);
    EXPECT_EQ(0, p.net.requests[0].modifiedSince.GetTime());
    EXPECT_EQ(0u, p.net.requests[0].maxSize);

    // Update Now sends the record's date, so that an unchanged file is not sent again.
    p.net.requests.clear();
    p.doc.m_db.GetRecord(a)->SetServerTime(1600000000);
    p.doc.OnUpdateNow();
    ASSERT_TRUE(p.driver.RunToEnd());
    ASSERT_EQ(1u, p.net.requests.size());
    EXPECT_EQ(1600000000, p.net.requests[0].modifiedSince.GetTime());
    p.doc.SetTree(nullptr);
}

TEST(RunControl, AddressesWithResultsAreUpdatedInASecondPass)
{
    RunProject p;
    SmallSite(p.net);
    for (auto& entry : p.net.answers)
        entry.second.lastModified = 1500000000;
    p.AddStart(kSite);
    ASSERT_TRUE(p.Run());
    const std::string page = p.Stored("a.html");
    ASSERT_FALSE(page.empty());
    p.net.requests.clear();
    p.host.panes.clear();
    p.clock.Advance(5); // a later run: what the first one retrieved was retrieved before it

    // Nothing changed on the server: every request is conditional and answered 304. Pages are
    // checked again, embedded files are not (the defaults).
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(3u, p.net.requests.size());
    for (const CRunRequest& r : p.net.requests)
        EXPECT_EQ(1500000000, r.modifiedSince.GetTime());
    bool updating = false;
    for (auto& pane : p.host.panes)
        updating = updating || pane.second == "Updating";
    EXPECT_TRUE(updating);
    EXPECT_EQ(0u, p.doc.m_successCount);
    EXPECT_EQ(0u, p.doc.m_newFileCount);
    EXPECT_EQ(0u, p.doc.m_bytesStored);
    EXPECT_EQ(page, p.Stored("a.html"));
    EXPECT_EQ(0u, p.Final().find("Project Completed:  3 files were read, but no new files"));
    for (int i = 0; i < p.doc.m_db.GetRecordCount(); ++i) // no page needed its links rewritten
        EXPECT_FALSE(p.doc.m_db.GetRecord(i)->HasFlag(AF_RESCANNED)) << i;
}

// During a run the files are written by writer threads: every write lands, a file asked to be
// written again while its write is under way gets the last text asked for, and the counters move
// once per write made, by what it added.
TEST(RunStores, WritesOfARunLandWholeAndInTurn)
{
    RunProject p;
    SmallSite(p.net);
    const int root = p.AddStart(kSite);
    ASSERT_TRUE(p.StartHeld());
    std::vector<int> files;
    ULONGLONG total = 0;
    for (int i = 0; i < 40; ++i) {
        CUrl url(("http://s.test/f" + std::to_string(i) + ".bin").c_str(), theDefaultUrl, false);
        bool isNew = false;
        const int index = p.doc.m_db.Add(url, LINK_HREF, static_cast<WORD>(root), &isNew);
        ASSERT_GE(index, 0);
        CAddrRec& rec = *p.doc.m_db.GetRecord(index);
        rec.SetStatus(200);
        ASSERT_NE(0, p.doc.AssignLocalFileNumber(rec));
        CBuf body(std::string(1000 + i, static_cast<char>('a' + i % 26)).c_str());
        total += static_cast<ULONGLONG>(body.GetLength());
        p.doc.StoreDuringRun(body, rec, false, nullptr);
        files.push_back(index);
    }
    // One file three times before any write is taken back: the second is replaced by the third.
    const int again = files[0];
    for (const char* text : {"second", "third"}) {
        CBuf body(text);
        p.doc.StoreDuringRun(body, *p.doc.m_db.GetRecord(again), false, nullptr);
    }
    EXPECT_TRUE(p.doc.IsStoring(again));
    ASSERT_TRUE(p.driver.RunUntil(
        [&] { return std::none_of(files.begin(), files.end(), [&](int i) { return p.doc.IsStoring(i); }); }, 10000));
    for (size_t k = 1; k < files.size(); ++k) {
        const std::string stored = quarntest::ReadFile(p.doc.m_db.GetRecord(files[k])->GetLocalPath().GetText());
        EXPECT_EQ(std::string(1000 + k, static_cast<char>('a' + k % 26)), stored) << k;
    }
    EXPECT_EQ("third", quarntest::ReadFile(p.doc.m_db.GetRecord(again)->GetLocalPath().GetText()));
    EXPECT_EQ(41u, p.doc.m_newFileCount); // forty files, and the one written again once more
    EXPECT_EQ(total - 1000 + 5, p.doc.m_bytesStored);
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
}

// While the end of a run is processed (it dispatches messages as it waits), the idle tick starts
// nothing and Abort does nothing, even with a record still queued.
TEST(RunControl, TheEndOfARunIsNotEnteredByTheTickOrAbort)
{
    RunProject p;
    const int root = p.AddStart(kSite);
    p.doc.MoveRun(RunEvent::Start);
    p.doc.QueueAddress(*p.doc.m_db.GetRecord(root), true);
    ASSERT_FALSE(p.doc.m_primaryQueue.IsEmpty());
    p.doc.MoveRun(RunEvent::End);
    ASSERT_TRUE(p.doc.IsRunning());
    p.doc.OnIdleTick();
    p.doc.OnProjectAbort();
    EXPECT_TRUE(p.net.requests.empty());
    EXPECT_TRUE(p.doc.GetRunState().IsEnding());
    EXPECT_TRUE(p.host.postedCommands.empty());
    p.doc.MoveRun(RunEvent::Finish);
    p.doc.EndRun(); // the run's containers and queue cleared as at every end
    EXPECT_TRUE(p.doc.m_primaryQueue.IsEmpty());
}

// A page to be rescanned waits while its file is still being written: the rescan reads the file
// once the write has landed.
TEST(RunStores, ARescanWaitsForThePagesWrite)
{
    RunProject p;
    const int root = StorePageDuringHeldRun(p);
    ASSERT_TRUE(p.doc.IsStoring(root));
    p.doc.m_rescanPages.Find(static_cast<DWORD>(root), true);
    p.doc.RescanNext(true);
    EXPECT_GE(p.doc.m_rescanPages.Find(static_cast<DWORD>(root)), 0); // still owed
    EXPECT_EQ(0, p.doc.m_activeScanCount);
    ASSERT_TRUE(p.driver.RunUntil([&] { return !p.doc.IsStoring(root); }, 10000));
    p.doc.RescanNext(true);
    EXPECT_EQ(-1, p.doc.m_rescanPages.Find(static_cast<DWORD>(root)));
    EXPECT_TRUE(p.doc.m_db.GetRecord(root)->HasFlag(AF_RESCANNED));
    p.net.Release();
    ASSERT_TRUE(p.driver.RunToEnd());
}

// A page whose scan worker cannot be had is counted off again at once: it is neither stored nor
// scanned for links, and the run ends as it would without it.
TEST(RunControl, APageWhoseScanCannotStartLetsTheRunEnd)
{
#if QUARN_TEST_NO_THREAD_STARVATION
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    RunProject p;
    SmallSite(p.net);
    const int root = p.AddStart(kSite);
    quarntest::NoNewThreads starved;
    bool held = false;
    // Lifted from the message loop once the answer has been handled, before the run goes on.
    const HWND lift = CreateMessageTarget([&](UINT, WPARAM, LPARAM) -> LRESULT {
        starved.Release();
        return 0;
    });
    p.net.answerFor = [&](const CRunRequest& r) {
        const std::string url = CBuf(r.url.GetText()).GetText();
        if (url == kSite && !held) {
            held = starved.Hold();
            PostMessage(lift, WM_USER, 0, 0);
        }
        return p.net.answers.count(url) ? p.net.answers[url] : Status(404);
    };
    p.doc.OnProjectStart();
    const bool ended = p.driver.RunToEnd(15000);
    starved.Release();
    DestroyMessageTarget(lift);
    if (!ended)
        p.doc.SetWorkerWaitMs(0); // the scan it waits for never comes: the teardown need not wait
    ASSERT_TRUE(held) << "threads could still be made under the cap";
    ASSERT_TRUE(ended) << "the run waits for a scan that never started";
    EXPECT_EQ(0, p.doc.m_activeScanCount);
    EXPECT_EQ(200, p.Status(kSite));
    EXPECT_EQ(std::vector<std::string>{kSite}, RequestedAddresses(p.net)); // its links were never read
    EXPECT_EQ("", p.Stored("index.htm"));
    EXPECT_EQ(p.doc.m_db.GetRecord(root)->GetLocalPath().GetText(), p.Folder() + "index.htm");
    ASSERT_EQ(1u, p.host.finalMessages.size());
    EXPECT_EQ("Project Completed:", p.host.finalMessages[0].text);
#endif
}

// A rescan whose worker cannot be had is counted off again too, and the page is left for the
// relink in place at the end: the run still ends.
TEST(RunStores, ARescanWhoseScanCannotStartLetsTheRunEnd)
{
#if QUARN_TEST_NO_THREAD_STARVATION
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    RunProject p;
    const int root = StorePageDuringHeldRun(p);
    ASSERT_TRUE(p.driver.RunUntil([&] { return !p.doc.IsStoring(root); }, 10000));
    p.doc.m_rescanPages.Find(static_cast<DWORD>(root), true);
    quarntest::NoNewThreads starved;
    const bool held = starved.Hold();
    p.doc.RescanNext(true);
    starved.Release();
    ASSERT_TRUE(held) << "threads could still be made under the cap";
    EXPECT_EQ(0, p.doc.m_activeScanCount);
    EXPECT_EQ(-1, p.doc.m_rescanPages.Find(static_cast<DWORD>(root)));
    // Not taken for rescanned: the relink in place at the end of the run still takes the page.
    EXPECT_FALSE(p.doc.m_db.GetRecord(root)->HasFlag(AF_RESCANNED));
    p.net.Release();
    const bool ended = p.driver.RunToEnd(15000);
    if (!ended)
        p.doc.SetWorkerWaitMs(0); // the scan it waits for never comes: the teardown need not wait
    EXPECT_TRUE(ended) << "the run waits for a scan that never started";
#endif
}
