// What the scheduler's window tests share: its resources and strings installed, a fixed zone and
// locale, items of every kind, and the rows a list shows.
#pragma once

#include <QAbstractItemModel>
#include <QLocale>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fileops.h"

#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/resource.h"
#include "platform/programpaths.h"
#include "platform/thread.h"
#include "scheduler/gui/itemlist.h"
#include "scheduler/gui/mainframe.h"
#include "scheduler/gui/quarnplanapp.h"
#include "scheduler/gui/resources.h"
#include "scheduler/maindoc.h"
#include "scheduler/regvalue.h"
#include "scheduler/stringtable.h"
#include "scheduler/tempstring.h"
#include "tests/support/gui/guitest.h"
#include "tests/support/testenv.h"

namespace schedtest
{

// Sets up the surroundings a scheduler window test runs in and reads back what the windows hold.
// The base fixture installs strings, resources, zone and locale, and its message box hook collects
// each text in boxes and returns answer. The derived fixture first writes a schedule file through
// a document of its own, then starts an application that loads it, and tests read the cells
// through the list's model. A test class built on it has to call EndApp before the base TearDown
// takes the hooks away.
inline std::string S(const CStrRef& v)
{
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

inline CTimeValue Local(int y, int mo, int d, int h, int mi, int s = 0)
{
    CTimeValue t;
    t.SetDateTime(y, mo, d, h, mi, s);
    return t;
}

// Gives the item index stored with each row, in display order: {1, 0, 2} means the top row shows
// item 1.
inline std::vector<uint32_t> Rows(const CListView& list)
{
    std::vector<uint32_t> rows;
    for (int i = 0; i < list.GetRowCount(); ++i)
        rows.push_back(list.GetRowData(i));
    return rows;
}

// One item of each kind, the first ones as a user would set them up.
inline std::vector<CScheduleItem> ItemsOfEveryKind(CTimeValue now)
{
    // All seven exist from the start, so each keeps a fixed index that another item can refer to.
    std::vector<CScheduleItem> items(7);
    items[0].m_projectPath = "/home/u/Quarn Projects/news site.kvd";
    items[0].m_kind = SCHEDULE_DAILY;
    items[0].m_time = Local(2024, 3, 1, 6, 30).GetTime();
    // 86400 - 600 is 85800 seconds, so the last run lies 23 hours 50 minutes before now.
    items[0].m_lastRun = now.AddSeconds(-86400 + 600).GetTime();
    items[0].m_lastResult = "Done: 212 files retrieved";
    items[1].m_projectPath = "/home/u/Quarn Projects/photos.kvd";
    items[1].m_kind = SCHEDULE_AFTER_PROJECT;
    // An index into this same array: the news site item has to stay first for this to hold.
    items[1].m_followedItem = 0;
    items[1].m_delayOrMinute = 10;
    items[1].m_runCommand = RUN_UPDATE;
    items[1].m_connection = "Office line";
    items[1].m_disconnect = 1;
    items[2].m_projectPath = "/home/u/Quarn Projects/docs.kvd";
    items[2].m_kind = SCHEDULE_HOURLY;
    items[2].m_delayOrMinute = 15;
    items[2].m_timeLimit = 30;
    items[2].m_lastResult = "The server did not answer";
    items[3].m_projectPath = "/home/u/Quarn Projects/archive.kvd";
    items[3].m_kind = SCHEDULE_MONTHLY;
    items[3].m_dayOfMonth = 15;
    items[3].m_time = Local(2024, 3, 1, 8, 0).GetTime();
    items[3].m_runCommand = RUN_REFRESH;
    items[4].m_projectPath = "/home/u/Quarn Projects/release.kvd";
    items[4].m_kind = SCHEDULE_ONCE;
    items[4].m_time = Local(2024, 12, 24, 18, 30).GetTime();
    items[4].m_disabled = 1;
    items[5].m_projectPath = "/home/u/Quarn Projects/startup check.kvd";
    items[5].m_kind = SCHEDULE_AT_STARTUP;
    items[5].m_runCommand = RUN_RELINK;
    // The two escaped bytes are one UTF-8 character. The space after them ends the hex escape.
    items[6].m_projectPath = "/home/u/Quarn Projects/caf\xc3\xa9 menus.kvd";
    items[6].m_kind = SCHEDULE_DAILY;
    items[6].m_dayFlags[5] = items[6].m_dayFlags[6] = 0;
    items[6].m_time = Local(2024, 3, 1, 22, 0).GetTime();
    items[6].m_lastResult = "Stopped: time limit reached after 1,024 files";
    return items;
}

class SchedulerWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetStringResourceLookup(SchedulerString);
        SetResources(&QuarnplanResources());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        SetMessageBoxHook([this](const QString& text, unsigned int) {
            boxes.push_back(text.toStdString());
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture and drivers capture a test's locals, so neither may stay
        // installed after the test.
        SetMessageBoxHook(MessageBoxHook());
        SetModalDriver(ModalDriver());
        QLocale::setDefault(QLocale::c());
    }

    // As a member it is in place before SetUp and lasts until after TearDown.
    quarntest::ScopedTimeZone tz{"Europe/Berlin"};
    std::vector<std::string> boxes;
    int answer = IDOK;
};

// The application made and started as the program makes it, a schedule file to start it with, and
// the texts of the list's cells.
class SchedulerApp : public SchedulerWindows
{
protected:
    CQuarnplanApp& Start(const std::vector<std::string>& arguments)
    {
        // The new application is constructed before the assignment destroys an earlier one, so a
        // test that starts twice resets app in between.
        app = std::make_unique<CQuarnplanApp>();
        started = app->InitInstance(arguments);
        return *app;
    }
    // A schedule file holding these items.
    void WriteSchedule(const std::vector<CScheduleItem>& items)
    {
        CMainDoc doc;
        for (const CScheduleItem& item : items)
            doc.m_items.InsertAt(static_cast<int>(doc.m_items.GetCount()), item);
        // The folder has to exist before the save. A failed ASSERT leaves only this helper, and
        // the calling test goes on.
        fileops::MakeFolderPath(QuarnConfigFolder().c_str(), 0700);
        ASSERT_TRUE(doc.SaveTo(CStrRef(ScheduleFilePath().c_str())));
    }
    // Waits for the runs under way to be collected and for the worker threads, then ends the
    // application.
    void EndApp()
    {
        // The count is read from the document, so runs are waited for before app is reset. A test
        // may have reset it already.
        if (app && app->Document()) {
            EXPECT_TRUE(quarntest::WaitUntil([&] { return app->Document()->GetLiveRunCount() == 0; }, 60000));
        }
        app.reset();
        EXPECT_TRUE(WaitForWorkerThreads(10000));
    }
    // The row is a display position, not an item index; the columns count from 0.
    std::string Cell(int row, int column) const
    {
        CMainList* list = app->Frame()->List();
        return list->model()->data(list->model()->index(row, column)).toString().toStdString();
    }

    std::unique_ptr<CQuarnplanApp> app;
    bool started = false;
};

} // namespace schedtest
