// The New Project Wizard: every kind with every file choice as the settings and the starting
// address it gives, saved and reloaded; the known-files list; going back and forth adds one
// starting address; the address with an account in it; the steps' refusals; the category list of
// step 3; pictures of every step.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/listview.h"
#include "platform/gui/propsheet.h"
#include "project/startaddrdata.h"
#include "project/stringtable.h"
#include "tests/ui/propfixture.h"
#include "ui/propids.h"
#include "ui/wizard.h"

namespace
{

using namespace quarntest;

// What the user does at each step.
struct Walk {
    // Added to IDC_WIZ_KIND to find the radio to click in step 1, so 3 clicks the control
    // IDC_WIZ_KIND + 3. It also decides what step 2 is given and whether the script has a step 3
    // at all.
    int kind = 0;
    std::string address = "http://www.example.com/docs/";
    // Read only for WIZ_KNOWN_FILES, one address to a line; the other kinds use address and depth
    // instead.
    std::string list;
    int choice = -1;               // -1: the radio is not touched
    std::vector<uint32_t> presets; // added through the Add menu (kind 2)
    std::string keywords;
    std::string depth; // empty: left as it is
};

// Drives the wizard through its real pages and buttons. Plain() turns a Walk into one function per
// step, a test may replace entries of that vector to do something extra at a step, and Run() plays
// the result against a document.
class Wizard : public PropTest
{
protected:
    using Step = std::function<void(CWizSheet&, CPropertyPage*)>;

    // Runs the wizard on the document, handing each step to the script in turn; the script of
    // the last step that returns leaves the wizard as it stands (the test presses the button).
    bool Run(CQuarnDoc& doc, const std::vector<Step>& steps, std::string* address = nullptr)
    {
        // The driver has to be in place before RunNewProjectWizard is called, because that call
        // shows the modal window and comes back only with the outcome.
        SetModalDriver([&](QDialog* window) {
            auto* sheet = dynamic_cast<CWizSheet*>(window);
            // A dialog that is not the wizard sheet is left alone, so no step is played on the
            // wrong window.
            if (!sheet)
                return;
            // The active page is asked for anew before each step, so a step has to leave the sheet
            // on the page the next one expects. A step whose Next is refused hands the same page
            // to its successor.
            for (const Step& step : steps)
                step(*sheet, sheet->GetActivePage());
        });
        // A local string takes the address, so callers that don't want it can pass null. It is
        // copied out whether the wizard was finished or cancelled.
        std::string text;
        const bool finished = RunNewProjectWizard(doc, text);
        // The driver holds a reference to this call's steps, so it is taken out before the
        // function returns.
        SetModalDriver(ModalDriver());
        if (address)
            *address = text;
        return finished;
    }

    // Adds the Video preset and deletes it again with the step's own Delete button.
    static void ChooseVideoThenDelete(CWizSheet&, CPropertyPage* p, CListView* list)
    {
        // The hook answers the menu that the Add button opens with a command id, so it must be set
        // before the click.
        SetPopupMenuHook([](QMenu*, const QPoint&) { return uint32_t{ID_CATEGORY_VIDEO}; });
        Button(p, IDC_CAT_ADD)->click();
        // The caller has filled rows 0 to 2, so Video has to be the fourth row and row 3 is the
        // one to delete. A failing ASSERT here leaves only this helper, not the test that called
        // it.
        ASSERT_EQ(list->GetRowCount(), 4);
        list->SelectRow(3);
        Button(p, IDC_WIZ_CAT_DELETE)->click();
        EXPECT_EQ(list->GetRowCount(), 3);
    }
    // The click does not promise a new page: a step that refuses its input keeps the sheet where
    // it is. Tests that depend on the move check GetActivePage() afterwards.
    static void Next(CWizSheet& sheet) { sheet.Button(ID_WIZNEXT)->click(); }
    static void Back(CWizSheet& sheet) { sheet.Button(ID_WIZBACK)->click(); }
    static void Finish(CWizSheet& sheet) { sheet.Button(ID_WIZFINISH)->click(); }

    // The plain walk from step 1 to Finish.
    std::vector<Step> Plain(const Walk& w)
    {
        std::vector<Step> steps;
        // Each step keeps its own copy of the Walk, so the script stays valid when the caller's
        // Walk is changed or gone.
        steps.push_back([w](CWizSheet& s, CPropertyPage* p) {
            Button(p, IDC_WIZ_KIND + static_cast<uint32_t>(w.kind))->click();
            Next(s);
        });
        steps.push_back([w](CWizSheet& s, CPropertyPage* p) {
            if (w.kind == WIZ_KNOWN_FILES) {
                Lines(p, IDC_WIZ_LIST)->setPlainText(QString::fromStdString(w.list));
            } else {
                Edit(p, IDC_WIZ_ADDRESS)->setText(QString::fromStdString(w.address));
                // An empty depth leaves the number the page shows by itself, which is how the
                // tests see the default of 3.
                if (!w.depth.empty())
                    Edit(p, IDC_WIZ_DEPTH)->setText(QString::fromStdString(w.depth));
            }
            Next(s);
        });
        // Known files go from step 2 straight to step 4, so their script has three entries instead
        // of four. For the other kinds steps[2] is step 3; steps.back() is step 4 for every kind.
        if (w.kind != WIZ_KNOWN_FILES) {
            steps.push_back([this, w](CWizSheet& s, CPropertyPage* p) {
                // With -1 no radio is clicked, which tests the choice the page starts with.
                if (w.choice >= 0)
                    Button(p, IDC_WIZ_CHOICE + static_cast<uint32_t>(w.choice))->click();
                // One Add click per preset: the hook is replaced before each click, so every menu
                // gets its own answer.
                for (uint32_t preset : w.presets) {
                    SetPopupMenuHook([preset](QMenu*, const QPoint&) { return preset; });
                    Button(p, IDC_CAT_ADD)->click();
                }
                if (!w.keywords.empty())
                    Edit(p, IDC_WIZ_KEYWORDS)->setText(QString::fromStdString(w.keywords));
                Next(s);
            });
        }
        // The template check catches a script that is out of step with the pages, for instance
        // after a refused Next, before Finish is pressed on the wrong page.
        steps.push_back([](CWizSheet& s, CPropertyPage* p) {
            EXPECT_EQ(p->TemplateId(), IDD_WIZ_STEP4);
            Finish(s);
        });
        return steps;
    }

    // Saves the project and reads it back into a document of its own.
    std::unique_ptr<docfake::FakeDoc> SavedAndReloaded(CQuarnDoc& doc)
    {
        // The name is the same on every call, so a later save goes to the same file; it is read
        // back at once, before another save can happen.
        const std::string path = dir.File("wizard.kvd");
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
        // The caller must keep the returned pointer for as long as it uses a reference to the
        // document inside it. The checks are EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        auto reloaded = std::make_unique<docfake::FakeDoc>();
        EXPECT_TRUE(reloaded->doc.OnOpenDocument(path.c_str()));
        return reloaded;
    }
};

// The position counts the starting addresses of the document, not the records of its database.
std::string Address(CQuarnDoc& doc, int position)
{
    return StartAddrDataOf(doc.m_db, position).m_address.GetString();
}

} // namespace

// Plays each row of the table through the plain walk, saves and reloads the project, then compares
// the whole settings block and the one starting address with what the row says.
TEST_F(Wizard, EveryKindAndFileChoiceGivesItsSettingsAndStartingAddress)
{
    struct Case {
        int kind, choice;
        // +1180 +1181 +2936 +1182 +1179 +23 +1177 +1178
        int html, localize, unretrieved, replicate, namesOnly, mode, embedded, backgrounds;
        const char* entries; // G Graphics, T Text, A Audio, in places 0, 1, 2
        int boundary;
    };
    // Row {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, "T", 0} reads: kind 1, choice 0, HTML saved, links
    // localized, directories replicated, retrieval mode 1, no embedded files or backgrounds, Text
    // in place 0, boundary 0. Mode is 1 exactly where a row has categories, and choice 0 is the
    // one that turns embedded files and backgrounds off. File search and known files have tests of
    // their own.
    const Case cases[] = {
        {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, "T", 0},   {0, 1, 1, 1, 0, 0, 0, 1, 1, 1, "GT", 0},
        {0, 2, 1, 1, 0, 0, 0, 1, 1, 1, "GTA", 0}, {0, 3, 1, 1, 0, 0, 0, 0, 1, 1, "", 0},
        {0, -1, 1, 1, 0, 0, 0, 0, 1, 1, "", 0}, // the default choice: Everything
        {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, "T", 0},   {1, 1, 1, 1, 0, 1, 0, 1, 1, 1, "GT", 0},
        {1, 2, 1, 1, 0, 1, 0, 1, 1, 1, "GTA", 0}, {1, 3, 1, 1, 0, 1, 0, 0, 1, 1, "", 0},
        {3, 0, 1, 0, 1, 0, 1, 1, 0, 0, "T", 2},   {3, 1, 0, 0, 1, 0, 1, 1, 1, 1, "G", 2},
        {3, 2, 1, 0, 1, 0, 1, 1, 1, 1, "G", 2},   {3, 3, 1, 0, 1, 0, 1, 0, 1, 1, "", 2},
        {5, 0, 1, 1, 1, 0, 0, 1, 0, 0, "T", 1},   {5, 1, 1, 1, 1, 0, 0, 1, 1, 1, "GT", 1},
        {5, 2, 1, 1, 1, 0, 0, 1, 1, 1, "GTA", 1}, {5, 3, 1, 1, 1, 0, 0, 0, 1, 1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " choice " + std::to_string(c.choice));
        docfake::FakeDoc fresh;
        // Left over in the new project's category places: the wizard clears all sixteen.
        fresh.doc.m_settings.SetText(PS_CATEGORIES, "Old\t*.old", 7);
        // No row fills more than places 0 to 2, so place 7 shows that the unused places are
        // emptied as well, the size number along with the text.
        fresh.doc.m_settings.SetNumber(PS_CATEGORY_MAX_KB, 99, 7);
        Walk w;
        w.kind = c.kind;
        w.choice = c.choice;
        w.keywords = c.kind == WIZ_KEYWORD_SEARCH ? "gold;silver" : "";
        std::string address;
        // An ASSERT in this loop ends the whole test, so the remaining rows are not tried after
        // such a failure.
        ASSERT_TRUE(Run(fresh.doc, Plain(w), &address));
        EXPECT_EQ(address, "http://www.example.com/docs/");
        // The checks below run on the reloaded copy, so they cover the saved file as well as what
        // the wizard wrote into the document.
        auto loaded = SavedAndReloaded(fresh.doc);
        CQuarnDoc& doc = loaded->doc;
        const CProjectSettings& s = doc.m_settings;

        // Every other byte is a new project's.
        CProjectSettings expected;
        // Expected values go on top of a default settings object; whatever is not set here must
        // therefore still be at its default after the wizard.
        expected.SetNumber(PS_ALWAYS_SAVE_HTML, c.html);
        expected.SetNumber(PS_LOCALIZE_ALL, c.localize);
        expected.SetNumber(PS_UNRETRIEVED_LINKS, c.unretrieved);
        expected.SetNumber(PS_REPLICATE_DIRS, c.replicate);
        expected.SetNumber(PS_NAMES_ONLY, c.namesOnly);
        expected.SetNumber(PS_RETRIEVAL_MODE, c.mode);
        expected.SetNumber(PS_EMBEDDED, c.embedded);
        expected.SetNumber(PS_BACKGROUNDS, c.backgrounds);
        const std::string letters = c.entries;
        // The position of a letter is its category place: "GTA" expects Graphics in 0, Text in 1
        // and Audio in 2, while "T" alone expects Text in 0.
        for (size_t i = 0; i < letters.size(); ++i) {
            const int preset = letters[i] == 'G' ? PRESET_GRAPHICS : letters[i] == 'T' ? PRESET_TEXT : PRESET_AUDIO;
            expected.SetText(PS_CATEGORIES, g_categoryPresets[preset].text, static_cast<int>(i));
        }
        if (c.kind == WIZ_KEYWORD_SEARCH)
            expected.SetKeywords("gold;silver");
        // The strings are built with an explicit length, so zero bytes inside the block don't cut
        // the comparison short and a single stray byte anywhere fails it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Raw()), CProjectSettings::SIZE),
                  std::string(reinterpret_cast<const char*>(expected.Raw()), CProjectSettings::SIZE));
        // The same fields once more by number: a failure here prints the offset of the field,
        // where the block comparison prints only raw bytes.
        for (const SettingField* f : {&PS_ALWAYS_SAVE_HTML, &PS_LOCALIZE_ALL, &PS_UNRETRIEVED_LINKS, &PS_REPLICATE_DIRS,
                                      &PS_NAMES_ONLY, &PS_RETRIEVAL_MODE, &PS_EMBEDDED, &PS_BACKGROUNDS})
            EXPECT_EQ(s.GetNumber(*f), expected.GetNumber(*f)) << f->offset;

        // ASSERT, since the lines below index entry 0.
        ASSERT_EQ(doc.m_db.StartAddrs().GetCount(), 1);
        const CStartAddr& start = doc.m_db.StartAddrs()[0];
        EXPECT_EQ(start.GetBoundary(), c.boundary);
        // The Walk leaves depth empty, so this is the number step 2 offers by itself.
        EXPECT_EQ(start.GetDepth(), 3);
        EXPECT_EQ(start.GetExternalDepth(), 0);
        EXPECT_STREQ(start.GetAccount(), "");
        EXPECT_EQ(Address(doc, 0), "http://www.example.com/docs/");
    }
}

// File search is the kind whose step 3 shows the category list in place of the file choices. The
// test fills that list in three ways (preset, own entry, Add menu) and follows the entries into
// the settings.
TEST_F(Wizard, TheFileSearchCopiesItsCategoriesAndNeedsOne)
{
    docfake::FakeDoc fresh;
    Walk w;
    w.kind = WIZ_FILE_SEARCH;
    // The highest depth step 2 accepts; 65501 is refused in another test.
    w.depth = "65500";
    std::vector<Step> steps = Plain(w);
    // Step 3 first without any category: refused with its message; then two presets and an
    // entry of the user's own with sizes.
    const Step third = steps[2];
    // The plain step was copied first and is captured by value, because this assignment replaces
    // the function it came from. It is called at the end to leave the page.
    steps[2] = [&, third](CWizSheet& s, CPropertyPage* p) {
        // Nothing is in the list yet, so this Next has to be refused and the sheet has to stay on
        // step 3.
        Next(s);
        EXPECT_EQ(s.GetActivePage()->TemplateId(), IDD_WIZ_STEP3);
        EXPECT_EQ(Texts(), std::vector<std::string>({QuarnString(IDS_NEED_CATEGORY)}));
        EXPECT_TRUE(FindControl(p, IDC_CAT_LIST)->isVisible());
        EXPECT_TRUE(FindControl(p, IDC_CAT_ADD)->isEnabled());
        EXPECT_FALSE(FindControl(p, IDC_WIZ_CHOICE)->isVisible());
        EXPECT_FALSE(FindControl(p, IDC_WIZ_KEYWORDS)->isVisible());
        auto& wizard = dynamic_cast<CWizSheet&>(s);
        // These two go straight into the wizard's data, Audio in place 0 and Docs in place 1, so
        // Archive from the menu lands in place 2.
        wizard.m_choices.categories.AddPreset(PRESET_AUDIO);
        wizard.m_choices.categories.Set(1, "Docs", "*.pdf", "10", "2000");
        // The list does not learn of the direct changes by itself here; the rows are filled again
        // before the Add button works on them.
        wizard.m_page3.Categories().FillRows();
        SetPopupMenuHook([](QMenu*, const QPoint&) { return uint32_t{ID_CATEGORY_ARCHIVE}; });
        Button(p, IDC_CAT_ADD)->click();
        // This step's list: its own column widths and its Delete button (1002).
        auto* list = dynamic_cast<CListView*>(FindControl(p, IDC_CAT_LIST));
        ASSERT_NE(list, nullptr);
        const int widths[] = {60, 145, 35, 35};
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(list->ColumnWidth(c), widths[c]);
        // Leaves three rows again, so place 3 must come out empty in the settings below.
        ChooseVideoThenDelete(s, p, list);
        EXPECT_TRUE(HasContent(SaveShot(&s, "wizard_step3_file_search")));
        // With this Walk the plain step has no choice, preset or keyword to enter and only presses
        // Next, this time with categories present.
        third(s, p);
    };
    ASSERT_TRUE(Run(fresh.doc, steps));
    const CProjectSettings& s = fresh.doc.m_settings;
    EXPECT_EQ(s.GetNumber(PS_RETRIEVAL_MODE), 1u);
    EXPECT_EQ(s.GetNumber(PS_EMBEDDED), 1u);
    EXPECT_EQ(s.GetNumber(PS_BACKGROUNDS), 1u);
    EXPECT_EQ(s.GetNumber(PS_ALWAYS_SAVE_HTML), 0u);
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 0).GetString(), g_categoryPresets[PRESET_AUDIO].text);
    // Name and pattern are stored as one text with a tab between them, while the sizes "10" and
    // "2000" go to separate number fields of the same place.
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 1).GetString(), "Docs\t*.pdf");
    EXPECT_EQ(s.GetNumber(PS_CATEGORY_MIN_KB, 1), 10u);
    EXPECT_EQ(s.GetNumber(PS_CATEGORY_MAX_KB, 1), 2000u);
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 2).GetString(), "Archive\t*.zip; *.arj; *.arc; *.lzh; *.rar");
    // Shows that the deleted Video entry did not reach the settings.
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 3).GetString(), "");
    ASSERT_EQ(fresh.doc.m_db.StartAddrs().GetCount(), 1);
    // Has to come back as a positive number: held in a signed 16-bit field, 65500 would read as
    // -36.
    EXPECT_EQ(fresh.doc.m_db.StartAddrs()[0].GetDepth(), 65500);
    EXPECT_EQ(fresh.doc.m_db.StartAddrs()[0].GetBoundary(), 0);
}

// Follows the kind that skips step 3: three addresses out of a list with blank lines, no
// duplicates after going back, settings reset, and a list of blank lines refused.
TEST_F(Wizard, KnownFilesTakeEveryLineAndSkipTheThirdStep)
{
    docfake::FakeDoc fresh;
    Walk w;
    w.kind = WIZ_KNOWN_FILES;
    // Four line ends but three addresses: the blank line in the middle and the end of the last
    // line must not produce entries.
    w.list = "http://www.example.com/a.zip\r\n\r\nftp://ftp.example.net/pub/b.tar\r\nhttp://www.example.org/c.pdf\r\n";
    std::vector<Step> steps = Plain(w);
    // At step 4: Back goes to step 2, and Next from there to step 4 again, adding nothing twice.
    const Step finish = steps.back();
    steps.back() = [&, finish](CWizSheet& s, CPropertyPage* p) {
        EXPECT_TRUE(HasContent(SaveShot(&s, "wizard_step4")));
        // Back has to skip step 3 just as Next did, so one click leads from step 4 to step 2.
        Back(s);
        EXPECT_EQ(s.GetActivePage()->TemplateId(), IDD_WIZ_STEP2);
        EXPECT_TRUE(FindControl(s.GetActivePage(), IDC_WIZ_LIST)->isVisible());
        EXPECT_FALSE(FindControl(s.GetActivePage(), IDC_WIZ_ADDRESS)->isVisible());
        EXPECT_FALSE(FindControl(s.GetActivePage(), IDC_WIZ_DEPTH)->isVisible());
        EXPECT_EQ(Control<QLabel>(s.GetActivePage(), IDC_WIZ_HEADING)->text(), QStringLiteral("Files to Retrieve"));
        EXPECT_TRUE(HasContent(SaveShot(&s, "wizard_step2_known_files")));
        Next(s);
        EXPECT_EQ(s.GetActivePage()->TemplateId(), IDD_WIZ_STEP4);
        // The plain last step gets the page that is active now, since it checks the template of
        // the page it is given before pressing Finish.
        finish(s, s.GetActivePage());
        (void)p;
    };
    // Something left over that the known-files kind resets.
    fresh.doc.m_settings.SetNumber(PS_SIZE_LIMIT_KB, 500);
    ASSERT_TRUE(Run(fresh.doc, steps));
    auto loaded = SavedAndReloaded(fresh.doc);
    CQuarnDoc& doc = loaded->doc;
    ASSERT_EQ(doc.m_db.StartAddrs().GetCount(), 3);
    const char* addresses[] = {"http://www.example.com/a.zip", "ftp://ftp.example.net/pub/b.tar",
                               "http://www.example.org/c.pdf"};
    // The entries keep the order of the lines. Depth 0 and external depth 0 are expected although
    // no depth was entered, as step 2 hides that field for this kind.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Address(doc, i), addresses[i]);
        EXPECT_EQ(doc.m_db.StartAddrs()[i].GetDepth(), 0);
        EXPECT_EQ(doc.m_db.StartAddrs()[i].GetExternalDepth(), 0);
        EXPECT_EQ(doc.m_db.StartAddrs()[i].GetBoundary(), 0);
        EXPECT_STREQ(doc.m_db.StartAddrs()[i].GetAccount(), "");
    }
    const CProjectSettings& s = doc.m_settings;
    // The size limit is in this list because it was set to 500 before the run; 0 shows that the
    // wizard overwrote it.
    for (const SettingField* f : {&PS_ALWAYS_SAVE_HTML, &PS_LOCALIZE_ALL, &PS_REPLICATE_DIRS, &PS_NAMES_ONLY,
                                  &PS_RETRIEVAL_MODE, &PS_EMBEDDED, &PS_BACKGROUNDS, &PS_SIZE_LIMIT_KB})
        EXPECT_EQ(s.GetNumber(*f), 0u) << f->offset;
    EXPECT_EQ(s.GetNumber(PS_UNRETRIEVED_LINKS), 1u);

    // An empty list (blank lines only) is refused at step 2.
    docfake::FakeDoc empty;
    // Texts() is compared as a whole list below, so messages from before this run must not be in
    // it.
    messages.clear();
    bool stayed = false;
    // Written out instead of using Plain(), because step 2 is meant to fail and no later step may
    // be played.
    const bool finished = Run(empty.doc, {[](CWizSheet& s, CPropertyPage* p) {
                                              Button(p, IDC_WIZ_KIND + WIZ_KNOWN_FILES)->click();
                                              Next(s);
                                          },
                                          [&](CWizSheet& s, CPropertyPage* p) {
                                              Lines(p, IDC_WIZ_LIST)->setPlainText(QStringLiteral("\n\n"));
                                              Next(s);
                                              // The page pointer is compared before Cancel, while
                                              // the sheet still shows where the refused Next left
                                              // it.
                                              stayed = s.GetActivePage() == p;
                                              // The refusal leaves the wizard open, so the script
                                              // closes it itself; Run() then reports false.
                                              s.Button(IDCANCEL)->click();
                                          }});
    EXPECT_FALSE(finished);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Texts(), std::vector<std::string>({QuarnString(IDS_NEED_ADDRESS)}));
    EXPECT_EQ(empty.doc.m_db.StartAddrs().GetCount(), 0);
}

TEST_F(Wizard, BackAndNextAddOneStartingAddressAndCancelAddsNone)
{
    docfake::FakeDoc fresh;
    Walk w;
    std::vector<Step> steps = Plain(w);
    const Step finish = steps.back();
    // Step 4 is reached three times in all before Finish, which gives an address added on arrival
    // two chances to be added again.
    steps.back() = [&, finish](CWizSheet& s, CPropertyPage*) {
        // 4 -> 3 -> 4 -> 3 -> 2 -> 3 -> 4, then Finish.
        Back(s);
        Next(s);
        Back(s);
        Back(s);
        EXPECT_EQ(s.GetActivePage()->TemplateId(), IDD_WIZ_STEP2);
        Next(s);
        Next(s);
        finish(s, s.GetActivePage());
    };
    ASSERT_TRUE(Run(fresh.doc, steps));
    EXPECT_EQ(fresh.doc.m_db.StartAddrs().GetCount(), 1);
    // The record count is checked too, because a second record could be left in the database even
    // with a single starting address.
    EXPECT_EQ(fresh.doc.m_db.GetRecordCount(), 1);

    // Cancel at step 4 leaves the project as it was.
    docfake::FakeDoc cancelled;
    // Copied out as bytes before the run, since the block itself is what the wizard might change.
    const std::string before(reinterpret_cast<const char*>(cancelled.doc.m_settings.Raw()), CProjectSettings::SIZE);
    steps = Plain(w);
    // Cancelled only after all pages have been filled in and left, so anything written to the
    // document before Finish would show up below.
    steps.back() = [](CWizSheet& s, CPropertyPage*) { s.Button(IDCANCEL)->click(); };
    EXPECT_FALSE(Run(cancelled.doc, steps));
    EXPECT_EQ(cancelled.doc.m_db.StartAddrs().GetCount(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cancelled.doc.m_settings.Raw()), CProjectSettings::SIZE),
              before);
}

// An account typed as "ann:secret@" before the host is taken out of the address and shown in the
// fields of step 3, then stored with the starting address.
TEST_F(Wizard, AnAccountInTheAddressMovesToStepThree)
{
    docfake::FakeDoc fresh;
    Walk w;
    w.address = "ann:secret@www.example.com/private/";
    std::vector<Step> steps = Plain(w);
    const Step third = steps[2];
    steps[2] = [&, third](CWizSheet& s, CPropertyPage* p) {
        EXPECT_EQ(Edit(p, IDC_WIZ_ACCOUNT)->text(), QStringLiteral("ann"));
        EXPECT_EQ(Edit(p, IDC_WIZ_PASSWORD)->text(), QStringLiteral("secret"));
        EXPECT_EQ(Edit(p, IDC_WIZ_PASSWORD)->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(HasContent(SaveShot(&s, "wizard_step3_browsable_copy")));
        Back(s);
        // Step 2 now shows the address as it was understood: scheme added, account removed.
        EXPECT_EQ(Edit(s.GetActivePage(), IDC_WIZ_ADDRESS)->text(), QStringLiteral("http://www.example.com/private/"));
        // Step 2 is left a second time with an address that holds no account; the account and
        // password found the first time have to survive that, as the checks after the run show.
        Next(s);
        third(s, s.GetActivePage());
    };
    std::string address;
    ASSERT_TRUE(Run(fresh.doc, steps, &address));
    EXPECT_EQ(address, "http://www.example.com/private/");
    ASSERT_EQ(fresh.doc.m_db.StartAddrs().GetCount(), 1);
    EXPECT_STREQ(fresh.doc.m_db.StartAddrs()[0].GetAccount(), "ann");
    EXPECT_STREQ(fresh.doc.m_db.StartAddrs()[0].GetPassword(), "secret");
    EXPECT_EQ(Address(fresh.doc, 0), "http://www.example.com/private/");
}

TEST_F(Wizard, StepTwoRefusesWhatIsNoAddressAndDepthsOutOfRange)
{
    struct Case {
        const char* address;
        const char* depth;
        std::string message; // empty: accepted
    };
    // Both ends of the depth range are here: 0 passes, 65501 gets the range message, and -1 gets a
    // message of its own. An address without a scheme passes, also with a name before the @.
    const Case cases[] = {
        {"", "3", QuarnString(IDS_NEED_ADDRESS)},
        {"www.example.com", "3", ""},
        {"ftp://ftp.example.net/", "0", ""},
        {"someone@example.com", "3", ""},
        {"www.example.com", "65501", "Please enter an integer between 0 and 65500."},
        {"www.example.com", "-1", "Please enter a positive integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.depth);
        docfake::FakeDoc fresh;
        messages.clear();
        uint32_t reached = 0;
        // Step 1 is left with its preselected radio, kind 0. The result of Run() is not looked at,
        // since every case ends with Cancel.
        Run(fresh.doc, {[](CWizSheet& s, CPropertyPage*) { Next(s); },
                        [&](CWizSheet& s, CPropertyPage* p) {
                            Edit(p, IDC_WIZ_ADDRESS)->setText(QString::fromUtf8(c.address));
                            Edit(p, IDC_WIZ_DEPTH)->setText(QString::fromUtf8(c.depth));
                            Next(s);
                            // Taken before Cancel: step 3 means that the input was accepted, step
                            // 2 that it was refused.
                            reached = s.GetActivePage()->TemplateId();
                            s.Button(IDCANCEL)->click();
                        }});
        if (c.message.empty()) {
            EXPECT_EQ(reached, IDD_WIZ_STEP3);
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(reached, IDD_WIZ_STEP2);
            EXPECT_EQ(Texts(), std::vector<std::string>({c.message}));
        }
    }
}

// Picks a file choice, returns to step 1 and picks a kind again. Keyword search keeps the earlier
// choice although its radios are hidden; the three kinds that show them start over at Everything.
TEST_F(Wizard, TheChoiceIsResetForSomeKindsAndKeptForOthers)
{
    // Kind 1 with choice 0, back to step 1, kind 5: the hidden radios still hold 0.
    docfake::FakeDoc fresh;
    // Three functions are enough although pages are visited more than once: the last one walks
    // back, forward again and presses Finish itself.
    ASSERT_TRUE(Run(fresh.doc, {
                                   [](CWizSheet& s, CPropertyPage* p) {
                                       Button(p, IDC_WIZ_KIND + WIZ_DUPLICATE_SITE)->click();
                                       Next(s);
                                   },
                                   [](CWizSheet& s, CPropertyPage* p) {
                                       Edit(p, IDC_WIZ_ADDRESS)->setText(QStringLiteral("www.example.com"));
                                       Next(s);
                                   },
                                   [](CWizSheet& s, CPropertyPage* p) {
                                       Button(p, IDC_WIZ_CHOICE)->click();
                                       Back(s);
                                       Back(s);
                                       Button(s.GetActivePage(), IDC_WIZ_KIND + WIZ_KEYWORD_SEARCH)->click();
                                       Next(s);
                                       // The address typed on the first visit is still in step 2,
                                       // so this Next passes without entering it again.
                                       Next(s);
                                       QWidget* third = s.GetActivePage();
                                       EXPECT_FALSE(FindControl(third, IDC_WIZ_CHOICE)->isVisible());
                                       EXPECT_TRUE(FindControl(third, IDC_WIZ_KEYWORDS)->isVisible());
                                       EXPECT_EQ(Control<QLabel>(third, IDC_WIZ_CHOICE_HEADING)->text().toStdString(),
                                                 QuarnString(7021));
                                       Edit(third, IDC_WIZ_KEYWORDS)->setText(QStringLiteral("tin"));
                                       EXPECT_TRUE(HasContent(SaveShot(&s, "wizard_step3_keywords")));
                                       Next(s);
                                       Finish(s);
                                   },
                               }));
    const CProjectSettings& s = fresh.doc.m_settings;
    // Choice 0 made under the duplicate kind still counts: Text in place 0, with embedded files
    // and backgrounds off, the same as kind 5 with choice 0 in the table test.
    EXPECT_STREQ(s.GetText(PS_CATEGORIES, 0).GetString(), g_categoryPresets[PRESET_TEXT].text);
    EXPECT_EQ(s.GetNumber(PS_EMBEDDED), 0u);
    EXPECT_EQ(s.GetNumber(PS_BACKGROUNDS), 0u);
    EXPECT_STREQ(s.GetKeywords().GetString(), "tin");
    EXPECT_EQ(fresh.doc.m_db.StartAddrs()[0].GetBoundary(), 1);

    // Back to step 1 and kind 0, 1 or 3 again: the choice is Everything once more.
    for (int kind : {WIZ_BROWSABLE_COPY, WIZ_DUPLICATE_SITE, WIZ_EXPLORE_LINKED}) {
        SCOPED_TRACE(kind);
        docfake::FakeDoc again;
        int choiceAtReturn = -1;
        Run(again.doc, {[](CWizSheet& s, CPropertyPage*) { Next(s); },
                        [](CWizSheet& s, CPropertyPage* p) {
                            Edit(p, IDC_WIZ_ADDRESS)->setText(QStringLiteral("www.example.com"));
                            Next(s);
                        },
                        [&](CWizSheet& s, CPropertyPage* p) {
                            // A choice other than 3, so that finding 3 after the return can only
                            // come from the reset.
                            Button(p, IDC_WIZ_CHOICE + 1)->click();
                            Back(s);
                            Back(s);
                            Button(s.GetActivePage(), IDC_WIZ_KIND + static_cast<uint32_t>(kind))->click();
                            Next(s);
                            Next(s);
                            // Both the wizard's data and the radio on the page are checked, as the
                            // two could disagree after a reset.
                            choiceAtReturn = s.m_choices.fileChoice;
                            EXPECT_TRUE(Button(s.GetActivePage(), IDC_WIZ_CHOICE + 3)->isChecked());
                            if (kind == WIZ_EXPLORE_LINKED) {
                                QWidget* third = s.GetActivePage();
                                EXPECT_TRUE(FindControl(third, IDC_WIZ_NAMES_NOTE)->isVisible());
                                // This kind reuses the same radios under other labels: the first
                                // reads "Text" here and "Just text" for a browsable copy.
                                EXPECT_EQ(Button(third, IDC_WIZ_CHOICE)->text(), QStringLiteral("Text"));
                                EXPECT_EQ(Button(third, IDC_WIZ_CHOICE + 2)->text(),
                                          QStringLiteral("Text and Graphics"));
                                EXPECT_TRUE(HasContent(SaveShot(&s, "wizard_step3_explore_linked")));
                            }
                            s.Button(IDCANCEL)->click();
                        }});
        EXPECT_EQ(choiceAtReturn, 3);
    }
}

// Builds the sheet directly, without a document or the modal driver, and looks at the captions,
// buttons, fonts and starting values of each step on the way to step 4.
TEST_F(Wizard, PicturesAndTheFirstSteps)
{
    CWizSheet wizard;
    // The title before Create(); afterwards the window carries the caption of the active page.
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Wizard"));
    ASSERT_EQ(wizard.GetPageCount(), 4);
    const char* captions[] = {"New Project Wizard - Step 1 of 4", "New Project Wizard - Step 2 of 4",
                              "New Project Wizard - Step 3 of 4", "New Project Wizard - Step 4 of 4"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wizard.GetPage(i)->Caption().toStdString(), captions[i]);
    wizard.Create();
    EXPECT_EQ(wizard.windowTitle().toStdString(), captions[0]);
    // The button set follows the position: Next alone on the first step, Back and Next in between,
    // Back and Finish on the last.
    EXPECT_EQ(wizard.GetWizardButtons(), PSWIZB_NEXT);
    QLabel* heading = Control<QLabel>(wizard.GetActivePage(), IDC_WIZ_HEADING);
    EXPECT_TRUE(heading->font().bold());
    EXPECT_EQ(heading->font().pointSize(), 10);
    EXPECT_TRUE(Button(wizard.GetActivePage(), IDC_WIZ_KIND)->isChecked());
    EXPECT_TRUE(HasContent(SaveShot(&wizard, "wizard_step1")));
    Edit(&wizard.m_page2, IDC_WIZ_ADDRESS); // built with the sheet
    wizard.PressButton(ID_WIZNEXT);
    EXPECT_EQ(wizard.GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_EQ(Edit(wizard.GetActivePage(), IDC_WIZ_DEPTH)->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QLabel>(wizard.GetActivePage(), IDC_WIZ_HEADING)->text(), QStringLiteral("Starting Address"));
    EXPECT_TRUE(Control<QLabel>(wizard.GetActivePage(), IDC_WIZ_HEADING)->font().bold());
    EXPECT_TRUE(HasContent(SaveShot(&wizard, "wizard_step2")));
    // Step 2 refuses an empty address, so one is needed to get to step 3.
    Edit(wizard.GetActivePage(), IDC_WIZ_ADDRESS)->setText(QStringLiteral("www.example.com"));
    wizard.PressButton(ID_WIZNEXT);
    QWidget* third = wizard.GetActivePage();
    EXPECT_EQ(Control<QLabel>(third, IDC_WIZ_CHOICE_HEADING)->text().toStdString(), QuarnString(7017));
    EXPECT_EQ(Button(third, IDC_WIZ_CHOICE)->text(), QStringLiteral("Just text"));
    EXPECT_EQ(Button(third, IDC_WIZ_CHOICE + 3)->text(), QStringLiteral("Everything"));
    // The category list is hidden and disabled too for this kind; file search shows it in place of
    // the radios.
    EXPECT_FALSE(FindControl(third, IDC_CAT_LIST)->isVisible());
    EXPECT_FALSE(FindControl(third, IDC_CAT_LIST)->isEnabled());
    EXPECT_FALSE(FindControl(third, IDC_WIZ_NAMES_NOTE)->isVisible());
    wizard.PressButton(ID_WIZNEXT);
    EXPECT_EQ(wizard.GetWizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_TRUE(FindControl(wizard.GetActivePage(), IDC_WIZ_START_ICON)->isVisible());
    wizard.close();
}
