// Edits of several lines (CR LF in the program's text, limits in stored bytes), property sheets in
// wizard mode (the buttons a page sets, Back and Next with the page's answer and the veto on
// leaving, Finish), and popup menus of menu resources for dialogs.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/ddx.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/popupmenu.h"
#include "platform/gui/propsheet.h"
#include "tests/support/gui/guitest.h"

namespace
{

const CtlRes kLinesControls[] = {
    {CtlKind::Edit, 1001, nullptr, 7, 7, 150, 40, CS_MULTILINE, 12},
    {CtlKind::Edit, 1002, nullptr, 7, 50, 150, 40, CS_MULTILINE, 0},
    {CtlKind::Edit, 1003, nullptr, 7, 94, 150, 13, 0, 0},
    {CtlKind::CheckBox, 1004, "A check box whose text is long enough to wrap onto a second line of its own", 7, 110,
     100, 20, 0, 0},
};
const DialogRes kLinesDialog = {"Lines", 170, 136, kLinesControls, 4};

const CtlRes kStep[] = {
    {CtlKind::Label, 1001, "Step", 7, 7, 100, 8, 0, 0},
    {CtlKind::Edit, 1002, nullptr, 7, 20, 60, 12, 0, 0},
};
const DialogRes kStep1 = {"Wizard - Step 1 of 3", 200, 80, kStep, 2};
const DialogRes kStep2 = {"Wizard - Step 2 of 3", 200, 80, kStep, 2};
const DialogRes kStep3 = {"Wizard - Step 3 of 3", 200, 80, kStep, 2};

const MenuItemRes kMenu[] = {
    {0, 0, "first"},  {1, 40001, "One\t*.a; *.b"}, {1, 0, nullptr}, {1, 40002, "Two"},
    {0, 0, "second"}, {1, 40003, "Three"},
};
const MenuRes kMenuRes = {kMenu, sizeof kMenu / sizeof kMenu[0]};

class Lines : public CDialog
{
public:
    Lines() : CDialog(600) {}
    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Text(dx, 1002, text);
        DDV_MaxChars(dx, text, 10);
        DDX_Text(dx, 1003, header);
        DDV_NoControlChars(dx, header);
    }
    std::string text;
    std::string header;
};

// A step that counts its events and answers Back and Next as told.
class Step : public CPropertyPage
{
public:
    Step(uint32_t id, int buttons) : CPropertyPage(id), buttons(buttons) {}
    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Text(dx, 1002, value);
        DDV_MinMaxInt(dx, value, 0, 9);
    }
    bool OnSetActive() override
    {
        ++activations;
        GetSheet()->SetWizardButtons(buttons);
        return CPropertyPage::OnSetActive();
    }
    int OnWizardNext() override
    {
        ++nexts;
        return next;
    }
    int OnWizardBack() override
    {
        ++backs;
        return back;
    }
    bool OnWizardFinish() override
    {
        ++finishes;
        return finishOk;
    }
    int buttons;
    int value = 0;
    int next = 0, back = 0;
    bool finishOk = true;
    int activations = 0, nexts = 0, backs = 0, finishes = 0;
};

class GuiParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.AddDialog(600, kLinesDialog);
        table.AddDialog(601, kStep1);
        table.AddDialog(602, kStep2);
        table.AddDialog(603, kStep3);
        table.AddMenu(700, kMenuRes);
        SetResources(&table);
        SetMessageBoxHook([this](const QString& text, unsigned int) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(MessageBoxHook());
        SetModalDriver(ModalDriver());
        SetPopupMenuHook(PopupMenuHook());
        SetResources(nullptr);
    }
    CResourceTable table;
    std::vector<std::string> boxes;
};

} // namespace

TEST_F(GuiParts, EditsOfSeveralLinesKeepCrLfAndCountStoredBytes)
{
    Lines dlg;
    dlg.text = "a\r\nb";
    dlg.Create();
    auto* lines = quarntest::Control<QPlainTextEdit>(&dlg, 1002);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("a\nb"));
    // Unchanged, the text comes back as it was given.
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.text, "a\r\nb");
    // Typed lines end with CR LF, and the length counts both bytes: 3 lines of 3 letters are
    // 9 + 2 * 2 = 13 stored bytes, more than 10.
    lines->setPlainText(QStringLiteral("abc\ndef"));
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.text, "abc\r\ndef");
    lines->setPlainText(QStringLiteral("abc\ndef\nghi"));
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.LastFailedId(), 1002u);
    EXPECT_EQ(boxes, std::vector<std::string>({"Please enter no more than 10 characters."}));

    // The template's limit holds while typing, in stored bytes, and never cuts a line end or a
    // character in half: "abcd" CR LF "efgh" is 10 bytes; "é" (2 bytes) fits once, then nothing.
    auto* limited = quarntest::Control<QPlainTextEdit>(&dlg, 1001);
    limited->setPlainText(QStringLiteral("abcd\nefgh"));
    limited->moveCursor(QTextCursor::End);
    for (const QString& key : {QString::fromUtf8("\xc3\xa9"), QString::fromUtf8("\xc3\xa9"), QStringLiteral("\r")}) {
        QKeyEvent press(QEvent::KeyPress, key == QStringLiteral("\r") ? Qt::Key_Return : 0, Qt::NoModifier, key);
        QApplication::sendEvent(limited, &press);
    }
    EXPECT_EQ(dlg.GetDlgItemText(1001), "abcd\r\nefgh\xc3\xa9");

    // A text for a request line refuses control characters (here a line end and a tab).
    lines->setPlainText(QStringLiteral("abc"));
    for (const char* bad : {"a\r\nX-Header: 1", "a\tb", "a\x7f"}) {
        boxes.clear();
        quarntest::Control<QLineEdit>(&dlg, 1003)->setText(QString::fromUtf8(bad));
        EXPECT_FALSE(dlg.UpdateData(true)) << bad;
        EXPECT_EQ(boxes, std::vector<std::string>({"Please enter a text without control characters."}));
    }
    quarntest::Control<QLineEdit>(&dlg, 1003)->setText(QString::fromUtf8("caf\xc3\xa9 1.0"));
    EXPECT_TRUE(dlg.UpdateData(true));

    // A check box taller than a line wraps its text, and a click on its second line counts.
    auto* wrapped = quarntest::Control<QCheckBox>(&dlg, 1004);
    ASSERT_NE(wrapped, nullptr);
    QTest::mouseClick(wrapped, Qt::LeftButton, Qt::NoModifier, QPoint(wrapped->width() / 2, wrapped->height() - 4));
    EXPECT_TRUE(wrapped->isChecked());
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&dlg, "platform_gui_test_lines")));
}

TEST_F(GuiParts, AWizardMovesByThePagesAnswersAndEndsWithFinish)
{
    Step one(601, PSWIZB_NEXT), two(602, PSWIZB_BACK | PSWIZB_NEXT), three(603, PSWIZB_BACK | PSWIZB_FINISH);
    CPropertySheet sheet(QStringLiteral("Wizard"));
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    sheet.SetWizardMode();
    sheet.Create();
    EXPECT_FALSE(sheet.findChild<QTabBar*>()->isVisible());
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Wizard - Step 1 of 3"));
    EXPECT_FALSE(sheet.Button(IDOK)->isVisible());
    EXPECT_FALSE(sheet.Button(ID_WIZBACK)->isEnabled());
    EXPECT_TRUE(sheet.Button(ID_WIZNEXT)->isVisible());
    EXPECT_FALSE(sheet.Button(ID_WIZFINISH)->isVisible());
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&sheet, "platform_gui_test_wizard")));

    // Back does not work on the first step.
    sheet.PressButton(ID_WIZBACK);
    EXPECT_EQ(one.backs, 0);
    // Next asks the page, then leaves it (a bad value vetoes), then shows the next one.
    quarntest::Control<QLineEdit>(&one, 1002)->setText(QStringLiteral("12"));
    sheet.Button(ID_WIZNEXT)->click();
    EXPECT_EQ(one.nexts, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(boxes, std::vector<std::string>({"Please enter an integer between 0 and 9."}));
    quarntest::Control<QLineEdit>(&one, 1002)->setText(QStringLiteral("4"));
    sheet.Button(ID_WIZNEXT)->click();
    EXPECT_EQ(one.value, 4);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Wizard - Step 2 of 3"));
    EXPECT_TRUE(sheet.Button(ID_WIZBACK)->isEnabled());

    // A page that says -1 stays; one that names a template goes there.
    two.next = -1;
    sheet.PressButton(ID_WIZNEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    two.next = 603;
    sheet.PressButton(ID_WIZNEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_FALSE(sheet.Button(ID_WIZNEXT)->isVisible());
    EXPECT_TRUE(sheet.Button(ID_WIZFINISH)->isVisible());
    // Next is not there to press while Finish stands in its place.
    sheet.PressButton(ID_WIZNEXT);
    EXPECT_EQ(three.nexts, 0);
    three.back = 601;
    sheet.PressButton(ID_WIZBACK);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(one.activations, 2);
    sheet.close();

    // Finish ends the modal wizard with its own result, once the page agrees.
    Step a(601, PSWIZB_FINISH);
    CPropertySheet modal(QStringLiteral("Wizard"));
    modal.AddPage(&a);
    modal.SetWizardMode();
    SetModalDriver([&](QDialog*) {
        a.finishOk = false;
        modal.Button(ID_WIZFINISH)->click();
        a.finishOk = true;
        modal.Button(ID_WIZFINISH)->click();
    });
    EXPECT_EQ(modal.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(a.finishes, 2);

    Step b(601, PSWIZB_NEXT);
    CPropertySheet cancelled(QStringLiteral("Wizard"));
    cancelled.AddPage(&b);
    cancelled.SetWizardMode();
    SetModalDriver([&](QDialog*) { cancelled.Button(IDCANCEL)->click(); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

TEST_F(GuiParts, PopupMenusOfResourcesHandBackTheChosenCommand)
{
    QMenu* menu = LoadMenuPopup(700, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("One\t*.a; *.b"));
    EXPECT_EQ(menu->actions()[0]->data().toUInt(), 40001u);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    EXPECT_EQ(menu->actions()[2]->objectName(), QStringLiteral("40002"));
    QMenu* second = LoadMenuPopup(700, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->actions()[0]->data().toUInt(), 40003u);
    EXPECT_EQ(LoadMenuPopup(700, 2), nullptr);
    EXPECT_EQ(LoadMenuPopup(701, 0), nullptr);

    QPoint shownAt;
    SetPopupMenuHook([&](QMenu* m, const QPoint& at) {
        shownAt = at;
        return m->actions()[2]->data().toUInt();
    });
    EXPECT_EQ(TrackMenuPopup(menu, QPoint(10, 20)), 40002u);
    EXPECT_EQ(shownAt, QPoint(10, 20));
    EXPECT_EQ(TrackMenuPopup(nullptr, QPoint()), 0u);

    // Shown for real, the menu closed without a choice gives 0; a click on an entry its id.
    SetPopupMenuHook(PopupMenuHook());
    QTimer::singleShot(50, menu, [menu]() { menu->hide(); });
    EXPECT_EQ(TrackMenuPopup(menu, QPoint(0, 0)), 0u);
    QTimer::singleShot(50, second, [second]() {
        second->setActiveAction(second->actions()[0]);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(second, &enter);
    });
    EXPECT_EQ(TrackMenuPopup(second, QPoint(0, 0)), 40003u);
    delete menu;
    delete second;
}
