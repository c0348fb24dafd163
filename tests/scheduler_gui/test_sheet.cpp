// The "Project Schedule" sheet and the preferences: presets of Add, the pages of an edited item
// (only its kind's fields filled and checked), validation texts and the veto on leaving a page,
// the dependent controls, Browse and New... with a stand-in main program, and pictures of every
// page and of the preferences.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/fileops.h"
#include "platform/programpaths.h"
#include "scheduler/gui/newproject.h"
#include "scheduler/gui/prefsdlg.h"
#include "scheduler/gui/propsheet.h"
#include "scheduler/regpath.h"
#include "scheduler/runcontext.h"
#include "tests/scheduler_gui/schedfixture.h"
#include "tests/support/gui/guitest.h"

using namespace schedtest;
using quarntest::Control;

namespace
{

const std::string kFake = std::string(QUARN_BINARY_DIR) + "/tests/tool_fakequarn";

// Fixture for the sheet and preferences tests: a document with six items, a clock that can be
// fixed, a temporary folder, and short helpers that address a page's controls by id. Message texts
// shown during a test are collected in boxes, which keeps growing until a test clears it.
class Sheet : public SchedulerWindows
{
protected:
    void SetUp() override
    {
        // The base set-up runs first; the items are then inserted in index order, so item i sits
        // at position i.
        SchedulerWindows::SetUp();
        // Items 0 to 5, titles "p0" to "p5".
        for (int i = 0; i < 6; ++i) {
            CScheduleItem item;
            // The list of projects shows "p5" for "/p/p5.kvd", so the title comes from the file
            // name without folder and extension. Tests that leave the Project page with an edited
            // item must give it a path that exists.
            item.m_projectPath = ("/p/p" + std::to_string(i) + ".kvd").c_str();
            doc.m_items.InsertAt(i, item);
        }
    }
    // Fills a sheet as Add (leftOut -1) or Edit does.
    void Fill(CPropSheet& sheet, const CScheduleItem* item, int leftOut, CMainDoc& from)
    {
        // leftOut is the index of the item being edited, which must not be offered as a project to
        // follow; -1 leaves all of them in the list.
        sheet.m_values.leftOut = leftOut;
        from.FillOtherProjects(sheet.m_values.otherProjects, leftOut);
        if (item)
            from.ItemToSheet(sheet.m_values, *item, CTimeValue::GetCurrentTime(), CStrRef());
        else
            from.PresetNewItemSheet(sheet.m_values, CTimeValue::GetCurrentTime());
        // The lambda reads the fixture's clock when the page asks for the time, so a test may set
        // it before or after Fill. A time of zero means the real clock. It captures this, so the
        // sheet must not outlive the fixture. The presets above use the real time in either case.
        sheet.m_page2.m_now = [this]() { return now.GetTime() ? now : CTimeValue::GetCurrentTime(); };
    }
    // A new item's sheet, shown on its Schedule page.
    bool OpenOnSchedulePage(CPropSheet& sheet)
    {
        // The root folder serves as the project path because it exists on every run, which gets
        // past the Project page's check without creating a file. It is set before Create so that
        // the field starts with it.
        Fill(sheet, nullptr, -1, doc);
        sheet.m_values.projectPath = "/";
        sheet.Create();
        return sheet.SetActivePage(1);
    }
    bool Visible(CPropertyPage& page, uint32_t id)
    {
        // isVisibleTo tells whether the control would show if its page did, so the answer holds
        // even when the sheet is not on screen. A control that is missing altogether counts as not
        // visible.
        return page.GetDlgItem(id) && page.GetDlgItem(id)->isVisibleTo(&page);
    }
    // Unlike Visible, this needs the control to exist. Qt also reports a control as disabled when
    // one of its parents is.
    bool Enabled(CPropertyPage& page, uint32_t id) { return page.GetDlgItem(id)->isEnabled(); }
    QLineEdit* Edit(CPropertyPage& page, uint32_t id) { return Control<QLineEdit>(&page, id); }
    // The button's handlers have run by the time click returns, so a test can check the result on
    // the next line. Qt ignores the click if the button is disabled.
    void Click(CPropertyPage& page, uint32_t id) { Control<QAbstractButton>(&page, id)->click(); }

    CMainDoc doc;
    // Left at zero, this lets the Schedule page use the real clock; a test that depends on seconds
    // sets it.
    CTimeValue now;
    quarntest::TempDir dir{"quarn-sheet"};
};

TEST_F(Sheet, AddToAnEmptyScheduleRunsAtStartupAndCannotFollowAnything)
{
    // The fixture's document holds six items, so the empty schedule needs a document of its own.
    CMainDoc empty;
    CPropSheet sheet{CStrRef()};
    Fill(sheet, nullptr, -1, empty);
    sheet.Create();
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Project Schedule"));
    EXPECT_EQ(sheet.findChild<QTabBar*>()->tabText(0), QStringLiteral("Project"));
    EXPECT_EQ(Control<QAbstractButton>(&sheet.m_page1, IDC_DISABLED)->text(), QStringLiteral("Enabled"));
    // Leaving the Project page needs an existing file.
    EXPECT_FALSE(sheet.SetActivePage(1));
    // Comparing the whole vector also proves that exactly one message was shown, not just that
    // this one was among them.
    EXPECT_EQ(boxes, std::vector<std::string>({"You must enter the name of an existing project file."}));
    const std::string project = dir.File("one.kvd");
    quarntest::WriteFile(project, "x");
    // The text is put in the field only; the attempt to leave the page is what reads and checks
    // it.
    Edit(sheet.m_page1, IDC_PROJECT_PATH)->setText(QString::fromStdString(project));
    ASSERT_TRUE(sheet.SetActivePage(1));
    CPropPage2& page = sheet.m_page2;
    EXPECT_TRUE(page.IsDlgButtonChecked(IDC_KIND_STARTUP));
    EXPECT_FALSE(Enabled(page, IDC_KIND_AFTER));
    EXPECT_FALSE(Enabled(page, IDC_OTHER_PROJECTS));
    EXPECT_FALSE(Enabled(page, IDC_AFTER_LABEL));
    EXPECT_TRUE(Visible(page, IDC_STARTUP_DELAY));
    EXPECT_FALSE(Visible(page, IDC_AFTER_DELAY));
    EXPECT_FALSE(Visible(page, IDC_MINUTE));
}

// The group of fields on the page and the stored kind must both change at the click on a radio
// button, without waiting for the page to be left.
TEST_F(Sheet, AddWithItemsFollowsTheLastAndTheGroupFollowsTheKind)
{
    CPropSheet sheet{CStrRef()};
    ASSERT_TRUE(OpenOnSchedulePage(sheet));
    CPropPage2& page = sheet.m_page2;
    auto* list = Control<QComboBox>(&page, IDC_OTHER_PROJECTS);
    EXPECT_EQ(list->count(), 6);
    // A new item is preset to follow the last one: six entries with none left out, so index 5.
    EXPECT_EQ(list->currentIndex(), 5);
    EXPECT_EQ(list->currentText(), QStringLiteral("p5"));
    EXPECT_TRUE(page.IsDlgButtonChecked(IDC_KIND_AFTER));
    EXPECT_TRUE(Visible(page, IDC_AFTER_DELAY));
    EXPECT_TRUE(Enabled(page, IDC_OTHER_PROJECTS));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "scheduler_sheet_schedule_after_project")));

    Click(page, IDC_KIND_HOURLY);
    EXPECT_FALSE(Visible(page, IDC_AFTER_DELAY));
    EXPECT_TRUE(Visible(page, IDC_MINUTE));
    EXPECT_TRUE(Visible(page, IDC_HOURLY_TEXT));
    EXPECT_FALSE(Enabled(page, IDC_OTHER_PROJECTS));
    EXPECT_EQ(sheet.m_values.kind, SCHEDULE_HOURLY);

    Click(page, IDC_KIND_DAILY);
    // The seven day boxes have consecutive ids starting at Monday, so the loop covers the whole
    // week.
    for (uint32_t id = IDC_MONDAY; id <= IDC_MONDAY + 6; ++id)
        EXPECT_TRUE(Visible(page, id));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "scheduler_sheet_schedule_daily")));
    Click(page, IDC_KIND_MONTHLY);
    EXPECT_TRUE(Visible(page, IDC_DAY_OF_MONTH));
    EXPECT_TRUE(Visible(page, IDC_MONTHLY_TIME));
    EXPECT_FALSE(Visible(page, IDC_MONDAY));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "scheduler_sheet_schedule_monthly")));
    Click(page, IDC_KIND_ONCE);
    EXPECT_TRUE(Visible(page, IDC_ONCE_TIME));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "scheduler_sheet_schedule_once")));

    // Closing the list of projects chooses the after-project kind again.
    page.SendCommand(IDC_OTHER_PROJECTS, CBN_CLOSEUP);
    EXPECT_TRUE(page.IsDlgButtonChecked(IDC_KIND_AFTER));
    EXPECT_TRUE(Visible(page, IDC_AFTER_DELAY));
    EXPECT_EQ(sheet.m_values.kind, SCHEDULE_AFTER_PROJECT);
}

// A full round trip: item to sheet, through all three pages and OK, and back to an item. Values
// that were not edited must come through unchanged, even those that the range of a field not in
// use would reject.
TEST_F(Sheet, AnEditedItemKeepsWhatItFollowsAndItsValuesThatOtherKindsWouldRefuse)
{
    // Item 3 follows item 5 after a delay of 90 minutes (past the minute field's 59), and carries
    // retry values from an old file that the hidden fields' ranges would refuse.
    CScheduleItem item = doc.m_items[3];
    item.m_kind = SCHEDULE_AFTER_PROJECT;
    item.m_followedItem = 5;
    // One member holds both the delay after a project and the minute of an hourly run, so the kind
    // decides which field receives it. Below, the delay field shows 90 and the minute field 0.
    item.m_delayOrMinute = 90;
    // This fits an unsigned 32-bit number but not a signed one, whose maximum is 2147483647, so a
    // signed conversion along the way would show up as a changed value.
    item.m_retryLimit = 4000000000u;
    item.m_retryInterval = 600;
    // The Project page refuses a path that does not exist, so the item gets a real file before the
    // sheet opens.
    const std::string project = dir.File("p3.kvd");
    quarntest::WriteFile(project, "x");
    item.m_projectPath = project.c_str();
    CPropSheet sheet{CStrRef()};
    Fill(sheet, &item, 3, doc);
    // A failed ASSERT inside the driver leaves only the lambda, not the test. This counter is set
    // once the third page is reached and checked after DoModal, so a driver that stopped early is
    // noticed.
    int pagesSeen = 0;
    SetModalDriver([&](QDialog* window) {
        ASSERT_EQ(window, &sheet);
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto* list = Control<QComboBox>(&sheet.m_page2, IDC_OTHER_PROJECTS);
        EXPECT_EQ(list->count(), 5);
        EXPECT_EQ(list->currentIndex(), 4); // item 5 without item 3 in the list
        EXPECT_EQ(list->currentText(), QStringLiteral("p5"));
        EXPECT_EQ(Edit(sheet.m_page2, IDC_AFTER_DELAY)->text(), QStringLiteral("90"));
        EXPECT_EQ(Edit(sheet.m_page2, IDC_MINUTE)->text(), QStringLiteral("0"));
        ASSERT_TRUE(sheet.SetActivePage(2));
        pagesSeen = 3;
        sheet.Button(IDOK)->click();
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(pagesSeen, 3);
    // The message operand is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    CScheduleItem back = item;
    doc.ItemFromSheet(back, sheet.m_values, CStrRef());
    // The list position 4 has to be turned back into document index 5, because item 3 was missing
    // from the list.
    EXPECT_EQ(back.m_followedItem, 5u);
    EXPECT_EQ(back.m_delayOrMinute, 90);
    EXPECT_EQ(back.m_kind, SCHEDULE_AFTER_PROJECT);
    EXPECT_EQ(back.m_retryLimit, 4000000000u);
    EXPECT_EQ(back.m_retryInterval, 600);
}

// Each case chooses a kind, writes one field and tries to go to the third page. A refusal must
// show exactly one message and stay on the Schedule page.
TEST_F(Sheet, LeavingTheSchedulePageChecksOnlyTheChosenKind)
{
    struct Case {
        uint32_t kindRadio;
        uint32_t field;
        const char* text;
        const char* message; // empty: accepted
    };
    // The page uses the real clock here, since the fixture's is zero. 12/31/20 is read as 2020 and
    // lies in the past; 12/31/36 is read as 2036, so that case is accepted only until then. The
    // numeric cases lie outside their ranges, such as 1000001 against a maximum of 1000000.
    const Case cases[] = {
        {IDC_KIND_HOURLY, IDC_MINUTE, "75", "Please enter an integer between 0 and 59."},
        {IDC_KIND_HOURLY, IDC_MINUTE, "x", "Please enter an integer."},
        {IDC_KIND_HOURLY, IDC_AFTER_DELAY, "x", ""}, // another kind's field is not read
        {IDC_KIND_STARTUP, IDC_STARTUP_DELAY, "1000001", "Please enter an integer between 0 and 1000000."},
        {IDC_KIND_MONTHLY, IDC_DAY_OF_MONTH, "32", "Please enter an integer between 1 and 31."},
        {IDC_KIND_MONTHLY, IDC_MONTHLY_TIME, "25:00", "Please enter a date and/or time."},
        {IDC_KIND_DAILY, IDC_DAILY_TIME, "", "Please enter a date and/or time."},
        {IDC_KIND_ONCE, IDC_ONCE_TIME, "12/31/20 10:00 AM", "You must select a time to run that is later than today."},
        {IDC_KIND_ONCE, IDC_ONCE_TIME, "9:00 AM", "You must select a time to run that is later than today."},
        {IDC_KIND_ONCE, IDC_ONCE_TIME, "12/31/36 10:00 AM", ""}, // two-digit years up to 37 are 20xx
    };
    for (const Case& c : cases) {
        // The trace names the field and text of the failing case, as all the cases share the same
        // check lines.
        SCOPED_TRACE(std::to_string(c.field) + " \"" + c.text + "\"");
        CPropSheet sheet{CStrRef()};
        ASSERT_TRUE(OpenOnSchedulePage(sheet));
        Click(sheet.m_page2, c.kindRadio);
        Edit(sheet.m_page2, c.field)->setText(QString::fromUtf8(c.text));
        // Cleared for each case, since boxes would otherwise still hold the messages of earlier
        // ones.
        boxes.clear();
        // Going through the tab bar also tests the veto: the tab has already changed when the page
        // refuses, and the sheet must still report page 1 as active.
        sheet.findChild<QTabBar*>()->setCurrentIndex(2); // as a click on the tab
        if (*c.message) {
            EXPECT_EQ(sheet.GetActiveIndex(), 1);
            EXPECT_EQ(boxes, std::vector<std::string>({c.message}));
        } else {
            EXPECT_EQ(sheet.GetActiveIndex(), 2);
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(Sheet, DailyNeedsADayAndItsTimeIsKeptOnTodaysDate)
{
    CPropSheet sheet{CStrRef()};
    ASSERT_TRUE(OpenOnSchedulePage(sheet));
    CPropPage2& page = sheet.m_page2;
    Click(page, IDC_KIND_DAILY);
    // All days are cleared first, so the result does not depend on which ones the preset checks.
    for (uint32_t id = IDC_MONDAY; id <= IDC_MONDAY + 6; ++id)
        page.CheckDlgButton(id, 0);
    // Going back to the first page is checked just like going forward.
    EXPECT_FALSE(sheet.SetActivePage(0));
    EXPECT_EQ(boxes, std::vector<std::string>({"You must select at least one day for this project to run."}));
    // The offset from Monday is also the index into the item's day flags, so this box must set
    // m_dayFlags[2] and leave m_dayFlags[0] at 0.
    page.CheckDlgButton(IDC_MONDAY + 2, 1);
    Edit(page, IDC_DAILY_TIME)->setText(QStringLiteral("7:15 AM")); // a clock time alone
    ASSERT_TRUE(sheet.SetActivePage(0));
    CScheduleItem item;
    doc.ItemFromSheet(item, sheet.m_values, CStrRef());
    const CTimeValue today = CTimeValue::GetCurrentTime();
    const CTimeValue t(item.m_time);
    EXPECT_EQ(t.GetYear(), today.GetYear());
    EXPECT_EQ(t.GetMonth(), today.GetMonth());
    EXPECT_EQ(t.GetDay(), today.GetDay());
    EXPECT_EQ(t.GetHour(), 7);
    EXPECT_EQ(t.GetMinute(), 15);
    EXPECT_EQ(item.m_dayFlags[2], 1);
    EXPECT_EQ(item.m_dayFlags[0], 0);
}

TEST_F(Sheet, AOnceTimeInTheCurrentMinuteButEarlierInSecondsIsRefused)
{
    // The field holds no seconds, so 10:30 AM means 10:30:00, which is 40 seconds before this
    // clock and refused. 10:31:00 is 20 seconds after it and accepted.
    now = Local(2024, 5, 2, 10, 30, 40);
    CPropSheet sheet{CStrRef()};
    ASSERT_TRUE(OpenOnSchedulePage(sheet));
    Click(sheet.m_page2, IDC_KIND_ONCE);
    Edit(sheet.m_page2, IDC_ONCE_TIME)->setText(QStringLiteral("05/02/24 10:30 AM"));
    EXPECT_FALSE(sheet.SetActivePage(2));
    EXPECT_EQ(boxes, std::vector<std::string>({"You must select a time to run that is later than today."}));
    Edit(sheet.m_page2, IDC_ONCE_TIME)->setText(QStringLiteral("05/02/24 10:31 AM"));
    EXPECT_TRUE(sheet.SetActivePage(2));
}

TEST_F(Sheet, RelinkDisablesTheControlsItDoesNotUse)
{
    // The names are separated by zero bytes: "Office" takes 7 bytes with its zero and "Home" takes
    // 5, together 12. The length is passed explicitly, because a plain C string would end after
    // "Office".
    const std::string entries("Office\0Home\0", 12);
    CScheduleItem item = doc.m_items[0];
    item.m_connection = "Home";
    item.m_timeLimit = 45;
    CPropSheet sheet(CStrRef(entries.data(), 12));
    Fill(sheet, nullptr, -1, doc);
    // Fill has just set the presets of a new item and knows no connection names, so the item's
    // values are loaded over them here together with the list.
    doc.ItemToSheet(sheet.m_values, item, CTimeValue::GetCurrentTime(), CStrRef(entries.data(), 12));
    sheet.m_values.projectPath = "/";
    sheet.Create();
    ASSERT_TRUE(sheet.SetActivePage(2));
    CPropPage3& page = sheet.m_page3;
    auto* connections = Control<QComboBox>(&page, IDC_CONNECTION);
    // The two names come after the fixed first entry, "any open connection".
    ASSERT_EQ(connections->count(), 3);
    EXPECT_EQ(connections->itemText(0), QStringLiteral("any open connection"));
    EXPECT_EQ(connections->currentText(), QStringLiteral("Home"));
    auto* commands = Control<QComboBox>(&page, IDC_RUN_COMMAND);
    ASSERT_EQ(commands->count(), 4);
    EXPECT_EQ(commands->itemText(2), QStringLiteral("Relink files"));
    EXPECT_EQ(Edit(page, IDC_TIME_LIMIT)->text(), QStringLiteral("45"));
    // The retry fields are there, hidden and disabled.
    EXPECT_FALSE(Visible(page, IDC_RETRY_LIMIT));
    EXPECT_FALSE(Enabled(page, IDC_RETRY_INTERVAL));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "scheduler_sheet_parameters")));
    // The run command's value is also its position in the list. The page updates its controls on
    // the selection command, which the next line sends.
    commands->setCurrentIndex(RUN_RELINK);
    page.SendCommand(IDC_RUN_COMMAND, CBN_SELCHANGE);
    for (uint32_t id :
         {IDC_LIMIT_LABEL, IDC_TIME_LIMIT, IDC_LIMIT_TEXT, IDC_CONNECTION_LABEL, IDC_CONNECTION, IDC_DISCONNECT})
        EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "scheduler_sheet_parameters_relink")));
    // The disabled values are still kept with the item, and the disabled limit is not checked.
    Edit(page, IDC_TIME_LIMIT)->setText(QStringLiteral("9999999"));
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_TRUE(boxes.empty());
    // A default item is filled here, not a copy of the first one, so "Home" and 9999999 can only
    // have come from the sheet.
    CScheduleItem back;
    doc.ItemFromSheet(back, sheet.m_values, CStrRef(entries.data(), 12));
    EXPECT_EQ(back.m_runCommand, RUN_RELINK);
    EXPECT_EQ(S(back.m_connection), "Home");
    EXPECT_EQ(back.m_timeLimit, 9999999);
    // Choosing a command that uses the limit must enable the controls again, so the change is not
    // one-way.
    commands->setCurrentIndex(RUN_UPDATE);
    page.SendCommand(IDC_RUN_COMMAND, CBN_SELCHANGE);
    EXPECT_TRUE(Enabled(page, IDC_TIME_LIMIT));
}

TEST_F(Sheet, TheEnabledCheckNamesWhatItMeans)
{
    CPropSheet sheet{CStrRef()};
    Fill(sheet, &doc.m_items[0], 0, doc);
    sheet.Create();
    auto* check = Control<QAbstractButton>(&sheet.m_page1, IDC_DISABLED);
    EXPECT_EQ(check->text(), QStringLiteral("Enabled"));
    // The click changes both the label and the stored flag at once, without the page being left.
    check->click();
    EXPECT_EQ(check->text(), QStringLiteral("Disabled"));
    EXPECT_EQ(sheet.m_values.disabled, 1);
    sheet.m_values.projectPath = "/p/p0.kvd";
    // The path was changed after Create, so it has to be copied from the values into the field;
    // false selects that direction.
    sheet.m_page1.UpdateData(false);
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "scheduler_sheet_project")));
    check->click();
    EXPECT_EQ(check->text(), QStringLiteral("Enabled"));
}

TEST_F(Sheet, NewRunsTheMainProgramHiddenAndTakesTheProjectItSaved)
{
    struct stat st;
    ASSERT_EQ(stat(kFake.c_str(), &st), 0) << "build tool_fakequarn first";
    SetMainProgramPath(CStrRef(kFake.c_str()));
    const std::string log = dir.File("wizard.log");
    quarntest::ScopedEnv logTo("QUARN_FAKE_LOG", log);
    // With a run of 300 ms and a probe every 20 ms, the timer has many chances to see the waiting
    // state.
    quarntest::ScopedEnv sleep("QUARN_FAKE_SLEEP_MS", "300");
    // The loop below sets and unsets this variable itself, so the guard spans the whole test.
    quarntest::ScopedEnv keepProject("QUARN_FAKE_PROJECT");
    struct Case {
        const char* project; // null: the program leaves no key
        const char* field;
    };
    const Case cases[] = {
        {"/home/u/Quarn Projects/www.example.org.kvd", "/home/u/Quarn Projects/www.example.org.kvd"},
        {"", ""}, // the single blank of an empty text counts as empty
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        if (c.project)
            setenv("QUARN_FAKE_PROJECT", c.project, 1);
        else
            unsetenv("QUARN_FAKE_PROJECT");
        CPropSheet sheet{CStrRef()};
        // The item starts with the path "/p/p0.kvd", so an empty field afterwards proves that it
        // was emptied and not just left alone.
        Fill(sheet, &doc.m_items[0], 0, doc);
        sheet.m_page1.m_newProject = [](CDynString& project) { return RunNewProjectFlow(project); };
        sheet.Create();
        bool waited = false;
        bool tookInput = false;
        QTimer probe;
        // The timer can fire only because the flow keeps events running while it waits inside the
        // click. Both flags latch, so a single tick that sees the state is enough.
        QObject::connect(&probe, &QTimer::timeout, [&]() {
            waited = waited || IsWaitingForNewProject();
            tookInput = tookInput || (IsWaitingForNewProject() && sheet.isEnabled());
        });
        probe.start(20);
        Click(sheet.m_page1, IDC_NEW_PROJECT);
        probe.stop();
        EXPECT_TRUE(waited);
        EXPECT_FALSE(tookInput);
        EXPECT_TRUE(sheet.isEnabled());
        EXPECT_FALSE(IsWaitingForNewProject());
        EXPECT_EQ(Edit(sheet.m_page1, IDC_PROJECT_PATH)->text().toStdString(), c.field);
        EXPECT_EQ(S(sheet.m_values.projectPath), c.field);
        // The slot is only a means of handing over the result, so its key must be gone afterwards.
        // A leftover would also be found by the next case, which may leave none of its own.
        EXPECT_FALSE(
            RegStoreKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule255"));
        EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(quarntest::ReadFile(log), "-s255 -w|0\n-s255 -w|0\n-s255 -w|0\n");

    // No program to start: the message, and the field emptied.
    SetMainProgramPath(CStrRef(dir.File("nothing here").c_str()));
    CPropSheet sheet{CStrRef()};
    Fill(sheet, &doc.m_items[0], 0, doc);
    sheet.m_page1.m_newProject = [](CDynString& project) { return RunNewProjectFlow(project); };
    sheet.Create();
    Click(sheet.m_page1, IDC_NEW_PROJECT);
    ASSERT_EQ(boxes.size(), 1u);
    // The expected sentence is 66 characters long; any text after it is not compared.
    EXPECT_EQ(boxes[0].substr(0, 66), "Cannot find the Tarnwick Quarn program to create new project file.");
    EXPECT_EQ(Edit(sheet.m_page1, IDC_PROJECT_PATH)->text(), QString());
    // The path outlives this test's sheets, so it is reset for tests that run later.
    SetMainProgramPath(CStrRef());
}

TEST_F(Sheet, BrowseStartsInTheProjectsFolderTheFirstTime)
{
    // The folder is created in advance so that the dialog can open in it, and the file so that it
    // can be selected and then pass the Project page's check.
    std::string folder = ProjectsFolder();
    fileops::MakeFolderPath(folder.c_str(), 0700);
    folder.pop_back(); // the dialog names it without its final "/"
    const std::string file = folder + "/site.kvd";
    quarntest::WriteFile(file, "x");
    std::vector<std::string> started;
    SetModalDriver([&](QDialog* window) {
        auto* files = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(files, nullptr);
        // The driver runs once for each Browse, so the vector records both starting folders in
        // order.
        started.push_back(files->directory().absolutePath().toStdString());
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Find Project"));
        EXPECT_EQ(files->nameFilters().value(0), QStringLiteral("Tarnwick Quarn Files (*.kvd)"));
        files->selectFile(QString::fromStdString(file));
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
    CPropSheet sheet{CStrRef()};
    Fill(sheet, &doc.m_items[0], 0, doc);
    sheet.Create();
    Click(sheet.m_page1, IDC_BROWSE);
    EXPECT_EQ(Edit(sheet.m_page1, IDC_PROJECT_PATH)->text().toStdString(), file);
    EXPECT_TRUE(sheet.SetActivePage(1)); // the file exists
    // After a first choice the dialog starts where it was left (here: the same folder).
    Click(sheet.m_page1, IDC_BROWSE);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], folder);
    EXPECT_EQ(started[1], folder);
}

TEST_F(Sheet, PreferencesEnableTheMinutesOnlyForWaiting)
{
    CPreferencesDlg dialog;
    dialog.m_conflictMode = CONFLICT_LAUNCH;
    dialog.m_waitMinutes = 12;
    SetModalDriver([&](QDialog* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Preferences"));
        // On opening the minutes are enabled whatever the mode.
        EXPECT_TRUE(dialog.GetDlgItem(IDC_WAIT_MINUTES)->isEnabled());
        EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_CONFLICT_LAUNCH));
        EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(window, "scheduler_preferences")));
        // This button is already checked when the dialog opens. The click must disable the minutes
        // all the same, so the handler has to act on the click and not only on a change.
        Control<QAbstractButton>(window, IDC_CONFLICT_LAUNCH)->click();
        EXPECT_FALSE(dialog.GetDlgItem(IDC_WAIT_MINUTES)->isEnabled());
        Control<QAbstractButton>(window, IDC_CONFLICT_WAIT)->click();
        EXPECT_TRUE(dialog.GetDlgItem(IDC_WAIT_MINUTES)->isEnabled());
        // The first OK must show the message and keep the dialog open; otherwise 30 could not be
        // entered and the result below would not be 30.
        Control<QLineEdit>(window, IDC_WAIT_MINUTES)->setText(QStringLiteral("-3"));
        Control<QAbstractButton>(window, IDOK)->click(); // refused
        Control<QLineEdit>(window, IDC_WAIT_MINUTES)->setText(QStringLiteral("30"));
        Control<QAbstractButton>(window, IDOK)->click();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>({"Please enter a positive integer."}));
    EXPECT_EQ(dialog.m_conflictMode, CONFLICT_WAIT);
    EXPECT_EQ(dialog.m_waitMinutes, 30u);

    // Launch mode: the minutes are neither read nor checked.
    CPreferencesDlg launch;
    launch.m_conflictMode = CONFLICT_WAIT;
    launch.m_waitMinutes = 5;
    SetModalDriver([&](QDialog* window) {
        Control<QAbstractButton>(window, IDC_CONFLICT_LAUNCH)->click();
        // This text would be refused if it were read, so closing without a message and with 5
        // unchanged shows that the field was skipped.
        Control<QLineEdit>(window, IDC_WAIT_MINUTES)->setText(QStringLiteral("bad"));
        Control<QAbstractButton>(window, IDOK)->click();
    });
    // The first dialog left its message in boxes, which would make the emptiness check below fail.
    boxes.clear();
    ASSERT_EQ(launch.DoModal(), IDOK);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(launch.m_conflictMode, CONFLICT_LAUNCH);
    EXPECT_EQ(launch.m_waitMinutes, 5u);
}

} // namespace
