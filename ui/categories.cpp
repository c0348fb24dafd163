/*
 * Keeps a fixed-size list of file categories, each a "name TAB patterns" text with a smallest and
 * a largest size, and lets the user edit it on a dialog page. Load and Store copy the list from
 * and to the project settings, and Compact closes its gaps and sets the count, after which row k
 * of the control is entry k. CCategoryEditor turns clicks, menu commands and keys into changes of
 * the list, then updates the control, which fetches its cell texts from the list. Load does not
 * set the count, so Compact has to run before the list is shown or changed.
 */
#include "ui/categories.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/gui/ddx.h"
#include "platform/gui/guitext.h"
#include "platform/gui/listview.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/popupmenu.h"
#include "project/rawfield.h"
#include "project/settings.h"
#include "ui/propids.h"

// The order is fixed by the PRESET_ constants, which index this table: PRESET_AUDIO is 4, the
// fifth row. A text must fit an entry with its NUL, so 63 bytes at most; the longest here, Video,
// takes 54.
const CategoryPreset g_categoryPresets[6] = {
    {ID_CATEGORY_GRAPHICS, "Graphics\t*.jpg;*.jpeg;*.jpe;*.gif;*.xbm;*.png;*.bmp"},
    {ID_CATEGORY_TEXT, "Text\t*.htm; *.html; *.txt; *.shtm; *.shtml; *.asp"},
    {ID_CATEGORY_EXECUTABLE, "Executable\t*.exe; *.com"},
    {ID_CATEGORY_ARCHIVE, "Archive\t*.zip; *.arj; *.arc; *.lzh; *.rar"},
    {ID_CATEGORY_AUDIO, "Audio\t*.mp3;*.wav;*.mid;*.au;*.aif;*.ra;*.ram;*.wma"},
    {ID_CATEGORY_VIDEO, "Video\t*.avi;*.mov;*.mpg;*.mpe;*.mpeg;*.asf;*.asx;*.wmv"},
};

// Load and Store copy all entries with a single memcpy of the size of this side's array. If the
// settings' field had another count or width, that copy would run into neighbouring settings or
// shift every entry after the first.
static_assert(PS_CATEGORIES.count == CATEGORY_MAX && PS_CATEGORIES.width == CATEGORY_TEXT &&
                  PS_CATEGORY_MIN_KB.count == CATEGORY_MAX && PS_CATEGORY_MAX_KB.count == CATEGORY_MAX &&
                  PS_CATEGORY_MIN_KB.width == sizeof(DWORD),
              "the category list holds the settings' three arrays");

namespace
{

// The entry's text up to its NUL, never past its 64 bytes.
std::string EntryText(const char (&entry)[CATEGORY_TEXT])
{
    // The bytes come straight from the settings, so a NUL is not certain. An entry that fills all
    // 64 bytes is taken whole.
    const void* nul = std::memchr(entry, 0, CATEGORY_TEXT);
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - entry) : size_t{CATEGORY_TEXT};
    return std::string(entry, n);
}

void SetEntry(char (&entry)[CATEGORY_TEXT], const std::string& text)
{
    RawSetText(reinterpret_cast<BYTE*>(entry), RawField{0, CATEGORY_TEXT}, text.c_str());
}

QString SizeText(DWORD kilobytes)
{
    // Zero means no limit and shows as an empty cell.
    return kilobytes ? QString::number(kilobytes) : QString();
}

// The Delete key of the list.
class DeleteKeyFilter : public QObject
{
public:
    DeleteKeyFilter(QObject* parent, CCategoryEditor& editor) : QObject(parent), m_editor(editor) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            m_editor.OnDeleteKey();
            // The key press ends here, so the list control does not act on it as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Only a reference: the editor has to live as long as the list can receive keys.
    CCategoryEditor& m_editor;
};

} // namespace

std::string TrimWhiteSpace(const std::string& text)
{
    // The text kept is the range from b up to but not including e. For " a " b stops at 1 and e at
    // 2, which leaves "a"; for nothing but white space b reaches e and the result is empty.
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && IsSpace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

int PresetOfCommand(uint32_t command)
{
    for (int i = 0; i < 6; ++i)
        if (g_categoryPresets[i].command == command)
            return i;
    return -1;
}

DWORD CategorySizeFromText(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && IsSpace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // The negative side reaches one further, as in 32-bit two's complement.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    while (at < text.size() && IsDigit(static_cast<unsigned char>(text[at]))) {
        // Clamping after each digit keeps value at the limit however many digits follow, so the
        // multiplication cannot overflow 64 bits. "99999999999" ends as 2147483647.
        value = std::min(limit, value * 10 + (text[at++] - '0'));
    }
    // The conversion wraps a negative number modulo 2 to the 32nd: "-5" becomes 4294967291.
    return static_cast<DWORD>(negative ? -value : value);
}

// ---- FileCategoryList ----

void FileCategoryList::Load(const CProjectSettings& settings)
{
    std::memcpy(entries, settings.Raw() + PS_CATEGORIES.offset, sizeof entries);
    for (int i = 0; i < CATEGORY_MAX; ++i) {
        minimum[i] = settings.GetNumber(PS_CATEGORY_MIN_KB, i);
        maximum[i] = settings.GetNumber(PS_CATEGORY_MAX_KB, i);
    }
}

void FileCategoryList::Store(CProjectSettings& settings) const
{
    std::memcpy(settings.Raw() + PS_CATEGORIES.offset, entries, sizeof entries);
    for (int i = 0; i < CATEGORY_MAX; ++i) {
        settings.SetNumber(PS_CATEGORY_MIN_KB, minimum[i], i);
        settings.SetNumber(PS_CATEGORY_MAX_KB, maximum[i], i);
    }
}

void FileCategoryList::Compact()
{
    // used is the next place to fill and never passes i, so a move only overwrites places already
    // read. With entries at 0, 2 and 5, they end at 0, 1 and 2 and the count is 3.
    int used = 0;
    for (int i = 0; i < CATEGORY_MAX; ++i) {
        if (entries[i][0] == 0)
            continue;
        if (used != i) {
            std::memcpy(entries[used], entries[i], CATEGORY_TEXT);
            minimum[used] = minimum[i];
            maximum[used] = maximum[i];
        }
        ++used;
    }
    // Clears the old copies of entries that moved down, and the sizes of places whose text was
    // empty.
    for (int i = used; i < CATEGORY_MAX; ++i) {
        std::memset(entries[i], 0, CATEGORY_TEXT);
        minimum[i] = maximum[i] = 0;
    }
    count = used;
}

std::string FileCategoryList::Name(int i) const
{
    if (i < 0 || i >= CATEGORY_MAX)
        return std::string();
    const std::string text = EntryText(entries[i]);
    // Without a TAB find gives npos, and substr then returns the whole text as the name.
    return text.substr(0, text.find('\t'));
}

std::string FileCategoryList::Patterns(int i) const
{
    if (i < 0 || i >= CATEGORY_MAX)
        return std::string();
    const std::string text = EntryText(entries[i]);
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

bool FileCategoryList::AddPreset(int preset)
{
    if (IsFull() || preset < 0 || preset >= 6)
        return false;
    SetEntry(entries[count], g_categoryPresets[preset].text);
    minimum[count] = maximum[count] = 0;
    ++count;
    return true;
}

bool FileCategoryList::Set(int i, const std::string& description, const std::string& patterns,
                           const std::string& minText, const std::string& maxText)
{
    // i may equal count, which appends, but a larger i would leave a gap in the used places. When
    // the list is full, count is 16 and the last test refuses the append.
    if (i < 0 || i > count || i >= CATEGORY_MAX)
        return false;
    // The TAB is written even if both texts are blank, so the entry's first byte is not zero and
    // Compact still counts it as used.
    SetEntry(entries[i], TrimWhiteSpace(description) + '\t' + TrimWhiteSpace(patterns));
    minimum[i] = CategorySizeFromText(minText);
    maximum[i] = CategorySizeFromText(maxText);
    if (i == count)
        ++count;
    return true;
}

bool FileCategoryList::Delete(int i)
{
    if (i < 0 || i >= count)
        return false;
    // Shifts through to the end of the arrays, not just to count, so texts and sizes stay side by
    // side in every place.
    for (int k = i; k + 1 < CATEGORY_MAX; ++k) {
        std::memcpy(entries[k], entries[k + 1], CATEGORY_TEXT);
        minimum[k] = minimum[k + 1];
        maximum[k] = maximum[k + 1];
    }
    // The shift leaves the last place as it was; in a full list it would now repeat the entry
    // before it.
    std::memset(entries[CATEGORY_MAX - 1], 0, CATEGORY_TEXT);
    minimum[CATEGORY_MAX - 1] = maximum[CATEGORY_MAX - 1] = 0;
    --count;
    return true;
}

// ---- Edit File Type ----

CFileTypeDlg::CFileTypeDlg() : CDialog(IDD_FILE_TYPE)
{
}

void CFileTypeDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_FT_DESCRIPTION, m_description);
    // 12 characters, the TAB and 50 more make 63, which with the NUL is exactly one entry as long
    // as each character takes one byte.
    DDV_MaxChars(dx, m_description, 12);
    DDX_Text(dx, IDC_FT_PATTERNS, m_patterns);
    DDV_MaxChars(dx, m_patterns, 50);
    DDX_Text(dx, IDC_FT_MIN, m_minimum);
    DDX_Text(dx, IDC_FT_MAX, m_maximum);
}

// ---- The editor ----

CCategoryEditor::CCategoryEditor(CDialog& page, FileCategoryList& list, uint32_t listId, uint32_t addId,
                                 uint32_t editId, uint32_t deleteId)
    : m_page(page), m_list(list), m_listId(listId), m_addId(addId), m_editId(editId), m_deleteId(deleteId)
{
}

CListView* CCategoryEditor::List() const
{
    // Null if the page has no such control or it is of another class, so the callers test the
    // result before use.
    return dynamic_cast<CListView*>(m_page.GetDlgItem(m_listId));
}

void CCategoryEditor::Initialize(const int widths[4])
{
    CListView* list = List();
    if (list) {
        const uint32_t titles[4] = {IDS_COL_CATEGORY, IDS_COL_PATTERNS, IDS_COL_MIN, IDS_COL_MAX};
        for (int c = 0; c < 4; ++c)
            list->InsertColumn(c, LoadResString(titles[c]), c < 2 ? LVCFMT_LEFT : LVCFMT_RIGHT, widths[c]);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // The control asks for a cell's text through this function instead of keeping a copy, so a
        // changed entry needs only a redraw. Name and Patterns check the index themselves; the
        // sizes are read directly and need the test here. The function holds this, so the editor
        // must outlive its use by the list.
        list->SetCellTextSource([this](uint32_t i, int column) {
            const int entry = static_cast<int>(i);
            switch (column) {
            case 0:
                return BytesToDisplay(m_list.Name(entry));
            case 1:
                return BytesToDisplay(m_list.Patterns(entry));
            case 2:
                return entry < CATEGORY_MAX ? SizeText(m_list.minimum[entry]) : QString();
            default:
                return entry < CATEGORY_MAX ? SizeText(m_list.maximum[entry]) : QString();
            }
        });
        list->SetDoubleClickHandler([this](int) { OnDoubleClick(); });
        // The list is the filter's parent, so Qt deletes the filter together with it.
        list->installEventFilter(new DeleteKeyFilter(list, *this));
    }
    // Has to come before FillRows, which goes by the count that Compact sets.
    m_list.Compact();
    FillRows();
}

void CCategoryEditor::FillRows()
{
    CListView* list = List();
    if (!list)
        return;
    list->DeleteAllRows();
    for (int i = 0; i < m_list.count; ++i)
        list->InsertRowAt(i, static_cast<uint32_t>(i));
    list->Redraw();
}

void CCategoryEditor::ShowRow(int i, bool insert)
{
    CListView* list = List();
    if (!list)
        return;
    // An edited entry already has its row, and only an appended one needs a new row.
    if (insert)
        list->InsertRowAt(i, static_cast<uint32_t>(i));
    list->Redraw();
}

void CCategoryEditor::Enable(bool enable)
{
    for (uint32_t id : {m_listId, m_addId, m_editId, m_deleteId})
        m_page.EnableItem(id, enable);
}

bool CCategoryEditor::OnCommand(uint32_t id, int code)
{
    if (code != BN_CLICKED)
        return false;
    if (id == m_addId) {
        QWidget* button = m_page.GetDlgItem(m_addId);
        QMenu* menu = LoadMenuPopup(IDR_CATEGORY_MENU, 0);
        // The menu opens at the button's lower left corner, in screen coordinates.
        const QPoint anchor = button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint();
        const uint32_t chosen = TrackMenuPopup(menu, anchor);
        delete menu;
        // The choice goes to the page as a command of its own. The branches below for
        // ID_CATEGORY_USER and the presets act on it when the page passes it to OnCommand. Zero
        // means the menu closed without a choice, and nothing is sent.
        if (chosen)
            m_page.SendCommand(chosen);
        return true;
    }
    if (id == m_editId) {
        Edit(false);
        return true;
    }
    if (id == m_deleteId) {
        DeleteSelected();
        return true;
    }
    if (id == ID_CATEGORY_USER) {
        Edit(true);
        return true;
    }
    const int preset = PresetOfCommand(id);
    if (preset >= 0) {
        AddPreset(preset);
        return true;
    }
    return false;
}

void CCategoryEditor::OnDoubleClick()
{
    Edit(false);
}

void CCategoryEditor::OnDeleteKey()
{
    DeleteSelected();
}

void CCategoryEditor::AddPreset(int preset)
{
    if (m_list.IsFull()) {
        AfxMessageBox(IDS_CATEGORIES_FULL, MB_OK);
        return;
    }
    // Read before the call, because AddPreset raises the count; the old count is the new entry's
    // index and row.
    const int at = m_list.count;
    if (m_list.AddPreset(preset))
        ShowRow(at, true);
}

void CCategoryEditor::Edit(bool adding)
{
    // Set only while a new entry is being made: each way out of this method leaves it at 0.
    m_list.adding = adding ? 1 : 0;
    int target;
    CFileTypeDlg dlg;
    if (adding) {
        if (m_list.IsFull()) {
            m_list.adding = 0;
            AfxMessageBox(IDS_CATEGORIES_FULL, MB_OK);
            return;
        }
        // One past the last entry in use, which Set takes as an append. The count itself changes
        // only after OK, so a cancelled dialog leaves no blank entry.
        target = m_list.count;
    } else {
        CListView* list = List();
        target = list ? list->GetFirstSelectedRow() : -1;
        if (target < 0 || target >= m_list.count)
            return;
        dlg.m_description = TrimWhiteSpace(m_list.Name(target));
        dlg.m_patterns = TrimWhiteSpace(m_list.Patterns(target));
        // A missing limit appears here as "0", though its cell in the list is blank; "0" and an
        // emptied field both read back as 0.
        dlg.m_minimum = std::to_string(m_list.minimum[target]);
        dlg.m_maximum = std::to_string(m_list.maximum[target]);
    }
    const int result = dlg.DoModal();
    m_list.adding = 0;
    if (result != IDOK)
        return;
    if (m_list.Set(target, dlg.m_description, dlg.m_patterns, dlg.m_minimum, dlg.m_maximum))
        ShowRow(target, adding);
}

void CCategoryEditor::DeleteSelected()
{
    CListView* list = List();
    const int row = list ? list->GetFirstSelectedRow() : -1;
    if (row < 0 || !m_list.Delete(row))
        return;
    // Every entry after the deleted one has a new index, so all rows are built anew rather than
    // one removed.
    FillRows();
}
