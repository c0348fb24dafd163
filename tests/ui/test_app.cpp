// The application object: the profile's defaults and types, the protected passwords, the
// command line's dial-up switches, the first start's proxy report, start-up failures, the
// scheduled run's result as the scheduler's own reader reads it, the wizard flow, and idle
// processing that starts a run, closes after it, and never runs inside a modal window.
#include <QEvent>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/base/regutil.h"
#include "core/net/connmgr.h"
#include "platform/fileops.h"
#include "platform/profile.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "project/dialup.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "scheduler/maindoc.h"
#include "tests/support/fakedialup.h"
#include "tests/support/servers.h"
#include "tests/ui/uitest.h"
#include "ui/messages.h"
#include "ui/projectname.h"

namespace
{

using quarntest::UiTest;

const char kUserKey[] = "Software\\Corvantis\\Tarnwick Quarn\\User";
const char kResultKey[] = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule";

uint32_t StoredType(const std::string& section, const std::string& name)
{
    RegValue value;
    if (!RegStoreRead(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\" + section, name, value))
        return 0xFFFF;
    return value.type;
}

std::string StoredText(const std::string& section, const std::string& name)
{
    RegValue value;
    RegStoreRead(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\" + section, name, value);
    return value.data.substr(0, value.data.find('\0'));
}

std::string ResultText(int slot, const char* name)
{
    CBuf text = RegReadString(HKEY_LOCAL_MACHINE, (kResultKey + std::to_string(slot)).c_str(), name);
    return std::string(reinterpret_cast<const char*>(text.GetData()), static_cast<size_t>(text.GetLength()));
}

class App : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetProfileKey("Corvantis", "Tarnwick Quarn");
        // Nothing about this machine's proxy: the first start finds none unless a test says so.
        unsetenv("http_proxy");
        WriteProfileInt("Proxy", "Checked", 1);
    }
    void TearDown() override
    {
        UiTest::TearDown();
        theConnectionManager.m_useProxy = 0;
        theConnectionManager.m_proxyServer = "";
        theConnectionManager.m_proxyPort = 80;
        theConnectionManager.m_proxyAccount = "";
        theConnectionManager.m_proxyPassword = "";
    }
};

TEST_F(App, ProfileDefaultsAndTheTypesWrittenAtExit)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_proxy.port, 80);
    EXPECT_EQ(app->m_proxy.use, 0);
    EXPECT_EQ(app->m_freeSpaceMB, 24);
    EXPECT_EQ(app->m_dialer.autoDisconnect, 0);
    EXPECT_EQ(app->m_useTaskbar, 0);
    EXPECT_STREQ(app->m_productName.GetText(), "Tarnwick Quarn");
    // The program's own path, at every start.
    EXPECT_EQ(StoredType("Settings", "Location"), static_cast<uint32_t>(REG_SZ));
    EXPECT_EQ(StoredText("Settings", "Location"), app->m_programPath);
    EXPECT_FALSE(app->m_programPath.empty());
    EXPECT_EQ(std::string(app->m_programFolder.GetText()).back(), '/');
    app->m_retrievedCount = 12;
    app->m_lastProject = "/projects/a.kvd";
    app->m_useTaskbar = 1;
    Finish();
    for (const char* name : {"Bytes", "Explored", "Retrieved", "FreeSpace", "UseTaskbar"})
        EXPECT_EQ(StoredType("User", name), static_cast<uint32_t>(REG_DWORD)) << name;
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kUserKey, "Retrieved", 0), 12u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kUserKey, "FreeSpace", 0), 24u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kUserKey, "UseTaskbar", 0), 1u);
    EXPECT_EQ(StoredType("User", "LastProject"), static_cast<uint32_t>(REG_SZ));
    EXPECT_EQ(StoredText("User", "LastProject"), "/projects/a.kvd");
    // No run of a scheduled slot: no result key.
    EXPECT_TRUE(RegStoreEnumKeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler").empty());
}

TEST_F(App, StoredValuesAndLowBytes)
{
    WriteProfileInt("Proxy", "Use", 1);
    WriteProfileString("Proxy", "Server", "cache.local");
    WriteProfileInt("Proxy", "Port", 3128);
    WriteProfileInt("Dialer", "DisconnectAll", 0x101); // only the low byte counts
    WriteProfileInt("Dialer", "AutoDisconnect", 2);
    WriteProfileString("Dialer", "Entry", "Work");
    WriteProfileInt("User", "FreeSpace", 0);
    WriteProfileString("User", "Bytes", "not a number"); // of another type: the default
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_proxy.use, 1);
    EXPECT_EQ(app->m_proxy.server, "cache.local");
    EXPECT_EQ(app->m_proxy.port, 3128);
    EXPECT_EQ(app->m_dialer.disconnectAll, 1);
    EXPECT_EQ(app->m_dialer.autoDisconnect, 2);
    EXPECT_EQ(app->m_dialer.entry, "Work");
    EXPECT_EQ(app->m_freeSpaceMB, 0);
    EXPECT_EQ(app->m_bytesCount, 0u);
    // The connection manager works with the profile's proxy.
    EXPECT_EQ(theConnectionManager.m_useProxy, 1);
    EXPECT_STREQ(theConnectionManager.m_proxyServer.GetString(), "cache.local");
    EXPECT_EQ(theConnectionManager.m_proxyPort, 3128);
}

TEST_F(App, PasswordsAreKeptProtected)
{
    // An older profile's plain passwords are read, and written back protected at once.
    WriteProfileString("Proxy", "Password", "proxy-secret");
    WriteProfileString("Dialer", "Password", "dial-secret");
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_proxy.password, "proxy-secret");
    EXPECT_EQ(app->m_dialer.password, "dial-secret");
    for (const char* section : {"Proxy", "Dialer"}) {
        const std::string stored = StoredText(section, "Password");
        EXPECT_TRUE(IsProtectedSecret(stored)) << section;
        EXPECT_EQ(stored.find("secret"), std::string::npos) << section;
    }
    // The Proxy Server command: a port of 0 becomes 80, the password goes protected.
    app->m_dialogs.proxy = [](CProxyFields& fields) {
        fields.use = 1;
        fields.server = "127.0.0.1";
        fields.port = 0;
        fields.account = "me";
        fields.password = "new-secret";
        return true;
    };
    Frame()->ExecuteCommand(ID_PROXY_SERVER);
    EXPECT_EQ(app->m_proxy.port, 80);
    EXPECT_EQ(GetProfileInt("Proxy", "Port", 0), 80u);
    EXPECT_EQ(theConnectionManager.m_proxyPort, 80);
    EXPECT_STREQ(theConnectionManager.m_proxyPassword.GetString(), "new-secret");
    const std::string stored = StoredText("Proxy", "Password");
    EXPECT_TRUE(IsProtectedSecret(stored));
    std::string plain;
    ASSERT_TRUE(UnprotectSecret(stored, plain));
    EXPECT_EQ(plain, "new-secret");
    // A cancelled dialog changes nothing.
    app->m_dialogs.proxy = [](CProxyFields& fields) {
        fields.port = 1;
        return false;
    };
    Frame()->ExecuteCommand(ID_PROXY_SERVER);
    EXPECT_EQ(app->m_proxy.port, 80);
    // The next start reads the protected value.
    Finish();
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_proxy.password, "new-secret");
}

TEST_F(App, DialUpSwitches)
{
    WriteProfileString("Dialer", "Entry", "Home");
    WriteProfileInt("Dialer", "AutoDisconnect", 2);
    struct Case {
        std::vector<std::string> args;
        const char* entry;
        int autoDisconnect;
    } cases[] = {
        {{}, "Home", 2},
        {{"/d"}, "", 1},
        {{"/aWork"}, "Work", 0},
        {{"/aWork", "/d"}, "Work", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
        ASSERT_TRUE(Start(c.args));
        EXPECT_EQ(app->m_dialer.entry, c.entry);
        EXPECT_EQ(app->m_dialer.autoDisconnect, c.autoDisconnect);
        Finish();
        // Until the program ends only: the profile keeps its own.
        EXPECT_EQ(GetProfileString("Dialer", "Entry"), "Home");
    }
}

TEST_F(App, ConnectionsWithoutDialUpService)
{
    ASSERT_TRUE(Start());
    bool asked = false;
    app->m_dialogs.connections = [&](CDialerFields&) { return asked = true; };
    Frame()->ExecuteCommand(ID_CONNECTIONS);
    EXPECT_FALSE(asked);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QuarnString(7100));
}

TEST_F(App, FirstStartReportsTheDetectedProxyOnce)
{
    WriteProfileInt("Proxy", "Checked", 256); // the low byte is 0: not checked yet
    setenv("http_proxy", "http://127.0.0.1:3128/", 1);
    ASSERT_TRUE(Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("proxy server:\n\n127.0.0.1:3128\n\n"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(GetProfileInt("Proxy", "Checked", 0), 1u);
    // Only the connection manager changed; the profile's proxy stays off.
    EXPECT_EQ(app->m_proxy.use, 0);
    EXPECT_EQ(GetProfileInt("Proxy", "Use", 7), 7u);
    Finish();
    boxes.clear();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(boxes.empty());
    unsetenv("http_proxy");
}

TEST_F(App, UnattendedFirstStartDoesNotWaitForAClick)
{
    WriteProfileInt("Proxy", "Checked", 0);
    setenv("http_proxy", "http://127.0.0.1:3128/", 1);
    int timed = 0;
    SetModalDriver([&](QDialog* window) {
        if (dynamic_cast<CTimedMessageDlg*>(window)) {
            ++timed;
            static_cast<CTimedMessageDlg*>(window)->EndDialog(0);
        }
    });
    ASSERT_TRUE(Start({"/e"}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_LE(timed, 1); // shown only to a watching user, and then closing by itself
    EXPECT_EQ(GetProfileInt("Proxy", "Checked", 0), 1u);
    unsetenv("http_proxy");
}

// A dial-up service whose connections, once looked at, cannot be listed the next time: hanging up
// the entry by name then fails.
struct FlakyDialup : quarntest::FakeDialup {
    bool failAfterStatus = false;
    bool failNext = false;
    DWORD GetConnectStatus(HRASCONN handle, RASCONNSTATUSA* status) override
    {
        failNext = failAfterStatus;
        return FakeDialup::GetConnectStatus(handle, status);
    }
    DWORD EnumConnections(RASCONNA* records, DWORD* bytes, DWORD* count) override
    {
        if (failNext) {
            failNext = failAfterStatus = false;
            return 610;
        }
        return FakeDialup::EnumConnections(records, bytes, count);
    }
};

TEST_F(App, HangsUpAtExitWhenAsked)
{
    FlakyDialup dialup;
    dialup.entries = {"Home", "Work"};
    dialup.AddConnected("Home");
    dialup.AddConnected("Work");
    quarntest::ScopedDialup loaded(&dialup);
    WriteProfileInt("Dialer", "Use", 1);
    WriteProfileString("Dialer", "Entry", "Work");
    WriteProfileInt("Dialer", "AutoDisconnect", 2);
    WriteProfileInt("Dialer", "ConfirmDisconnect", 1);
    // Asked first; No keeps the line.
    ASSERT_TRUE(Start());
    ASSERT_EQ(g_bDialerAvailable, 1);
    boxAnswer = IDNO;
    app->HangUpAtExit();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QuarnString(7047));
    EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(dialup.hungUp.empty());
    // Yes: the entry is hung up.
    boxAnswer = IDYES;
    app->HangUpAtExit();
    EXPECT_EQ(dialup.hungUp, (std::vector<std::string>{"Work"}));
    // When that fails, every connection.
    dialup.AddConnected("Work");
    dialup.hungUp.clear();
    dialup.failAfterStatus = true;
    app->HangUpAtExit();
    EXPECT_EQ(dialup.hungUp, (std::vector<std::string>{"Home", "Work"}));
    // Not connected by that entry: nothing, and nothing asked.
    dialup.AddConnected("Home");
    dialup.hungUp.clear();
    boxes.clear();
    app->HangUpAtExit();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialup.hungUp.empty());
    Finish();
}

TEST_F(App, SocketsFailureStillWritesTheResult)
{
    app = std::make_unique<quarntest::TestApp>();
    app->socketsStart = false;
    const char* argv[] = {"quarn", "/s3", "/r"};
    app->SetCommandLine(3, argv);
    app->m_retrievedCount = 5;
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(boxes.empty()); // no window yet: nothing shown
    app->ExitInstance();
    EXPECT_EQ(ResultText(3, "Result"), QuarnString(7098));
    EXPECT_EQ(ResultText(3, "Project"), " ");
    EXPECT_EQ(RegReadDword(HKEY_LOCAL_MACHINE, (kResultKey + std::string("3")).c_str(), "Error", 99), 0u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kUserKey, "FreeSpace", 0), 24u);
}

TEST_F(App, ObjectLinkingFailure)
{
    app = std::make_unique<quarntest::TestApp>();
    app->objectLinkingStarts = false;
    EXPECT_FALSE(app->InitInstance());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "OLE initialization failed");
}

TEST_F(App, ScheduledResultReadBackByTheScheduler)
{
    // The scheduler gives its runs slots 1, 2, ...: the third run gets slot 3.
    CMainDoc schedule;
    for (int i = 0; i < 3; ++i) {
        CScheduleItem item;
        item.m_projectPath = "/p/site.kvd";
        schedule.m_items.InsertAt(static_cast<int>(schedule.m_items.GetCount()), item);
        schedule.AssignSlot(static_cast<uint32_t>(i), CTimeValue::GetCurrentTime());
    }
    ASSERT_EQ(schedule.m_items[2].m_slot, 3u);
    ASSERT_TRUE(Start({"/s3"}));
    app->m_lastRunProject = "/p/site.kvd";
    app->m_lastRunResult = "Project Completed:  2 files were requested, 2 were received, and 2 were saved to disk";
    app->m_lastRunError = 0;
    Finish();
    EXPECT_EQ(ResultText(3, "Project"), "/p/site.kvd");
    ASSERT_TRUE(schedule.OnRunFinished(3, RUN_END_EXITED));
    const CDynString& result = schedule.m_items[2].m_lastResult;
    EXPECT_EQ(std::string(result.Data(), result.Length()),
              "Project Completed:  2 files were requested, 2 were received, and 2 were saved to disk");
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, kResultKey + std::string("3")));

    // An empty outcome is written as single blanks, which the reader takes as nothing said.
    ASSERT_TRUE(Start({"/s2"}));
    Finish();
    EXPECT_EQ(ResultText(2, "Result"), " ");
    EXPECT_EQ(ResultText(2, "Project"), " ");
    ASSERT_TRUE(schedule.OnRunFinished(2, RUN_END_EXITED));
    EXPECT_EQ(schedule.m_items[1].m_lastResult.Length(), 0u);
}

TEST_F(App, MissingProjectEndsStartUpAndSaysWhy)
{
    quarntest::TempDir dir("quarn-app");
    const std::string path = dir.File("gone.kvd");
    EXPECT_FALSE(Start({"-s4", "-r", path}));
    app->ExitInstance();
    EXPECT_EQ(ResultText(4, "Project"), path);
    EXPECT_NE(ResultText(4, "Result"), " ");
    EXPECT_NE(ResultText(4, "Result").find("gone.kvd"), std::string::npos);
    EXPECT_EQ(RegReadDword(HKEY_LOCAL_MACHINE, (kResultKey + std::string("4")).c_str(), "Error", 0), 1u);
}

TEST_F(App, AProjectNamedRelativeToTheWorkingFolderIsKeptByItsFullPath)
{
    // A user in a terminal names the project from where they stand; the program then goes on
    // knowing it by its full path, wherever the working folder is later.
    quarntest::TempDir dir("quarn-app");
    const std::string full = dir.File("sites/shop.kvd");
    ASSERT_TRUE(fileops::MakeFolderPath(dir.File("sites").c_str(), 0700));
    ASSERT_TRUE(quarntest::WriteProject(full, {"http://127.0.0.1:1/"}));
    char* before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    const bool started = Start({"-s6", "-n", "./sites/../sites/shop.kvd"});
    EXPECT_EQ(::chdir(before), 0);
    std::free(before);
    ASSERT_TRUE(started);
    CQuarnDoc* doc = app->GetDocument();
    EXPECT_EQ(std::string(doc->GetPathName().GetString()), full);
    EXPECT_EQ(std::string(doc->GetProjectFolder().GetString()), dir.File("sites/shop/"));
    EXPECT_STREQ(doc->GetTitle().GetString(), "shop.kvd");
    EXPECT_EQ(std::string(app->m_lastProject.GetString()), full);
    ASSERT_FALSE(app->m_recentFiles.Files().empty());
    EXPECT_EQ(app->m_recentFiles.Files().front(), full);
    Finish();
    EXPECT_EQ(ResultText(6, "Project"), full);
    EXPECT_EQ(StoredText("User", "LastProject"), full);
}

TEST(ProjectName, FromTheHostsLabels)
{
    const std::pair<const char*, const char*> cases[] = {
        {"www.shop.com", "shop"},    {"www.com", "Untitled"},
        {"bbc.co.uk", "bbc"},        {"co.uk", "uk"},
        {"alpha.beta.net", "alpha"}, {"", "Untitled"},
        {"..abc..", "abc"},          {"WWW.COM", "WWW"},
        {"mil.int.edu", "Untitled"}, {"www.example.org", "example"},
    };
    for (const auto& [host, name] : cases)
        EXPECT_STREQ(ProjectNameFromHost(host).GetString(), name) << host;
    EXPECT_STREQ(ProjectNameFromAddress("http://www.shop.com/index.html").GetString(), "shop");
    EXPECT_STREQ(ProjectNameFromAddress("www.museum.org").GetString(), "museum");
}

TEST_F(App, WizardFlowOfTheScheduler)
{
    quarntest::TempDir dir("quarn-wizard");
    const std::string path = dir.File("shop.kvd");
    ASSERT_TRUE(Start({"/s255", "/w"}));
    UseIdle();
    int wizards = 0;
    app->m_dialogs.wizard = [&](CQuarnDoc& doc, std::string& address) {
        ++wizards;
        doc.SetModifiedFlag(true);
        address = "http://www.shop.com/";
        return true;
    };
    // The save asks for the name: the file dialog gets one.
    SetModalDriver([&](QDialog* window) {
        if (auto* files = qobject_cast<QFileDialog*>(window)) {
            files->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    // Posted at start: the wizard, then the close.
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return !Frame()->GetSafeHwnd() || !Frame()->isVisible(); }, 10000));
    EXPECT_EQ(wizards, 1);
    EXPECT_STREQ(app->GetDocument()->GetTitle().GetString(), "shop.kvd");
    EXPECT_EQ(std::string(app->m_lastRunProject.GetString()), path);
    EXPECT_STREQ(app->m_lastRunResult.GetString(), "saved");
    app->ExitInstance();
    EXPECT_EQ(ResultText(255, "Project"), path);
    EXPECT_EQ(ResultText(255, "Result"), "saved");
}

TEST_F(App, CancelledWizardIsCanceled)
{
    ASSERT_TRUE(Start({"/s255", "/w"}));
    UseIdle();
    app->m_dialogs.wizard = [&](CQuarnDoc& doc, std::string&) {
        doc.SetModifiedFlag(true);
        return false;
    };
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return !Frame()->isVisible(); }, 10000));
    app->ExitInstance();
    EXPECT_EQ(ResultText(255, "Project"), " ");
    EXPECT_EQ(ResultText(255, "Result"), "canceled");
}

TEST_F(App, IdleStartsThenClosesAfterThePostedStart)
{
    // The project's own start-on-open setting, with exit when done from the command line; its
    // one address is a port nothing listens on, so the run ends at once.
    quarntest::TempDir dir("quarn-idle");
    const std::string path = dir.File("site.kvd");
    const std::string address = "http://127.0.0.1:" + std::to_string(quarntest::FreePort()) + "/";
    ASSERT_TRUE(quarntest::WriteProject(path, {address},
                                        [](CQuarnDoc& doc) { doc.m_settings.SetFlag(PS_START_ON_OPEN, true); }));
    ASSERT_TRUE(Start({"/e", path}));
    CQuarnDoc* doc = app->GetDocument();
    EXPECT_EQ(doc->m_startPending, 1);
    EXPECT_EQ(doc->m_exitWhenDone, 1);
    // What the window has seen when it closes.
    struct CloseWatch : QObject {
        CQuarnDoc* doc;
        DWORD runsAtClose = 0xFFFF;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Close && runsAtClose == 0xFFFF)
                runsAtClose = doc->GetRunNumber();
            return false;
        }
    } watch;
    watch.doc = doc;
    Frame()->installEventFilter(&watch);
    UseIdle();
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return !Frame()->isVisible(); }, 20000));
    Frame()->removeEventFilter(&watch);
    // The posted Start was handled (a run was made) before anything closed the window.
    EXPECT_EQ(watch.runsAtClose, 1u);
    EXPECT_EQ(doc->m_startPending, 0);
    EXPECT_FALSE(doc->IsRunning());
    EXPECT_FALSE(std::string(app->m_lastRunResult.GetString()).empty());
}

TEST_F(App, CancelledCloseIsNotAskedAgainAndKeepsThePulse)
{
    ASSERT_TRUE(Start({"/e"}));
    CQuarnDoc* doc = app->GetDocument();
    doc->m_runWasStarted = 1;
    doc->SetModifiedFlag(true);
    boxAnswer = IDCANCEL;
    UseIdle();
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return boxes.size() >= 1; }, 10000));
    // Some more idle time: the close is not posted again.
    quarntest::RunLoopUntil([] { return false; }, 700);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(Frame()->IsPulseTimerSet());
    doc->SetModifiedFlag(false);
}

TEST_F(App, IdleNeverRunsInsideAModalWindow)
{
    ASSERT_TRUE(Start());
    UseIdle();
    quarntest::RunLoopUntil([&] { return idleCalls > 0; }, 5000);
    ASSERT_GT(idleCalls, 0);
    int insideBox = -1;
    SetMessageBoxHook([&](const QString&, unsigned) {
        const int before = idleCalls;
        // A second of events inside the box: the pulse fires four times, idle never.
        quarntest::RunLoopUntil([] { return false; }, 1000);
        insideBox = idleCalls - before;
        return IDOK;
    });
    AfxMessageBox(QStringLiteral("modal"), MB_OK);
    EXPECT_EQ(insideBox, 0);
    // Outside it, the pulse keeps idle processing going.
    const int after = idleCalls;
    quarntest::RunLoopUntil([&] { return idleCalls > after + 2; }, 3000);
    EXPECT_GT(idleCalls, after + 2);
}

} // namespace
