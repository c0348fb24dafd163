// Runs through the main window against nginx on 127.0.0.1: the run-state and status panes and the
// ThreadBar while a run is under way and after it, the thread menu that aborts one retrieval, and
// the quarn program itself run unattended from the command line as the scheduler starts it: it
// copies the site, exits by itself and leaves the result that the scheduler's reader reads back;
// a damaged project gives 7039 and an unwritable one 7058, and both still end the program.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/base/regutil.h"
#include "core/net/connection.h"
#include "platform/gui/toolbar.h"
#include "platform/process.h"
#include "project/projectversion.h"
#include "project/stringtable.h"
#include "scheduler/maindoc.h"
#include "tests/support/servers.h"
#include "tests/ui/uitest.h"
#include "ui/messages.h"

namespace
{

using quarntest::UiTest;

const char kResultKey[] = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule";

// A small site and one file served slowly enough to be watched while it comes.
class Site
{
public:
    bool Start()
    {
        const std::string& root = m_root.Path();
        std::filesystem::create_directories(root + "/slow");
        quarntest::WriteFile(root + "/index.html",
                             "<html><body><a href=\"a.html\">a</a> <a href=\"b.html\">b</a> <img src=\"logo.gif\">"
                             "<a href=\"slow/big.bin\">big</a></body></html>");
        quarntest::WriteFile(root + "/a.html", "<html><body><a href=\"index.html\">home</a> A</body></html>");
        quarntest::WriteFile(root + "/b.html", "<html><body><a href=\"a.html\">a</a> B</body></html>");
        quarntest::WriteFile(root + "/logo.gif", std::string("GIF89a") + std::string(200, 'x'));
        quarntest::WriteFile(root + "/slow/big.bin", std::string(static_cast<size_t>(m_bigSize), 'q'));
        return m_nginx.Start(root, "location /slow/ { limit_rate " + m_rate + "; }");
    }
    std::string Url(const std::string& path) const { return m_nginx.BaseUrl() + path; }
    // Bytes of the slow file and its rate (nginx's limit_rate).
    void SetSlow(long long size, const std::string& rate)
    {
        m_bigSize = size;
        m_rate = rate;
    }
    std::string Log() const { return m_nginx.Log(); }

private:
    quarntest::TempDir m_root{"quarn-site"};
    quarntest::NginxServer m_nginx;
    long long m_bigSize = 300000;
    std::string m_rate = "100k";
};

std::string ResultText(int slot, const char* name)
{
    CBuf text = RegReadString(HKEY_LOCAL_MACHINE, (kResultKey + std::to_string(slot)).c_str(), name);
    return std::string(reinterpret_cast<const char*>(text.GetData()), static_cast<size_t>(text.GetLength()));
}

DWORD ResultError(int slot)
{
    return RegReadDword(HKEY_LOCAL_MACHINE, (kResultKey + std::to_string(slot)).c_str(), "Error", 0xFFFF);
}

int CountFiles(const std::string& folder)
{
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

class WindowRun : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetProfileKey("Corvantis", "Tarnwick Quarn");
        WriteProfileInt("Proxy", "Checked", 1);
        // A self-closing message of a test ends at once.
        SetModalDriver([](QDialog* window) {
            if (auto* timed = dynamic_cast<CTimedMessageDlg*>(window))
                timed->EndDialog(0);
        });
    }
    std::string Pane(int pane) const { return Frame()->GetPaneText(pane).toStdString(); }
};

TEST_F(WindowRun, PanesAndThreadBarDuringAndAfterARun)
{
    Site site;
    site.SetSlow(300000, "150k");
    ASSERT_TRUE(site.Start()) << site.Log();
    quarntest::TempDir dir("quarn-winrun");
    const std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteProject(path, {site.Url("/index.html")}));
    ASSERT_TRUE(Start({path}));
    CMainFrame* frame = Frame();
    frame->resize(900, 520);
    CQuarnDoc* doc = app->GetDocument();
    UseIdle();
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandEnabled(ID_PROJECT_START));
    EXPECT_FALSE(frame->IsCommandEnabled(ID_PROJECT_STOP));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(frame, "ui-main-before-run")));
    PostMessage(frame->GetSafeHwnd(), WM_COMMAND, ID_PROJECT_START, 0);
    // While the slow file comes: its slot, the run state and the counts on the screen.
    int slot = -1;
    ASSERT_TRUE(quarntest::RunLoopUntil(
        [&] {
            for (int i = 0; i < THREAD_SLOTS && slot < 0; ++i)
                if (frame->SlotText(i).rfind("Receiving big.bin: ", 0) == 0 &&
                    frame->ThreadBar()->GetButtonImage(i) >= 4)
                    slot = i;
            return slot >= 0 && Pane(0).find("Thread ") == 0;
        },
        20000));
    EXPECT_TRUE(doc->IsRunning());
    EXPECT_EQ(Pane(1), "Running");
    EXPECT_NE(Pane(3).find(" requested"), std::string::npos) << Pane(3);
    EXPECT_NE(Pane(4).find(" bytes/sec"), std::string::npos) << Pane(4);
    EXPECT_EQ(frame->ThreadBar()->ToolTipFor(slot).toStdString(), frame->SlotText(slot));
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->IsCommandEnabled(ID_PROJECT_START));
    EXPECT_TRUE(frame->IsCommandChecked(ID_PROJECT_START));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_PROJECT_STOP));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_PROJECT_ABORT));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(frame, "ui-main-during-run")));
    // To the end: the final message (a box, somebody watches), every slot idle again.
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return !doc->IsRunning(); }, 30000));
    quarntest::RunLoopUntil([] { return false; }, 400); // a pulse or two
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Project Completed:  ", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("files were requested"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(std::string(app->m_lastRunResult.GetString()), boxes[0].text);
    EXPECT_EQ(app->m_lastRunError, 0);
    EXPECT_EQ(Pane(1), "Idle");
    for (int i = 0; i < THREAD_SLOTS; ++i) {
        EXPECT_EQ(frame->SlotText(i), "Idle") << i;
        EXPECT_EQ(frame->ThreadBar()->GetButtonImage(i), 0) << i;
    }
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandEnabled(ID_PROJECT_START));
    EXPECT_FALSE(frame->IsCommandChecked(ID_PROJECT_START));
    EXPECT_GE(CountFiles(dir.File("site")), 5);
    EXPECT_GT(app->m_retrievedCount, 0u);
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(frame, "ui-main-after-run")));
}

TEST_F(WindowRun, ThreadMenuAbortsOneRetrieval)
{
    Site site;
    site.SetSlow(2000000, "50k"); // forty seconds unless aborted
    ASSERT_TRUE(site.Start()) << site.Log();
    quarntest::TempDir dir("quarn-winrun");
    const std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteProject(path, {site.Url("/slow/big.bin")}));
    ASSERT_TRUE(Start({path}));
    CMainFrame* frame = Frame();
    CQuarnDoc* doc = app->GetDocument();
    UseIdle();
    frame->ExecuteCommand(ID_PROJECT_START);
    ASSERT_TRUE(
        quarntest::RunLoopUntil([&] { return frame->SlotText(0).rfind("Receiving big.bin: ", 0) == 0; }, 20000));
    // The button's menu shows what the slot does; its Abort ends that retrieval.
    std::string firstEntry;
    QTimer::singleShot(100, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        firstEntry = menu->actions().value(0)->text().toStdString();
        // As the user picks it: highlighted, then Enter.
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == ID_ABORT_RETRIEVAL)
                menu->setActiveAction(action);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
    });
    frame->ExecuteCommand(ID_THREAD_FIRST);
    EXPECT_EQ(firstEntry.rfind("Receiving big.bin: ", 0), 0u) << firstEntry;
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return !doc->IsRunning(); }, 20000));
    // Long before the file could have come (forty seconds), and without it.
    EXPECT_NE(doc->GetSessionStatus(0), 200) << app->m_lastRunResult.GetString();
    EXPECT_FALSE(std::filesystem::exists(dir.File("site/big.bin")));
    // An idle slot has no menu.
    int popups = 0;
    QTimer::singleShot(100, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++popups;
            popup->close();
        }
    });
    frame->ExecuteCommand(ID_THREAD_FIRST + 1);
    quarntest::RunLoopUntil([] { return false; }, 200);
    EXPECT_EQ(popups, 0);
}

TEST_F(WindowRun, PauseThenClosingDuringARunAbortsIt)
{
    Site site;
    site.SetSlow(2000000, "50k");
    ASSERT_TRUE(site.Start()) << site.Log();
    quarntest::TempDir dir("quarn-winrun");
    const std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteProject(path, {site.Url("/slow/big.bin")}));
    ASSERT_TRUE(Start({path}));
    CMainFrame* frame = Frame();
    CQuarnDoc* doc = app->GetDocument();
    UseIdle();
    frame->ExecuteCommand(ID_PROJECT_START);
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return frame->SlotText(0).rfind("Receiving", 0) == 0; }, 20000));
    frame->ExecuteCommand(ID_PROJECT_PAUSE);
    EXPECT_TRUE(doc->IsPaused());
    EXPECT_EQ(Pane(1), "Paused");
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandChecked(ID_PROJECT_PAUSE));
    boxAnswer = IDNO; // the project is not saved at the close
    frame->close();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(doc->IsRunning());
    EXPECT_EQ(std::string(app->m_lastRunResult.GetString()).rfind("Project Aborted by User:", 0), 0u)
        << app->m_lastRunResult.GetString();
    EXPECT_EQ(app->quits, 1);
}

// ---- The program, unattended ----

class Unattended : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegStoreDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
        RegStoreDeleteKey(HKEY_CURRENT_USER, "Software");
        SetProfileKey("Corvantis", "Tarnwick Quarn");
        WriteProfileInt("Proxy", "Checked", 1);
    }

    // Runs the program with the arguments, as the scheduler does (minimised); its exit, or
    // Lost when it did not end by itself in time (it is stopped then).
    ProcessExit RunQuarn(const std::vector<std::string>& args, int timeoutMs = 60000)
    {
        std::vector<std::string> argv{std::string(QUARN_BINARY_DIR) + "/bin/quarn"};
        argv.insert(argv.end(), args.begin(), args.end());
        SpawnOptions options;
        std::vector<std::string> env = CurrentEnvironment();
        env.push_back("QT_QPA_PLATFORM=offscreen");
        options.environment = env;
        options.showCommand = SW_SHOWMINIMIZED;
        options.outputPath = m_dir.File("quarn.log");
        const pid_t pid = SpawnProcess(argv, options);
        EXPECT_GT(pid, 0);
        ProcessExit end;
        if (pid > 0 && !WaitProcessFor(pid, timeoutMs, end)) {
            StopProcess(pid, 1000);
            return ProcessExit();
        }
        return end;
    }

    quarntest::TempDir m_dir{"quarn-unattended"};
};

TEST_F(Unattended, ScheduledRunCopiesTheSiteAndLeavesItsResult)
{
    Site site;
    site.SetSlow(20000, "1m");
    ASSERT_TRUE(site.Start()) << site.Log();
    const std::string path = m_dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteProject(path, {site.Url("/index.html")}));
    // The scheduler's own bookkeeping: its seventh run is slot 7.
    CMainDoc schedule;
    for (int i = 0; i < 7; ++i) {
        CScheduleItem item;
        item.m_projectPath = path.c_str();
        schedule.m_items.InsertAt(static_cast<int>(schedule.m_items.GetCount()), item);
        schedule.AssignSlot(static_cast<uint32_t>(i), CTimeValue::GetCurrentTime());
    }
    ASSERT_EQ(schedule.m_items[6].m_slot, 7u);

    const ProcessExit end = RunQuarn({"-s7", "-r", "-e", path});
    ASSERT_EQ(end.how, ProcessEnd::Exited) << quarntest::ReadFile(m_dir.File("quarn.log"));
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(ResultText(7, "Project"), path);
    const std::string result = ResultText(7, "Result");
    EXPECT_EQ(result.rfind("Project Completed:  ", 0), 0u) << result;
    EXPECT_NE(result.find("files were requested"), std::string::npos) << result;
    EXPECT_EQ(ResultError(7), 0u);
    // The site is on disk, and the project file holds the run.
    EXPECT_GE(CountFiles(m_dir.File("site")), 5);
    {
        CQuarnDoc reread;
        ASSERT_TRUE(reread.OnOpenDocument(path.c_str()));
        EXPECT_GT(reread.m_db.GetRecordCount(), 4);
    }
    // The scheduler reads it back and removes the key.
    ASSERT_TRUE(schedule.OnRunFinished(7, RUN_END_EXITED));
    const CDynString& last = schedule.m_items[6].m_lastResult;
    EXPECT_EQ(std::string(last.Data(), last.Length()), result);
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, kResultKey + std::string("7")));
}

TEST_F(Unattended, DamagedProjectIsReportedAndTheProgramEnds)
{
    const std::string path = m_dir.File("broken.kvd");
    // The current tag, then a settings record cut short.
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((PROJECT_FILE_VERSION >> (8 * i)) & 0xFF);
    bytes += std::string(100, '\x01');
    ASSERT_TRUE(quarntest::WriteFile(path, bytes));
    const ProcessExit end = RunQuarn({"-s3", "-r", "-e", path});
    ASSERT_EQ(end.how, ProcessEnd::Exited) << quarntest::ReadFile(m_dir.File("quarn.log"));
    EXPECT_EQ(ResultText(3, "Result"), QuarnString(7039));
    EXPECT_EQ(ResultError(3), 0u);
    EXPECT_EQ(ResultText(3, "Project"), path);
    // Nothing was saved over it.
    EXPECT_EQ(quarntest::ReadFile(path), bytes);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("broken")));
}

// Makes a folder that nobody may write in, root included; undone on destruction.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::string& path) : m_path(path)
    {
        if (geteuid() != 0) {
            m_ok = chmod(path.c_str(), 0500) == 0;
            return;
        }
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            m_immutable = m_ok;
        }
        if (fd >= 0)
            close(fd);
    }
    ~ReadOnlyFolder()
    {
        if (!m_immutable) {
            chmod(m_path.c_str(), 0700);
            return;
        }
        const int fd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            close(fd);
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_path;
    bool m_ok = false;
    bool m_immutable = false;
};

TEST_F(Unattended, UnwritableProjectCannotRunAndTheProgramEnds)
{
    Site site;
    ASSERT_TRUE(site.Start()) << site.Log();
    const std::string folder = m_dir.File("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/site.kvd";
    ASSERT_TRUE(quarntest::WriteProject(path, {site.Url("/index.html")}));
    const std::string before = quarntest::ReadFile(path);
    ReadOnlyFolder locked(folder);
    ASSERT_TRUE(locked.Ok()) << "the folder cannot be made read-only here";
    const ProcessExit end = RunQuarn({"-s5", "-r", "-e", path});
    ASSERT_EQ(end.how, ProcessEnd::Exited) << quarntest::ReadFile(m_dir.File("quarn.log"));
    EXPECT_EQ(ResultText(5, "Result"), std::string(QuarnString(7058)) + QuarnString(7112));
    EXPECT_EQ(ResultError(5), 0u);
    EXPECT_EQ(quarntest::ReadFile(path), before);
}

} // namespace
