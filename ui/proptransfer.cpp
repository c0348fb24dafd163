/*
 * Moves the property values between the settings, the dialog controls and back, driven by one
 * table. Load fills a value per row from the settings, Exchange swaps a page's values with its
 * controls, and StoreStep writes the rows of one step back, so a plain new option mostly needs
 * just a new row. A row's kind selects the conversion in all three. ApplyProperties calls the
 * steps in a fixed order, because some of them compare the old settings with the new values before
 * overwriting them and then adjust the address records.
 */
#include "ui/proptransfer.h"

#include "platform/gui/ddx.h"
#include "project/addrrec.h"
#include "project/pagerename.h"
#include "project/quarndoc.h"
#include "ui/propids.h"

namespace
{

constexpr XferKind CHECK = XferKind::Check;
constexpr XferKind INVERTED = XferKind::CheckInverted;
constexpr XferKind RADIO = XferKind::Radio;
constexpr XferKind UNSIGNED = XferKind::Unsigned;
constexpr XferKind SIGNED = XferKind::Signed;
constexpr XferKind TEXT = XferKind::Text;

} // namespace

// In the order in which each page exchanges its controls.
const XferRow g_transferTable[] = {
    // Summary
    {IDD_PAGE_SUMMARY, IDC_SUM_AUTOSAVE, &PS_AUTOSAVE, CHECK, 1, 0, 0, 0, 0},
    {IDD_PAGE_SUMMARY, IDC_SUM_INTERVAL, &PS_AUTOSAVE_INTERVAL, UNSIGNED, 1, 0, 0, 0, 0},
    // File Retrieval
    {IDD_PAGE_RETRIEVAL, IDC_RET_ALL, &PS_RETRIEVAL_MODE, RADIO, 1, 0, 0, 0, 0},
    {IDD_PAGE_RETRIEVAL, IDC_RET_SIZE_LIMIT, &PS_SIZE_LIMIT_KB, UNSIGNED, 1, 0, 0, 0, 0},
    {IDD_PAGE_RETRIEVAL, IDC_CAT_LIST, &PS_CATEGORIES, XferKind::Categories, 1, 0, 0, 0, 0},
    {IDD_PAGE_RETRIEVAL, IDC_RET_EMBEDDED, &PS_EMBEDDED, CHECK, 1, 0, 0, 0, 0},
    {IDD_PAGE_RETRIEVAL, IDC_RET_BACKGROUNDS, &PS_BACKGROUNDS, CHECK, 1, 0, 0, 0, 0},
    {IDD_PAGE_RETRIEVAL, IDC_RET_APPLETS, &PS_APPLETS, CHECK, 1, 0, 0, 0, 0},
    {IDD_PAGE_RETRIEVAL, IDC_RET_NAMES_ONLY, &PS_NAMES_ONLY, CHECK, 1, 0, 0, 0, 0},
    // Browsing/Mirroring
    {IDD_PAGE_BROWSING, IDC_BRW_ALWAYS_HTML, &PS_ALWAYS_SAVE_HTML, CHECK, 1, 0, 0, 0, 0},
    {IDD_PAGE_BROWSING, IDC_BRW_REPLICATE, &PS_REPLICATE_DIRS, CHECK, 1, 0, 0, 0, 0},
    {IDD_PAGE_BROWSING, IDC_BRW_BROWSER_NAMES, &PS_BROWSER_NAMES, CHECK, 2, 0, 0, 0, 0},
    {IDD_PAGE_BROWSING, IDC_BRW_LOCALIZE, &PS_LOCALIZE_ALL, CHECK, 1, 0, 0, 0, 0},
    {IDD_PAGE_BROWSING, IDC_BRW_LINK_MESSAGE, &PS_UNRETRIEVED_LINKS, RADIO, 1, 0, 0, 0, 0},
    {IDD_PAGE_BROWSING, IDC_BRW_SHORT_NAMES, &PS_SHORT_NAMES, CHECK, 1, 0, 0, 0, 0},
    // Exploration
    {IDD_PAGE_EXPLORATION, IDC_EXP_IMAGE_MAPS, &PS_EXPLORE_IMAGE_MAPS, CHECK, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_PROBE_STEP, &PS_PROBE_STEP, UNSIGNED, 3, XF_RANGE, 2, 600, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_FRAMES, &PS_EXPLORE_FRAMES, CHECK, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_FORMS, &PS_EXPLORE_FORMS, CHECK, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_SCRIPTS, &PS_SCRIPTS_OFF, INVERTED, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_COOKIES, &PS_COOKIES_OFF, INVERTED, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_THREADS, &PS_CONNECTIONS, SIGNED, 3, XF_RANGE, 1, 10, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_TIMEOUT, &PS_INACTIVITY_SECONDS, UNSIGNED, 3, XF_RANGE, 60, 1200, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_DENIED, &PS_RETRIES_DENIED, SIGNED, 3, XF_RANGE, 0, 15, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_RETRIES_INCOMPLETE, &PS_RETRIES_INCOMPLETE, SIGNED, 3, XF_RANGE, 0, 15, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_GOOD, &PS_RECHECK, RADIO, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_HTML, &PS_UPDATE_HTML, CHECK, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_MAPS, &PS_UPDATE_IMAGE_MAPS, CHECK, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_EMBEDDED, &PS_UPDATE_EMBEDDED, CHECK, 3, 0, 0, 0, 0},
    {IDD_PAGE_EXPLORATION, IDC_EXP_UPDATE_OTHER, &PS_UPDATE_OTHER, CHECK, 3, 0, 0, 0, 0},
    // Exclusions
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_KEYWORDS, &PS_KEYWORDS, XferKind::Keywords, 4, 0, 0, 0, 0},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_MATCH_CASE, &PS_KEYWORDS_CASE, CHECK, 5, 0, 0, 0, 0},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_WHOLE_WORDS, &PS_KEYWORDS_WHOLE_WORDS, CHECK, 5, 0, 0, 0, 0},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_NAMES, &PS_EXCLUDED_NAMES, TEXT, 5, 0, 0, 0, 79},
    {IDD_PAGE_EXCLUSIONS, IDC_EXC_ADDRESSES, &PS_EXCLUDED_ADDRESSES, TEXT, 5, 0, 0, 0, 1187},
    // Netiquette
    {IDD_PAGE_NETIQUETTE, IDC_NET_DISPERSED, &PS_DOMAIN_DISPERSED, CHECK, 6, 0, 0, 0, 0},
    {IDD_PAGE_NETIQUETTE, IDC_NET_OVERLOAD, &PS_OVERLOAD_PROTECTION, CHECK, 6, 0, 0, 0, 0},
    {IDD_PAGE_NETIQUETTE, IDC_NET_ROBOTS, &PS_OBEY_ROBOTS, CHECK, 6, XF_ROBOTS, 0, 0, 0},
    {IDD_PAGE_NETIQUETTE, IDC_NET_WAIT, &PS_SERVER_WAIT, UNSIGNED, 6, XF_RANGE, 0, 600, 0},
    {IDD_PAGE_NETIQUETTE, IDC_NET_SLOW_SERVERS, &PS_WAIT_ALL_SERVERS, RADIO, 6, 0, 0, 0, 0},
    {IDD_PAGE_NETIQUETTE, IDC_NET_REFERER, &PS_REFERER, TEXT, 6, XF_NO_CONTROL_CHARS, 0, 0, 50},
    {IDD_PAGE_NETIQUETTE, IDC_NET_ANONYMOUS, &PS_USER_AGENT_MODE, RADIO, 6, 0, 0, 0, 0},
    {IDD_PAGE_NETIQUETTE, IDC_NET_IE_VERSION, &PS_IE_VERSION, TEXT, 6, XF_NO_CONTROL_CHARS, 0, 0, 11},
    {IDD_PAGE_NETIQUETTE, IDC_NET_NETSCAPE_VERSION, &PS_NETSCAPE_VERSION, TEXT, 6, XF_NO_CONTROL_CHARS, 0, 0, 11},
    {IDD_PAGE_NETIQUETTE, IDC_NET_CUSTOM_TEXT, &PS_CUSTOM_USER_AGENT, TEXT, 6, XF_NO_CONTROL_CHARS, 0, 0, 79},
    // Advanced; the content-matching group is hidden, and +1206 has no control at all.
    {IDD_PAGE_ADVANCED, IDC_ADV_START_ON_OPEN, &PS_START_ON_OPEN, CHECK, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_TIME_LIMIT_ON, &PS_TIME_LIMIT_ON, CHECK, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_TIME_LIMIT, &PS_TIME_LIMIT_MINUTES, UNSIGNED, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_CONTINUOUSLY, &PS_RUN_CONTINUOUSLY, CHECK, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_RESTART_DELAY, &PS_RESTART_DELAY, UNSIGNED, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_EXIT, &PS_EXIT_WHEN_DONE, CHECK, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_MATCH_PROJECT, &PS_MATCH_PROJECT, CHECK, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_MATCH_FOLDER, &PS_MATCH_FOLDER, CHECK, 7, 0, 0, 0, 0},
    {IDD_PAGE_ADVANCED, IDC_ADV_MATCH_FOLDER_PATH, &PS_MATCH_FOLDER_PATH, TEXT, 7, 0, 0, 0, 255},
    {IDD_PAGE_ADVANCED, 0, &PS_REMOVE_DEAD_FILES, XferKind::Carried, 7, 0, 0, 0, 0},
};
// Counted here because the array's size is known only after its definition; the header declares it
// without a bound.
const int g_transferRowCount = static_cast<int>(sizeof g_transferTable / sizeof g_transferTable[0]);

// The page is part of the key, and the first match wins, so a pair of page and control must occur
// once. The carried row has control 0 and can be found by that number on the Advanced page.
int TransferRow(uint32_t page, uint32_t control)
{
    for (int i = 0; i < g_transferRowCount; ++i)
        if (g_transferTable[i].page == page && g_transferTable[i].control == control)
            return i;
    return -1;
}

// Slot i of m_values belongs to row i of g_transferTable. All other methods index by that rule, so
// a caller of Values() must not resize or reorder the vector.
CPropValues::CPropValues() : m_values(static_cast<size_t>(g_transferRowCount))
{
}

XferValue& CPropValues::Value(uint32_t page, uint32_t control)
{
    // A pair that the table lacks yields this one static value, shared by all calls, so that a
    // reference can be returned at all. TransferRow tells the cases apart with -1.
    static XferValue none;
    const int row = TransferRow(page, control);
    return row < 0 ? none : m_values[static_cast<size_t>(row)];
}

const XferValue& CPropValues::Value(uint32_t page, uint32_t control) const
{
    // The cast is only for reuse: the other overload looks the row up and changes nothing in the
    // object.
    return const_cast<CPropValues*>(this)->Value(page, control);
}

void CPropValues::Load(const CProjectSettings& settings)
{
    for (int i = 0; i < g_transferRowCount; ++i) {
        const XferRow& row = g_transferTable[i];
        XferValue& v = m_values[static_cast<size_t>(i)];
        switch (row.kind) {
        case XferKind::Check:
        case XferKind::Radio:
        case XferKind::Signed:
        case XferKind::Carried:
            // The cast back to DWORD in StoreRow restores the same 32 bits, so a value the user
            // never touches survives the round trip.
            v.number = static_cast<int32_t>(settings.GetNumber(*row.field));
            break;
        case XferKind::CheckInverted:
            // The number holds the state of the box, not the stored flag: PS_COOKIES_OFF of 1
            // gives 0, a clear box, and StoreRow turns that 0 back into 1.
            v.number = settings.GetNumber(*row.field) == 0 ? 1 : 0;
            break;
        case XferKind::Unsigned:
            v.unsignedNumber = settings.GetNumber(*row.field);
            break;
        case XferKind::Text: {
            const CString text = settings.GetText(*row.field);
            v.text.assign(text.GetString(), static_cast<size_t>(text.GetLength()));
            break;
        }
        case XferKind::Keywords: {
            const CString text = settings.GetKeywords();
            v.text.assign(text.GetString(), static_cast<size_t>(text.GetLength()));
            break;
        }
        case XferKind::Categories:
            // The categories live in m_categories; this row's own slot in m_values stays at its
            // defaults.
            m_categories.Load(settings);
            break;
        }
    }
}

void CPropValues::StoreRow(int index, CProjectSettings& settings) const
{
    // An index of -1, as TransferRow returns for an unknown control, stores nothing.
    if (index < 0 || index >= g_transferRowCount)
        return;
    const XferRow& row = g_transferTable[index];
    const XferValue& v = m_values[static_cast<size_t>(index)];
    switch (row.kind) {
    case XferKind::Check:
    case XferKind::Radio:
    case XferKind::Signed:
    case XferKind::Carried:
        settings.SetNumber(*row.field, static_cast<DWORD>(v.number));
        break;
    case XferKind::CheckInverted:
        settings.SetNumber(*row.field, v.number == 0 ? 1 : 0);
        break;
    case XferKind::Unsigned:
        settings.SetNumber(*row.field, v.unsignedNumber);
        break;
    case XferKind::Text:
        // Trimming happens only on the way into the settings, so v.text itself keeps its outer
        // blanks. Keywords below are stored without it.
        settings.SetText(*row.field, TrimWhiteSpace(v.text).c_str());
        break;
    case XferKind::Keywords:
        settings.SetKeywords(v.text.c_str());
        break;
    case XferKind::Categories:
        m_categories.Store(settings);
        break;
    }
}

// Rows are chosen by step, not by page: step 1 spans three pages, while the Exclusions page is
// split between steps 4 and 5.
void CPropValues::StoreStep(int step, CProjectSettings& settings) const
{
    for (int i = 0; i < g_transferRowCount; ++i)
        if (g_transferTable[i].step == step)
            StoreRow(i, settings);
}

// The direction comes from dx: with m_bSaveAndValidate set, controls are read into the values,
// otherwise the values are shown. The settings are not touched in either direction.
void CPropValues::Exchange(CDataExchange& dx, uint32_t page)
{
    for (int i = 0; i < g_transferRowCount; ++i) {
        const XferRow& row = g_transferTable[i];
        // The carried row has no control to exchange with, so its loaded value stays as it is
        // until it is stored.
        if (row.page != page || row.control == 0)
            continue;
        XferValue& v = m_values[static_cast<size_t>(i)];
        switch (row.kind) {
        case XferKind::Check:
        case XferKind::CheckInverted:
            DDX_Check(dx, row.control, v.number);
            break;
        case XferKind::Radio: {
            // Reading a group with no button checked gives a negative index. With a stored choice
            // of 7 and three buttons, for example, the 7 is put back instead of -1 being stored.
            const int32_t kept = v.number;
            DDX_Radio(dx, row.control, v.number);
            if (dx.m_bSaveAndValidate && v.number < 0)
                v.number = kept;
            break;
        }
        case XferKind::Unsigned:
            DDX_Text(dx, row.control, v.unsignedNumber);
            // Each check follows its own transfer, so it judges the value just read. PS_PROBE_STEP
            // accepts 2 to 600; rows without XF_RANGE, such as PS_SIZE_LIMIT_KB, get no range
            // check here.
            if (row.flags & XF_RANGE)
                DDV_MinMaxUInt(dx, v.unsignedNumber, static_cast<uint32_t>(row.minimum),
                               static_cast<uint32_t>(row.maximum));
            break;
        case XferKind::Signed:
            DDX_Text(dx, row.control, v.number);
            if (row.flags & XF_RANGE)
                DDV_MinMaxInt(dx, v.number, row.minimum, row.maximum);
            break;
        case XferKind::Text:
            DDX_Text(dx, row.control, v.text);
            // The limit applies to the text before StoreRow trims it, so outer blanks still in
            // v.text count towards maxBytes.
            DDV_MaxChars(dx, v.text, row.maxBytes);
            if (row.flags & XF_NO_CONTROL_CHARS)
                DDV_NoControlChars(dx, v.text);
            break;
        case XferKind::Keywords:
            DDX_Text(dx, row.control, v.text);
            break;
        // The category row does have a control, but its contents are not an XferValue, so this
        // exchange passes over it.
        case XferKind::Categories:
        case XferKind::Carried:
            break;
        }
    }
}

// The file-name option is the sole row of step 2, and ApplyProperties never passes 2 to StoreStep.
// The choice goes through the renaming instead, whose result tells the caller whether to go on.
bool ApplyBrowserNames(CQuarnDoc& doc, const CPropValues& values)
{
    return RenameForBrowserNames(doc, values.Value(IDD_PAGE_BROWSING, IDC_BRW_BROWSER_NAMES).number != 0);
}

bool ApplyProperties(CQuarnDoc& doc, const CPropValues& values)
{
    CProjectSettings& settings = doc.m_settings;
    values.StoreStep(1, settings);
    // The settings of step 1 are already stored at this point and stay so when the renaming is
    // cancelled.
    if (!ApplyBrowserNames(doc, values))
        return false;
    values.StoreStep(3, settings);

    // Changed keywords (case counts) judge every page again.
    const std::string& keywords = values.Value(IDD_PAGE_EXCLUSIONS, IDC_EXC_KEYWORDS).text;
    // This must run before step 4, which overwrites the old keywords it compares with. The text is
    // compared untrimmed, so even an added trailing blank counts as a change and clears the flag
    // on all records.
    if (!(settings.GetKeywords() == CString(keywords.data(), static_cast<int>(keywords.size()))))
        for (int i = 0; i < doc.m_db.GetRecordCount(); ++i)
            if (CAddrRec* rec = doc.m_db.GetRecord(i))
                rec->SetFlag(AF_NO_KEYWORDS, false);
    values.StoreStep(4, settings);
    values.StoreStep(5, settings);

    // Robots obedience: turned off, what the robots files refused is considered again; turned on,
    // what they refused before is refused again.
    const bool wasObeyed = settings.GetNumber(PS_OBEY_ROBOTS) != 0;
    // The old setting was read just above, ahead of step 6; after that step both values would be
    // equal and the records would never be adjusted.
    const bool obeyed = values.Value(IDD_PAGE_NETIQUETTE, IDC_NET_ROBOTS).number != 0;
    if (wasObeyed != obeyed) {
        for (int i = 0; i < doc.m_db.GetRecordCount(); ++i) {
            CAddrRec* rec = doc.m_db.GetRecord(i);
            if (!rec)
                continue;
            // Turning obedience off resets the status but leaves AF_ROBOTS alone here. That flag
            // is what lets a later turning on find the refused records again, whatever status they
            // have by then. Records with another status are left as they are when it is turned
            // off.
            if (!obeyed && rec->GetStatus() == STATUS_ROBOTS)
                rec->SetStatus(0);
            else if (obeyed && rec->HasFlag(AF_ROBOTS))
                rec->SetStatus(STATUS_ROBOTS);
        }
    }
    values.StoreStep(6, settings);
    values.StoreStep(7, settings);
    // Reached only when all steps were carried out, and then set even if no value differs from
    // before.
    doc.SetModifiedFlag();
    return true;
}
