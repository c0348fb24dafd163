// The file-type categories: the list model (sixteen places, compacting, delete, sizes read from
// their texts, entries cut at 64 bytes), the presets of the Add menu, the Edit File Type dialog,
// and the editor on the File Retrieval page with its buttons, double click and Delete key.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/gui/listview.h"
#include "project/stringtable.h"
#include "tests/ui/propfixture.h"
#include "ui/categories.h"
#include "ui/propids.h"
#include "ui/propsheet.h"

namespace
{

using namespace quarntest;

// Takes the entry up to its NUL but reads no more than CATEGORY_TEXT bytes, so a text that lost
// its NUL would come out too long in a comparison instead of running into the next entry.
std::string Entry(const FileCategoryList& list, int i)
{
    return std::string(list.entries[i], strnlen(list.entries[i], CATEGORY_TEXT));
}

// The sheet works on values of its own, so a test that needs stored categories writes them to
// Doc() before Open(), and sees its changes in the document only after IDOK and ApplyProperties().
// Hooks and drivers must be set before the click that opens the menu or the dialog.
class Categories : public PropTest
{
protected:
    // The sheet on the File Retrieval page in mode 1, with the list's editor.
    struct Page {
        // Owns the sheet; the two pointers below lead into it and are good only as long as it
        // lives. The sheet is on the heap, so returning a Page by value does not move what they
        // point to.
        std::unique_ptr<CPropSheet> sheet;
        CPropPage1* page = nullptr;
        CListView* list = nullptr;
    };
    Page Open()
    {
        Page p;
        CPropSheetContext context;
        context.doc = &Doc();
        p.sheet = std::make_unique<CPropSheet>(context);
        p.sheet->Create();
        p.sheet->SetActivePage(1);
        p.page = &p.sheet->m_page1;
        Button(p.page, IDC_RET_LISTED)->click();
        p.list = dynamic_cast<CListView*>(FindControl(p.page, IDC_CAT_LIST));
        return p;
    }
    static std::vector<std::string> Row(CListView* list, int row)
    {
        // The cells are description, patterns, minimum and maximum. GetCellText() wants the row's
        // data and not its place on the screen, hence the step through GetRowData(). A size of
        // zero comes back as an empty text.
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
            cells.push_back(list->GetCellText(list->GetRowData(row), c).toStdString());
        return cells;
    }
    // Answers the Add menu with the command.
    void ChooseFromAddMenu(uint32_t command)
    {
        // The hook stands in for the user: what it returns is taken as the chosen command, and 0
        // means closed without a choice. The command is captured by value because the hook runs
        // after this method has returned.
        SetPopupMenuHook([command](QMenu*, const QPoint&) { return command; });
    }
    // Fills the Edit File Type dialog when it opens, then presses the button.
    void AnswerFileType(const std::vector<std::string>& texts, int button, std::vector<std::string>* shown = nullptr)
    {
        // The texts are copied into the driver, which runs only when a later click opens the
        // dialog. Of "shown" just the pointer is copied, so the caller's vector must still exist
        // by then.
        SetModalDriver([=](QDialog* window) {
            auto* dlg = dynamic_cast<CFileTypeDlg*>(window);
            ASSERT_NE(dlg, nullptr);
            const uint32_t ids[4] = {IDC_FT_DESCRIPTION, IDC_FT_PATTERNS, IDC_FT_MIN, IDC_FT_MAX};
            for (int i = 0; i < 4; ++i) {
                // Each field is read before it is overwritten, so "shown" gets what the dialog
                // opened with. Fewer than four texts leave the remaining fields as they were.
                if (shown)
                    shown->push_back(Edit(dlg, ids[i])->text().toStdString());
                if (i < static_cast<int>(texts.size()))
                    Edit(dlg, ids[i])->setText(QString::fromStdString(texts[i]));
            }
            dlg->SendCommand(button);
        });
    }
};

} // namespace

TEST(CategoryList, SizesAreReadAsTheirTextsBegin)
{
    // The value is read as a signed 32-bit number, held at its limits, and then kept as a DWORD:
    // "-1" becomes 4294967295, "99999999999" stops at 2147483647, and "-99999999999" stops at
    // -2147483648, which is 2147483648 unsigned. A sign must touch its digits, so "- 5" gives 0.
    struct Case {
        const char* text;
        DWORD value;
    } cases[] = {
        {"12kb", 12},
        {"abc", 0},
        {"-1", 4294967295u},
        {"", 0},
        {"  +7 x", 7},
        {"0", 0},
        {"2147483647", 2147483647u},
        {"99999999999", 2147483647u},
        {"-99999999999", 2147483648u},
        {"\t42", 42},
        {"- 5", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CategorySizeFromText(c.text), c.value) << c.text;
}

TEST(CategoryList, SixteenPlacesCompactingDeletingAndCutting)
{
    FileCategoryList list;
    // The six presets go round: place 6 holds preset 0 again and place 15 holds preset 15 % 6 = 3.
    for (int i = 0; i < CATEGORY_MAX; ++i)
        ASSERT_TRUE(list.AddPreset(i % 6)) << i;
    EXPECT_TRUE(list.IsFull());
    EXPECT_FALSE(list.AddPreset(0)); // the seventeenth
    // Places run from 0 to 15, so 16 is the first one outside; Set() refuses it and leaves the
    // count alone.
    EXPECT_FALSE(list.Set(16, "x", "*.x", "", ""));
    EXPECT_EQ(list.count, 16);
    EXPECT_EQ(Entry(list, 0), g_categoryPresets[0].text);
    EXPECT_EQ(Entry(list, 6), g_categoryPresets[0].text); // no duplicate check

    // Deleting moves the later places down with their sizes and clears the last.
    list.minimum[3] = 30, list.maximum[3] = 31;
    list.minimum[15] = 150;
    ASSERT_TRUE(list.Delete(2));
    EXPECT_EQ(list.count, 15);
    // Place 3 held preset 3, so its text now stands in place 2, along with its sizes 30 and 31.
    // The 150 of place 15 has gone to place 14 in the same way.
    EXPECT_EQ(Entry(list, 2), g_categoryPresets[3].text);
    EXPECT_EQ(list.minimum[2], 30u);
    EXPECT_EQ(list.maximum[2], 31u);
    EXPECT_EQ(list.minimum[14], 150u);
    EXPECT_EQ(Entry(list, 15), "");
    EXPECT_EQ(list.minimum[15], 0u);
    // With fifteen entries left, place 15 is still inside the arrays but past the last live entry,
    // and that is enough to refuse it.
    EXPECT_FALSE(list.Delete(15));
    EXPECT_FALSE(list.Delete(-1));

    // Compacting: entries with gaps between them move up, their sizes with them.
    FileCategoryList gaps;
    // The texts are written straight into the arrays, so nothing has counted them. Compact() has
    // to find the live entries by their text and set the count itself.
    std::snprintf(gaps.entries[2], CATEGORY_TEXT, "%s", "Two\t*.2");
    gaps.minimum[2] = 2;
    std::snprintf(gaps.entries[9], CATEGORY_TEXT, "%s", "Nine\t*.9");
    gaps.maximum[9] = 9;
    gaps.minimum[5] = 55; // a size without an entry goes
    gaps.Compact();
    EXPECT_EQ(gaps.count, 2);
    EXPECT_EQ(Entry(gaps, 0), "Two\t*.2");
    EXPECT_EQ(gaps.minimum[0], 2u);
    EXPECT_EQ(Entry(gaps, 1), "Nine\t*.9");
    EXPECT_EQ(gaps.maximum[1], 9u);
    // Everything behind the two entries must be blank, the old places 2 and 9 and the stray 55 of
    // place 5 included; a size left behind would attach itself to the next entry put there.
    for (int i = 2; i < CATEGORY_MAX; ++i) {
        EXPECT_EQ(Entry(gaps, i), "") << i;
        EXPECT_EQ(gaps.minimum[i] | gaps.maximum[i], 0u) << i;
    }
    // An entry is one text with a tab in it: Name() gives the part before the tab, Patterns() the
    // part after.
    EXPECT_EQ(gaps.Name(0), "Two");
    EXPECT_EQ(gaps.Patterns(1), "*.9");

    // An entry is cut to 63 bytes, never inside a character, and always ends with its NUL.
    FileCategoryList cut;
    std::string patterns;
    // Thirty times the two UTF-8 bytes of "é" make 60 bytes, so the patterns alone nearly fill an
    // entry.
    for (int i = 0; i < 30; ++i)
        patterns += "\xc3\xa9";
    ASSERT_TRUE(cut.Set(0, "  Twelve chars ", patterns + "xyz", "12kb", "-1"));
    const std::string entry = Entry(cut, 0);
    // The blanks around the description are trimmed, which leaves 12 bytes and a tab, 13 in all.
    // The other 50 bytes take exactly 25 of the two-byte characters, and the rest, "xyz" included,
    // is dropped.
    EXPECT_EQ(entry.size(), 63u);
    EXPECT_EQ(entry.substr(0, 13), "Twelve chars\t");
    EXPECT_EQ(cut.entries[0][63], 0);
    EXPECT_EQ(cut.minimum[0], 12u);
    EXPECT_EQ(cut.maximum[0], 4294967295u);
    ASSERT_TRUE(cut.Set(1, "Odd", std::string(60, 'a').append("\xc3\xa9"), "", ""));
    EXPECT_EQ(Entry(cut, 1).size(), 4u + 59u); // the "é" would pass the 63rd byte: cut whole
}

// The document has entries at places 1 and 4 only. The page must show them as rows 0 and 1, each
// with its own size: the minimum of 10 stays with Alpha and the maximum of 40 with Beta.
TEST_F(Categories, ThePageCompactsTheStoredListAndAddNeverOverwrites)
{
    CProjectSettings& s = Doc().m_settings;
    s.SetText(PS_CATEGORIES, "Alpha\t*.a", 1);
    s.SetNumber(PS_CATEGORY_MIN_KB, 10, 1);
    s.SetText(PS_CATEGORIES, "Beta\t*.b", 4);
    s.SetNumber(PS_CATEGORY_MAX_KB, 40, 4);
    Page p = Open();
    ASSERT_EQ(p.list->GetRowCount(), 2);
    EXPECT_EQ(Row(p.list, 0), std::vector<std::string>({"Alpha", "*.a", "10", ""}));
    EXPECT_EQ(Row(p.list, 1), std::vector<std::string>({"Beta", "*.b", "", "40"}));
    EXPECT_TRUE(HasContent(SaveShot(p.sheet.get(), "props_categories_compacted")));

    // A preset goes after the live entries and shows no sizes.
    ChooseFromAddMenu(ID_CATEGORY_AUDIO);
    Button(p.page, IDC_CAT_ADD)->click();
    ASSERT_EQ(p.list->GetRowCount(), 3);
    EXPECT_EQ(Row(p.list, 2),
              std::vector<std::string>({"Audio", "*.mp3;*.wav;*.mid;*.au;*.aif;*.ra;*.ram;*.wma", "", ""}));
    EXPECT_EQ(Row(p.list, 1)[0], "Beta");

    // OK stores the compacted list.
    p.sheet->PressButton(IDOK);
    // IDOK leaves the result in the sheet's m_values; the document changes only when
    // ApplyProperties() writes them into it.
    ASSERT_TRUE(ApplyProperties(Doc(), p.sheet->m_values));
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 0).GetString(), "Alpha\t*.a");
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 1).GetString(), "Beta\t*.b");
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 2).GetString(), g_categoryPresets[PRESET_AUDIO].text);
    // The old place 4 has to be emptied as well, text and size. Beta now stands at place 1, and a
    // leftover here would bring it back a second time when the page is next opened.
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 4).GetString(), "");
    EXPECT_EQ(s.GetNumber(PS_CATEGORY_MIN_KB, 0), 10u);
    EXPECT_EQ(s.GetNumber(PS_CATEGORY_MAX_KB, 1), 40u);
    EXPECT_EQ(s.GetNumber(PS_CATEGORY_MAX_KB, 4), 0u);
}

TEST_F(Categories, TheAddMenuOffersTheSixPresetsAndTheUsersOwn)
{
    Page p = Open();
    std::vector<std::string> items;
    QPoint anchor;
    // The menu exists only during the call, so its items are copied to texts here. It is shown
    // just for the picture and hidden again before the hook returns 0, the answer for no choice.
    SetPopupMenuHook([&](QMenu* menu, const QPoint& at) {
        anchor = at;
        for (QAction* a : menu->actions())
            items.push_back(std::to_string(a->data().toUInt()) + " " + a->text().toStdString());
        menu->popup(at);
        SaveShot(menu, "props_category_add_menu");
        menu->hide();
        return 0u;
    });
    QWidget* add = FindControl(p.page, IDC_CAT_ADD);
    Button(p.page, IDC_CAT_ADD)->click();
    // The items come in menu order and not in the order of their numbers: 32788, the user's own
    // type, stands last, after 32791.
    EXPECT_EQ(items, std::vector<std::string>({
                         "32785 Graphics\t*.jpg; *.jpe; *.jpeg; *.gif; *.xbm; *.png; *.bmp",
                         "32786 Text\t*.htm; *.html; *.txt; *.shtm; *.shtml; *.asp",
                         "32787 Executable\t*.exe; *.com",
                         "32789 Archive\t*.zip; *.arj; *.arc; *.lzh; *.rar",
                         "32790 Audio\t*.mp3; *.wav; *.mid; *.au; *.aif; *.ra; *.ram; *.wma",
                         "32791 Video\t*.avi; *.mov; *.mpg; *.mpe; *.mpeg; *.asf; *.asx; *.wmv",
                         "32788 User defined...",
                     }));
    // The menu opens at the lower left corner of the Add button, in screen coordinates.
    EXPECT_EQ(anchor, add->mapToGlobal(QPoint(0, add->height())));
    EXPECT_EQ(p.list->GetRowCount(), 0); // closed without a choice

    // Each preset stores its own text; Graphics twice gives two equal rows.
    for (uint32_t command : {ID_CATEGORY_GRAPHICS, ID_CATEGORY_GRAPHICS, ID_CATEGORY_TEXT, ID_CATEGORY_EXECUTABLE,
                             ID_CATEGORY_ARCHIVE, ID_CATEGORY_AUDIO, ID_CATEGORY_VIDEO}) {
        ChooseFromAddMenu(command);
        Button(p.page, IDC_CAT_ADD)->click();
    }
    // These are the sheet's working values; each Add changes them at once, without waiting for OK.
    const FileCategoryList& list = p.sheet->m_values.m_categories;
    ASSERT_EQ(list.count, 7);
    // The stored text is not the menu's: it has no blanks after the semicolons, and *.jpeg comes
    // before *.jpe. The text therefore has to come from the preset and cannot be taken from the
    // menu item.
    EXPECT_EQ(Entry(list, 0), "Graphics\t*.jpg;*.jpeg;*.jpe;*.gif;*.xbm;*.png;*.bmp");
    EXPECT_EQ(Entry(list, 1), Entry(list, 0));
    EXPECT_EQ(Entry(list, 2), "Text\t*.htm; *.html; *.txt; *.shtm; *.shtml; *.asp");
    EXPECT_EQ(Entry(list, 3), "Executable\t*.exe; *.com");
    EXPECT_EQ(Entry(list, 4), "Archive\t*.zip; *.arj; *.arc; *.lzh; *.rar");
    EXPECT_EQ(Entry(list, 5), "Audio\t*.mp3;*.wav;*.mid;*.au;*.aif;*.ra;*.ram;*.wma");
    EXPECT_EQ(Entry(list, 6), "Video\t*.avi;*.mov;*.mpg;*.mpe;*.mpeg;*.asf;*.asx;*.wmv");
    EXPECT_EQ(p.list->GetRowCount(), 7);
    EXPECT_TRUE(HasContent(SaveShot(p.sheet.get(), "props_categories_presets")));
}

// All sixteen places are filled beforehand, so both ways of adding must end in the same message
// and leave the list as it was.
TEST_F(Categories, TheSeventeenthEntryIsRefusedByPresetAndByTheDialog)
{
    for (int i = 0; i < CATEGORY_MAX; ++i)
        Doc().m_settings.SetText(PS_CATEGORIES, ("C" + std::to_string(i) + "\t*.c" + std::to_string(i)).c_str(), i);
    Page p = Open();
    ASSERT_EQ(p.list->GetRowCount(), 16);
    ChooseFromAddMenu(ID_CATEGORY_TEXT);
    Button(p.page, IDC_CAT_ADD)->click();
    ChooseFromAddMenu(ID_CATEGORY_USER);
    int dialogs = 0;
    SetModalDriver([&](QDialog*) { ++dialogs; });
    Button(p.page, IDC_CAT_ADD)->click();
    // For a type of the user's own the full list is noticed before the dialog opens, so nobody
    // fills in an entry that cannot be kept. The adding flag checked below must not stay set
    // either.
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>(2, QuarnString(IDS_CATEGORIES_FULL)));
    EXPECT_EQ(messages[0].type, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(p.list->GetRowCount(), 16);
    EXPECT_EQ(p.sheet->m_values.m_categories.adding, 0);

    // Sixteen, one deleted, OK, opened again: fifteen rows, none repeated.
    p.list->SelectRow(4);
    Button(p.page, IDC_CAT_DELETE)->click();
    EXPECT_EQ(p.list->GetRowCount(), 15);
    p.sheet->PressButton(IDOK);
    ASSERT_TRUE(ApplyProperties(Doc(), p.sheet->m_values));
    // A second sheet reads the document afresh, so this checks what was stored and not what the
    // first sheet still holds.
    Page again = Open();
    ASSERT_EQ(again.list->GetRowCount(), 15);
    std::vector<std::string> names;
    for (int i = 0; i < 15; ++i)
        names.push_back(Row(again.list, i)[0]);
    // C0 to C3 and C5 to C15 make fifteen names. Had the sixteenth stored place kept its old text,
    // C15 would appear twice.
    std::vector<std::string> expected;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            expected.push_back("C" + std::to_string(i));
    EXPECT_EQ(names, expected);
}

TEST_F(Categories, TheDialogAddsAndEditsInPlaceAndCancelChangesNothing)
{
    Page p = Open();
    FileCategoryList& list = p.sheet->m_values.m_categories;
    // User defined: the dialog starts empty; the adding flag is set while it is open.
    std::vector<std::string> shown;
    // The flag is back at 0 once the click returns, so it is copied while the dialog is open.
    BYTE addingWhileOpen = 0;
    SetModalDriver([&](QDialog* window) {
        addingWhileOpen = list.adding;
        auto* dlg = dynamic_cast<CFileTypeDlg*>(window);
        for (uint32_t id : {IDC_FT_DESCRIPTION, IDC_FT_PATTERNS, IDC_FT_MIN, IDC_FT_MAX})
            shown.push_back(Edit(dlg, id)->text().toStdString());
        // The blanks at both ends are trimmed, while the one inside the patterns stays. "abc"
        // gives a minimum of 0, which the list shows as empty, and "12kb" gives 12.
        Edit(dlg, IDC_FT_DESCRIPTION)->setText(QStringLiteral(" Docs "));
        Edit(dlg, IDC_FT_PATTERNS)->setText(QStringLiteral(" *.pdf; *.ps "));
        Edit(dlg, IDC_FT_MIN)->setText(QStringLiteral("abc"));
        Edit(dlg, IDC_FT_MAX)->setText(QStringLiteral("12kb"));
        EXPECT_TRUE(HasContent(SaveShot(dlg, "props_edit_file_type")));
        dlg->SendCommand(IDOK);
    });
    ChooseFromAddMenu(ID_CATEGORY_USER);
    Button(p.page, IDC_CAT_ADD)->click();
    EXPECT_EQ(addingWhileOpen, 1);
    EXPECT_EQ(list.adding, 0);
    EXPECT_EQ(shown, std::vector<std::string>(4, ""));
    ASSERT_EQ(p.list->GetRowCount(), 1);
    EXPECT_EQ(Entry(list, 0), "Docs\t*.pdf; *.ps");
    EXPECT_EQ(list.minimum[0], 0u);
    EXPECT_EQ(list.maximum[0], 12u);
    EXPECT_EQ(Row(p.list, 0), std::vector<std::string>({"Docs", "*.pdf; *.ps", "", "12"}));

    // A second entry, so that the edits and the deletion below can be seen to leave the
    // neighbouring row alone.
    ChooseFromAddMenu(ID_CATEGORY_VIDEO);
    Button(p.page, IDC_CAT_ADD)->click();

    // Edit without a selection does nothing; with one the dialog shows the entry, zero as 0.
    int dialogs = 0;
    SetModalDriver([&](QDialog*) { ++dialogs; });
    p.list->clearSelection();
    Button(p.page, IDC_CAT_EDIT)->click();
    Button(p.page, IDC_CAT_DELETE)->click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(p.list->GetRowCount(), 2);

    shown.clear();
    p.list->SelectRow(0);
    AnswerFileType({"Papers", "*.pdf", "5", "-1"}, IDCANCEL, &shown);
    Button(p.page, IDC_CAT_EDIT)->click();
    EXPECT_EQ(shown, std::vector<std::string>({"Docs", "*.pdf; *.ps", "0", "12"}));
    EXPECT_EQ(Entry(list, 0), "Docs\t*.pdf; *.ps"); // cancelled

    // A double click edits too, in place.
    AnswerFileType({"Papers", "*.pdf", "5", "-1"}, IDOK);
    // visualRect() answers in coordinates of the viewport, so the double click must be sent to the
    // viewport and not to the list itself.
    const QRect cell = p.list->visualRect(p.list->model()->index(0, 0));
    QTest::mouseDClick(p.list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(Entry(list, 0), "Papers\t*.pdf");
    EXPECT_EQ(list.minimum[0], 5u);
    // "-1" is stored as the highest DWORD, and the row shows it unsigned.
    EXPECT_EQ(list.maximum[0], 4294967295u);
    EXPECT_EQ(Row(p.list, 0), std::vector<std::string>({"Papers", "*.pdf", "5", "4294967295"}));
    EXPECT_EQ(Row(p.list, 1)[0], "Video");

    // The Delete key deletes the selected entry; the next one moves up.
    p.list->SelectRow(0);
    p.list->setFocus();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent() delivers at once and does not take over the event, so it may live on the stack
    // and the row is gone by the next line.
    QApplication::sendEvent(p.list, &del);
    ASSERT_EQ(p.list->GetRowCount(), 1);
    EXPECT_EQ(Row(p.list, 0)[0], "Video");
    EXPECT_EQ(list.count, 1);
}

// The limits fit the storage: 12 characters, a tab and 50 characters are 63, which fills an entry
// of 64 bytes with its NUL as long as each character takes one byte.
TEST_F(Categories, TheDialogsLimitsHold)
{
    CFileTypeDlg dlg;
    dlg.Create();
    Edit(&dlg, IDC_FT_DESCRIPTION)->setText(QStringLiteral("thirteen char"));
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(Texts(), std::vector<std::string>({"Please enter no more than 12 characters."}));
    // The description is now exactly at its limit and passes, so the next refusal can only come
    // from the 51 characters of the patterns.
    Edit(&dlg, IDC_FT_DESCRIPTION)->setText(QStringLiteral("twelve chars"));
    Edit(&dlg, IDC_FT_PATTERNS)->setText(QString(51, QLatin1Char('p')));
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(Texts().back(), "Please enter no more than 50 characters.");
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Edit File Type"));
}
