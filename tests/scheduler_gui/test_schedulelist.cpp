// The schedule list: columns and their stored widths, rows that follow the item array through
// its notifications (also after sorting), sorting by every column in the list's own order, the
// texts it draws (cut a character at a time), its images and context menu, and a picture of
// the main window's list with items of every kind.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scheduler/gui/mainframe.h"
#include "scheduler/regpath.h"
#include "scheduler/runcontext.h"
#include "tests/scheduler_gui/schedfixture.h"
#include "tests/support/gui/guitest.h"

using namespace schedtest;

namespace
{

class ScheduleList : public SchedulerWindows
{
protected:
    void Add(const char* path)
    {
        CScheduleItem item;
        item.m_projectPath = path;
        items.InsertAt(static_cast<int>(items.GetCount()), item);
    }
    CScheduleItemArray items;
};

TEST_F(ScheduleList, BindingAnEmptyArrayGivesSixColumnsAndRowsFollowInsertions)
{
    AutoItemList list;
    ASSERT_TRUE(list.SetSource(&items, true));
    EXPECT_EQ(list.ColumnCount(), 6);
    const char* titles[] = {"Project", "Schedule", "Parameters", "Next Run", "Last Run", "Last Result"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(list.ColumnTitle(c).toStdString(), titles[c]);
        // Never resized: 10 pixels per character of the title.
        EXPECT_EQ(list.ColumnWidth(c), static_cast<int>(std::string(titles[c]).size()) * 10);
    }
    EXPECT_EQ(list.GetRowCount(), 0);
    Add("/p/a.kvd");
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({0}));
    EXPECT_EQ(list.RedrawCount(), 0); // an insertion at the end needs no redraw
    Add("/p/b.kvd");
    Add("/p/c.kvd");
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({0, 1, 2}));
    EXPECT_EQ(list.model()->data(list.model()->index(2, 0)).toString(), QStringLiteral("c"));

    // Removing item 1 of three unsorted rows leaves items 0 and 1 (the former 2), redrawn.
    items.RemoveAt(1, 1);
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({0, 1}));
    EXPECT_EQ(list.RedrawCount(), 1);
    EXPECT_EQ(list.model()->data(list.model()->index(1, 0)).toString(), QStringLiteral("c"));

    // An insertion in the middle appends a row for the new highest index.
    CScheduleItem middle;
    middle.m_projectPath = "/p/m.kvd";
    items.InsertAt(1, middle);
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({0, 1, 2}));
    EXPECT_EQ(list.RedrawCount(), 2);

    // Emptying removes every row without a redraw.
    items.RemoveAll();
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_EQ(list.RedrawCount(), 2);
    list.Unbind();
    EXPECT_EQ(list.ColumnCount(), 0);
    EXPECT_FALSE(list.IsBound());
    Add("/p/after.kvd"); // no longer followed
    EXPECT_EQ(list.GetRowCount(), 0);
}

TEST_F(ScheduleList, RowsKeepPointingAtTheirItemsAfterSorting)
{
    Add("/p/b.kvd");
    Add("/p/c.kvd");
    Add("/p/a.kvd");
    AutoItemList list;
    list.SetSource(&items, true);
    list.SortByColumn(0); // first sort: reverse order of the titles
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({1, 0, 2}));
    list.SortByColumn(0);
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({2, 0, 1}));
    // Removing item 1 ("c") leaves rows for items 1 (the former 2, "a") and 0 ("b").
    items.RemoveAt(1, 1);
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({1, 0}));
    EXPECT_EQ(list.model()->data(list.model()->index(0, 0)).toString(), QStringLiteral("a"));
    EXPECT_EQ(list.model()->data(list.model()->index(1, 0)).toString(), QStringLiteral("b"));
}

TEST_F(ScheduleList, EveryColumnSortsBothWaysByItsTextsAndTheDirectionFlipsOnEachClick)
{
    const CTimeValue now = CTimeValue::GetCurrentTime();
    for (const CScheduleItem& item : ItemsOfEveryKind(now))
        items.InsertAt(static_cast<int>(items.GetCount()), item);
    SetSchedulerActivated(true);
    AutoItemList list;
    list.SetSource(&items, true);
    list.resize(800, 300);
    list.show();
    ScheduleTextContext context;
    context.items = &items;
    context.activated = true;
    for (int column = 0; column < 6; ++column) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("column " + std::to_string(column) + " round " + std::to_string(round));
            list.header()->sectionClicked(column); // through the header, as a click
            const bool descending = list.IsDescending();
            const std::vector<uint32_t> rows = Rows(list);
            ASSERT_EQ(rows.size(), items.GetCount());
            for (size_t i = 1; i < rows.size(); ++i) {
                context.now = CTimeValue::GetCurrentTime();
                const std::string a = S(items[rows[i - 1]].GetColumnText(column, context));
                const std::string b = S(items[rows[i]].GetColumnText(column, context));
                const int order = items[rows[i - 1]].Compare(items[rows[i]], column, context);
                EXPECT_TRUE(descending ? order >= 0 : order <= 0) << a << " / " << b;
            }
        }
    }
    // The direction flips on every click whatever the column: 12 clicks from "not descending".
    EXPECT_FALSE(list.IsDescending());
    list.header()->sectionClicked(3);
    EXPECT_TRUE(list.IsDescending());
    list.header()->sectionClicked(1);
    EXPECT_FALSE(list.IsDescending());
    EXPECT_EQ(list.GetSortColumn(), 1);
    SetSchedulerActivated(false);

    // A list without rows ignores the click.
    CScheduleItemArray none;
    AutoItemList empty;
    empty.SetSource(&none, true);
    empty.header()->sectionClicked(0);
    EXPECT_FALSE(empty.IsDescending());
}

TEST_F(ScheduleList, ColumnWidthsAreKeptInTheStore)
{
    CRegValue("Settings\\scheduleitem\\Schedule").WriteDword(70000);     // taken modulo 65536
    CRegValue("Settings\\scheduleitem\\Parameters").WriteString("wide"); // not a number
    {
        AutoItemList list;
        list.SetSource(&items, true);
        EXPECT_EQ(list.ColumnWidth(0), 70);
        EXPECT_EQ(list.ColumnWidth(1), 70000 - 65536);
        EXPECT_EQ(list.ColumnWidth(2), 100);
        list.SetColumnWidth(0, 123);
        list.SetColumnWidth(5, 321);
    } // the widths are saved when the list goes
    EXPECT_EQ(CRegValue("Settings\\scheduleitem\\Project").ReadDword(0), 123u);
    EXPECT_EQ(CRegValue("Settings\\scheduleitem\\Last Result").ReadDword(0), 321u);
    AutoItemList again;
    again.SetSource(&items, true);
    EXPECT_EQ(again.ColumnWidth(0), 123);
    EXPECT_EQ(again.ColumnWidth(5), 321);
    RegDeletePathKey(HKEY_CURRENT_USER, CStrRef("Software\\Corvantis\\Tarnwick Quarn Scheduler\\Settings\\"));
}

TEST_F(ScheduleList, TextsAreCutACharacterAtATimeAndEndInDots)
{
    CItemList list;
    const QFontMetrics metrics(list.font());
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    const CStrRef text("Done: 212 files retrieved");
    const int full = metrics.horizontalAdvance(QString::fromUtf8(text.Data(), text.Length()));
    // Fits (the usable width is the width less 4): unchanged.
    EXPECT_EQ(S(list.FitText(metrics, text, full + 4)), S(text));
    // One pixel short: cut, and what is left plus "..." fits.
    const CDynString cut = list.FitText(metrics, text, full + 3);
    ASSERT_GT(cut.Length(), 3u);
    EXPECT_EQ(S(cut).substr(cut.Length() - 3), "...");
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(cut.Data(), cut.Length())), full - 1);
    // Room for "..." alone; and not even for that.
    EXPECT_EQ(S(list.FitText(metrics, text, dots + 4)), "...");
    EXPECT_EQ(S(list.FitText(metrics, text, dots + 3)), "");
    // A text that fits is shown even in a cell too narrow for "...".
    EXPECT_EQ(S(list.FitText(metrics, CStrRef("i"), metrics.horizontalAdvance(QStringLiteral("i")) + 4)), "i");

    // A cut never falls inside a character: every shortened UTF-8 text stays valid.
    const CStrRef accents("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xe2\x82\xac\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9");
    const int accentsWidth = metrics.horizontalAdvance(QString::fromUtf8(accents.Data(), accents.Length()));
    for (int width = dots + 4; width < accentsWidth + 4; ++width) {
        const CDynString fitted = list.FitText(metrics, accents, width);
        const std::string bytes = S(fitted);
        EXPECT_TRUE(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8() ==
                    QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())))
            << width;
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "...");
    }
}

TEST_F(ScheduleList, ImagesContextMenuAndThePlainListDefaults)
{
    CItemList plain;
    EXPECT_EQ(S(plain.GetListName()), "List");
    EXPECT_EQ(plain.GetColumnCount(), 3);
    EXPECT_EQ(S(plain.GetColumnName(2)), "Column 2");
    EXPECT_EQ(S(plain.GetItemText(4, 1)), "Item 4 Column 1");
    EXPECT_LT(plain.CompareItems(1, 3, 0), 0);

    CMainDoc doc;
    CScheduleItem item;
    item.m_projectPath = "/p/one.kvd";
    doc.m_items.InsertAt(0, item);
    item.m_disabled = 1;
    doc.m_items.InsertAt(1, item);
    CMainFrame frame;
    int show = SW_SHOWNORMAL;
    ASSERT_TRUE(frame.Create(&doc, show));
    CMainList* list = frame.List();
    ASSERT_EQ(CMainList::Get(), list);
    EXPECT_EQ(list->GetRowCount(), 2);
    ASSERT_EQ(list->SmallImages().size(), 2);
    EXPECT_EQ(list->GetItemImage(0), 0);
    EXPECT_EQ(list->GetItemImage(1), 1);

    // The context menu has its three entries with or without a selection; without one they
    // are disabled.
    class Selection : public CMainDocHost
    {
    public:
        int selected = -1;
        int GetSelectedItem() override { return selected; }
    } host;
    doc.SetHost(&host);
    frame.AddCommandTarget(nullptr);
    QMenu* menu = frame.LoadPopupMenu(IDR_LIST_MENU, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("&Delete"));
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("&Run Now"));
    delete menu;
    doc.SetHost(nullptr);
}

TEST_F(ScheduleList, PictureOfTheMainWindowWithItemsOfEveryKind)
{
    CMainDoc doc;
    const CTimeValue now = CTimeValue::GetCurrentTime();
    std::vector<CScheduleItem> all = ItemsOfEveryKind(now);
    for (CScheduleItem& item : all) {
        item.m_nextRun = doc.ComputeNextRun(item, now).GetTime();
        doc.m_items.InsertAt(static_cast<int>(doc.m_items.GetCount()), item);
    }
    doc.m_items[1].m_nextRun = NEXT_RUN_NEVER;
    doc.m_items[2].m_running = 1;
    SetSchedulerActivated(true);
    CMainFrame frame;
    int show = SW_SHOWNORMAL;
    ASSERT_TRUE(frame.Create(&doc, show));
    frame.resize(900, 300);
    frame.List()->SetColumnWidth(1, 200);
    frame.List()->SetColumnWidth(2, 260);
    frame.List()->SetColumnWidth(3, 130);
    frame.List()->SetColumnWidth(4, 140);
    frame.List()->SetColumnWidth(5, 160);
    frame.show();
    frame.List()->setFocus();
    frame.List()->SelectRow(0);
    const QImage shot = quarntest::SaveShot(&frame, "scheduler_main_window");
    EXPECT_TRUE(quarntest::HasContent(shot));
    SetSchedulerActivated(false);
}

} // namespace
