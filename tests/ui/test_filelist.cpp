// The file list over a database built here: the five column texts, the fill of a tree node
// (open and closed, only new files, the keyword mark, server-side maps, the cap on records looked
// at, the stop at the node's link count, the progress window polled every 128 records and its
// Cancel), sorting that toggles per column and stays a strict weak order whatever the values,
// rows the run adds and removes, column widths from the profile, and the files a drag offers.
#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <random>

#include "platform/profile.h"
#include "tests/support/gui/guitest.h"
#include "tests/ui/viewfixture.h"

using viewtest::Views;

namespace
{

// A root with a page below it and files on both; record flags to be set by each test.
struct Files : Views {
    int root, gif, page, jpg, map, text;
    Files()
    {
        root = Add("http://files.example/", ADDR_NONE);
        AddStart(root);
        gif = Add("http://files.example/a.gif", root, 200, 4, 2);
        page = Add("http://files.example/p.html", root);
        jpg = Add("http://files.example/b.jpg", page, 200, 3, 2);
        map = Add("http://files.example/map.cgi", page, 200, 0, 11);
        text = Add("http://files.example/notes.txt", page, 200, 2);
    }
    std::vector<int> Fill(int node, bool open, bool onlyNew)
    {
        list.FillFolder(node, open, onlyNew);
        return Rows();
    }
};

} // namespace

TEST(FileList, ColumnTexts)
{
    quarntest::ScopedTimeZone tz("UTC");
    Files f;
    f.Rec(f.gif).SetSize(0);
    f.Rec(f.jpg).SetSize(-5);
    f.Rec(f.jpg).SetRetrievalTime(1700000000); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(QStringLiteral("a.gif"), FileRowText(f.gif, 0));
    EXPECT_EQ(QStringLiteral("image/gif"), FileRowText(f.gif, 1));
    EXPECT_EQ(QStringLiteral("0"), FileRowText(f.gif, 2)); // a file of 0 bytes
    EXPECT_EQ(QString(), FileRowText(f.gif, 3));           // never retrieved
    EXPECT_EQ(QStringLiteral("http://files.example/a.gif"), FileRowText(f.gif, 4));
    EXPECT_EQ(QStringLiteral("-5"), FileRowText(f.jpg, 2));
    EXPECT_EQ(QStringLiteral("11/14/2023"), FileRowText(f.jpg, 3));
    EXPECT_EQ(QStringLiteral("index.htm"), FileRowText(f.root, 0));
    EXPECT_EQ(QString(), FileRowText(12345, 0));
    // The list's own cells and columns.
    EXPECT_EQ(5, f.list.ColumnCount());
    const char* titles[] = {"Filename", "Type", "Size", "Date", "Url"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QString::fromUtf8(titles[i]), f.list.ColumnTitle(i));
    EXPECT_EQ(LVCFMT_RIGHT, f.list.ColumnFormat(2));
    EXPECT_EQ(LVCFMT_LEFT, f.list.ColumnFormat(4));
    EXPECT_EQ(QStringLiteral("a.gif"), f.list.GetCellText(static_cast<uint32_t>(f.gif), 0));
}

TEST(FileList, FillListsWhatTheNodeLists)
{
    Files f;
    // Closed root: everything below it, pages first (as pages), then files; no server-side map.
    EXPECT_EQ((std::vector<int>{f.root, f.page, f.gif, f.jpg, f.text}), f.Fill(f.root, false, false));
    EXPECT_EQ(1, f.list.GetRowImage(0));  // the node itself not as a page
    EXPECT_EQ(10, f.list.GetRowImage(1)); // a page below it as a page
    EXPECT_EQ(4, f.list.GetRowImage(2));
    EXPECT_EQ(3, f.list.GetRowImage(3));
    EXPECT_EQ(2, f.list.GetRowImage(4));
    // Open root: the node and what is listed under it (its files, not the page's).
    EXPECT_EQ((std::vector<int>{f.root, f.gif}), f.Fill(f.root, true, false));
    // Open page: its files.
    EXPECT_EQ((std::vector<int>{f.page, f.jpg, f.text}), f.Fill(f.page, true, false));
    EXPECT_EQ(1, f.list.GetRowImage(0));

    // Only new files; deleted ones never; failures never.
    f.Rec(f.jpg).SetFlag(AF_NEW, true);
    EXPECT_EQ((std::vector<int>{f.jpg}), f.Fill(f.page, true, true));
    f.Rec(f.jpg).SetFlag(AF_DELETED, true);
    f.Rec(f.text).SetStatus(404);
    EXPECT_EQ((std::vector<int>{f.page}), f.Fill(f.page, true, false));

    // The keyword mark counts only while the project has keywords.
    f.Rec(f.gif).SetFlag(AF_NO_KEYWORDS, true);
    EXPECT_EQ((std::vector<int>{f.root, f.gif}), f.Fill(f.root, true, false));
    f.doc.m_settings.SetKeywords("needle");
    EXPECT_EQ((std::vector<int>{f.root}), f.Fill(f.root, true, false));

    // No record: an empty list.
    EXPECT_TRUE(f.Fill(999, true, false).empty());
}

TEST(FileList, OpenWalkStopsPastTheLinkCountAndEveryWalkAtItsCap)
{
    Files f;
    // Two records name the root as referrer but were not counted as its children (placeholders
    // met again take the referrer without counting): the open walk stops at the first record
    // past the count.
    const int extra1 = f.Add("http://files.example/x1.gif", ADDR_NONE, 200, 4, 2);
    const int extra2 = f.Add("http://files.example/x2.gif", ADDR_NONE, 200, 4, 2);
    f.Rec(extra1).SetReferrerIndex(static_cast<WORD>(f.root));
    f.Rec(extra2).SetReferrerIndex(static_cast<WORD>(f.root));
    ASSERT_EQ(2, f.Rec(f.root).GetChildren());
    // gif and page count 1 and 2; extra1 is the third, past the count: listed, then the walk ends.
    EXPECT_EQ((std::vector<int>{f.root, f.gif, extra1}), f.Fill(f.root, true, false));
    // Closed, the count stops nothing.
    EXPECT_EQ((std::vector<int>{f.root, f.page, f.gif, f.jpg, f.text, extra1, extra2}), f.Fill(f.root, false, false));

    // The cap on records looked at (100,000 in the list; a small one here).
    std::vector<CFolderRow> rows;
    CFolderWalk walk(f.doc.m_db, f.root, false, false, false, 3);
    while (walk.Step(2, rows)) {
    }
    EXPECT_EQ(3, walk.Walked());
    ASSERT_EQ(3u, rows.size()); // root, gif, page
    EXPECT_EQ(static_cast<uint32_t>(f.page), rows[2].index);
    EXPECT_TRUE(rows[2].page);
    EXPECT_EQ(FOLDER_WALK_MAX, 100000);
}

TEST(FileList, ProgressPolledEvery128RecordsAndCancelStopsTheFill)
{
    Views v;
    const int root = v.Add("http://many.example/", ADDR_NONE);
    v.AddStart(root);
    for (int i = 0; i < 300; ++i)
        v.Add("http://many.example/f" + std::to_string(i) + ".gif", root, 200, 4, 2);
    v.list.FillFolder(root, false, false);
    ASSERT_EQ(1u, v.host.progress.size());
    const auto& p = *v.host.progress[0];
    EXPECT_EQ("Populating file list...", p.caption);
    EXPECT_TRUE(p.bar);
    EXPECT_FALSE(p.percent);
    EXPECT_EQ(2000, p.delay);
    EXPECT_EQ(0, p.lower);
    EXPECT_EQ(301, p.upper);
    EXPECT_EQ(128, p.step);
    EXPECT_EQ(2, p.polls); // after 128 and 256 records
    EXPECT_EQ(2, p.steps);
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(301, v.list.GetRowCount());

    v.host.cancelAtPoll = 2;
    v.list.FillFolder(root, false, false);
    EXPECT_EQ(256, v.list.GetRowCount()); // what was walked before Cancel stays
    EXPECT_EQ(1, v.host.progress.back()->steps);
    EXPECT_TRUE(v.host.progress.back()->closed);
}

TEST(FileList, ColumnClicksToggleTheOrderOfEachColumn)
{
    Files f;
    f.Rec(f.gif).SetSize(300);
    f.Rec(f.jpg).SetSize(INT_MIN);
    f.Rec(f.text).SetSize(INT_MAX);
    f.Rec(f.page).SetSize(0);
    f.Rec(f.root).SetSize(-1);
    f.Fill(f.root, false, false); // root, page, gif, jpg, text
    f.list.SelectRow(f.list.FindRow(static_cast<uint32_t>(f.gif)));
    EXPECT_EQ(f.gif, f.list.LastSelectedAddress());
    // Sizes: INT_MIN and INT_MAX differ by more than an int holds, and still sort right.
    f.list.OnColumnClick(2);
    EXPECT_EQ((std::vector<int>{f.jpg, f.root, f.page, f.gif, f.text}), f.Rows());
    f.list.OnColumnClick(2);
    EXPECT_EQ((std::vector<int>{f.text, f.gif, f.page, f.root, f.jpg}), f.Rows());
    f.list.OnColumnClick(2);
    EXPECT_EQ((std::vector<int>{f.jpg, f.root, f.page, f.gif, f.text}), f.Rows());
    // The selection stays with its row.
    EXPECT_EQ(static_cast<uint32_t>(f.gif), f.list.GetRowData(f.list.GetFirstSelectedRow()));

    // Names ignoring case, each column with its own flag.
    f.list.OnColumnClick(0); // a.gif, b.jpg, index.htm, notes.txt, p.html
    EXPECT_EQ((std::vector<int>{f.gif, f.jpg, f.root, f.text, f.page}), f.Rows());
    f.list.OnColumnClick(4); // by address, ascending: its first click
    EXPECT_EQ((std::vector<int>{f.root, f.gif, f.jpg, f.text, f.page}), f.Rows());
    f.list.OnColumnClick(0);
    EXPECT_EQ((std::vector<int>{f.page, f.text, f.root, f.jpg, f.gif}), f.Rows());
    EXPECT_TRUE(FileSortDescending(2));
    EXPECT_FALSE(FileSortDescending(0));
    // Clicks past the columns or on an empty list change nothing.
    const std::vector<int> before = f.Rows();
    f.list.OnColumnClick(5);
    f.list.OnColumnClick(-1);
    EXPECT_EQ(before, f.Rows());
    f.list.DeleteAllRows();
    f.list.OnColumnClick(1);
    EXPECT_FALSE(FileSortDescending(1));
}

TEST(FileList, EveryColumnIsAStrictWeakOrder)
{
    Views v;
    const int root = v.Add("http://order.example/", ADDR_NONE);
    std::mt19937 rng(7);
    const int64_t sizes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    const DWORD dates[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    std::vector<int> records{root};
    for (int i = 0; i < 25; ++i) {
        const std::string name = std::string(1, static_cast<char>(i % 2 ? 'A' + i % 5 : 'a' + i % 5)) + ".gif";
        const int r = v.Add("http://order.example/" + std::to_string(i) + "/" + name, root, 200, 4, 2);
        v.Rec(r).SetSize(static_cast<LONG>(sizes[rng() % 7]));
        v.Rec(r).SetRetrievalTime(dates[rng() % 6]);
        records.push_back(r);
    }
    for (int column = 0; column < FILE_COLUMNS; ++column) {
        auto less = [&](int a, int b) { return CompareFileRows(a, b, column) < 0; };
        for (int a : records) {
            EXPECT_FALSE(less(a, a));
            for (int b : records) {
                EXPECT_FALSE(less(a, b) && less(b, a)) << column;
                for (int c : records) {
                    if (less(a, b) && less(b, c)) {
                        ASSERT_TRUE(less(a, c)) << column;
                    }
                    const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
                    if (ab && bc) {
                        ASSERT_TRUE(!less(a, c) && !less(c, a)) << column;
                    }
                }
            }
        }
        std::vector<int> sorted = records;
        std::sort(sorted.begin(), sorted.end(), less);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
    }
}

TEST(FileList, RowsOfTheRunAndColumnWidths)
{
    Files f;
    f.list.AddOrRedrawAddress(f.gif, 4);
    f.list.AddOrRedrawAddress(f.gif, 4); // redrawn, not twice
    f.list.InsertRow(f.jpg, 3, 0);
    EXPECT_EQ((std::vector<int>{f.jpg, f.gif}), f.Rows());
    EXPECT_TRUE(f.list.SetAddressImage(f.gif, 10));
    EXPECT_EQ(10, f.list.GetRowImage(1));
    EXPECT_FALSE(f.list.SetAddressImage(f.text, 10));
    f.list.RemoveAddress(f.jpg);
    f.list.RemoveAddress(f.text); // none: nothing
    EXPECT_EQ((std::vector<int>{f.gif}), f.Rows());
    f.list.AddOrRedrawAddress(f.jpg, 3);
    EXPECT_EQ((std::vector<int>{f.gif, f.jpg}), f.Rows());
    std::vector<CDocFileList::Row> selected;
    f.list.SelectAll();
    f.list.GetSelectedRows(selected);
    ASSERT_EQ(2u, selected.size());
    EXPECT_EQ(f.gif, selected[0].index);
    EXPECT_EQ(10, selected[0].image);

    // Widths: the profile's Col0 to Col4 as 16-bit values, else the defaults; written back.
    WriteProfileInt("Settings", "Col1", 0x10000 + 123);
    {
        CFileList list;
        list.SetReportView(true);
        const double digit = list.fontMetrics().horizontalAdvance(QLatin1Char('0'));
        const double scale = digit > 5 ? digit / 5 : 1;
        EXPECT_EQ(static_cast<int>(100 * scale + 0.5), list.ColumnWidth(0));
        EXPECT_EQ(123, list.ColumnWidth(1));
        EXPECT_EQ(static_cast<int>(50 * scale + 0.5), list.ColumnWidth(2));
        EXPECT_EQ(static_cast<int>(70 * scale + 0.5), list.ColumnWidth(3));
        EXPECT_EQ(static_cast<int>(200 * scale + 0.5), list.ColumnWidth(4));
        // Wide enough for a date of the font in use.
        EXPECT_GE(list.ColumnWidth(3), list.fontMetrics().horizontalAdvance(QStringLiteral("12/31/2026")));
        list.SetColumnWidth(4, 321);
        list.SetReportView(false); // the list view hides the columns; their widths are kept
    }
    EXPECT_EQ(321u, GetProfileInt("Settings", "Col4", 0));
    EXPECT_EQ(123u, GetProfileInt("Settings", "Col1", 0));
}

TEST(FileList, DragOffersTheStoredFilesOnly)
{
    quarntest::TempDir dir;
    Files f;
    f.doc.SetPathName((dir.Path() + "/files.kvd").c_str());
    mkdir((dir.Path() + "/files").c_str(), 0700);
    f.Fill(f.root, false, false);
    f.list.show();
    f.list.activateWindow();
    f.list.setFocus();
    ASSERT_TRUE(quarntest::WaitUntil([&] { return f.list.hasFocus(); }));
    f.list.SelectAll();
    // Never stored: nothing to offer.
    EXPECT_TRUE(f.list.DragPaths().isEmpty());
    EXPECT_EQ(nullptr, f.list.MakeDragData());
    // One stored file: offered as a file address.
    CActiveAddrDb active(f.doc.m_db);
    const std::string gif = f.Rec(f.gif).GetLocalPath().GetText();
    ASSERT_TRUE(quarntest::WriteFile(gif, "GIF89a"));
    const QStringList paths = f.list.DragPaths();
    ASSERT_EQ(1, paths.size());
    EXPECT_EQ(QString::fromStdString(gif), paths[0]);
    std::unique_ptr<QMimeData> data(f.list.MakeDragData());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    ASSERT_EQ(1, data->urls().size());
    EXPECT_EQ(QString::fromStdString(gif), data->urls()[0].toLocalFile());
}

TEST(FileList, PictureOfAFilledList)
{
    quarntest::ScopedTimeZone tz("UTC");
    Files f;
    for (int i : {f.root, f.gif, f.page, f.jpg, f.text}) {
        f.Rec(i).SetSize(1000 + 37 * i);
        f.Rec(i).SetRetrievalTime(1700000000 + 86400 * static_cast<DWORD>(i));
    }
    f.Fill(f.root, false, false);
    f.list.resize(560, 160);
    f.list.show();
    const QImage shot = quarntest::SaveShot(&f.list, "filelist_rows");
    EXPECT_TRUE(quarntest::HasContent(shot));
}
