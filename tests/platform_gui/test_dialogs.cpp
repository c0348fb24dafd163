// Dialogs built from templates and the data exchange: controls found by (template, id), texts
// as bytes, numbers with their range and parse messages, lengths in stored bytes, radio groups,
// lists and date-times, and a failed exchange that stops, tells and focuses.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/ddx.h"
#include "platform/gui/dialog.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/message.h"
#include "tests/support/gui/guitest.h"

namespace
{

enum : uint32_t {
    // The number shows in the dialog's object name, "dialog300", which a test below compares.
    IDD_TEST = 300,
    IDC_NAME = 1001,
    IDC_COUNT = 1002,
    IDC_MINUTES = 1003,
    IDC_ENABLE = 1004,
    IDC_RADIO_A = 1005,
    IDC_RADIO_B = 1006,
    IDC_RADIO_C = 1007,
    IDC_CHOICE = 1008,
    IDC_WHEN = 1009,
    IDC_OUTSIDE = 1010,
    IDC_SHORT = 1011,
    IDC_OTHER_A = 1012,
    IDC_OTHER_B = 1013,
};

// Each row gives kind, id, text, then x, y, width and height in dialog units, style flags and the
// limit of stored bytes (0 for none, 5 for IDC_SHORT). The order of rows matters: CS_GROUP starts
// a group that runs up to the next CS_GROUP, so A, B and C belong together, the drop list ends
// their group, and X and Y form another.
const CtlRes kControls[] = {
    {CtlKind::Label, IDC_STATIC, "&Name:", 7, 9, 40, 8, 0, 0},
    {CtlKind::Edit, IDC_NAME, nullptr, 50, 7, 120, 12, 0, 0},
    {CtlKind::Edit, IDC_COUNT, nullptr, 50, 23, 40, 12, 0, 0},
    {CtlKind::Edit, IDC_MINUTES, nullptr, 100, 23, 40, 12, CS_NUMBER, 0},
    {CtlKind::CheckBox, IDC_ENABLE, "&Enable", 7, 39, 60, 10, 0, 0},
    {CtlKind::RadioButton, IDC_RADIO_A, "&A", 7, 53, 30, 10, CS_GROUP, 0},
    {CtlKind::RadioButton, IDC_RADIO_B, "&B", 40, 53, 30, 10, 0, 0},
    {CtlKind::RadioButton, IDC_RADIO_C, "&C", 73, 53, 30, 10, 0, 0},
    {CtlKind::DropList, IDC_CHOICE, nullptr, 7, 67, 80, 60, CS_GROUP, 0},
    {CtlKind::Edit, IDC_WHEN, nullptr, 95, 67, 80, 12, 0, 0},
    {CtlKind::Label, IDC_OUTSIDE, "<b>not bold</b>", 7, 83, 100, 8, 0, 0},
    {CtlKind::Edit, IDC_SHORT, nullptr, 110, 83, 60, 12, 0, 5},
    {CtlKind::RadioButton, IDC_OTHER_A, "X", 7, 99, 30, 10, CS_GROUP | CS_HIDDEN, 0},
    {CtlKind::RadioButton, IDC_OTHER_B, "Y", 40, 99, 30, 10, CS_HIDDEN, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 70, 115, 50, 14, CS_GROUP, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 125, 115, 50, 14, 0, 0},
};
// The number of controls is worked out from the array, so a new row needs no change here.
const DialogRes kDialog = {"Test Dialog", 182, 136, kControls, sizeof kControls / sizeof kControls[0]};

// Can be constructed only while a resource table with IDD_TEST is set, since the controls are
// built from the template in the constructor. The members hold the data, and DoDataExchange ties
// each one to its control.
class TestDialog : public CDialog
{
public:
    TestDialog() : CDialog(IDD_TEST) {}
    bool OnInitDialog() override
    {
        // The list is filled before the base class goes on, because the starting choice, index 2,
        // can only be selected once three entries exist.
        auto* choice = Item<QComboBox>(IDC_CHOICE);
        choice->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        return CDialog::OnInitDialog();
    }
    // Serves both directions: members to controls and, with UpdateData(true), controls to members.
    // The order is part of what the tests check, as a failure stops the exchange at that control.
    // Each DDV check follows the DDX of its own value, so a value out of range is already stored
    // when it is refused.
    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Text(dx, IDC_NAME, name);
        DDX_Text(dx, IDC_COUNT, count);
        DDV_MinMaxInt(dx, count, -5, 59);
        DDX_Text(dx, IDC_MINUTES, minutes);
        DDV_MinMaxUInt(dx, minutes, 0, 1000000);
        DDX_Check(dx, IDC_ENABLE, enable);
        DDX_Radio(dx, IDC_RADIO_A, radio);
        DDX_CBIndex(dx, IDC_CHOICE, choice);
        DDX_DateTimeText(dx, IDC_WHEN, when, "%m/%d/%y %I:%M %p");
        // Kept last, so that an unchanged shortText shows that a failure at any earlier control
        // stopped the exchange.
        DDX_Text(dx, IDC_SHORT, shortText);
        DDV_MaxChars(dx, shortText, 5);
        ++exchanges;
    }
    // Records the notification and returns false, which leaves it to the dialog's own handling; OK
    // and Cancel still work that way.
    bool OnCommand(uint32_t id, int code) override
    {
        commands.push_back({id, code});
        return false;
    }

    std::string name = "caf\xe9"; // Latin-1 bytes, not UTF-8
    int32_t count = 3;
    uint32_t minutes = 10;
    int enable = 1;
    // Position in the radio group counted from 0: 1 is B, 2 is C.
    int radio = 1;
    int choice = 2;
    // Has to be set before an exchange back is expected to succeed, because an empty date text is
    // refused.
    COleDateTime when;
    std::string shortText;
    int exchanges = 0;
    std::vector<std::pair<uint32_t, int>> commands;
};

class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table must be filled and set before a test constructs its dialog. SetResources is
        // given a pointer to this member, so the fixture has to outlive its use.
        table.AddDialog(IDD_TEST, kDialog);
        SetResources(&table);
        // Takes the place of the real message box, which would wait for a user: the text and type
        // are recorded and OK is answered at once.
        SetMessageBoxHook([this](const QString& text, unsigned int type) {
            boxes.push_back(text.toStdString());
            boxTypes.push_back(type);
            return IDOK;
        });
        when.SetDateTime(2024, 3, 5, 14, 30, 0);
    }
    void TearDown() override
    {
        // The message hook holds this fixture's address, a modal driver may hold a test's locals,
        // and the resources point to table. All three are taken back before those objects go away.
        SetMessageBoxHook(MessageBoxHook());
        SetModalDriver(ModalDriver());
        SetResources(nullptr);
    }
    QLineEdit* Edit(QWidget* d, uint32_t id) { return quarntest::Control<QLineEdit>(d, id); }

    CResourceTable table;
    std::vector<std::string> boxes;
    std::vector<unsigned int> boxTypes;
    COleDateTime when;
};

TEST_F(Dialogs, ControlsCarryTheirIdsAndTemplateTexts)
{
    // Create is not called: the controls, their texts and their places are there as soon as the
    // dialog is constructed.
    TestDialog dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("dialog300"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Test Dialog"));
    EXPECT_EQ(quarntest::Control<QCheckBox>(&dlg, IDC_ENABLE)->text(), QStringLiteral("&Enable"));
    EXPECT_TRUE(quarntest::Control<QPushButton>(&dlg, IDOK)->isDefault());
    // Hidden controls are there but not shown; a label shows markup as it stands.
    EXPECT_TRUE(dlg.GetDlgItem(IDC_OTHER_A)->isHidden());
    auto* outside = quarntest::Control<QLabel>(&dlg, IDC_OUTSIDE);
    EXPECT_EQ(outside->textFormat(), Qt::PlainText);
    // Positions scale with the font: a control 50 dialog units right of another is further
    // right by the same conversion the dialog reports.
    EXPECT_EQ(dlg.GetDlgItem(IDC_NAME)->x(), dlg.DialogUnitsX(50));
    EXPECT_EQ(dlg.GetDlgItem(IDC_COUNT)->y(), dlg.DialogUnitsY(23));
    EXPECT_EQ(dlg.width(), dlg.DialogUnitsX(182));
    EXPECT_EQ(dlg.GetDlgItem(99999), nullptr);
}

TEST_F(Dialogs, ValuesGoToTheControlsAndComeBackUnchanged)
{
    TestDialog dlg;
    dlg.when = when;
    dlg.Create();
    // The single byte E9 is not valid UTF-8, so it is read as Latin-1 and shown as é, which in
    // UTF-8 is the two bytes C3 A9.
    EXPECT_EQ(Edit(&dlg, IDC_NAME)->text(), QString::fromUtf8("caf\xc3\xa9")); // shown as Latin-1
    EXPECT_EQ(Edit(&dlg, IDC_COUNT)->text(), QStringLiteral("3"));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_ENABLE));
    EXPECT_TRUE(quarntest::Control<QRadioButton>(&dlg, IDC_RADIO_B)->isChecked());
    EXPECT_EQ(quarntest::Control<QComboBox>(&dlg, IDC_CHOICE)->currentIndex(), 2);
    // 14:30 in 12-hour form, with a two-digit year. Reading the text back below must give 2024 and
    // hour 14 again.
    EXPECT_EQ(Edit(&dlg, IDC_WHEN)->text(), QStringLiteral("03/05/24 02:30 PM"));

    ASSERT_TRUE(dlg.UpdateData(true));
    // Bytes the user did not touch come back as they were, not re-encoded.
    EXPECT_EQ(dlg.name, "caf\xe9");
    int y, mo, d, h, mi, s;
    ASSERT_TRUE(dlg.when.GetDateTime(y, mo, d, h, mi, s));
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2024, 3, 5, 14, 30, 0}));

    // What the user types comes back as UTF-8.
    Edit(&dlg, IDC_NAME)->setText(QString::fromUtf8("na\xc3\xafve"));
    // C is the third button of its group, so radio comes back as 2.
    quarntest::Control<QRadioButton>(&dlg, IDC_RADIO_C)->setChecked(true);
    quarntest::Control<QComboBox>(&dlg, IDC_CHOICE)->setCurrentIndex(0);
    quarntest::Control<QCheckBox>(&dlg, IDC_ENABLE)->setChecked(false);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.name, "na\xc3\xafve");
    EXPECT_EQ(dlg.radio, 2);
    EXPECT_EQ(dlg.choice, 0);
    EXPECT_EQ(dlg.enable, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Dialogs, AFailedExchangeTellsFocusesAndStops)
{
    struct Case {
        uint32_t id;
        const char* text;
        const char* message;
    };
    // 99999999999 does not fit into 32 bits and is reported as no integer, not as out of range.
    // 60, -6 and 1000001 each lie one beyond a limit. Three é are 3 characters but 6 bytes, which
    // is over the limit of 5.
    const Case cases[] = {
        {IDC_COUNT, "abc", "Please enter an integer."},
        {IDC_COUNT, "", "Please enter an integer."},
        {IDC_COUNT, "99999999999", "Please enter an integer."},
        {IDC_COUNT, "60", "Please enter an integer between -5 and 59."},
        {IDC_COUNT, "-6", "Please enter an integer between -5 and 59."},
        {IDC_MINUTES, "", "Please enter a positive integer."},
        {IDC_MINUTES, "1000001", "Please enter an integer between 0 and 1000000."},
        {IDC_WHEN, "13/01/24 10:00 AM", "Please enter a date and/or time."},
        {IDC_WHEN, "", "Please enter a date and/or time."},
        {IDC_SHORT, "\xc3\xa9\xc3\xa9\xc3\xa9", "Please enter no more than 5 characters."}, // 6 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
        TestDialog dlg;
        dlg.when = when;
        dlg.Create();
        dlg.activateWindow();
        // Text set by the program, unlike typed text, is not cut at the limit, so the 6 bytes for
        // IDC_SHORT reach the check in the exchange.
        Edit(&dlg, c.id)->setText(QString::fromUtf8(c.text));
        // The list is shared by all cases, so it is emptied for the check that this exchange shows
        // exactly one message.
        boxes.clear();
        // Values that differ from what the controls hold: had the exchange stored something, 1234
        // or "keep" would be gone.
        dlg.count = 1234;
        dlg.shortText = "keep";
        EXPECT_FALSE(dlg.UpdateData(true));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.message);
        EXPECT_EQ(boxTypes[0], MB_OK | MB_ICONWARNING);
        EXPECT_EQ(dlg.LastFailedId(), c.id);
        EXPECT_EQ(dlg.LastFailedMessage().toStdString(), c.message);
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.id));
        // Nothing after the failing control was exchanged.
        if (c.id != IDC_SHORT) {
            EXPECT_EQ(dlg.shortText, "keep");
        }
        // A text that is no number leaves the member alone; a number out of range is
        // stored and then refused.
        if (c.id == IDC_COUNT && std::string(c.message) == "Please enter an integer.") {
            EXPECT_EQ(dlg.count, 1234);
        }
    }
}

TEST_F(Dialogs, TypingStopsAtTheLimitWithoutSplittingACharacter)
{
    TestDialog dlg;
    dlg.Create();
    QLineEdit* edit = Edit(&dlg, IDC_SHORT);
    edit->setFocus();
    for (const QString& key :
         {QStringLiteral("a"), QStringLiteral("b"), QString::fromUtf8("\xc3\xa9"), QString::fromUtf8("\xc3\xa9")}) {
        // The key code is 0, as the edit takes the character from the event's text. sendEvent
        // returns only after the edit has handled the key, so the text can be checked right after
        // the loop.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(edit, &press);
    }
    // "ab" + "é" + "é" is 6 bytes; the second "é" would pass 5 and is cut whole.
    EXPECT_EQ(edit->text(), QString::fromUtf8("ab\xc3\xa9"));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_SHORT), "ab\xc3\xa9");
}

TEST_F(Dialogs, NotificationsReachOnCommandAndOkEndsOnlyWhenTheExchangeSucceeds)
{
    TestDialog dlg;
    dlg.when = when;
    int result = -1;
    int attempts = 0;
    // The driver stands in for the user: it runs while DoModal is active, where the modal depth is
    // above 0, and gets the dialog as its window.
    SetModalDriver([&](QDialog* window) {
        EXPECT_EQ(window, &dlg);
        EXPECT_GT(GetModalDepth(), 0);
        // enable starts at 1, so this one click clears the box and the member ends as 0.
        quarntest::Control<QCheckBox>(window, IDC_ENABLE)->click();
        Edit(window, IDC_COUNT)->setText(QStringLiteral("x"));
        quarntest::Control<QPushButton>(window, IDOK)->click(); // refused: stays open
        // Counts the runs of the driver, which must be called once for the dialog, not again after
        // the refused OK.
        ++attempts;
        EXPECT_TRUE(window->isVisible());
        Edit(window, IDC_COUNT)->setText(QStringLiteral("7"));
        quarntest::Control<QPushButton>(window, IDOK)->click();
    });
    result = dlg.DoModal();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(dlg.count, 7);
    EXPECT_EQ(dlg.enable, 0);
    ASSERT_GE(dlg.commands.size(), 3u);
    EXPECT_EQ(dlg.commands[0], std::make_pair(uint32_t(IDC_ENABLE), int(BN_CLICKED)));
    // Follows the check box directly, although the text of IDC_COUNT was set between the two
    // clicks: that change sends no command.
    EXPECT_EQ(dlg.commands[1], std::make_pair(uint32_t(IDOK), int(BN_CLICKED)));
    // Exactly one message: the first OK was refused for "x", the second passed with 7.
    EXPECT_EQ(boxes, std::vector<std::string>({"Please enter an integer."}));
    EXPECT_EQ(GetModalDepth(), 0);

    TestDialog cancelled;
    // Replaces the first driver, which expects dlg as its window and would fail for another
    // dialog.
    SetModalDriver([](QDialog* window) { quarntest::Control<QPushButton>(window, IDCANCEL)->click(); });
    cancelled.count = 77;
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // Cancel leaves the member as it was set before DoModal.
    EXPECT_EQ(cancelled.count, 77);
}

TEST_F(Dialogs, PictureOfATemplateDialog)
{
    TestDialog dlg;
    // Gives the date field a text to show in the picture.
    dlg.when = when;
    dlg.Create();
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&dlg, "platform_gui_test_dialog")));
}

} // namespace
