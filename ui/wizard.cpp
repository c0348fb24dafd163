/*
 * Leads the user through the steps of the new-project wizard and turns the answers into project
 * settings and starting addresses. The pages share one CWizardChoices, held by the sheet and
 * reached through Choices(); their data exchange writes straight into it, so a later step sees
 * what an earlier one stored. The kind picked in step 1 decides what steps 2 and 3 show and
 * whether step 3 is passed over. The document is changed only after Finish, when
 * RunNewProjectWizard hands the choices to ApplyWizardChoices, so cancelling leaves it as it was.
 */
#include "ui/wizard.h"

#include <QFontMetrics>
#include <QLabel>

#include <cstring>

#include "core/base/url.h"
#include "platform/gui/ddx.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/resource.h"
#include "project/quarndoc.h"
#include "project/startaddrdata.h"
#include "ui/propids.h"
#include "ui/resources.h"

namespace
{

// The columns of the kinds that take one starting address: +1180 always save HTML, +1181
// localize links, +2936 unretrieved links, +1182 replicate directories, +1179 names only, the
// starting address's boundary mode, and whether step 3's file choice applies (else categories).
struct KindSettings {
    BYTE alwaysHtml, localize, unretrieved, replicate, namesOnly;
    int32_t boundary;
    bool fileChoice;
};
// The kind is the row index and comes from the position of step 1's radio, so rows, radios and
// WIZ_ values must keep the same order. For known files the first five columns still apply; the
// last two go unread, because ApplyWizardChoices returns before it reaches them.
const KindSettings kKinds[6] = {
    {1, 1, 0, 0, 0, 0, true},  // browsable copy
    {1, 1, 0, 1, 0, 0, true},  // duplicate with directories
    {0, 1, 0, 0, 0, 0, false}, // search for file types
    {0, 0, 1, 0, 1, 2, true},  // explore linked sites
    {0, 0, 1, 0, 0, 0, false}, // known files (written apart)
    {1, 1, 1, 0, 0, 1, true},  // keywords
};

void SetPreset(CProjectSettings& s, int place, int preset)
{
    s.SetText(PS_CATEGORIES, g_categoryPresets[preset].text, place);
}

// Step 3's file choice, after the kind's columns.
void ApplyFileChoice(CProjectSettings& s, int kind, int choice)
{
    // These settings override the kind's columns. Exploring linked sites has 0 for always saving
    // HTML, yet choice 0 turns it on. Choices 0 to 2 set the retrieval mode and fill categories
    // from place 0 up; the default branch, which also takes choice 3, clears the mode and adds no
    // category. The list must be empty beforehand, as places not written here keep their old text.
    const bool explore = kind == WIZ_EXPLORE_LINKED;
    switch (choice) {
    case 0:
        s.SetFlag(PS_ALWAYS_SAVE_HTML, true);
        s.SetFlag(PS_RETRIEVAL_MODE, true);
        SetPreset(s, 0, PRESET_TEXT);
        s.SetFlag(PS_EMBEDDED, false);
        s.SetFlag(PS_BACKGROUNDS, false);
        break;
    case 1:
        s.SetFlag(PS_ALWAYS_SAVE_HTML, !explore);
        s.SetFlag(PS_RETRIEVAL_MODE, true);
        SetPreset(s, 0, PRESET_GRAPHICS);
        if (!explore)
            SetPreset(s, 1, PRESET_TEXT);
        s.SetFlag(PS_EMBEDDED, true);
        s.SetFlag(PS_BACKGROUNDS, true);
        break;
    case 2:
        s.SetFlag(PS_ALWAYS_SAVE_HTML, true);
        s.SetFlag(PS_RETRIEVAL_MODE, true);
        SetPreset(s, 0, PRESET_GRAPHICS);
        if (!explore) {
            SetPreset(s, 1, PRESET_TEXT);
            SetPreset(s, 2, PRESET_AUDIO);
        }
        s.SetFlag(PS_EMBEDDED, true);
        s.SetFlag(PS_BACKGROUNDS, true);
        break;
    default:
        s.SetFlag(PS_ALWAYS_SAVE_HTML, true);
        s.SetFlag(PS_RETRIEVAL_MODE, false);
        s.SetFlag(PS_EMBEDDED, true);
        s.SetFlag(PS_BACKGROUNDS, true);
        break;
    }
}

// Text with an '@' passes even when its scheme is unknown, because step 3 goes on to split an
// account and password off such an address.
bool AddressAccepted(const std::string& text)
{
    if (text.empty())
        return false;
    const CUrl url(text.c_str(), theDefaultUrl, true);
    return url.GetScheme() != SCHEME_UNKNOWN || text.find('@') != std::string::npos;
}

std::string Bytes(const CString& text)
{
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

CString Text(const std::string& bytes)
{
    return CString(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

std::vector<std::string> WizardAddressLines(const std::string& list)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The test allows start to equal the size, which happens when the list ends in a line break;
    // substr then gives an empty string and the loop ends. Beyond the size, substr would throw.
    while (start <= list.size()) {
        const size_t end = list.find_first_of("\r\n", start);
        const std::string line = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Either character ends a line, so "\r\n" yields an empty piece between the two, which is
        // dropped here along with blank lines: "a\r\n\r\nb" gives "a" and "b". Spaces are not
        // trimmed, so a line of spaces counts as a line.
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

void ApplyWizardChoices(CQuarnDoc& doc, const CWizardChoices& c)
{
    CProjectSettings& s = doc.m_settings;
    // All places are cleared first, because the code below writes just the places it needs and old
    // entries would otherwise remain behind them.
    for (int i = 0; i < CATEGORY_MAX; ++i) {
        s.SetText(PS_CATEGORIES, "", i);
        s.SetNumber(PS_CATEGORY_MIN_KB, 0, i);
        s.SetNumber(PS_CATEGORY_MAX_KB, 0, i);
    }
    // A kind outside 0 to 5, such as a negative one when no radio was chosen, falls back to the
    // browsable copy, which also keeps the table index in range.
    const int kind = c.kind >= 0 && c.kind < 6 ? c.kind : WIZ_BROWSABLE_COPY;
    const KindSettings& k = kKinds[kind];
    s.SetNumber(PS_ALWAYS_SAVE_HTML, k.alwaysHtml);
    s.SetNumber(PS_LOCALIZE_ALL, k.localize);
    s.SetNumber(PS_UNRETRIEVED_LINKS, k.unretrieved);
    s.SetNumber(PS_REPLICATE_DIRS, k.replicate);
    s.SetNumber(PS_NAMES_ONLY, k.namesOnly);

    if (kind == WIZ_KNOWN_FILES) {
        s.SetFlag(PS_RETRIEVAL_MODE, false);
        s.SetFlag(PS_EMBEDDED, false);
        s.SetFlag(PS_BACKGROUNDS, false);
        s.SetNumber(PS_SIZE_LIMIT_KB, 0);
        // Each line becomes a starting address of its own with depth 0. Step 3 is not shown for
        // this kind, so its choices, account and password are not used.
        for (const std::string& line : WizardAddressLines(c.addressList)) {
            CStartAddrData carrier;
            carrier.m_boundary = 0;
            carrier.m_depth = 0;
            carrier.m_extDepth = 0;
            carrier.m_address = Text(line);
            doc.AddStartingAddress(carrier);
        }
        return;
    }

    if (k.fileChoice) {
        ApplyFileChoice(s, kind, c.fileChoice);
    } else {
        s.SetFlag(PS_RETRIEVAL_MODE, true);
        s.SetFlag(PS_EMBEDDED, true);
        s.SetFlag(PS_BACKGROUNDS, true);
        // The loop stops at the shorter of the two limits. strnlen bounds the read because an
        // entry that fills all CATEGORY_TEXT bytes has no closing zero.
        for (int i = 0; i < c.categories.count && i < CATEGORY_MAX; ++i) {
            s.SetText(PS_CATEGORIES,
                      std::string(c.categories.entries[i], strnlen(c.categories.entries[i], CATEGORY_TEXT)).c_str(), i);
            s.SetNumber(PS_CATEGORY_MIN_KB, c.categories.minimum[i], i);
            s.SetNumber(PS_CATEGORY_MAX_KB, c.categories.maximum[i], i);
        }
    }
    if (kind == WIZ_KEYWORD_SEARCH)
        s.SetKeywords(c.keywords.c_str());

    // The boundary mode comes from the kind, for example 2 for exploring linked sites. The cast
    // keeps the depth's value, since step 2 has held it to DEPTH_MAX.
    CStartAddrData carrier;
    carrier.m_boundary = k.boundary;
    carrier.m_address = Text(c.address);
    carrier.m_depth = static_cast<int32_t>(c.depth);
    carrier.m_extDepth = 0;
    carrier.m_account = Text(c.account);
    carrier.m_password = Text(c.password);
    doc.AddStartingAddress(carrier);
}

// ---- The steps' common part ----

CWizPage::CWizPage(uint32_t templateId, CWizSheet& sheet) : CPropertyPage(templateId), m_wizard(sheet)
{
}

CWizardChoices& CWizPage::Choices()
{
    return m_wizard.m_choices;
}

bool CWizPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // m_titleFont must be set by now; step 1 does that before it calls this method.
    if (QWidget* heading = GetDlgItem(IDC_WIZ_HEADING))
        heading->setFont(m_wizard.m_titleFont);
    return true;
}

// ---- Step 1 ----

CWizPage1::CWizPage1(CWizSheet& sheet) : CWizPage(IDD_WIZ_STEP1, sheet)
{
}

void CWizPage1::DoDataExchange(CDataExchange& dx)
{
    DDX_Radio(dx, IDC_WIZ_KIND, Choices().kind);
}

bool CWizPage1::OnInitDialog()
{
    // The title font of every step comes from this step's heading.
    QFont font(QStringLiteral("Times New Roman"));
    if (QWidget* heading = GetDlgItem(IDC_WIZ_HEADING))
        font = heading->font();
    font.setPointSize(10);
    font.setBold(true);
    m_wizard.m_titleFont = font;
    // The base call comes last here because it is what applies m_titleFont, set just above, to the
    // heading.
    return CWizPage::OnInitDialog();
}

bool CWizPage1::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return CWizPage::OnSetActive();
}

bool CWizPage1::OnKillActive()
{
    if (!CWizPage::OnKillActive())
        return false;
    // The kind is read only once the base class has agreed to leave the page. For these three
    // kinds the file choice goes back to 3, "everything", each time step 1 is left, so returning
    // here and going on drops an earlier choice.
    const int kind = Choices().kind;
    if (kind == WIZ_BROWSABLE_COPY || kind == WIZ_DUPLICATE_SITE || kind == WIZ_EXPLORE_LINKED)
        Choices().fileChoice = 3;
    return true;
}

// ---- Step 2 ----

CWizPage2::CWizPage2(CWizSheet& sheet) : CWizPage(IDD_WIZ_STEP2, sheet)
{
}

void CWizPage2::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_WIZ_ADDRESS, Choices().address);
    DDX_Text(dx, IDC_WIZ_LIST, Choices().addressList);
    DDX_Text(dx, IDC_WIZ_DEPTH, Choices().depth);
    DDV_MinMaxUInt(dx, Choices().depth, 0, CStartAddrData::DEPTH_MAX);
}

// The controls are chosen on each activation and not once at the start, because the user may go
// back and pick another kind. One page serves both forms: a single address with a depth, or a list
// of addresses.
bool CWizPage2::OnSetActive()
{
    const bool list = Choices().kind == WIZ_KNOWN_FILES;
    for (uint32_t id : {IDC_WIZ_ADDRESS_NOTE, IDC_WIZ_DEPTH_QUESTION, IDC_WIZ_DEPTH_BEFORE, IDC_WIZ_DEPTH_AFTER,
                        IDC_WIZ_ADDRESS, IDC_WIZ_DEPTH})
        ShowItem(id, !list);
    ShowItem(IDC_WIZ_LIST_NOTE, list);
    ShowItem(IDC_WIZ_LIST, list);
    SetDlgItemText(IDC_WIZ_HEADING, LoadResText(list ? IDS_FILES_TO_RETRIEVE : IDS_STARTING_ADDRESS));
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CWizPage::OnSetActive();
}

// The result steers the sheet: -1 stays on this page, 0 goes on to the next one, and a template id
// jumps to that page.
int CWizPage2::OnWizardNext()
{
    if (!UpdateData(true))
        return -1;
    if (Choices().kind == WIZ_KNOWN_FILES) {
        if (WizardAddressLines(Choices().addressList).empty()) {
            AfxMessageBox(IDS_NEED_ADDRESS, MB_OK);
            return -1;
        }
        return IDD_WIZ_STEP4; // no step 3 for known files
    }
    if (!AddressAccepted(Choices().address)) {
        AfxMessageBox(IDS_NEED_ADDRESS, MB_OK);
        return -1;
    }
    return 0;
}

// ---- Step 3 ----

CWizPage3::CWizPage3(CWizSheet& sheet)
    : CWizPage(IDD_WIZ_STEP3, sheet),
      m_editor(*this, sheet.m_choices.categories, IDC_CAT_LIST, IDC_CAT_ADD, IDC_CAT_EDIT, IDC_WIZ_CAT_DELETE)
{
}

void CWizPage3::DoDataExchange(CDataExchange& dx)
{
    CWizardChoices& c = Choices();
    DDX_Radio(dx, IDC_WIZ_CHOICE, c.fileChoice);
    DDX_Text(dx, IDC_WIZ_ACCOUNT, c.account);
    DDV_MaxChars(dx, c.account, CStartAddrData::ACCOUNT_MAX);
    DDX_Text(dx, IDC_WIZ_PASSWORD, c.password);
    DDV_MaxChars(dx, c.password, CStartAddrData::PASSWORD_MAX);
    DDX_Text(dx, IDC_WIZ_KEYWORDS, c.keywords);
}

// The editor is given its column widths once, here; OnSetActive then shows or hides it to suit the
// kind.
bool CWizPage3::OnInitDialog()
{
    static const int kWidths[4] = {60, 145, 35, 35};
    m_editor.Initialize(kWidths);
    return CWizPage::OnInitDialog();
}

bool CWizPage3::OnSetActive()
{
    CWizardChoices& c = Choices();
    // An account and password written into the address move into this step's fields.
    if (c.address.find('@') != std::string::npos) {
        // The carrier is a scratch object: SetAddress moves the account and password into it and
        // leaves the rest of the address in text. This comes before the base class's OnSetActive,
        // so the page becomes active with the split values already among the choices.
        CStartAddrData carrier;
        CString text = Text(c.address);
        carrier.SetAddress(text);
        c.address = Bytes(text);
        c.account = Bytes(carrier.m_account);
        c.password = Bytes(carrier.m_password);
    }
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    CWizPage::OnSetActive();

    const int kind = c.kind;
    const bool radios = kind != WIZ_FILE_SEARCH && kind != WIZ_KEYWORD_SEARCH;
    const bool list = kind == WIZ_FILE_SEARCH;
    // Kinds 0 to 3 take the heading at the same offset. The keyword search is kind 5 but takes
    // offset 4, because known files, kind 4, pass over this step and have no heading.
    const uint32_t heading = kind == WIZ_KEYWORD_SEARCH                ? IDS_HEADING_BROWSABLE + 4
                             : kind >= 0 && kind <= WIZ_EXPLORE_LINKED ? IDS_HEADING_BROWSABLE + kind
                                                                       : IDS_HEADING_BROWSABLE;
    SetDlgItemText(IDC_WIZ_CHOICE_HEADING, LoadResText(heading));
    // The first three captions are consecutive strings counted from here, so radio 1 loads first +
    // 1. The fourth, "everything", is the same for both sets.
    const uint32_t first = kind == WIZ_EXPLORE_LINKED ? IDS_CHOICE_TEXT : IDS_CHOICE_JUST_TEXT;
    for (uint32_t i = 0; i < 4; ++i) {
        SetDlgItemText(IDC_WIZ_CHOICE + i, LoadResText(i == 3 ? IDS_CHOICE_EVERYTHING : first + i));
        ShowItem(IDC_WIZ_CHOICE + i, radios);
    }
    for (uint32_t id : {IDC_CAT_LIST, IDC_CAT_ADD, IDC_CAT_EDIT, IDC_WIZ_CAT_DELETE})
        ShowItem(id, list);
    m_editor.Enable(list);
    ShowItem(IDC_WIZ_KEYWORDS, kind == WIZ_KEYWORD_SEARCH);
    ShowItem(IDC_WIZ_NAMES_NOTE, kind == WIZ_EXPLORE_LINKED);
    return true;
}

int CWizPage3::OnWizardNext()
{
    if (!UpdateData(true))
        return -1;
    // The file search takes its categories from the user's list alone, so an empty list is refused
    // here.
    if (Choices().kind == WIZ_FILE_SEARCH && Choices().categories.count == 0) {
        AfxMessageBox(IDS_NEED_CATEGORY, MB_OK);
        return -1;
    }
    return 0;
}

bool CWizPage3::OnCommand(uint32_t id, int code)
{
    return m_editor.OnCommand(id, code);
}

// ---- Step 4 ----

CWizPage4::CWizPage4(CWizSheet& sheet) : CWizPage(IDD_WIZ_STEP4, sheet)
{
}

// Finds the sentence by its text, measures the words before the gap and moves the icon there.
// Without a matching label or icon nothing is moved.
bool CWizPage4::OnInitDialog()
{
    CWizPage::OnInitDialog();
    // The Start button's picture stands in the gap its sentence leaves for it.
    QWidget* icon = GetDlgItem(IDC_WIZ_START_ICON);
    QLabel* sentence = nullptr;
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("Start (")))
            sentence = label;
    if (icon && sentence) {
        const QFontMetrics fm(sentence->font());
        // This must match the label's wording up to the gap, since its width gives the icon's
        // horizontal place.
        const QString before = QStringLiteral("When you're ready to run the project, press the Start (");
        const int gap = fm.horizontalAdvance(QStringLiteral("      "));
        // The icon is at most 16 pixels and no taller than the line, then centred both ways: with
        // a gap of 24 and a line height of 20 it is 16 wide and shifts by 4 across and 2 down.
        const int size = std::min(16, fm.height());
        icon->setGeometry(sentence->x() + fm.horizontalAdvance(before) + (gap - size) / 2,
                          sentence->y() + (fm.height() - size) / 2, size, size);
        if (auto* picture = qobject_cast<QLabel*>(icon))
            picture->setPixmap(
                LoadIconPixmap(ID_PROJECT_START).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return true;
}

bool CWizPage4::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CWizPage::OnSetActive();
}

// Mirrors the jump in step 2: known files go straight back to step 2, other kinds to the page
// before.
int CWizPage4::OnWizardBack()
{
    return Choices().kind == WIZ_KNOWN_FILES ? static_cast<int>(IDD_WIZ_STEP2) : 0;
}

// ---- The sheet ----

CWizSheet::CWizSheet(QWidget* parent)
    : CPropertySheet(LoadResString(IDS_WIZARD), parent), m_page1(*this), m_page2(*this), m_page3(*this), m_page4(*this)
{
    SetWizardMode();
    // The order of these calls is the order of the steps, on which a result of 0 from OnWizardNext
    // or OnWizardBack relies.
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
    AddPage(&m_page4);
}

CWizSheet::~CWizSheet() = default;

bool RunNewProjectWizard(CQuarnDoc& doc, std::string& address)
{
    CWizSheet wizard;
    // Set before DoModal so that step 2 opens with a depth of 3.
    wizard.m_choices.depth = 3;
    if (wizard.DoModal() != ID_WIZFINISH)
        return false;
    ApplyWizardChoices(doc, wizard.m_choices);
    // This is step 2's single address field; addresses entered as a list for known files are not
    // passed back through it.
    address = wizard.m_choices.address;
    return true;
}
