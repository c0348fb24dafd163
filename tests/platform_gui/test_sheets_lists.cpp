// Property sheets (pages shown on demand, the veto on leaving a page, OK and Cancel) and the
// report-style list (rows by datum, sorting that keeps the selection, column clicks).
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/ddx.h"
#include "platform/gui/listview.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/propsheet.h"
#include "tests/support/gui/guitest.h"

namespace
{

// Drives property sheets and the report-style list from code, with a modal driver and a message
// box hook standing in for the user. Two one-field pages show when values move between member and
// control, and when a bad value blocks leaving the page or pressing OK. The list tests identify
// rows by datum, so order and selection can be followed through sorting, and they send column
// widths through the profile store and back.
const CtlRes kPageA[] = {
    {CtlKind::Label, IDC_STATIC, "Minute:", 7, 9, 40, 8, 0, 0},
    {CtlKind::Edit, 1001, nullptr, 50, 7, 40, 12, 0, 0},
};
const CtlRes kPageB[] = {
    {CtlKind::Edit, 1001, nullptr, 7, 7, 100, 12, 0, 0}, // the same id as on page A
};
// The last number is the count of controls and has to follow the array.
const DialogRes kDialogA = {"First", 200, 100, kPageA, 2};
const DialogRes kDialogB = {"Second", 200, 100, kPageB, 1};

class Page : public CPropertyPage
{
public:
    Page(uint32_t id, int32_t value) : CPropertyPage(id), value(value) {}
    // Serves both directions, control to value and value to control. The range check comes after
    // the transfer because it tests the value just read: "75" is read first and then refused
    // against 0 to 59.
    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Text(dx, 1001, value);
        DDV_MinMaxInt(dx, value, 0, 59);
    }
    bool OnSetActive() override
    {
        ++activations;
        return CPropertyPage::OnSetActive();
    }
    // Counts the call and does nothing else, so oks shows which pages an accepted OK reached.
    void OnOK() override { ++oks; }
    int32_t value;
    int activations = 0;
    int oks = 0;
};

class Sheets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.AddDialog(500, kDialogA);
        table.AddDialog(501, kDialogB);
        SetResources(&table);
        // Records the text and answers at once, so no real box waits for a click. It captures the
        // fixture, which is why TearDown removes it.
        SetMessageBoxHook([this](const QString& text, unsigned int) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(MessageBoxHook());
        SetModalDriver(ModalDriver());
        SetResources(nullptr);
    }
    CResourceTable table;
    std::vector<std::string> boxes;
};

// Both pages use id 1001, so the search has to start from the page and not from the sheet.
QLineEdit* EditOf(CPropertyPage* page)
{
    return quarntest::Control<QLineEdit>(page, 1001);
}

TEST_F(Sheets, LeavingAPageWithABadValueIsVetoed)
{
    Page a(500, 5), b(501, 7);
    CPropertySheet sheet(QStringLiteral("Sheet"));
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    sheet.Create();
    EXPECT_EQ(a.activations, 1);
    EXPECT_EQ(b.activations, 0);
    EXPECT_FALSE(b.IsInitialized()); // a page is set up when first shown
    EXPECT_EQ(EditOf(&a)->text(), QStringLiteral("5"));

    EditOf(&a)->setText(QStringLiteral("75"));
    auto* tabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1); // as a click on the tab
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // The tab bar has already moved to 1 when the page refuses, so the sheet must also set it back
    // to 0.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(boxes, std::vector<std::string>({"Please enter an integer between 0 and 59."}));
    EXPECT_EQ(a.LastFailedId(), 1001u);

    EditOf(&a)->setText(QStringLiteral("45"));
    // Leaving page A reads its edit into a.value, and only then is B set up and filled with its
    // own 7.
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(a.value, 45);
    EXPECT_EQ(b.activations, 1);
    EXPECT_EQ(EditOf(&b)->text(), QStringLiteral("7"));
    // Coming back writes the values again.
    a.value = 12;
    EXPECT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(EditOf(&a)->text(), QStringLiteral("12"));
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "platform_gui_test_sheet")));
}

TEST_F(Sheets, OkChecksTheActivePageAndReachesOnlyPagesThatWereShown)
{
    Page a(500, 5), b(501, 99); // b's value is out of range but never shown
    CPropertySheet sheet(QStringLiteral("Sheet"));
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    int round = 0;
    SetModalDriver([&](QDialog* window) {
        EXPECT_EQ(window, &sheet);
        EditOf(&a)->setText(QStringLiteral("-1"));
        // The -1 is below the range, so the sheet stays open and the driver can go on to correct
        // it.
        sheet.Button(IDOK)->click(); // refused
        ++round;
        EditOf(&a)->setText(QStringLiteral("30"));
        sheet.Button(IDOK)->click();
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(round, 1);
    EXPECT_EQ(a.value, 30);
    EXPECT_EQ(a.oks, 1);
    EXPECT_EQ(b.oks, 0);
    // 99 would fail the range check, but B was never set up, so the one message recorded belongs
    // to the -1 on page A.
    EXPECT_EQ(b.value, 99);
    EXPECT_EQ(boxes, std::vector<std::string>({"Please enter an integer between 0 and 59."}));

    Page c(500, 3);
    CPropertySheet cancelled(QStringLiteral("Sheet"));
    cancelled.AddPage(&c);
    SetModalDriver([&](QDialog*) {
        EditOf(&c)->setText(QStringLiteral("bad"));
        cancelled.Button(IDCANCEL)->click(); // Cancel reads nothing
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // "bad" never reaches the member, which keeps the 3 it was built with.
    EXPECT_EQ(c.value, 3);
}

class Names : public CListView
{
public:
    std::vector<std::string> names;
    std::vector<int> clicks;
    QString GetCellText(uint32_t datum, int column) const override
    {
        // The datum indexes names without a range check, so a row asked for its first column must
        // carry a datum below names.size().
        return column == 0 ? QString::fromStdString(names[datum]) : QString::number(datum);
    }
    void OnColumnClick(int column) override { clicks.push_back(column); }
};

std::vector<uint32_t> Rows(const CListView& list)
{
    std::vector<uint32_t> rows;
    for (int i = 0; i < list.GetRowCount(); ++i)
        rows.push_back(list.GetRowData(i));
    return rows;
}

TEST(ListView, RowsByDatumSortingKeepsTheSelection)
{
    Names list;
    list.names = {"delta", "alpha", "charlie", "bravo"};
    list.InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 120);
    list.InsertColumn(1, QStringLiteral("Index"), LVCFMT_RIGHT, 60);
    // -1 appends, and the return value is the new row's index. Row and datum are equal at this
    // point.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(list.InsertRowAt(-1, i), static_cast<int>(i));
    EXPECT_EQ(list.InsertRowAt(0, 9), 0); // before the first
    EXPECT_TRUE(list.DeleteRow(0));
    EXPECT_EQ(list.ColumnWidth(0), 120);
    EXPECT_EQ(list.ColumnFormat(1), LVCFMT_RIGHT);
    EXPECT_EQ(list.FindRow(2), 2);
    EXPECT_EQ(list.FindRow(7), -1);
    EXPECT_EQ(list.GetFirstSelectedRow(), -1);

    list.SelectRow(2); // "charlie"
    list.SortRows([&](uint32_t a, uint32_t b) { return list.names[a].compare(list.names[b]); });
    // Ascending order is alpha 1, bravo 3, charlie 2, delta 0. The selected charlie lands on row 2
    // again.
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({1, 3, 2, 0}));
    EXPECT_EQ(list.GetFirstSelectedRow(), 2);
    EXPECT_EQ(list.GetRowData(list.GetFirstSelectedRow()), 2u);
    list.SortRows([&](uint32_t a, uint32_t b) { return -list.names[a].compare(list.names[b]); });
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({0, 2, 3, 1}));
    // In descending order charlie moves to row 1, so this shows the selection following the datum
    // and not the row number.
    EXPECT_EQ(list.GetRowData(list.GetFirstSelectedRow()), 2u);

    // Equal rows keep their order.
    list.SortRows([](uint32_t, uint32_t) { return 0; });
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({0, 2, 3, 1}));

    // A click on a column title goes to the owner only; the toolkit sorts nothing itself.
    list.resize(300, 200);
    list.show();
    // Emits the header's signal directly, without a mouse event.
    list.header()->sectionClicked(1);
    EXPECT_EQ(list.clicks, std::vector<int>({1}));
    EXPECT_EQ(Rows(list), std::vector<uint32_t>({0, 2, 3, 1}));

    // Row 0 held datum 0, "delta". With datum 1 its text is looked up afresh as names[1], although
    // row 3 carries datum 1 as well.
    EXPECT_TRUE(list.SetRowData(0, 1));
    EXPECT_EQ(list.model()->data(list.model()->index(0, 0)).toString(), QStringLiteral("alpha"));
    EXPECT_EQ(list.DeleteAllRows(), 4);
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_EQ(list.GetFirstSelectedRow(), -1);
}

TEST(ListView, ColumnWidthsKeptInTheProfileStore)
{
    const std::string key = "Software\\Corvantis\\Tarnwick Quarn\\Settings";
    // Maps a column index to its value name, such as 1 to "Col1". Saving and loading must use the
    // same mapping.
    auto name = [](int column) { return "Col" + std::to_string(column); };
    Names list;
    list.InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 120);
    list.InsertColumn(1, QStringLiteral("Size"), LVCFMT_RIGHT, 60);
    list.InsertColumn(2, QStringLiteral("Type"), LVCFMT_LEFT, 80);
    // 75 differs from the 60 given at insertion, so the store must receive the current width.
    list.SetColumnWidth(1, 75);
    list.SaveColumnWidths(HKEY_CURRENT_USER, key, name);
    RegValue stored;
    ASSERT_TRUE(RegStoreRead(HKEY_CURRENT_USER, key, "Col1", stored));
    EXPECT_EQ(stored.type, uint32_t(REG_DWORD));
    EXPECT_EQ(RegBytesDword(stored.data), 75u);

    RegStoreWrite(HKEY_CURRENT_USER, key, "Col2", REG_SZ, "wide text"); // not a number
    // Starting every column at 10 tells loaded widths from untouched ones: 120 and 75 are read
    // back, while column 2 keeps its 10 because its stored value is a string.
    Names again;
    again.InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 10);
    again.InsertColumn(1, QStringLiteral("Size"), LVCFMT_RIGHT, 10);
    again.InsertColumn(2, QStringLiteral("Type"), LVCFMT_LEFT, 10);
    again.LoadColumnWidths(HKEY_CURRENT_USER, key, name);
    EXPECT_EQ(again.ColumnWidth(0), 120);
    EXPECT_EQ(again.ColumnWidth(1), 75);
    EXPECT_EQ(again.ColumnWidth(2), 10);
    // Removes the stored widths so that they do not carry over into a later test.
    RegStoreDeleteKey(HKEY_CURRENT_USER, key);
}

} // namespace
