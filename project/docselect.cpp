// CQuarnDoc: the glue between address records and the tree and file list, and the collection of
// the user's selection.
#include <cstring>
#include <vector>

#include "project/quarndoc.h"

namespace
{

// The server name from after its second dot from the end; a name with fewer dots whole.
const char* DomainOf(const char* host)
{
    int dots = 0;
    for (const char* p = host + std::strlen(host); p > host; --p) {
        if (p[-1] == '.' && ++dots == 2)
            return p;
    }
    return host;
}

// The governing starting address of a chain, looked up once: it walks the chain to the root,
// and every record of one chain shares that root.
struct ChainStart {
    bool known = false;
    const CStartAddr* start = nullptr;
};

// Reached across the boundary: another server (boundary modes below 5) or another domain.
bool IsExternalRecord(const CAddrRec& rec, ChainStart* chain = nullptr)
{
    if (rec.GetReferrerIndex() == ADDR_NONE)
        return false;
    const CAddrRec* referrer = rec.GetReferrer();
    if (!referrer || referrer == &rec)
        return false;
    ChainStart own;
    if (!chain)
        chain = &own;
    if (!chain->known) {
        chain->start = rec.GetStartAddr();
        chain->known = true;
    }
    const CStartAddr* start = chain->start;
    if (!start || start->GetBoundary() < 5)
        return rec.GetHostNumber() != referrer->GetHostNumber();
    return std::strcmp(DomainOf(rec.GetHost()), DomainOf(referrer->GetHost())) != 0;
}

// A root is its own gateway; otherwise the first record up from the referrer that is external
// or a root. The walk is bounded so that a damaged chain cannot hold it, and it looks up the
// starting address once, not at every step, which made loading a deep chain cubic.
const CAddrRec* GatewayOf(const CAddrRec& rec, int limit)
{
    if (rec.IsRoot())
        return &rec;
    const CAddrRec* r = rec.GetReferrer();
    ChainStart chain;
    for (int steps = 0; r && steps <= limit; ++steps) {
        if (r->IsRoot() || IsExternalRecord(*r, &chain))
            return r;
        const CAddrRec* next = r->GetReferrer();
        if (next == r)
            return r;
        r = next;
    }
    return r;
}

} // namespace

void CQuarnDoc::ShowInTree(CAddrRec& rec, bool selectFirst, bool sorted)
{
    if (rec.HasFlag(AF_IN_TREE | AF_HIDDEN))
        return;
    if (!rec.IsRoot()) {
        if (rec.GetTypeNumber() != 1 || rec.IsRedirect())
            return;
        WORD status = rec.GetStatus();
        if (status >= 400 && status <= 599 && !IsExternalRecord(rec))
            return;
    }
    rec.SetFlag(AF_IN_TREE, true);
    if (!m_tree)
        return;
    int parent = -1;
    if (!rec.IsRoot()) {
        const CAddrRec* gateway = GatewayOf(rec, m_db.GetRecordCount());
        parent = gateway ? gateway->GetIndex() : -1;
        if (parent == ADDR_NONE)
            parent = -1;
    }
    m_tree->InsertAddress(rec.GetIndex(), parent, rec.HasFlag(AF_DISABLED), sorted);
    if (selectFirst && m_tree->GetSelectedAddress() < 0)
        m_tree->SelectFirst();
}

void CQuarnDoc::RemoveFromTree(CAddrRec& rec)
{
    if (!rec.HasFlag(AF_IN_TREE) || !m_tree)
        return;
    m_tree->DeleteAddress(rec.GetIndex());
    rec.SetFlag(AF_IN_TREE, false);
}

void CQuarnDoc::ShowInFileList(CAddrRec& rec)
{
    if (rec.GetLinkKind() == 11 || rec.IsPlaceholder())
        return;
    rec.SetFlag(AF_NEW, true);
    if (!m_tree)
        return;
    int selected = m_tree->GetSelectedAddress();
    if (selected < 0 || !m_fileList)
        return;
    int index = rec.GetIndex();
    bool open = m_tree->IsSelectedOpen();
    if (selected == index || (open && rec.IsListedUnder(selected)))
        m_fileList->AddOrRedrawAddress(index, rec.GetContentClass(false));
    else if (!open && rec.IsDescendantOf(selected))
        m_fileList->AddOrRedrawAddress(index, rec.GetContentClass(true));
}

bool CQuarnDoc::CollectSelection(bool withListed)
{
    m_selection.SetCount(0);
    if (m_fileList && m_fileList->HasFocus()) {
        m_selectedTreeItem = -1;
        m_selectionPagesOnly = 1;
        std::vector<CDocFileList::Row> rows;
        m_fileList->GetSelectedRows(rows);
        for (const CDocFileList::Row& row : rows) {
            if (!m_db.GetRecord(row.index))
                continue;
            m_selection.Find(static_cast<DWORD>(row.index), true);
            if (row.image != 10 && row.image != 11)
                m_selectionPagesOnly = 0;
            else if (withListed)
                AddListedToSelection(row.index);
        }
    } else {
        if (!m_tree)
            return false;
        int selected = m_tree->GetSelectedAddress();
        if (!m_db.GetRecord(selected))
            return false;
        m_selectedTreeItem = selected;
        m_selection.Find(static_cast<DWORD>(selected), true);
        m_selectionPagesOnly = 1;
        if (withListed)
            AddListedToSelection(selected);
    }
    return m_selection.GetCount() > 0;
}

void CQuarnDoc::AddListedToSelection(int index)
{
    const CAddrRec* q = m_db.GetRecord(index);
    if (!q)
        return;
    const int count = m_db.GetRecordCount();
    const bool gateway = q->IsRoot() || IsExternalRecord(*q);
    const int children = q->GetChildren();
    int seen = 0;
    for (int i = index + 1; i < count; ++i) {
        if (gateway && seen >= children)
            break;
        const CAddrRec* r = m_db.GetRecord(i);
        if (r->GetReferrerIndex() == index)
            ++seen;
        if (r->IsListedUnder(index) || (gateway && GatewayOf(*r, count) == q))
            m_selection.Find(static_cast<DWORD>(i), true);
    }
}
