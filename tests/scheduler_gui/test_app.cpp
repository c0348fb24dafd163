// The scheduler's application offscreen: start-up with and without /a and /s, the timer, tray
// icon and hidden window (only where a tray can bring it back), closing, the placement, the
// document's commands through the real windows, modal windows that timer ticks never stack
// dialogs into, Open refused during a run, and runs of items due now with the stand-in main
// program, their results in their rows and their followers after them.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/fileops.h"
#include "platform/gui/tray.h"
#include "platform/process.h"
#include "platform/programpaths.h"
#include "platform/thread.h"
#include "scheduler/gui/mainframe.h"
#include "scheduler/gui/propsheet.h"
#include "scheduler/gui/quarnplanapp.h"
#include "scheduler/regpath.h"
#include "scheduler/runcontext.h"
#include "tests/scheduler_gui/schedfixture.h"
#include "tests/support/gui/guitest.h"

using namespace schedtest;
using quarntest::Control;

namespace
{

// Drives a whole scheduler application in this process and checks its window, tray icon, stored
// settings and schedule file. Each test writes project files and perhaps a schedule, starts the
// application, and then sends it commands or tray messages as a user would cause them. Commands
// that open a modal window block until it closes, so a driver is installed beforehand to work its
// controls and press a button. Runs start from timer ticks, so tests wait for the document's state
// to change rather than for a fixed time. A small fake takes the main program's place, told what
// to do by the project file or by environment variables.
const std::string kFake = std::string(QUARN_BINARY_DIR) + "/tests/tool_fakequarn";
// Looked up under HKEY_LOCAL_MACHINE, whereas kUserRoot is deleted from HKEY_CURRENT_USER before
// each test.
const char kResultRoot[] = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler";
const char kUserRoot[] = "Software\\Corvantis\\Tarnwick Quarn Scheduler\\";

class App : public SchedulerApp
{
protected:
    void SetUp() override
    {
        SchedulerApp::SetUp();
        struct stat st;
        // A fatal failure here skips the test's body, but TearDown still runs, so it has to cope
        // with an application that was never started.
        ASSERT_EQ(stat(kFake.c_str(), &st), 0) << "build tool_fakequarn first: " << kFake;
        // Has to come before Start, because start-up fails when the main program cannot be found.
        SetMainProgramPath(CStrRef(kFake.c_str()));
        // The schedule file, the settings and the autostart entry outlive an application, so what
        // an earlier test left would otherwise change this one's start.
        std::remove(ScheduleFilePath().c_str());
        RegDeletePathKey(HKEY_CURRENT_USER, CStrRef(kUserRoot));
        RemoveAutostartEntry(kInstanceName);
        // 1 claims a tray and 0 claims none, whatever the desktop running the tests has; TearDown
        // passes -1 to end the override.
        CTrayIcon::OverrideTrayAvailable(1);
    }
    void TearDown() override
    {
        // The application goes first, while the fake's path and the tray override it was started
        // with still hold.
        EndApp();
        CTrayIcon::OverrideTrayAvailable(-1);
        SetMainProgramPath(CStrRef());
        SchedulerApp::TearDown();
    }
    // The control text holds lines such as sleep_ms=300 or result=..., which tell the fake how to
    // behave. A failed write is reported with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string Project(const std::string& name, const std::string& control)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(quarntest::WriteFile(path, control));
        return path;
    }
    // Activated, with one item due at once: an at-startup item loaded during start-up.
    CQuarnplanApp& StartWithOneStartupItem(const std::string& name, const std::string& control)
    {
        CScheduleItem item;
        item.m_projectPath = Project(name, control).c_str();
        item.m_kind = SCHEDULE_AT_STARTUP;
        WriteSchedule({item});
        // The file has to be complete before Start, which loads it; /a turns on the timer's work,
        // so the item runs without further commands.
        return Start({"/a"});
    }
    quarntest::TempDir dir{"quarn-app"};
};

TEST_F(App, APlainStartShowsTheWindowAndClosingEndsIt)
{
    CQuarnplanApp& a = Start({});
    ASSERT_TRUE(started);
    EXPECT_FALSE(a.IsActivated());
    EXPECT_TRUE(a.Frame()->isVisible());
    EXPECT_EQ(a.Frame()->windowTitle(), QStringLiteral("Tarnwick Quarn Scheduler"));
    EXPECT_FALSE(a.Tray().IsAdded());
    // The schedule file was made: an empty schedule is 16 bytes.
    EXPECT_EQ(quarntest::ReadFile(ScheduleFilePath()).size(), 16u);
    // No New key: a schedule without a file name would ask for one at every save.
    EXPECT_EQ(a.Frame()->Action(ID_FILE_NEW), nullptr);
    ASSERT_NE(a.Frame()->Action(ID_FILE_OPEN), nullptr);
    // Brings the commands' states up to date before they are asked for.
    a.Frame()->UpdateCommandUI();
    EXPECT_FALSE(a.Frame()->IsCommandEnabled(ID_SUSPEND));
    EXPECT_FALSE(a.Frame()->IsCommandEnabled(ID_EDIT_PROJECT)); // nothing selected
    EXPECT_TRUE(a.Frame()->IsCommandEnabled(ID_ADD_PROJECT));
    // Help is HTML beside the program; without it the user is told.
    a.Frame()->ExecuteCommand(ID_HELP);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The help file " + ProgramFolder() + "quarnplan.html cannot be found.");
    a.Frame()->close();
    EXPECT_FALSE(a.Frame()->isVisible());
    // The placement was kept.
    unsigned char record[REG_RECORD_SIZE];
    // SetUp deleted the settings, so a record found here was written by this application.
    EXPECT_TRUE(CRegValue("Settings\\Frame").ReadRecord(record));
}

TEST_F(App, ActivatedStartRunsHiddenWithTheTrayAndClosingOnlyHides)
{
    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    EXPECT_TRUE(a.IsActivated());
    EXPECT_FALSE(a.IsSuspended());
    EXPECT_FALSE(a.Frame()->isVisible());
    ASSERT_TRUE(a.Tray().IsAdded());
    EXPECT_EQ(a.Tray().IconKey(), uint32_t(IDR_MAINFRAME_RES));
    EXPECT_EQ(a.Tray().Tip(), QStringLiteral("Tarnwick Quarn Scheduler"));
    // The last four characters are the closing quote of the program path, a space and /a.
    EXPECT_EQ(S(a.GetAutostartCommandLine()).substr(S(a.GetAutostartCommandLine()).size() - 4), "\" /a");
    a.Frame()->UpdateCommandUI();
    EXPECT_TRUE(a.Frame()->IsCommandChecked(ID_ACTIVATE));
    EXPECT_TRUE(a.Frame()->IsCommandEnabled(ID_SUSPEND));

    // A left click on the icon shows the window; closing it (or Exit) only hides it again.
    SendMessage(a.Frame()->GetSafeHwnd(), WM_TRAYNOTIFY, ID_TRAY_ICON, WM_LBUTTONDOWN);
    EXPECT_TRUE(a.Frame()->isVisible());
    a.Frame()->close();
    EXPECT_FALSE(a.Frame()->isVisible());
    EXPECT_TRUE(a.Tray().IsAdded());
    // Shown once more, so that Exit has a visible window to hide.
    SendMessage(a.Frame()->GetSafeHwnd(), WM_TRAYNOTIFY, ID_TRAY_ICON, WM_LBUTTONDOWN);
    a.Frame()->ExecuteCommand(ID_APP_EXIT);
    EXPECT_FALSE(a.Frame()->isVisible());

    // A right click suspends (and again resumes).
    SendMessage(a.Frame()->GetSafeHwnd(), WM_TRAYNOTIFY, ID_TRAY_ICON, WM_RBUTTONDOWN);
    EXPECT_TRUE(a.IsSuspended());
    EXPECT_EQ(a.Tray().IconKey(), uint32_t(IDI_SUSPENDED));
    SendMessage(a.Frame()->GetSafeHwnd(), WM_TRAYNOTIFY, ID_TRAY_ICON, WM_RBUTTONDOWN);
    EXPECT_FALSE(a.IsSuspended());

    // Turning Activate off removes the icon; closing then ends the program.
    a.Frame()->ExecuteCommand(ID_ACTIVATE);
    EXPECT_FALSE(a.IsActivated());
    EXPECT_FALSE(a.Tray().IsAdded());
    SendMessage(a.Frame()->GetSafeHwnd(), WM_TRAYNOTIFY, ID_TRAY_ICON, WM_LBUTTONDOWN);
    a.Frame()->close();
    EXPECT_FALSE(a.Frame()->isVisible());
}

TEST_F(App, SuspendedStartShowsTheSuspendedIconAndKeepsSuspensionAcrossActivation)
{
    CItemList* list = nullptr;
    CScheduleItem item;
    item.m_projectPath = "/p/site.kvd";
    item.m_kind = SCHEDULE_HOURLY;
    WriteSchedule({item});
    // Options are accepted with a dash as well as a slash, and suspending at the start also
    // activates, though /a is not given.
    CQuarnplanApp& a = Start({"-s"});
    ASSERT_TRUE(started);
    list = a.Frame()->List();
    EXPECT_TRUE(a.IsActivated());
    EXPECT_TRUE(a.IsSuspended());
    EXPECT_FALSE(a.Frame()->isVisible());
    EXPECT_EQ(a.Tray().IconKey(), uint32_t(IDI_SUSPENDED));
    EXPECT_EQ(a.Tray().Tip(), QStringLiteral("Tarnwick Quarn Scheduler (suspended)"));
    const std::string line = S(a.GetAutostartCommandLine());
    // Seven characters: the closing quote, then /a and /s, each with a space before it.
    EXPECT_EQ(line.substr(line.size() - 7), "\" /a /s");
    EXPECT_EQ(line[0], '"');
    EXPECT_EQ(Cell(0, 3), "(Suspended)");
    // Off and on again: the plain icon while the suspension stays.
    a.OnActivate();
    // OnActivate is a toggle, so this is the state after switching off. The cell says inactive
    // although the item is still suspended underneath.
    EXPECT_EQ(Cell(0, 3), "(Inactive)");
    a.OnActivate();
    EXPECT_TRUE(a.IsSuspended());
    EXPECT_EQ(a.Tray().IconKey(), uint32_t(IDR_MAINFRAME_RES));
    EXPECT_EQ(a.Tray().Tip(), QStringLiteral("Tarnwick Quarn Scheduler"));
    EXPECT_EQ(Cell(0, 3), "(Suspended)");
    EXPECT_NE(list, nullptr);
}

TEST_F(App, TheAutostartEntryFollowsActivateAndSuspend)
{
    const std::string self = ProgramPath();
    // This program's path needs no quoting in the entry, so its bytes can be written out here.
    ASSERT_EQ(self.find_first_of(" \t\n\"'\\><~|&;$*?#()`%"), std::string::npos) << self;
    // Start-up and the two commands rewrite this file, and the test compares it whole, so a change
    // in the order or wording of its lines shows up here.
    const std::string entry = AutostartEntryPath(kInstanceName);
    const std::string head = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tarnwick Quarn Scheduler\nExec=";
    CQuarnplanApp& a = Start({});
    struct stat st;
    EXPECT_NE(stat(entry.c_str(), &st), 0); // not activated: no entry
    a.OnActivate();
    // The entry spells the option -a, while GetAutostartCommandLine gives /a for the same state.
    EXPECT_EQ(quarntest::ReadFile(entry), head + self + " -a\nTerminal=false\n");
    a.OnSuspend();
    EXPECT_EQ(quarntest::ReadFile(entry), head + self + " -a -s\nTerminal=false\n");
    EXPECT_EQ(S(a.GetAutostartCommandLine()), "\"" + self + "\" /a /s");
    a.OnSuspend();
    EXPECT_EQ(quarntest::ReadFile(entry), head + self + " -a\nTerminal=false\n");
    a.OnActivate();
    EXPECT_NE(stat(entry.c_str(), &st), 0);
    // The first application goes before the next one starts, so the two do not meet as first and
    // second instance.
    app.reset();
    // A start with /s writes the suspended form.
    Start({"/s"});
    EXPECT_EQ(quarntest::ReadFile(entry), head + self + " -a -s\nTerminal=false\n");
}

TEST_F(App, ASecondStartOnlyShowsTheFirst)
{
    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    ASSERT_FALSE(a.Frame()->isVisible());
    const std::string program = std::string(QUARN_BINARY_DIR) + "/bin/quarnplan";
    struct stat st;
    ASSERT_EQ(stat(program.c_str(), &st), 0) << "build quarnplan first: " << program;
    // Its own command line is not used.
    const pid_t second = SpawnProcess({program, "/s"});
    // A real second process is needed here, because the application under test already lives in
    // this one.
    ASSERT_GT(second, 0);
    ProcessExit end;
    // A timeout of 0 makes each check return at once, and WaitUntil repeats it for up to 30
    // seconds.
    ASSERT_TRUE(quarntest::WaitUntil([&] { return WaitProcessFor(second, 0, end); }, 30000));
    EXPECT_TRUE(end.Succeeded()); // it ends at once, having asked the first to show itself
    EXPECT_TRUE(quarntest::WaitUntil([&] { return a.Frame()->isVisible(); }, 10000));
    // The second was given /s, so a first that had taken over its options would be suspended now.
    EXPECT_FALSE(a.IsSuspended());
    EXPECT_EQ(a.Document()->m_items.GetCount(), 0u);
}

TEST_F(App, WithoutATrayTheWindowIsNeverHidden)
{
    // Replaces the 1 from SetUp, and has to do so before Start, where the choice between hiding
    // and minimising is made.
    CTrayIcon::OverrideTrayAvailable(0);
    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    EXPECT_TRUE(a.IsActivated());
    EXPECT_TRUE(a.Frame()->isVisible());
    EXPECT_TRUE(a.Frame()->isMinimized());
    // Brings the window up first, so that the minimised state checked below comes from close and
    // not from the start.
    a.Frame()->ShowAndRaise();
    a.Frame()->close();
    EXPECT_TRUE(a.Frame()->isVisible());
    EXPECT_TRUE(a.Frame()->isMinimized());
}

TEST_F(App, StartUpDropsOldResultsAndNeedsTheMainProgram)
{
    // Stands for a result an earlier session never collected; start-up has to remove the whole
    // key, not just this value.
    RegWritePathString(HKEY_LOCAL_MACHINE, CStrRef("SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule4\\Result"),
                       CStrRef("old"));
    Start({});
    ASSERT_TRUE(started);
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, kResultRoot));
    app.reset();

    // No file of this name was written to the temporary folder, so start-up looks for a program
    // that is not there.
    SetMainProgramPath(CStrRef(dir.File("quarn").c_str()));
    Start({});
    EXPECT_FALSE(started);
    // Exactly one box also shows that the first, successful start above raised none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The Scheduler cannot find Tarnwick Quarn!  The Tarnwick Quarn program (quarn.exe) must be "
                        "located in the same directory as the Scheduler.");
}

TEST_F(App, PlacementComesBackAtTheNextStart)
{
    {
        CQuarnplanApp& a = Start({});
        a.Frame()->setGeometry(40, 50, 700, 420);
        a.Frame()->close();
        // Reset inside the block, so the reference a goes out of scope together with the
        // application it names.
        app.reset();
    }
    {
        // The size is read from normalGeometry, since the window has not been shown yet. After the
        // tray click below, the actual size has to agree.
        CQuarnplanApp& a = Start({"/a"}); // hidden, but it will show where it was
        EXPECT_EQ(a.Frame()->normalGeometry().size(), QSize(700, 420));
        SendMessage(a.Frame()->GetSafeHwnd(), WM_TRAYNOTIFY, ID_TRAY_ICON, WM_LBUTTONDOWN);
        EXPECT_EQ(a.Frame()->size(), QSize(700, 420));
        a.Frame()->showMaximized();
        // With the tray active, close would only hide the window.
        a.OnActivate(); // so that closing ends it
        a.Frame()->close();
        app.reset();
    }
    unsigned char record[REG_RECORD_SIZE];
    ASSERT_TRUE(CRegValue("Settings\\Frame").ReadRecord(record));
    WindowPlacement stored;
    stored.FromBytes(record);
    EXPECT_EQ(stored.flags, WindowPlacement::WPF_RESTORETOMAXIMIZED);
    EXPECT_EQ(stored.showCmd, uint32_t(SW_SHOWMAXIMIZED));
    // A normal start comes back maximised.
    CQuarnplanApp& a = Start({});
    // Start was given no option that asks for this, so the value comes from the record stored
    // above.
    EXPECT_EQ(a.m_nCmdShow, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(a.Frame()->isMaximized());
}

TEST_F(App, AddEditDeleteAndPreferencesThroughTheWindows)
{
    CQuarnplanApp& a = Start({});
    ASSERT_TRUE(started);
    const std::string project = Project("first.kvd", "");
    // Add: the sheet driven by control id.
    SetModalDriver([&](QDialog* window) {
        // The driver runs inside ExecuteCommand, once the window is open. The cast makes the test
        // fail if some other dialog came up instead.
        auto* sheet = dynamic_cast<CPropSheet*>(window);
        ASSERT_NE(sheet, nullptr);
        Control<QLineEdit>(&sheet->m_page1, IDC_PROJECT_PATH)->setText(QString::fromStdString(project));
        // Pages count from 0, so this turns to m_page2, whose controls are used next.
        ASSERT_TRUE(sheet->SetActivePage(1));
        Control<QAbstractButton>(&sheet->m_page2, IDC_KIND_HOURLY)->click();
        Control<QLineEdit>(&sheet->m_page2, IDC_MINUTE)->setText(QStringLiteral("20"));
        sheet->Button(IDOK)->click();
    });
    a.Frame()->ExecuteCommand(ID_ADD_PROJECT);
    CMainDoc* doc = a.Document();
    ASSERT_EQ(doc->m_items.GetCount(), 1u);
    EXPECT_EQ(doc->m_items[0].m_kind, SCHEDULE_HOURLY);
    EXPECT_EQ(doc->m_items[0].m_delayOrMinute, 20);
    EXPECT_EQ(a.Frame()->List()->GetRowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "first");
    EXPECT_EQ(Cell(0, 1), "hourly at 20 minutes after the hour");
    // Kept to compare with the file that Cancel writes further down.
    const std::string saved = quarntest::ReadFile(ScheduleFilePath());
    EXPECT_GT(saved.size(), 16u);

    // The list's context menu: its entries need a selection.
    QMenu* menu = a.Frame()->LoadPopupMenu(IDR_LIST_MENU, 0);
    ASSERT_EQ(menu->actions().size(), 3);
    for (QAction* action : menu->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // The menu belongs to the caller, who has to delete it.
    delete menu;

    // Edit by a double click on the row; Cancel changes nothing but still saves.
    a.Frame()->List()->SelectRow(0);
    // Loaded anew because the entries get their enabled state when the menu is made; the first
    // menu would not have followed the selection.
    menu = a.Frame()->LoadPopupMenu(IDR_LIST_MENU, 0);
    for (QAction* action : menu->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    delete menu;
    a.Frame()->UpdateCommandUI();
    EXPECT_TRUE(a.Frame()->IsCommandEnabled(ID_EDIT_PROJECT));
    int shown = 0;
    SetModalDriver([&](QDialog* window) {
        ++shown;
        auto* sheet = dynamic_cast<CPropSheet*>(window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Control<QLineEdit>(&sheet->m_page1, IDC_PROJECT_PATH)->text().toStdString(), project);
        sheet->Button(IDCANCEL)->click();
    });
    // With the file gone, finding it again after Cancel proves that a save took place, and equal
    // bytes prove that nothing had changed.
    std::remove(ScheduleFilePath().c_str());
    a.Frame()->List()->OnDoubleClick(0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(quarntest::ReadFile(ScheduleFilePath()), saved);

    // Preferences.
    SetModalDriver([&](QDialog* window) {
        Control<QAbstractButton>(window, IDC_CONFLICT_LAUNCH)->click();
        Control<QAbstractButton>(window, IDOK)->click();
    });
    a.Frame()->ExecuteCommand(ID_PREFERENCES);
    EXPECT_EQ(doc->m_conflictMode, CONFLICT_LAUNCH);

    // Delete: no question, saved at once.
    a.Frame()->ExecuteCommand(ID_DELETE_PROJECT);
    // The command acted on row 0, which was selected before the double click and has stayed
    // selected since.
    EXPECT_EQ(doc->m_items.GetCount(), 0u);
    EXPECT_EQ(a.Frame()->List()->GetRowCount(), 0);
    EXPECT_EQ(quarntest::ReadFile(ScheduleFilePath()).size(), 16u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(App, NewInTheSheetTakesTheWizardsProjectAndCancelKeepsTheItem)
{
    const std::string made = Project("made by the wizard.kvd", "");
    CScheduleItem item;
    item.m_projectPath = Project("kept.kvd", "").c_str();
    item.m_kind = SCHEDULE_HOURLY;
    WriteSchedule({item});
    CQuarnplanApp& a = Start({});
    ASSERT_TRUE(started);
    // The fake inherits the environment, so it reports this path as the project the wizard made.
    // Both variables are put back when the test ends.
    quarntest::ScopedEnv project("QUARN_FAKE_PROJECT", made);
    quarntest::ScopedEnv sleep("QUARN_FAKE_SLEEP_MS", "50");
    std::string field;
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropSheet*>(window);
        ASSERT_NE(sheet, nullptr);
        // The click returns only after the fake has ended, so the next line can read the new path
        // from the field.
        Control<QAbstractButton>(&sheet->m_page1, IDC_NEW_PROJECT)->click();
        field = Control<QLineEdit>(&sheet->m_page1, IDC_PROJECT_PATH)->text().toStdString();
        sheet->Button(IDCANCEL)->click();
    });
    a.Frame()->List()->SelectRow(0);
    a.Frame()->ExecuteCommand(ID_EDIT_PROJECT);
    // The field had taken the wizard's path before Cancel, so the unchanged item below shows that
    // the sheet worked on its own copy of the data.
    EXPECT_EQ(field, made);
    EXPECT_EQ(S(a.Document()->m_items[0].m_projectPath), dir.File("kept.kvd"));

    // And with OK the new project lands in the item.
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropSheet*>(window);
        ASSERT_NE(sheet, nullptr);
        Control<QAbstractButton>(&sheet->m_page1, IDC_NEW_PROJECT)->click();
        sheet->Button(IDOK)->click();
    });
    // Row 0 is still selected, so the command opens the same item again.
    a.Frame()->ExecuteCommand(ID_EDIT_PROJECT);
    EXPECT_EQ(S(a.Document()->m_items[0].m_projectPath), made);
    EXPECT_EQ(Cell(0, 0), "made by the wizard");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(App, NoTimerTickRunsWhileNewWaitsForTheMainProgram)
{
    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    quarntest::ScopedEnv emptyProject("QUARN_FAKE_PROJECT", "");
    quarntest::ScopedEnv sleep("QUARN_FAKE_SLEEP_MS", "2500"); // two and more ticks of the timer
    const std::string project = Project("due.kvd", "sleep_ms=50\n");
    // Starts as true, so the test fails if the driver is never called.
    bool ranDuringWait = true;
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropSheet*>(window);
        ASSERT_NE(sheet, nullptr);
        // An item falls due just before New... is pressed.
        CScheduleItem due;
        due.m_projectPath = project.c_str();
        due.m_kind = SCHEDULE_HOURLY;
        // Time 0 lies in the past, so the first tick allowed to look at the item finds it due.
        due.m_nextRun = 0;
        a.Document()->m_items.InsertAt(0, due);
        Control<QAbstractButton>(&sheet->m_page1, IDC_NEW_PROJECT)->click();
        // Both are needed: the run takes about 50 ms, so one started early in the 2.5 seconds
        // could have ended again, leaving m_running clear but a result behind.
        ranDuringWait = a.Document()->m_items[0].m_running || !a.Document()->m_items[0].m_lastResult.IsEmpty();
        sheet->Button(IDCANCEL)->click();
    });
    a.Frame()->ExecuteCommand(ID_ADD_PROJECT);
    EXPECT_FALSE(ranDuringWait);
    // Afterwards the next tick runs it.
    EXPECT_TRUE(quarntest::WaitUntil([&] { return !a.Document()->m_items[0].m_lastResult.IsEmpty(); }, 20000));
}

TEST_F(App, AboutBox)
{
    CQuarnplanApp& a = Start({});
    // Checked at the end, because without a window the expectations inside the driver would not
    // run at all.
    bool shown = false;
    SetModalDriver([&](QDialog* window) {
        shown = true;
        EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(window, "scheduler_about")));
        Control<QAbstractButton>(window, IDOK)->click();
    });
    a.Frame()->ExecuteCommand(ID_APP_ABOUT);
    EXPECT_TRUE(shown);
}

TEST_F(App, DueItemsRunTheMainProgramTheirResultsShowAndFollowersStartAfter)
{
    const std::string first = Project("first.kvd", "sleep_ms=300\nresult=Done: 5 files retrieved\n");
    const std::string second = Project("second.kvd", "sleep_ms=50\nresult=Stopped by the time limit\nerror=1\n");
    CScheduleItem startup;
    startup.m_projectPath = first.c_str();
    startup.m_kind = SCHEDULE_AT_STARTUP; // due at once: loaded during start-up
    CScheduleItem follower;
    follower.m_projectPath = second.c_str();
    follower.m_kind = SCHEDULE_AFTER_PROJECT;
    // The first item in the schedule written below. The follower has no time of its own and waits
    // for that run to end.
    follower.m_followedItem = 0;
    follower.m_runCommand = RUN_UPDATE;
    WriteSchedule({startup, follower});
    CQuarnplanApp& a = Start({"/a"});
    ASSERT_TRUE(started);
    CMainDoc* doc = a.Document();
    // Read before any wait, so no tick has started the item yet. Row 0 goes from Now to Running to
    // Next startup.
    EXPECT_EQ(Cell(0, 3), "Now");
    EXPECT_EQ(Cell(1, 3), "Waiting for first");
    // The fake sleeps 300 ms for this project, which keeps the run visible long enough to be seen
    // under way.
    ASSERT_TRUE(quarntest::WaitUntil([&] { return doc->m_items[0].m_running != 0; }, 20000));
    EXPECT_EQ(Cell(0, 3), "Running");
    // The follower starts only when the first has ended, so its result means that both runs are
    // finished and both rows can be checked.
    ASSERT_TRUE(quarntest::WaitUntil([&] { return !doc->m_items[1].m_lastResult.IsEmpty(); }, 20000));
    EXPECT_EQ(Cell(0, 5), "Done: 5 files retrieved");
    EXPECT_EQ(Cell(0, 3), "Next startup");
    EXPECT_EQ(Cell(1, 5), "Stopped by the time limit");
    EXPECT_EQ(S(doc->m_items[1].m_lastResult), "Stopped by the time limit");
    EXPECT_NE(Cell(0, 4), "Never");

    // The fake's records: the follower started after the first had ended, both minimised.
    const std::string log1 = quarntest::ReadFile(first + ".runs");
    const std::string log2 = quarntest::ReadFile(second + ".runs");
    // Reads one value from a record of the form key, length, value. In "\nshow 1 2\n" the key is
    // found at 0, the length starts at 0 + 4 + 2 = 6, the next space is at 7, and one character
    // from 8 gives "2". The stored length lets a value hold spaces or line ends. A missing key
    // gives an empty string.
    auto field = [](const std::string& log, const std::string& key) {
        const size_t at = log.find("\n" + key + " ");
        if (at == std::string::npos)
            return std::string();
        const size_t lengthAt = at + key.size() + 2;
        const size_t space = log.find(' ', lengthAt);
        const size_t n = std::stoul(log.substr(lengthAt, space - lengthAt));
        return log.substr(space + 1, n);
    };
    EXPECT_EQ(field(log1, "show"), "2");
    // The first item keeps its default command and is started with -r; the follower's RUN_UPDATE
    // becomes -u. The line end in the pattern makes the option a whole argument.
    EXPECT_NE(log1.find(" -r\n"), std::string::npos);
    EXPECT_NE(log2.find(" -u\n"), std::string::npos);
    EXPECT_NE(log1.find(" -e\n"), std::string::npos);
    // Equal times are allowed, since the follower may start within the same clock unit.
    EXPECT_GE(std::stoll(field(log2, "start")), std::stoll(field(log1, "end")));
    // The outcome was saved with the schedule.
    CMainDoc reread;
    // A second document reads the file afresh, so the check does not rest on what the running
    // application holds in memory.
    reread.SetPathName(CStrRef(ScheduleFilePath().c_str()));
    ASSERT_TRUE(reread.Load(CTimeValue::GetCurrentTime()));
    EXPECT_EQ(S(reread.m_items[0].m_lastResult), "Done: 5 files retrieved");
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(a.Frame(), "scheduler_main_window_after_runs")));
}

TEST_F(App, OpenIsRefusedWhileARunIsUnderWay)
{
    CQuarnplanApp& a = StartWithOneStartupItem("slow.kvd", "sleep_ms=1500\n");
    // The run starts on a tick and not within Start, and the refusal can only be tested once it is
    // live. The 1.5 second sleep leaves time for that.
    ASSERT_TRUE(quarntest::WaitUntil([&] { return a.Document()->GetLiveRunCount() == 1; }, 20000));
    bool dialogShown = false;
    SetModalDriver([&](QDialog* window) {
        dialogShown = true;
        window->reject();
    });
    a.Frame()->ExecuteCommand(ID_FILE_OPEN);
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(boxes, std::vector<std::string>(
                         {"A scheduled project is still running.  Open another schedule when it has finished."}));
    ASSERT_TRUE(quarntest::WaitUntil([&] { return a.Document()->GetLiveRunCount() == 0; }, 20000));
    // Drops the refusal, so that the next check sees only what the second Open raises.
    boxes.clear();
    a.Frame()->ExecuteCommand(ID_FILE_OPEN);
    // The driver installed above is still in place and rejected the dialog, so the schedule is
    // unchanged so far.
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(boxes.empty());

    // Once nothing runs, Open loads another schedule, which is then the one saved.
    CMainDoc other;
    CScheduleItem one, two;
    one.m_projectPath = "/p/one.kvd";
    two.m_projectPath = "/p/two.kvd";
    other.m_items.InsertAt(0, one);
    other.m_items.InsertAt(1, two);
    const std::string otherPath = dir.File("other.ini");
    ASSERT_TRUE(other.SaveTo(CStrRef(otherPath.c_str())));
    SetModalDriver([&](QDialog* window) {
        // The driver is handed a plain QDialog, and selectFile needs the file dialog itself.
        auto* files = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(files, nullptr);
        files->selectFile(QString::fromStdString(otherPath));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
    a.Frame()->ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(a.Frame()->List()->GetRowCount(), 2);
    EXPECT_EQ(Cell(1, 0), "two");
    a.Frame()->ExecuteCommand(ID_FILE_SAVE);
    EXPECT_EQ(S(a.Document()->GetPathName()), otherPath);
    // Deleting saves at once, so the file just opened is the one that has to lose its first item.
    a.Frame()->List()->SelectRow(0);
    a.Frame()->ExecuteCommand(ID_DELETE_PROJECT);
    CMainDoc reread;
    reread.SetPathName(CStrRef(otherPath.c_str()));
    ASSERT_TRUE(reread.Load(CTimeValue::GetCurrentTime()));
    // One of the two items is left, and the check below shows that it is the second.
    ASSERT_EQ(reread.m_items.GetCount(), 1u);
    EXPECT_EQ(S(reread.m_items[0].m_projectPath), "/p/two.kvd");
}

TEST_F(App, ATimerTickInsideAModalWindowNeverOpensAnother)
{
    CQuarnplanApp& a = StartWithOneStartupItem("quick.kvd", "sleep_ms=100\n");
    ASSERT_TRUE(started);
    // The schedule can no longer be saved: its folder became a file.
    a.Document()->SetPathName(CStrRef(dir.File("gone/schedule.ini").c_str()));
    // With a plain file where the folder should be, nothing can be created beneath it, so each
    // save to that path fails.
    quarntest::WriteFile(dir.File("gone"), "not a folder");
    // An impossible count, so the check after the command fails if the driver never ran.
    size_t boxesInside = 99;
    SetModalDriver([&](QDialog* window) {
        // Inside the preferences: the run starts on a tick, ends, and its save fails.
        EXPECT_TRUE(quarntest::WaitUntil([&] { return !a.Document()->m_items[0].m_lastResult.IsEmpty(); }, 20000));
        // Counted while the window is still open, because the message is held back until it closes
        // and would be in boxes by the time the command returns.
        boxesInside = boxes.size();
        Control<QAbstractButton>(window, IDCANCEL)->click();
    });
    a.Frame()->ExecuteCommand(ID_PREFERENCES);
    EXPECT_EQ(boxesInside, 0u);
    // Told once the window has closed.
    ASSERT_GE(boxes.size(), 1u);
    // The first 24 characters are exactly this sentence; whatever follows it in the message is
    // left open.
    EXPECT_EQ(boxes[0].substr(0, 24), "Failed to save document.");
}

} // namespace
