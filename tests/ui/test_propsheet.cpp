// The Project Properties sheet: every page's transfer of its controls to the settings record and
// back, checked against the project file byte for byte; the range of every number; the enabling
// rules after clicks; the eight steps of OK with the renaming of stored pages, the keyword and
// robots resets of the records; the Summary's texts and the two buttons that act at once.
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include "platform/gui/ddx.h"
#include "platform/gui/listview.h"
#include "project/startaddrdata.h"
#include "tests/ui/propfixture.h"
#include "ui/propids.h"
#include "ui/propsheet.h"

namespace
{

using namespace quarntest;

// Fixture for the sheet's tests. Context() joins the sheet to the fixture's document and to two
// callbacks that merely count, so Clear Project Database and Relink change nothing by themselves
// unless a test puts its own callback in. Tests drive the sheet either directly after Create(), or
// through RunProjectProperties with a modal driver that clicks in the running sheet.
class PropSheet : public PropTest
{
protected:
    // The callbacks capture this, so a context must not outlive its test. Tests that need a real
    // effect take the returned record and replace one callback before they open the sheet.
    CPropSheetContext Context()
    {
        CPropSheetContext c;
        c.doc = &Doc();
        c.clearDatabase = [this]() { ++clears; };
        c.relinkAll = [this]() { ++relinks; };
        return c;
    }
    int clears = 0;
    int relinks = 0;
};

// Looks a page up by its template id, so the tests do not depend on the order of the tabs. Returns
// -1 when no page has the id.
int IndexOfPage(CPropertySheet& sheet, uint32_t templateId)
{
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (sheet.GetPage(i)->TemplateId() == templateId)
            return i;
    return -1;
}

} // namespace

TEST_F(PropSheet, PicturesOfEveryPage)
{
    AddRecord("http://www.example.com/");
    CPropSheet sheet(Context());
    sheet.Create();
    // Paired by index with the names below: a page added to one list needs its entry at the same
    // place in the other, and the loop's count of 7 raised.
    const uint32_t pages[] = {IDD_PAGE_SUMMARY,    IDD_PAGE_RETRIEVAL,  IDD_PAGE_BROWSING, IDD_PAGE_EXPLORATION,
                              IDD_PAGE_EXCLUSIONS, IDD_PAGE_NETIQUETTE, IDD_PAGE_ADVANCED};
    const char* names[] = {"summary", "retrieval", "browsing", "exploration", "exclusions", "netiquette", "advanced"};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(sheet.SetActivePage(IndexOfPage(sheet, pages[i])));
        EXPECT_TRUE(HasContent(SaveShot(&sheet, std::string("props_page_") + names[i])));
    }
}

namespace
{

// Tick and Untick name the state wanted, so a box already in that state is not clicked. Click
// presses once whatever the state and suits radio buttons. Type replaces the whole text of an edit
// control.
enum class Input { Tick, Untick, Click, Type };

// One control of the round trip: what the user does, the bytes that OK stores at the field's
// offset (a number of the field's width, or a text), and what the control shows when the sheet
// opens again.
struct RoundTrip {
    uint32_t page;
    uint32_t control;
    Input input;
    // Null unless the input is Type.
    const char* typed;
    // Counted from the start of the settings record. In the project file the same byte lies 4
    // further on, behind the tag.
    uint16_t offset;
    int width;         // 1, 2 or 4 for numbers; 0 for a text
    uint32_t number;   // the number stored
    const char* text;  // the text stored
    const char* shown; // the text shown again (texts and numbers)
};

// Every control of the seven pages, each moved off its default.
const RoundTrip kRoundTrips[] = {
    {IDD_PAGE_SUMMARY, IDC_SUM_AUTOSAVE, Input::Untick, nullptr, 21, 1, 0, nullptr, nullptr},
    {IDD_PAGE_SUMMARY, IDC_SUM_INTERVAL, Input::Type, "900", 2930, 4, 900, nullptr, "900"},
    {IDD_PAGE_RETRIEVAL, IDC_RET_LISTED, Input::Click, nullptr, 23, 1, 1, nullptr, nullptr},
    {IDD_PAGE_RETRIEVAL, IDC_RET_SIZE_LIMIT, Input::Type, "2048", 2651, 4, 2048, nullptr, "2048"},
    {IDD_PAGE_RETRIEVAL, IDC_RET_EMBEDDED, Input::Untick, nullptr, 1177, 1, 0, nullptr, nullptr},
    {IDD_PAGE_RETRIEVAL, IDC_RET_BACKGROUNDS, Input::Untick, nullptr, 1178, 1, 0, nullptr, nullptr},
    {IDD_PAGE_RETRIEVAL, IDC_RET_APPLETS, Input::Untick, nullptr, 2935, 1, 0, nullptr, nullptr},
    {IDD_PAGE_RETRIEVAL, IDC_RET_NAMES_ONLY, Input::Tick, nullptr, 1179, 1, 1, nullptr, nullptr},
    {IDD_PAGE_BROWSING, IDC_BRW_ALWAYS_HTML, Input::Untick, nullptr, 1180, 1, 0, nullptr, nullptr},
    {IDD_PAGE_BROWSING, IDC_BRW_REPLICATE, Input::Tick, nullptr, 1182, 1, 1, nullptr, nullptr},
    {IDD_PAGE_BROWSING, IDC_BRW_BROWSER_NAMES, Input::Untick, nullptr, 2938, 1, 0, nullptr, nullptr},
    {IDD_PAGE_BROWSING, IDC_BRW_LINK_PLACE, Input::Click, nullptr, 2936, 1, 2, nullptr, nullptr},
    {IDD_PAGE_BROWSING, IDC_BRW_SHORT_NAMES, Input::Tick, nullptr, 2937, 1, 1, nullptr, nullptr},
    {IDD_PAGE_BROWSING, IDC_BRW_LOCALIZE, Input::Untick, nullptr, 1181, 1, 0, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_IMAGE_MAPS, Input::Tick, nullptr, 1187, 1, 1, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_PROBE_STEP, Input::Type, "45", 2944, 2, 45, nullptr, "45"},
    {IDD_PAGE_EXPLORATION, IDC_EXP_FRAMES, Input::Untick, nullptr, 1188, 1, 0, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_FORMS, Input::Untick, nullptr, 1189, 1, 0, nullptr, nullptr},
    // The two inverted boxes: cleared, they store 1.
    {IDD_PAGE_EXPLORATION, IDC_EXP_SCRIPTS, Input::Untick, nullptr, 3370, 1, 1, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_COOKIES, Input::Untick, nullptr, 3369, 1, 1, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_THREADS, Input::Type, "4", 1198, 4, 4, nullptr, "4"},
    {IDD_PAGE_EXPLORATION, IDC_EXP_TIMEOUT, Input::Type, "90", 1194, 4, 90, nullptr, "90"},
    {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_DENIED, Input::Type, "7", 1190, 4, 7, nullptr, "7"},
    {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_INCOMPLETE, Input::Type, "9", 2934, 1, 9, nullptr, "9"},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_BAD, Input::Click, nullptr, 1205, 1, 1, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_HTML, Input::Untick, nullptr, 2942, 1, 0, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_MAPS, Input::Tick, nullptr, 2943, 1, 1, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_EMBEDDED, Input::Tick, nullptr, 3134, 1, 1, nullptr, nullptr},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_OTHER, Input::Tick, nullptr, 3135, 1, 1, nullptr, nullptr},
    // Keywords pass untrimmed; the two pattern texts are trimmed.
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_KEYWORDS, Input::Type, " alpha;beta ", 1207, 0, 0, " alpha;beta ", " alpha;beta "},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_MATCH_CASE, Input::Tick, nullptr, 3140, 1, 1, nullptr, nullptr},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_WHOLE_WORDS, Input::Untick, nullptr, 3141, 1, 0, nullptr, nullptr},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_NAMES, Input::Type, "  *.avi; car*.jpg ", 2950, 0, 0, "*.avi; car*.jpg",
     "*.avi; car*.jpg"},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_ADDRESSES, Input::Type, "http://a.example/\nhttp://b.example/x\n", 1463, 0, 0,
     "http://a.example/\r\nhttp://b.example/x", "http://a.example/\nhttp://b.example/x"},
    {IDD_PAGE_NETIQUETTE, IDC_NET_DISPERSED, Input::Untick, nullptr, 1185, 1, 0, nullptr, nullptr},
    {IDD_PAGE_NETIQUETTE, IDC_NET_OVERLOAD, Input::Untick, nullptr, 1202, 1, 0, nullptr, nullptr},
    {IDD_PAGE_NETIQUETTE, IDC_NET_ROBOTS, Input::Untick, nullptr, 2939, 1, 0, nullptr, nullptr},
    {IDD_PAGE_NETIQUETTE, IDC_NET_WAIT, Input::Type, "12", 2940, 2, 12, nullptr, "12"},
    {IDD_PAGE_NETIQUETTE, IDC_NET_ALL_SERVERS, Input::Click, nullptr, 2946, 1, 1, nullptr, nullptr},
    {IDD_PAGE_NETIQUETTE, IDC_NET_REFERER, Input::Type, " http://ref.example/ ", 3142, 0, 0, "http://ref.example/",
     "http://ref.example/"},
    {IDD_PAGE_NETIQUETTE, IDC_NET_CUSTOM, Input::Click, nullptr, 1203, 1, 4, nullptr, nullptr},
    {IDD_PAGE_NETIQUETTE, IDC_NET_IE_VERSION, Input::Type, "6.0", 3110, 0, 0, "6.0", "6.0"},
    {IDD_PAGE_NETIQUETTE, IDC_NET_NETSCAPE_VERSION, Input::Type, "4.7", 3122, 0, 0, "4.7", "4.7"},
    {IDD_PAGE_NETIQUETTE, IDC_NET_CUSTOM_TEXT, Input::Type, "Agent/1.0", 3030, 0, 0, "Agent/1.0", "Agent/1.0"},
    {IDD_PAGE_ADVANCED, IDC_ADV_START_ON_OPEN, Input::Tick, nullptr, 20, 1, 1, nullptr, nullptr},
    {IDD_PAGE_ADVANCED, IDC_ADV_TIME_LIMIT_ON, Input::Tick, nullptr, 2919, 1, 1, nullptr, nullptr},
    {IDD_PAGE_ADVANCED, IDC_ADV_TIME_LIMIT, Input::Type, "30", 2920, 4, 30, nullptr, "30"},
    {IDD_PAGE_ADVANCED, IDC_ADV_CONTINUOUSLY, Input::Tick, nullptr, 22, 1, 1, nullptr, nullptr},
    {IDD_PAGE_ADVANCED, IDC_ADV_RESTART_DELAY, Input::Type, "15", 2926, 4, 15, nullptr, "15"},
    {IDD_PAGE_ADVANCED, IDC_ADV_EXIT, Input::Tick, nullptr, 2925, 1, 1, nullptr, nullptr},
};

// Pages are set up when first shown, so a test has to come through here before it touches a page's
// controls. The assertion leaves only this helper: after a refused change the failure is recorded,
// but the caller goes on with the page that is still active.
void Show(CPropertySheet& sheet, uint32_t page)
{
    ASSERT_TRUE(sheet.SetActivePage(IndexOfPage(sheet, page))) << page;
}

void Enter(CPropertySheet& sheet, const RoundTrip& r)
{
    Show(sheet, r.page);
    QWidget* page = sheet.GetActivePage();
    switch (r.input) {
    case Input::Tick:
    case Input::Untick: {
        QAbstractButton* box = Button(page, r.control);
        // A click toggles, so it is made only when the state differs. It is click() and not
        // setChecked(), because Qt sends the clicked signal only for the former and the sheet's
        // rules and messages are meant to run as they do for a user.
        if (box->isChecked() != (r.input == Input::Tick))
            box->click();
        break;
    }
    case Input::Click:
        Button(page, r.control)->click();
        break;
    case Input::Type:
        // The address patterns are a control of several lines, the other texts single-line edits.
        // The cast finds out which one the id names, so the table needs no column for it.
        if (auto* lines = qobject_cast<QPlainTextEdit*>(FindControl(page, r.control)))
            lines->setPlainText(QString::fromUtf8(r.typed));
        else
            Edit(page, r.control)->setText(QString::fromUtf8(r.typed));
        break;
    }
}

// Copies the record whole, including fields that no control shows, so a comparison also catches a
// write to a place that should have been left alone.
std::string RecordBytes(const CProjectSettings& s)
{
    return std::string(reinterpret_cast<const char*>(s.Raw()), CProjectSettings::SIZE);
}

} // namespace

TEST_F(PropSheet, EveryControlRoundTripsThroughTheSettingsAndTheProjectFile)
{
    CProjectSettings& s = Doc().m_settings;
    // Values no page shows pass through: the hidden content-matching group, +1206 and bytes that
    // nothing reads.
    s.SetFlag(PS_MATCH_PROJECT, true);
    s.SetFlag(PS_MATCH_FOLDER, true);
    s.SetText(PS_MATCH_FOLDER_PATH, "/srv/match");
    s.SetFlag(PS_REMOVE_DEAD_FILES, true);
    // A pattern with no zero byte, so that clearing or overwriting part of the field would show in
    // the comparison.
    s.SetNumber(PS_UNUSED_16, 0xA5A5A5A5);
    s.SetNumber(PS_LAST_START, 1000000000);
    s.SetNumber(PS_PAGES_READ, 17);
    // Taken after the values above are set and before the sheet opens. The loop then lays each
    // row's bytes over this copy, so whatever the table does not name is expected to come through
    // unchanged.
    std::string expected = RecordBytes(s);
    for (const RoundTrip& r : kRoundTrips) {
        // The width matters because fields lie close together: the save interval takes 4 bytes at
        // 2930 and the next row's field starts at 2934, so a number stored too wide would spoil
        // its neighbour. A text is laid down with its closing zero, and the bytes behind that are
        // expected to stay as they were.
        if (r.width)
            docfake::Put(expected, r.offset,
                         r.width == 1   ? docfake::U8(r.number)
                         : r.width == 2 ? docfake::U16(r.number)
                                        : docfake::U32(r.number));
        else
            docfake::Put(expected, r.offset, std::string(r.text) + '\0');
    }

    // RunProjectProperties does not return until the sheet is closed, so all input has to come
    // from this driver, and its last click on OK is what ends the call.
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropertySheet*>(window);
        ASSERT_NE(sheet, nullptr);
        // The rows are entered in table order, page by page. Moving on to the next page makes the
        // sheet check and take over the one being left, so each typed number must lie within its
        // range.
        for (const RoundTrip& r : kRoundTrips)
            Enter(*sheet, r);
        sheet->Button(IDOK)->click();
    });
    EXPECT_TRUE(RunProjectProperties(Context()));
    // Takes the driver away, so that no later dialog is filled in by it.
    SetModalDriver(ModalDriver());
    EXPECT_TRUE(Doc().IsModified());
    // The robots note is the only message (the database holds no records for the replicate
    // warning).
    EXPECT_EQ(Texts(), std::vector<std::string>({QuarnString(IDS_ROBOTS_NOTE)}));
    EXPECT_EQ(RecordBytes(s), expected);
    // The comparison above fails with two long binary strings. This loop names the first offset
    // that differs, which can be looked up in the table.
    for (size_t i = 0; i < expected.size(); ++i)
        if (RecordBytes(s)[i] != expected[i]) {
            ADD_FAILURE() << "settings byte " << i;
            break;
        }

    // The project file holds the record byte for byte after its 4-byte tag.
    ASSERT_TRUE(Doc().OnSaveDocument(dir.File("site.kvd").c_str()));
    const std::string file = ReadFile(dir.File("site.kvd"));
    ASSERT_GE(file.size(), 4u + CProjectSettings::SIZE);
    EXPECT_EQ(file.substr(4, CProjectSettings::SIZE), expected);

    // Reloaded and opened again, every control shows what was stored.
    docfake::FakeDoc reloaded;
    // A second document read from the file, so that what the controls show can come only from the
    // saved bytes and not from the first document's memory.
    ASSERT_TRUE(reloaded.doc.OnOpenDocument(dir.File("site.kvd").c_str()));
    // The two callbacks stay empty, since this pass presses neither of the buttons that would call
    // them.
    CPropSheetContext context;
    context.doc = &reloaded.doc;
    CPropSheet sheet(context);
    sheet.Create();
    for (const RoundTrip& r : kRoundTrips) {
        SCOPED_TRACE(std::to_string(r.page) + "/" + std::to_string(r.control));
        Show(sheet, r.page);
        QWidget* page = sheet.GetActivePage();
        // A clicked radio button must be the chosen one again, so Click is checked like Tick. The
        // inverted boxes need no case of their own: IDC_EXP_SCRIPTS was cleared, stored 1 at
        // offset 3370, and must show cleared again.
        switch (r.input) {
        case Input::Tick:
        case Input::Click:
            EXPECT_TRUE(Button(page, r.control)->isChecked());
            break;
        case Input::Untick:
            EXPECT_FALSE(Button(page, r.control)->isChecked());
            break;
        case Input::Type:
            // The address patterns are stored with CR LF and without the last line end, but show
            // with plain line feeds, which is why the table holds the stored and the shown text
            // separately.
            if (auto* lines = qobject_cast<QPlainTextEdit*>(FindControl(page, r.control)))
                EXPECT_EQ(lines->toPlainText().toStdString(), r.shown);
            else
                EXPECT_EQ(Edit(page, r.control)->text().toStdString(), r.shown);
            break;
        }
    }
    // The hidden group shows the carried values.
    Show(sheet, IDD_PAGE_ADVANCED);
    // The box is looked up and read although it is not visible: hidden controls still take part in
    // the transfer, and that is how their values survive OK.
    EXPECT_TRUE(Button(sheet.GetActivePage(), IDC_ADV_MATCH_FOLDER)->isChecked());
    EXPECT_FALSE(Button(sheet.GetActivePage(), IDC_ADV_MATCH_FOLDER)->isVisible());
    EXPECT_EQ(Edit(sheet.GetActivePage(), IDC_ADV_MATCH_FOLDER_PATH)->text(), QStringLiteral("/srv/match"));
}

TEST_F(PropSheet, OkWithoutChangesStoresTheSameBytesAndStillMarksTheProjectModified)
{
    Doc().m_settings.SetNumber(PS_UNRETRIEVED_LINKS, 4); // a choice no radio offers
    const std::string before = RecordBytes(Doc().m_settings);
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropertySheet*>(window);
        // Every page shown and left, then OK.
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            ASSERT_TRUE(sheet->SetActivePage(i));
        sheet->Button(IDOK)->click();
    });
    // OK reports success and marks the project modified although the bytes are equal: the mark
    // follows from the button and not from a comparison.
    EXPECT_TRUE(RunProjectProperties(Context()));
    EXPECT_EQ(RecordBytes(Doc().m_settings), before);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_TRUE(messages.empty());

    // Cancel stores nothing.
    Doc().SetModifiedFlag(false);
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropertySheet*>(window);
        // The click changes the control alone. Nothing is written to the settings before OK, so
        // Cancel has nothing to undo.
        Button(sheet->GetActivePage(), IDC_SUM_AUTOSAVE)->click();
        sheet->Button(IDCANCEL)->click();
    });
    EXPECT_FALSE(RunProjectProperties(Context()));
    EXPECT_EQ(RecordBytes(Doc().m_settings), before);
    EXPECT_FALSE(Doc().IsModified());
}

TEST_F(PropSheet, NumbersOutsideTheirRangeKeepTheUserOnThePage)
{
    struct Case {
        uint32_t page, control;
        const char* text;
        const char* message; // empty: accepted
    };
    // Named variables because the table keeps bare pointers into these strings, which must live as
    // long as the table is used.
    const std::string threads = "Please enter an integer between 1 and 10.";
    const std::string timeout = "Please enter an integer between 60 and 1200.";
    const std::string retries = "Please enter an integer between 0 and 15.";
    const std::string probe = "Please enter an integer between 2 and 600.";
    const std::string wait = "Please enter an integer between 0 and 600.";
    // Most ranges are tried at their ends and one step outside. A negative number gets the message
    // with the range, while text that is no number, such as "abc" or "12kb", gets the general one.
    // 4294967295 is the largest unsigned 32-bit number, so 4294967296 is the first that no longer
    // fits and gets the general message too.
    const Case cases[] = {
        {IDD_PAGE_EXPLORATION, IDC_EXP_THREADS, "0", threads.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_THREADS, "11", threads.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_THREADS, "1", ""},
        {IDD_PAGE_EXPLORATION, IDC_EXP_THREADS, "10", ""},
        {IDD_PAGE_EXPLORATION, IDC_EXP_THREADS, "-1", threads.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_TIMEOUT, "59", timeout.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_TIMEOUT, "1201", timeout.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_TIMEOUT, "60", ""},
        {IDD_PAGE_EXPLORATION, IDC_EXP_TIMEOUT, "1200", ""},
        {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_DENIED, "16", retries.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_DENIED, "15", ""},
        {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_INCOMPLETE, "16", retries.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_INCOMPLETE, "0", ""},
        {IDD_PAGE_EXPLORATION, IDC_EXP_PROBE_STEP, "1", probe.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_PROBE_STEP, "601", probe.c_str()},
        {IDD_PAGE_EXPLORATION, IDC_EXP_PROBE_STEP, "2", ""},
        {IDD_PAGE_EXPLORATION, IDC_EXP_PROBE_STEP, "600", ""},
        {IDD_PAGE_NETIQUETTE, IDC_NET_WAIT, "601", wait.c_str()},
        {IDD_PAGE_NETIQUETTE, IDC_NET_WAIT, "600", ""},
        {IDD_PAGE_NETIQUETTE, IDC_NET_WAIT, "abc", "Please enter a positive integer."},
        // Without a range: any unsigned number, 0 included.
        {IDD_PAGE_SUMMARY, IDC_SUM_INTERVAL, "0", ""},
        {IDD_PAGE_SUMMARY, IDC_SUM_INTERVAL, "4294967295", ""},
        {IDD_PAGE_SUMMARY, IDC_SUM_INTERVAL, "4294967296", "Please enter a positive integer."},
        {IDD_PAGE_ADVANCED, IDC_ADV_TIME_LIMIT, "0", ""},
        {IDD_PAGE_ADVANCED, IDC_ADV_TIME_LIMIT, "4294967295", ""},
        {IDD_PAGE_ADVANCED, IDC_ADV_RESTART_DELAY, "0", ""},
        {IDD_PAGE_RETRIEVAL, IDC_RET_SIZE_LIMIT, "0", ""},
        {IDD_PAGE_RETRIEVAL, IDC_RET_SIZE_LIMIT, "12kb", "Please enter a positive integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " \"" + c.text + "\"");
        messages.clear();
        // A new sheet for each case, since a refused text would hold the sheet on its page and
        // spoil the next case.
        CPropSheet sheet(Context());
        sheet.Create();
        Show(sheet, c.page);
        Edit(sheet.GetActivePage(), c.control)->setText(QString::fromUtf8(c.text));
        // The page to go to has to differ from the one under test, or nothing would be left and
        // nothing checked: cases on Summary go to Advanced, the others go to Summary.
        const int other = IndexOfPage(sheet, c.page == IDD_PAGE_SUMMARY ? IDD_PAGE_ADVANCED : IDD_PAGE_SUMMARY);
        // The attempt to leave is what runs the check. A refusal returns false, shows one message
        // and keeps the same page active.
        const bool left = sheet.SetActivePage(other);
        if (*c.message) {
            EXPECT_FALSE(left);
            EXPECT_EQ(Texts(), std::vector<std::string>({c.message}));
            EXPECT_EQ(sheet.GetActivePage()->TemplateId(), c.page);
            // OK is refused as well, and nothing reaches the settings.
            sheet.Button(IDOK)->click();
            // The sheet is still visible, so the click on OK has not closed it: OK runs the same
            // check on the active page.
            EXPECT_TRUE(sheet.isVisible());
        } else {
            EXPECT_TRUE(left);
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(PropSheet, TextsAreLimitedInStoredBytesAndRequestTextsRefuseControlCharacters)
{
    CPropSheet sheet(Context());
    sheet.Create();
    Show(sheet, IDD_PAGE_EXCLUSIONS);
    QWidget* page = sheet.GetActivePage();
    // Address patterns take 1187 bytes, counted with CR LF line ends: 297 lines of "ab" are
    // 297 * 2 + 296 * 2 = 1186 bytes; a 298th line would make 1190 although the text shows as
    // only 893 characters, and is cut whole, line end included.
    std::string shown;
    for (int i = 0; i < 297; ++i)
        shown += i ? "\nab" : "ab";
    Lines(page, IDC_EXC_ADDRESSES)->setPlainText(QString::fromStdString(shown));
    // Calling OnKillActive directly checks the page and moves its texts to m_values without going
    // to another page.
    ASSERT_TRUE(static_cast<CPropertyPage*>(page)->OnKillActive());
    EXPECT_EQ(sheet.m_values.Value(IDD_PAGE_EXCLUSIONS, IDC_EXC_ADDRESSES).text.size(), 1186u);
    // The cut happens as the text is set, before any check: the control already shows 297 lines
    // again. Cutting in the middle of the last line would leave a pattern nobody typed.
    Lines(page, IDC_EXC_ADDRESSES)->setPlainText(QString::fromStdString(shown + "\nab"));
    EXPECT_EQ(Lines(page, IDC_EXC_ADDRESSES)->toPlainText().toStdString(), shown);
    // The file-name patterns take 79 bytes; "é" is two.
    Edit(page, IDC_EXC_NAMES)->setText(QString(39, QChar(0xE9)) + QStringLiteral("x"));
    EXPECT_TRUE(static_cast<CPropertyPage*>(page)->OnKillActive());
    Edit(page, IDC_EXC_NAMES)->setText(QString(40, QChar(0xE9)));
    EXPECT_FALSE(static_cast<CPropertyPage*>(page)->OnKillActive());
    EXPECT_EQ(Texts().back(), "Please enter no more than 79 characters.");

    // Texts that go into request lines refuse control characters.
    Show(sheet, IDD_PAGE_EXCLUSIONS);
    // Puts a valid text in place of the refused one. Otherwise the sheet would not leave this page
    // and the loop below could not reach Netiquette.
    Edit(page, IDC_EXC_NAMES)->setText(QStringLiteral("*.avi"));
    for (uint32_t id : {IDC_NET_REFERER, IDC_NET_IE_VERSION, IDC_NET_NETSCAPE_VERSION, IDC_NET_CUSTOM_TEXT}) {
        SCOPED_TRACE(id);
        Show(sheet, IDD_PAGE_NETIQUETTE);
        QWidget* net = sheet.GetActivePage();
        messages.clear();
        // The whole text has 18 characters, so the referrer gets all of it. The others get the
        // first ten, "5.0", CR, LF and "X-Inj": this keeps the line break but fits the version
        // fields, which start 12 bytes apart at 3110 and 3122, so the refusal is not one for
        // length.
        Edit(net, id)->setText(QStringLiteral("5.0\r\nX-Injected: 1").left(id == IDC_NET_REFERER ? 20 : 10));
        EXPECT_FALSE(static_cast<CPropertyPage*>(net)->OnKillActive());
        EXPECT_EQ(Texts(), std::vector<std::string>({"Please enter a text without control characters."}));
        // Leaves a valid text behind, so that the next round's single message belongs to the next
        // control and not to this one.
        Edit(net, id)->setText(QStringLiteral("5.0"));
        EXPECT_TRUE(static_cast<CPropertyPage*>(net)->OnKillActive());
    }
}

TEST_F(PropSheet, EnablingRulesFollowTheClicks)
{
    // Clear Project Database is enabled only with something in the database, which is checked near
    // the end of this test.
    AddRecord("http://www.example.com/");
    CPropSheet sheet(Context());
    sheet.Create();
    struct Rule {
        uint32_t page, clicked;
        std::vector<uint32_t> dependents;
    };
    // Each row names a box and the controls that must be enabled exactly while it is ticked.
    const Rule rules[] = {
        {IDD_PAGE_SUMMARY, IDC_SUM_AUTOSAVE, {IDC_SUM_INTERVAL}},
        {IDD_PAGE_BROWSING,
         IDC_BRW_LOCALIZE,
         {IDC_BRW_UNRETRIEVED_GROUP, IDC_BRW_LINK_MESSAGE, IDC_BRW_LINK_INTERNET, IDC_BRW_LINK_PLACE,
          IDC_BRW_SHORT_NAMES}},
        {IDD_PAGE_EXPLORATION, IDC_EXP_IMAGE_MAPS, {IDC_EXP_PROBE_STEP}},
        {IDD_PAGE_ADVANCED, IDC_ADV_TIME_LIMIT_ON, {IDC_ADV_TIME_LIMIT}},
        {IDD_PAGE_ADVANCED, IDC_ADV_CONTINUOUSLY, {IDC_ADV_RESTART_DELAY}},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.clicked);
        Show(sheet, r.page);
        QWidget* page = sheet.GetActivePage();
        QAbstractButton* box = Button(page, r.clicked);
        // Two rounds test both states whatever the box starts with, and two clicks leave it as it
        // was found. The steps after this loop rely on that.
        for (int round = 0; round < 2; ++round) {
            for (uint32_t id : r.dependents)
                EXPECT_EQ(FindControl(page, id)->isEnabled(), box->isChecked()) << id;
            box->click();
        }
    }

    // With Localize links clear, the disabled radios keep their value, which OK stores.
    Show(sheet, IDD_PAGE_BROWSING);
    QWidget* browsing = sheet.GetActivePage();
    Button(browsing, IDC_BRW_LINK_INTERNET)->click();
    // Localize links is ticked by default and was put back by the two rounds above, so this click
    // clears it. The radio chosen just before must be disabled yet still checked, or OK would lose
    // the choice.
    Button(browsing, IDC_BRW_LOCALIZE)->click();
    EXPECT_FALSE(Button(browsing, IDC_BRW_LINK_INTERNET)->isEnabled());
    EXPECT_TRUE(Button(browsing, IDC_BRW_LINK_INTERNET)->isChecked());

    // File Retrieval: the list's columns; the mode switches the list with its buttons against
    // the size field.
    Show(sheet, IDD_PAGE_RETRIEVAL);
    QWidget* retrieval = sheet.GetActivePage();
    auto* columns = dynamic_cast<CListView*>(FindControl(retrieval, IDC_CAT_LIST));
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->ColumnCount(), 4);
    const char* titles[] = {"Category", "File Patterns", "Min", "Max"};
    const int widths[] = {80, 190, 40, 40};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(columns->ColumnTitle(c).toStdString(), titles[c]);
        EXPECT_EQ(columns->ColumnWidth(c), widths[c]);
        EXPECT_EQ(columns->ColumnFormat(c), c < 2 ? LVCFMT_LEFT : LVCFMT_RIGHT);
    }
    const uint32_t list[] = {IDC_CAT_LIST, IDC_CAT_ADD, IDC_CAT_EDIT, IDC_CAT_DELETE};
    // By default the page is in the mode that takes all files, so the list and its three buttons
    // start disabled and the size limit enabled. Each mode enables one side and disables the
    // other.
    for (uint32_t id : list)
        EXPECT_FALSE(FindControl(retrieval, id)->isEnabled()) << id;
    EXPECT_TRUE(FindControl(retrieval, IDC_RET_SIZE_LIMIT)->isEnabled());
    Button(retrieval, IDC_RET_LISTED)->click();
    for (uint32_t id : list)
        EXPECT_TRUE(FindControl(retrieval, id)->isEnabled()) << id;
    EXPECT_FALSE(FindControl(retrieval, IDC_RET_SIZE_LIMIT)->isEnabled());
    Button(retrieval, IDC_RET_ALL)->click();
    EXPECT_FALSE(FindControl(retrieval, IDC_CAT_LIST)->isEnabled());

    // Netiquette: each version text and the custom text only with its radio.
    Show(sheet, IDD_PAGE_NETIQUETTE);
    QWidget* net = sheet.GetActivePage();
    // A 0 stands for a choice without a text of its own. No control has that id, so the comparison
    // below then expects all three texts to be disabled.
    const std::pair<uint32_t, uint32_t> radios[] = {
        {IDC_NET_ANONYMOUS, 0},
        {IDC_NET_QUARN, 0},
        {IDC_NET_IE, IDC_NET_IE_VERSION},
        {IDC_NET_NETSCAPE, IDC_NET_NETSCAPE_VERSION},
        {IDC_NET_CUSTOM, IDC_NET_CUSTOM_TEXT},
    };
    for (const auto& [radio, text] : radios) {
        Button(net, radio)->click();
        for (uint32_t id : {IDC_NET_IE_VERSION, IDC_NET_NETSCAPE_VERSION, IDC_NET_CUSTOM_TEXT})
            EXPECT_EQ(FindControl(net, id)->isEnabled(), id == text) << radio << " " << id;
    }

    // The two buttons: Clear Project Database needs records and no run; Relink needs no run.
    Show(sheet, IDD_PAGE_SUMMARY);
    EXPECT_TRUE(FindControl(sheet.GetActivePage(), IDC_SUM_CLEAR)->isEnabled());
    // While a run is under way neither button works.
    ASSERT_TRUE(Doc().MoveRun(RunEvent::Start));
    {
        // A sheet created after the run has started, so that its buttons are set up from the new
        // state. The older sheet stays open and is not asked again.
        CPropSheet running(Context());
        running.Create();
        EXPECT_FALSE(FindControl(running.GetActivePage(), IDC_SUM_CLEAR)->isEnabled());
        Show(running, IDD_PAGE_BROWSING);
        EXPECT_FALSE(FindControl(running.GetActivePage(), IDC_BRW_RELINK)->isEnabled());
    }
    // The run is brought back to rest in two moves, End and then Finish, before the buttons are
    // tested with an empty database.
    ASSERT_TRUE(Doc().MoveRun(RunEvent::End));
    ASSERT_TRUE(Doc().MoveRun(RunEvent::Finish));
    Doc().m_db.Clear();
    CPropSheet cleared(Context());
    cleared.Create();
    // With no records there is nothing to clear, so that button is disabled, while Relink depends
    // on the run alone and stays enabled.
    EXPECT_FALSE(FindControl(cleared.GetActivePage(), IDC_SUM_CLEAR)->isEnabled());
    Show(cleared, IDD_PAGE_BROWSING);
    EXPECT_TRUE(FindControl(cleared.GetActivePage(), IDC_BRW_RELINK)->isEnabled());
}

TEST_F(PropSheet, KeywordAndRobotsChangesResetTheRecordsOnOk)
{
    const int a = AddRecord("http://www.example.com/a.htm");
    const int b = AddRecord("http://www.example.com/b.htm", 1, 715);
    const int c = AddRecord("http://www.example.com/c.htm", 1, 715);
    // The marks are spread so that the two resets can be told apart: a carries the keyword mark
    // alone, b both marks, c the robots mark alone. Both b and c start with the status 715 and a
    // with 200.
    Rec(a).SetFlag(AF_NO_KEYWORDS, true);
    Rec(b).SetFlag(AF_NO_KEYWORDS | AF_ROBOTS, true);
    Rec(c).SetFlag(AF_ROBOTS, true);
    Doc().m_settings.SetKeywords("Alpha");
    // Opens the sheet, applies one change and presses OK. The driver holds the change by
    // reference, which is valid because the sheet is closed before this lambda returns. The driver
    // stays installed afterwards, but each call replaces it before a new sheet opens.
    auto run = [&](const std::function<void(CPropertySheet&)>& change) {
        SetModalDriver([&](QDialog* window) {
            auto* sheet = dynamic_cast<CPropertySheet*>(window);
            change(*sheet);
            sheet->Button(IDOK)->click();
        });
        EXPECT_TRUE(RunProjectProperties(Context()));
    };

    // No change: nothing is reset.
    run([](CPropertySheet&) {});
    EXPECT_TRUE(Rec(a).HasFlag(AF_NO_KEYWORDS));
    EXPECT_EQ(Rec(b).GetStatus(), 715);

    // Only the case of a keyword changed: every record's no-keywords bit goes.
    run([&](CPropertySheet& sheet) {
        Show(sheet, IDD_PAGE_EXCLUSIONS);
        // From "Alpha" to "alpha": the old and new texts are compared with regard to case, so even
        // this counts as a change and the pages have to be looked at again.
        Edit(sheet.GetActivePage(), IDC_EXC_KEYWORDS)->setText(QStringLiteral("alpha"));
    });
    EXPECT_FALSE(Rec(a).HasFlag(AF_NO_KEYWORDS));
    EXPECT_FALSE(Rec(b).HasFlag(AF_NO_KEYWORDS));
    EXPECT_STREQ(Doc().m_settings.GetKeywords().GetString(), "alpha");

    // Robots off: what they refused has no status; on again: refused once more.
    auto robots = [&](bool on) {
        // Gives the box a definite state instead of toggling it, so that a call asking for the
        // present state would change nothing.
        run([&](CPropertySheet& sheet) {
            Show(sheet, IDD_PAGE_NETIQUETTE);
            QAbstractButton* box = Button(sheet.GetActivePage(), IDC_NET_ROBOTS);
            if (box->isChecked() != on)
                box->click();
        });
    };
    robots(false);
    // Record a was never refused by the robots rules and keeps its status of 200 through both
    // changes. Records b and c go from 715 to 0 and back to 715.
    EXPECT_EQ(Rec(a).GetStatus(), 200);
    EXPECT_EQ(Rec(b).GetStatus(), 0);
    EXPECT_EQ(Rec(c).GetStatus(), 0);
    EXPECT_FALSE(Doc().m_settings.GetFlag(PS_OBEY_ROBOTS));
    robots(true);
    EXPECT_EQ(Rec(a).GetStatus(), 200);
    EXPECT_EQ(Rec(b).GetStatus(), 715);
    EXPECT_EQ(Rec(c).GetStatus(), 715);
    // The note came once, for the click that cleared the box.
    EXPECT_EQ(Texts(), std::vector<std::string>({QuarnString(IDS_ROBOTS_NOTE)}));
    EXPECT_EQ(messages[0].type, static_cast<unsigned>(MB_OK));

    // A keyword text longer than 255 bytes is kept whole, spilled.
    const std::string longText(300, 'k');
    // The keywords field runs from offset 1207 to 1463, where the address patterns begin. That is
    // 256 bytes, or 255 and a closing zero, so 300 bytes cannot lie in it.
    run([&](CPropertySheet& sheet) {
        Show(sheet, IDD_PAGE_EXCLUSIONS);
        Edit(sheet.GetActivePage(), IDC_EXC_KEYWORDS)->setText(QString::fromStdString(longText));
    });
    EXPECT_EQ(Doc().m_settings.GetKeywords().GetLength(), 300);
    // The field in the record then begins with the byte 1 and not with the text's first letter,
    // while GetKeywords still gives the whole text.
    EXPECT_EQ(Doc().m_settings.Raw()[PS_KEYWORDS.offset], 1);
}

TEST_F(PropSheet, OkMovesStoredPagesWhenTheFileNameOptionChangesAndCancelStopsTheSteps)
{
    const int page = AddRecord("http://www.example.com/page.asp");
    AddRecord("http://www.example.com/a.htm");
    CBuf body("<html>asp", 9);
    // The body is stored through the document, so that there is a real file for the renaming to
    // move. With the browser names option on, page.asp is saved as page.asp.htm.
    ASSERT_EQ(page, Doc().StoreRetrievedFile(body, Rec(page), false, nullptr));
    ASSERT_EQ(ReadFile(folder + "page.asp.htm"), "<html>asp");
    // 32 records: the renaming polls Cancel at the first.
    for (int i = 0; i < 30; ++i)
        AddRecord("http://www.example.com/p" + std::to_string(i) + ".asp");

    // Changes one setting for each part of OK that matters here: one stored before the renaming,
    // the option that causes the renaming, one stored directly after it and one near the end. What
    // has changed afterwards shows how far OK came.
    auto change = [&](bool cancelRenaming) {
        // 1 makes the first poll answer Cancel, and -1 lets the renaming run to its end.
        fake.host.cancelAtPoll = cancelRenaming ? 1 : -1;
        SetModalDriver([&](QDialog* window) {
            auto* sheet = dynamic_cast<CPropertySheet*>(window);
            Show(*sheet, IDD_PAGE_RETRIEVAL);
            Button(sheet->GetActivePage(), IDC_RET_NAMES_ONLY)->click(); // step 1
            Show(*sheet, IDD_PAGE_BROWSING);
            Button(sheet->GetActivePage(), IDC_BRW_BROWSER_NAMES)->click(); // step 2
            Show(*sheet, IDD_PAGE_EXPLORATION);
            Button(sheet->GetActivePage(), IDC_EXP_FORMS)->click(); // step 3
            Show(*sheet, IDD_PAGE_ADVANCED);
            Button(sheet->GetActivePage(), IDC_ADV_EXIT)->click(); // step 7
            sheet->Button(IDOK)->click();
        });
        return RunProjectProperties(Context());
    };

    // Cancel in the renaming's window: step 1 stays stored, the option and steps 3 on do not,
    // the project is not marked modified, and the moved page is back under its name.
    Doc().SetModifiedFlag(false);
    // OK was pressed, but the stopped renaming makes the whole call return false, just as Cancel
    // of the sheet would.
    EXPECT_FALSE(change(true));
    EXPECT_TRUE(Doc().m_settings.GetFlag(PS_NAMES_ONLY));
    EXPECT_TRUE(Doc().m_settings.GetFlag(PS_BROWSER_NAMES));
    EXPECT_TRUE(Doc().m_settings.GetFlag(PS_EXPLORE_FORMS));
    EXPECT_FALSE(Doc().m_settings.GetFlag(PS_EXIT_WHEN_DONE));
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(ReadFile(folder + "page.asp.htm"), "<html>asp");
    // One progress window for the one renaming, known by its caption from the string table.
    ASSERT_EQ(fake.host.progress.size(), 1u);
    EXPECT_EQ(fake.host.progress[0]->caption, QuarnString(7071));

    // Without Cancel every step is stored and the page moves.
    Doc().m_settings.SetFlag(PS_NAMES_ONLY, false);
    // The clicks in the driver toggle. The names-only setting was stored by the stopped attempt
    // and has been put back above, so this second attempt starts from the same settings as the
    // first.
    EXPECT_TRUE(change(false));
    EXPECT_FALSE(Doc().m_settings.GetFlag(PS_BROWSER_NAMES));
    EXPECT_FALSE(Doc().m_settings.GetFlag(PS_EXPLORE_FORMS));
    EXPECT_TRUE(Doc().m_settings.GetFlag(PS_EXIT_WHEN_DONE));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(ReadFile(folder + "page.asp"), "<html>asp");
    EXPECT_FALSE(FileExists(folder + "page.asp.htm"));
}

TEST_F(PropSheet, RelinkNowStoresItsFiveValuesMovesTheFilesFirstAndStaysDoneAfterCancel)
{
    const int page = AddRecord("http://www.example.com/page.asp");
    CBuf body("<html>asp", 9);
    ASSERT_EQ(page, Doc().StoreRetrievedFile(body, Rec(page), false, nullptr));
    bool movedBeforeRelink = false;
    // A copy whose relink callback looks at the disk and the settings at the moment it is called.
    // Looking after the sheet has closed could not tell whether the files moved before or after
    // the relinking.
    CPropSheetContext context = Context();
    context.relinkAll = [&]() {
        ++relinks;
        movedBeforeRelink = FileExists(folder + "page.asp") && !Doc().m_settings.GetFlag(PS_BROWSER_NAMES);
    };
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropertySheet*>(window);
        Show(*sheet, IDD_PAGE_BROWSING);
        QWidget* p = sheet->GetActivePage();
        Button(p, IDC_BRW_BROWSER_NAMES)->click();
        Button(p, IDC_BRW_LINK_INTERNET)->click();
        Button(p, IDC_BRW_SHORT_NAMES)->click();
        Button(p, IDC_BRW_ALWAYS_HTML)->click(); // not one of the five
        // Pressed before Cancel, so whatever has changed when the sheet is gone was stored by this
        // button and not by OK.
        Button(p, IDC_BRW_RELINK)->click();
        sheet->Button(IDCANCEL)->click();
    });
    Doc().SetModifiedFlag(false);
    // The call returns false because of Cancel, yet the project counts as modified further down,
    // since Relink had already stored its values.
    EXPECT_FALSE(RunProjectProperties(context));
    EXPECT_EQ(relinks, 1);
    EXPECT_TRUE(movedBeforeRelink);
    const CProjectSettings& s = Doc().m_settings;
    EXPECT_FALSE(s.GetFlag(PS_BROWSER_NAMES));
    // The radio buttons of this group are stored by number, and this one is 1. The choice used in
    // the round trip table, IDC_BRW_LINK_PLACE, is 2.
    EXPECT_EQ(s.GetNumber(PS_UNRETRIEVED_LINKS), 1u);
    EXPECT_TRUE(s.GetFlag(PS_SHORT_NAMES));
    EXPECT_TRUE(s.GetFlag(PS_LOCALIZE_ALL));
    EXPECT_TRUE(s.GetFlag(PS_ALWAYS_SAVE_HTML)); // Cancel kept the sixth
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_TRUE(messages.empty());

    // Replicate (after its warning), the option back, Relink now, then OK: OK moves nothing
    // more, since the stored option already equals the page's.
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropertySheet*>(window);
        Show(*sheet, IDD_PAGE_BROWSING);
        Button(sheet->GetActivePage(), IDC_BRW_BROWSER_NAMES)->click();
        Button(sheet->GetActivePage(), IDC_BRW_RELINK)->click();
        Button(sheet->GetActivePage(), IDC_BRW_REPLICATE)->click();
        Button(sheet->GetActivePage(), IDC_BRW_RELINK)->click();
        sheet->Button(IDCANCEL)->click();
    });
    // Drops the window recorded for the first sheet's renaming, so that the count below belongs to
    // the second sheet alone.
    fake.host.progress.clear();
    EXPECT_FALSE(RunProjectProperties(context));
    // One relinking from the first sheet and two from the second. The later press still relinks
    // although the file names need no change, so it adds no progress window.
    EXPECT_EQ(relinks, 3);
    EXPECT_EQ(fake.host.progress.size(), 1u); // the first Relink's renaming only
    EXPECT_TRUE(FileExists(folder + "page.asp.htm"));
    EXPECT_TRUE(s.GetFlag(PS_BROWSER_NAMES));
    EXPECT_TRUE(s.GetFlag(PS_REPLICATE_DIRS));
    // Replicate asks first because the database holds a page that is no starting address. Two
    // presses of Relink add no message of their own.
    EXPECT_EQ(Texts(), std::vector<std::string>({QuarnString(IDS_REPLICATE_WARNING)}));
}

TEST_F(PropSheet, ACancelledRenamingOfRelinkNowRelinksNothing)
{
    const int page = AddRecord("http://www.example.com/page.asp");
    CBuf body("<html>asp", 9);
    ASSERT_EQ(page, Doc().StoreRetrievedFile(body, Rec(page), false, nullptr));
    // 31 more records make 32 with the first, the number at which the renaming polls for Cancel.
    // With fewer, the planned Cancel would not be noticed.
    for (int i = 0; i < 31; ++i)
        AddRecord("http://www.example.com/p" + std::to_string(i) + ".asp");
    fake.host.cancelAtPoll = 1;
    // No modal driver here: the sheet is created and clicked directly, and the Relink button does
    // its work within the click.
    CPropSheet sheet(Context());
    sheet.Create();
    Show(sheet, IDD_PAGE_BROWSING);
    Button(sheet.GetActivePage(), IDC_BRW_SHORT_NAMES)->click();
    Button(sheet.GetActivePage(), IDC_BRW_BROWSER_NAMES)->click();
    Button(sheet.GetActivePage(), IDC_BRW_RELINK)->click();
    // The relinking is skipped, because links written for the new names would not fit files that
    // are back under their old ones.
    EXPECT_EQ(relinks, 0);
    EXPECT_TRUE(Doc().m_settings.GetFlag(PS_BROWSER_NAMES));
    EXPECT_TRUE(Doc().m_settings.GetFlag(PS_SHORT_NAMES)); // stored before the renaming
    EXPECT_EQ(ReadFile(folder + "page.asp.htm"), "<html>asp");
    EXPECT_FALSE(FileExists(folder + "page.asp"));
}

TEST_F(PropSheet, ReplicateWarnsWhenTheDatabaseHoldsMoreThanItsStartingAddresses)
{
    // Only its starting address: no question.
    CStartAddrData start;
    start.m_address = "http://www.example.net/";
    ASSERT_EQ(Doc().AddStartingAddress(start), 0);
    {
        // The sheet lives in a block of its own, so that the next one is created after the extra
        // record has been added.
        CPropSheet sheet(Context());
        sheet.Create();
        Show(sheet, IDD_PAGE_BROWSING);
        Button(sheet.GetActivePage(), IDC_BRW_REPLICATE)->click();
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(Button(sheet.GetActivePage(), IDC_BRW_REPLICATE)->isChecked());
    }
    // Now there are two records and one starting address, so there are pages the changed folders
    // would affect and the question is due.
    AddRecord("http://www.example.com/a.htm");
    CPropSheet sheet(Context());
    sheet.Create();
    Show(sheet, IDD_PAGE_BROWSING);
    QAbstractButton* box = Button(sheet.GetActivePage(), IDC_BRW_REPLICATE);
    // The fixture's reply to message boxes from here on. Cancel takes the tick back, both in the
    // control and in the sheet's value.
    answer = IDCANCEL;
    box->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QuarnString(IDS_REPLICATE_WARNING));
    EXPECT_EQ(messages[0].type, static_cast<unsigned>(MB_OKCANCEL | MB_ICONWARNING));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(sheet.m_values.Value(IDD_PAGE_BROWSING, IDC_BRW_REPLICATE).number, 0);
    answer = IDOK;
    box->click();
    EXPECT_TRUE(box->isChecked());
    // The second tick asks again: an earlier Cancel is not remembered as an answer.
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(PropSheet, SummaryTextsAndClearProjectDatabase)
{
    // The date is shown in local time. 1700000000 is 22:13:20 UTC on 14 November 2023, so a zone
    // two hours to the east would already show the 15th and the test would depend on the machine.
    ScopedTimeZone utc("UTC");
    EXPECT_EQ(SummaryLastRunText(Doc()), "This project has never been run.");
    Doc().m_settings.SetNumber(PS_LAST_START, 1700000000); // 14 November 2023
    EXPECT_EQ(SummaryLastRunText(Doc()), "This project was last run on 11/14/2023");
    // The title drops the extension of "site.kvd". A title without a dot, as in the next case, is
    // shown whole.
    EXPECT_EQ(SummaryTitleText(Doc()), "Project site");
    Doc().SetTitleString("no extension");
    EXPECT_EQ(SummaryTitleText(Doc()), "Project no extension");
    Doc().SetTitleString("site.kvd");

    Doc().m_settings.SetNumber(PS_PAGES_READ, 4);
    Doc().m_settings.SetNumber(PS_FILES_RETRIEVED, 3);
    // The largest unsigned 32-bit number. Printed as a signed one it would come out negative.
    Doc().m_settings.SetNumber(PS_BYTES_RECEIVED, 4294967295u);
    AddRecord("http://www.example.com/");
    AddRecord("http://www.example.com/a.htm");
    // One number to a line, in this order: pages read, files retrieved, bytes received, records
    // and starting addresses. AddRecord makes no starting addresses, so the last is 0.
    EXPECT_EQ(SummaryCountsText(Doc()), "4\n3\n4294967295\n2\n0");

    CPropSheetContext context = Context();
    context.clearDatabase = [&]() {
        ++clears;
        Doc().m_db.Clear();
        Doc().m_settings.SetNumber(PS_PAGES_READ, 0);
    };
    CPropSheet sheet(context);
    sheet.Create();
    QWidget* page = sheet.GetActivePage();
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Summary"));
    EXPECT_EQ(Control<QLabel>(page, IDC_SUM_COUNTS)->text(), QStringLiteral("4\n3\n4294967295\n2\n0"));
    EXPECT_EQ(Control<QLabel>(page, IDC_SUM_LAST_RUN)->text(),
              QStringLiteral("This project was last run on 11/14/2023"));
    // A value typed but not yet read is replaced by the page's value after the command.
    Edit(page, IDC_SUM_INTERVAL)->setText(QStringLiteral("77"));
    Button(page, IDC_SUM_CLEAR)->click();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(Control<QLabel>(page, IDC_SUM_COUNTS)->text(), QStringLiteral("0\n3\n4294967295\n0\n0"));
    EXPECT_EQ(Edit(page, IDC_SUM_INTERVAL)->text(), QStringLiteral("600"));
    // The button switches itself off as soon as its own command has emptied the database, without
    // the sheet being opened again.
    EXPECT_FALSE(FindControl(page, IDC_SUM_CLEAR)->isEnabled());
    EXPECT_TRUE(HasContent(SaveShot(&sheet, "props_page_summary_counts")));
}

TEST_F(PropSheet, TheSheetHasItsCaptionAndTabsInOrder)
{
    CPropSheet sheet(Context());
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Project Properties"));
    const char* captions[] = {"Summary",    "File Retrieval", "Browsing/Mirroring", "Exploration", "Exclusions",
                              "Netiquette", "Advanced"};
    // The ids are written as numbers on purpose of comparison: the tab order is not the order of
    // the ids, so both lists have to be kept in step with the sheet.
    const uint32_t templates[] = {220, 141, 225, 142, 143, 226, 224};
    ASSERT_EQ(sheet.GetPageCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(sheet.GetPage(i)->Caption().toStdString(), captions[i]);
        EXPECT_EQ(sheet.GetPage(i)->TemplateId(), templates[i]);
    }
    sheet.Create();
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // Pages never shown are not set up; their values are those of the settings all the same.
    EXPECT_FALSE(sheet.m_page7.IsInitialized());
    // A group of radio buttons is held as one number under the id of its first button, counted
    // from 0. The custom choice, fifth in the group, stores 4 in the round trip table, so the
    // default 2 is the third button.
    EXPECT_EQ(sheet.m_values.Value(IDD_PAGE_NETIQUETTE, IDC_NET_ANONYMOUS).number, 2);
}
