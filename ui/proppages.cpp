/*
 * Backs the pages of the settings sheet, whose controls and values meet in a CPropValues.
 * DoDataExchange moves the rows of a page's template between the two, and a click that changes
 * what may be edited goes through ReadAndEnable, which reads the controls and then greys or
 * ungreys the dependent ones. That path leaves the document's settings alone; CPropPage6's relink
 * stores rows at once, and CPropPage4 can run the clear command. The pages hold references to the
 * values and the context, so both must outlive them.
 */
#include "ui/proppages.h"

#include "core/base/buf.h"
#include "core/base/textutil.h"
#include "platform/datetime.h"
#include "platform/gui/ddx.h"
#include "platform/gui/msgbox.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "ui/propids.h"

namespace
{

std::string Bytes(const CBuf& buf)
{
    // A null data pointer must not reach the std::string constructor; it gives an empty string
    // instead.
    return buf.GetData() ? std::string(buf.GetData(), static_cast<size_t>(buf.GetLength())) : std::string();
}

std::string Bytes(const CString& text)
{
    return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

} // namespace

std::string SummaryTitleText(const CQuarnDoc& doc)
{
    return Bytes(FormatBuf(QuarnString(IDS_PROJECT_TITLE), doc.GetTitleNoExt()));
}

std::string SummaryCountsText(CQuarnDoc& doc)
{
    const CProjectSettings& s = doc.m_settings;
    // The order must match the caption lines of the Summary template: pages read, files retrieved,
    // bytes received, database size, starting addresses. Captions and numbers sit in two separate
    // labels and pair up by line only.
    const DWORD numbers[5] = {s.GetNumber(PS_PAGES_READ), s.GetNumber(PS_FILES_RETRIEVED),
                              s.GetNumber(PS_BYTES_RECEIVED), static_cast<DWORD>(doc.m_db.GetRecordCount()),
                              static_cast<DWORD>(doc.m_db.StartAddrs().GetCount())};
    std::string text;
    for (int i = 0; i < 5; ++i) {
        if (i)
            text += '\n';
        text += std::to_string(numbers[i]);
    }
    return text;
}

std::string SummaryLastRunText(const CQuarnDoc& doc)
{
    const DWORD lastRun = doc.m_settings.GetNumber(PS_LAST_START);
    if (lastRun == 0)
        return QuarnString(IDS_NEVER_RUN);
    // Widening from the unsigned DWORD keeps values above 2147483647 positive.
    return Bytes(CTime(static_cast<int64_t>(lastRun)).Format(QuarnString(IDS_LAST_RUN)));
}

// ---- The pages' common part ----

CSettingsPage::CSettingsPage(uint32_t templateId, CPropValues& values, CPropSheetContext& context)
    : CPropertyPage(templateId), m_values(values), m_context(context)
{
}

void CSettingsPage::DoDataExchange(CDataExchange& dx)
{
    m_values.Exchange(dx, TemplateId());
}

bool CSettingsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The rules read the ticks, so they run only after the base class's initialisation.
    ApplyEnabling();
    return true;
}

void CSettingsPage::ReadAndEnable()
{
    // The result is not looked at: the rules apply even when a control's content fails to read.
    UpdateData(true);
    ApplyEnabling();
}

// ---- File Retrieval ----

CPropPage1::CPropPage1(CPropValues& values, CPropSheetContext& context)
    : CSettingsPage(IDD_PAGE_RETRIEVAL, values, context),
      m_editor(*this, values.m_categories, IDC_CAT_LIST, IDC_CAT_ADD, IDC_CAT_EDIT, IDC_CAT_DELETE)
{
}

bool CPropPage1::OnInitDialog()
{
    static const int kWidths[4] = {80, 190, 40, 40};
    // The list must be set up first, because the base call ends in ApplyEnabling, which already
    // uses m_editor.
    m_editor.Initialize(kWidths);
    return CSettingsPage::OnInitDialog();
}

void CPropPage1::ApplyEnabling()
{
    const bool listed = Ticked(IDC_RET_LISTED);
    m_editor.Enable(listed);
    // The two modes exclude each other: the category list serves one, the single size limit the
    // other.
    EnableItem(IDC_RET_SIZE_LIMIT, !listed);
}

bool CPropPage1::OnCommand(uint32_t id, int code)
{
    if (code == BN_CLICKED && (id == IDC_RET_ALL || id == IDC_RET_LISTED)) {
        ReadAndEnable();
        return true;
    }
    if (code == BN_CLICKED && id == IDC_RET_APPLETS)
        return true;
    return m_editor.OnCommand(id, code);
}

// ---- Exploration ----

CPropPage2::CPropPage2(CPropValues& values, CPropSheetContext& context)
    : CSettingsPage(IDD_PAGE_EXPLORATION, values, context)
{
}

void CPropPage2::ApplyEnabling()
{
    EnableItem(IDC_EXP_PROBE_STEP, Ticked(IDC_EXP_IMAGE_MAPS));
}

bool CPropPage2::OnCommand(uint32_t id, int code)
{
    if (code == BN_CLICKED && id == IDC_EXP_IMAGE_MAPS) {
        ReadAndEnable();
        return true;
    }
    return false;
}

// ---- Exclusions ----

CPropPage3::CPropPage3(CPropValues& values, CPropSheetContext& context)
    : CSettingsPage(IDD_PAGE_EXCLUSIONS, values, context)
{
}

// ---- Summary ----

CPropPage4::CPropPage4(CPropValues& values, CPropSheetContext& context)
    : CSettingsPage(IDD_PAGE_SUMMARY, values, context)
{
}

bool CPropPage4::OnInitDialog()
{
    // The three texts must be in the members before the page is initialised; here they are only
    // copied to the controls.
    SetDlgItemText(IDC_SUM_TITLE, m_title);
    SetDlgItemText(IDC_SUM_COUNTS, m_counts);
    SetDlgItemText(IDC_SUM_LAST_RUN, m_lastRun);
    return CSettingsPage::OnInitDialog();
}

void CPropPage4::ApplyEnabling()
{
    EnableItem(IDC_SUM_INTERVAL, Ticked(IDC_SUM_AUTOSAVE));
    CQuarnDoc* doc = m_context.doc;
    EnableItem(IDC_SUM_CLEAR, doc && !doc->IsRunning() && doc->m_db.GetRecordCount() > 0);
}

bool CPropPage4::OnCommand(uint32_t id, int code)
{
    if (code != BN_CLICKED)
        return false;
    if (id == IDC_SUM_AUTOSAVE) {
        ReadAndEnable();
        return true;
    }
    if (id == IDC_SUM_CLEAR) {
        if (m_context.clearDatabase)
            m_context.clearDatabase();
        // The clear command may have been declined, so the counts are read afresh from the
        // document rather than set to zero. ApplyEnabling comes last to grey the button once no
        // record is left.
        if (m_context.doc) {
            m_counts = SummaryCountsText(*m_context.doc);
            SetDlgItemText(IDC_SUM_COUNTS, m_counts);
        }
        UpdateData(false);
        ApplyEnabling();
        return true;
    }
    return false;
}

// ---- Advanced ----

CPropPage5::CPropPage5(CPropValues& values, CPropSheetContext& context)
    : CSettingsPage(IDD_PAGE_ADVANCED, values, context)
{
}

void CPropPage5::ApplyEnabling()
{
    EnableItem(IDC_ADV_TIME_LIMIT, Ticked(IDC_ADV_TIME_LIMIT_ON));
    EnableItem(IDC_ADV_RESTART_DELAY, Ticked(IDC_ADV_CONTINUOUSLY));
    EnableItem(IDC_ADV_MATCH_FOLDER_PATH, Ticked(IDC_ADV_MATCH_FOLDER));
}

bool CPropPage5::OnCommand(uint32_t id, int code)
{
    if (code == BN_CLICKED &&
        (id == IDC_ADV_TIME_LIMIT_ON || id == IDC_ADV_CONTINUOUSLY || id == IDC_ADV_MATCH_FOLDER)) {
        ReadAndEnable();
        return true;
    }
    return false;
}

// ---- Browsing/Mirroring ----

CPropPage6::CPropPage6(CPropValues& values, CPropSheetContext& context)
    : CSettingsPage(IDD_PAGE_BROWSING, values, context)
{
}

void CPropPage6::ApplyEnabling()
{
    const bool localize = Ticked(IDC_BRW_LOCALIZE);
    for (uint32_t id : {IDC_BRW_UNRETRIEVED_GROUP, IDC_BRW_LINK_MESSAGE, IDC_BRW_LINK_INTERNET, IDC_BRW_LINK_PLACE,
                        IDC_BRW_SHORT_NAMES})
        EnableItem(id, localize);
    EnableItem(IDC_BRW_RELINK, m_context.doc && !m_context.doc->IsRunning());
}

bool CPropPage6::OnCommand(uint32_t id, int code)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_BRW_LOCALIZE:
        ReadAndEnable();
        return true;
    case IDC_BRW_REPLICATE:
        OnReplicate();
        return true;
    case IDC_BRW_RELINK:
        OnRelinkNow();
        return true;
    default:
        return false;
    }
}

void CPropPage6::OnReplicate()
{
    UpdateData(true);
    CQuarnDoc* doc = m_context.doc;
    // A project that holds no more records than starting addresses has found nothing beyond them,
    // so the change goes through without a warning.
    if (!doc || doc->m_db.GetRecordCount() <= doc->m_db.StartAddrs().GetCount())
        return;
    if (AfxMessageBox(IDS_REPLICATE_WARNING, MB_OKCANCEL | MB_ICONWARNING) == IDOK)
        return;
    // The click had already changed the box and UpdateData(true) read it, so a refusal flips both
    // back: a new tick read as 1 returns to 0, a removed one goes from 0 to 1.
    XferValue& replicate = Value(IDC_BRW_REPLICATE);
    replicate.number = replicate.number ? 0 : 1;
    CheckDlgButton(IDC_BRW_REPLICATE, replicate.number);
}

void CPropPage6::OnRelinkNow()
{
    CQuarnDoc* doc = m_context.doc;
    // The state is tested again because the button's enabling is worked out only at initialisation
    // and after a click on the localize box.
    if (!doc || doc->IsRunning() || !UpdateData(true))
        return;
    // The five values are stored at once, as the relink reads them, in the order OK stores them;
    // a changed file-name option moves the stored files to their new names before any page is
    // relinked, so that links and files agree. A Cancel of the moving relinks nothing. The
    // project is marked modified: what is stored here stays, whatever the sheet's end.
    for (uint32_t id : {IDC_BRW_REPLICATE, IDC_BRW_LOCALIZE, IDC_BRW_LINK_MESSAGE, IDC_BRW_SHORT_NAMES})
        m_values.StoreRow(TransferRow(IDD_PAGE_BROWSING, id), doc->m_settings);
    doc->SetModifiedFlag();
    // Deals with the fifth value, the file-name option. The modified flag is set before it, so
    // stopping here still leaves the project marked.
    if (!ApplyBrowserNames(*doc, m_values))
        return;
    if (m_context.relinkAll)
        m_context.relinkAll();
}

// ---- Netiquette ----

CPropPage7::CPropPage7(CPropValues& values, CPropSheetContext& context)
    : CSettingsPage(IDD_PAGE_NETIQUETTE, values, context)
{
}

void CPropPage7::ApplyEnabling()
{
    EnableItem(IDC_NET_IE_VERSION, Ticked(IDC_NET_IE));
    EnableItem(IDC_NET_NETSCAPE_VERSION, Ticked(IDC_NET_NETSCAPE));
    EnableItem(IDC_NET_CUSTOM_TEXT, Ticked(IDC_NET_CUSTOM));
}

bool CPropPage7::OnCommand(uint32_t id, int code)
{
    if (code != BN_CLICKED)
        return false;
    // A range test, so the ids from IDC_NET_ANONYMOUS to IDC_NET_CUSTOM must belong to the
    // identity radio buttons and to no other control that is clicked.
    if (id >= IDC_NET_ANONYMOUS && id <= IDC_NET_CUSTOM) {
        ReadAndEnable();
        return true;
    }
    if (id == IDC_NET_ROBOTS) {
        // The note appears only when the tick is taken away; setting it stays silent.
        UpdateData(true);
        if (!Ticked(IDC_NET_ROBOTS))
            AfxMessageBox(IDS_ROBOTS_NOTE, MB_OK);
        return true;
    }
    return false;
}
