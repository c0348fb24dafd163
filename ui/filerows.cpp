/*
 * Turns project records into list cells, sort keys and a row order, and picks the records a tree
 * node lists. Cells and keys both start from RecordOf, and texts come from RowBytes;
 * CompareFileRows builds two keys and orders them by direction flags shared by the whole process.
 * CFolderWalk stands apart: its constructor checks the node, then repeated Step calls move one
 * cursor on and append rows until a call returns false, with IsBelowNode deciding for closed
 * nodes.
 */
#include "ui/filerows.h"

#include "platform/ascii.h"
#include "platform/datetime.h"
#include "platform/gui/guitext.h"
#include "project/quarndoc.h"

namespace
{

bool g_descending[FILE_COLUMNS] = {};

CAddrRec* RecordOf(int index)
{
    return g_pQuarnDoc && index >= 0 ? g_pQuarnDoc->m_db.GetRecord(index) : nullptr;
}

std::string Bytes(const CBuf& text)
{
    return std::string(text.GetData(), static_cast<size_t>(text.GetLength()));
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 from reaching ToLower as negative numbers
    // where char is signed.
    for (char& c : text)
        c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
    return text;
}

// The column's text as bytes; empty for a column that has none.
std::string RowBytes(CAddrRec& rec, int column)
{
    switch (column) {
    case 0:
        return Bytes(rec.GetLocalName());
    case 1:
        return rec.GetTypeName();
    case 2:
        return std::to_string(rec.GetSize());
    case 3:
        return rec.GetRetrievalTime() ? CTime(rec.GetRetrievalTime()).Format("%m/%d/%Y").GetString() : "";
    case 4:
        return Bytes(rec.GetUrlText());
    default:
        return std::string();
    }
}

} // namespace

QString FileRowText(int index, int column)
{
    CAddrRec* rec = RecordOf(index);
    if (!rec)
        return QString();
    CActiveAddrDb active(g_pQuarnDoc->m_db);
    return BytesToDisplay(RowBytes(*rec, column));
}

CFileRowKey FileRowKey(int index, int column)
{
    CFileRowKey key;
    CAddrRec* rec = RecordOf(index);
    if (!rec)
        return key;
    CActiveAddrDb active(g_pQuarnDoc->m_db);
    // Sizes and dates bypass RowBytes because its text would sort wrongly: "10" comes before "9",
    // and a month-first date goes by month before year.
    if (column == 2)
        key.number = rec->GetSize();
    else if (column == 3)
        key.number = rec->GetRetrievalTime();
    else
        key.text = Lower(RowBytes(*rec, column));
    return key;
}

int CompareFileRowKeys(const CFileRowKey& a, const CFileRowKey& b, int column)
{
    if (column == 2 || column == 3)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    const int c = a.text.compare(b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool FileSortDescending(int column)
{
    return column >= 0 && column < FILE_COLUMNS && g_descending[column];
}

void ToggleFileSortDescending(int column)
{
    if (column >= 0 && column < FILE_COLUMNS)
        g_descending[column] = !g_descending[column];
}

void ResetFileSortDirections()
{
    for (bool& flag : g_descending)
        flag = false;
}

int CompareFileRows(int a, int b, int column)
{
    const CFileRowKey ka = FileRowKey(a, column), kb = FileRowKey(b, column);
    // Descending swaps the operands, so equal rows still give 0.
    return FileSortDescending(column) ? CompareFileRowKeys(kb, ka, column) : CompareFileRowKeys(ka, kb, column);
}

CFolderWalk::CFolderWalk(CAddrDb& db, int node, bool open, bool onlyNew, bool keywords, int maxRecords)
    : m_db(db), m_node(node), m_open(open), m_onlyNew(onlyNew), m_keywords(keywords), m_max(maxRecords),
      m_valid(db.GetRecord(node) != nullptr), m_next(node), m_children(0)
{
    if (m_valid)
        m_children = db.GetRecord(node)->GetChildren();
}

// Below the node through referrers, with what each record up the chain was found to be kept: a
// walk over a deep chain looks at each record once.
bool CFolderWalk::IsBelowNode(int index)
{
    const int count = m_db.GetRecordCount();
    // Records added between two steps start as -1 here; answers already found stay.
    if (static_cast<int>(m_below.size()) < count)
        m_below.resize(static_cast<size_t>(count), -1);
    std::vector<int> path;
    int r = index;
    int8_t answer = 0;
    for (;;) {
        const int8_t known = m_below[static_cast<size_t>(r)];
        if (known == 0 || known == 1) {
            answer = known;
            break;
        }
        if (known == 2) // the chain loops without passing the node
            break;
        // 2 marks a record on the chain being climbed now. The loop at the end overwrites it, so
        // no 2 outlives the call.
        m_below[static_cast<size_t>(r)] = 2;
        path.push_back(r);
        const WORD referrer = m_db.GetRecord(r)->GetReferrerIndex();
        if (referrer == m_node) {
            answer = 1;
            break;
        }
        if (referrer == ADDR_NONE || referrer >= count)
            break;
        r = referrer;
    }
    // Everything climbed shares one answer. With node 5 and referrers leading from 9 to 7 to 5,
    // both 9 and 7 become 1, and a later climb from 8 through 7 stops at 7.
    for (int p : path)
        m_below[static_cast<size_t>(p)] = answer;
    return answer == 1;
}

// A call that returns false may still have appended rows, so the caller must take them. True means
// only that count records were used up; the end may show on the next call.
bool CFolderWalk::Step(int count, std::vector<CFolderRow>& rows)
{
    if (!m_valid || m_over)
        return false;
    CActiveAddrDb active(m_db);
    for (int done = 0; done < count; ++done) {
        if (m_next >= m_db.GetRecordCount() || m_walked >= m_max) {
            m_over = true;
            return false;
        }
        const int i = m_next++;
        ++m_walked;
        const CAddrRec& rec = *m_db.GetRecord(i);
        const WORD status = rec.GetStatus();
        bool listed = status >= 200 && status <= 299 && !rec.HasFlag(AF_DELETED) &&
                      (!m_onlyNew || rec.HasFlag(AF_NEW)) && rec.GetLinkKind() != 11 &&
                      (!m_keywords || !rec.HasFlag(AF_NO_KEYWORDS));
        if (listed && i != m_node)
            listed = m_open ? rec.IsListedUnder(m_node) : IsBelowNode(i);
        if (listed) {
            const bool page = rec.IsHtmlPage();
            rows.push_back({static_cast<uint32_t>(i), rec.GetContentClass(page && !m_open && i != m_node), page});
        }
        // Unlisted records count too, and the count comes after the push: with 3 children, the
        // fourth record naming the node ends an open walk but is already in rows if it was listed.
        if (rec.GetReferrerIndex() == m_node && ++m_linked > m_children && m_open) {
            m_over = true;
            return false;
        }
    }
    return true;
}
