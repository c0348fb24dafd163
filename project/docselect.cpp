// CQuarnDoc: the glue between address records and the tree and file list, and the collection of
// the user's selection.
#include <vector>

#include "project/admission.h"
#include "project/chaincache.h"
#include "project/quarndoc.h"

// Roots skip the type and status tests. Other records need type number 1 and must not be
// redirects.
void CQuarnDoc::ShowInTree(CAddrRec& rec, bool selectFirst, bool sorted)
{
    if (rec.HasFlag(AF_IN_TREE | AF_HIDDEN))
        return;
    if (!rec.IsRoot()) {
        if (rec.GetTypeNumber() != 1 || rec.IsRedirect())
            return;
        // An error status keeps a record out unless it is external: a 404 inside the project gets
        // no item, while a 404 on an external address does.
        WORD status = rec.GetStatus();
        if (status >= 400 && status <= 599 &&
            !(m_chainCache ? m_chainCache->IsExternal(rec) : admission::IsExternal(m_db, rec)))
            return;
    }
    // Set before the view is tested, so the flag is kept even in a document that has no tree.
    rec.SetFlag(AF_IN_TREE, true);
    if (!m_tree)
        return;
    // The item hangs under the record's gateway, taken from the chain cache when there is one.
    // Without a usable gateway the parent stays -1, which puts the item at the top level.
    int parent = -1;
    if (!rec.IsRoot()) {
        const CAddrRec* gateway = m_chainCache ? m_chainCache->GetGateway(rec) : admission::GetGateway(m_db, rec);
        parent = gateway ? gateway->GetIndex() : -1;
        if (parent == ADDR_NONE)
            parent = -1;
    }
    m_tree->InsertAddress(rec.GetIndex(), parent, rec.HasFlag(AF_DISABLED), sorted);
    if (selectFirst && m_tree->GetSelectedAddress() < 0)
        m_tree->SelectFirst();
}

// Clearing the flag lets ShowInTree insert the record again; AddStartingAddress calls the two in
// turn to move items under a new root.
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
    // Marked new before any view is consulted, so the mark does not depend on what is selected or
    // shown.
    rec.SetFlag(AF_NEW, true);
    if (!m_tree)
        return;
    int selected = m_tree->GetSelectedAddress();
    if (selected < 0 || !m_fileList)
        return;
    int index = rec.GetIndex();
    // Follows the same split as FillFolder. With node 5 selected and open, record 9 appears only
    // if it is listed under 5; with 5 closed, being anywhere below it is enough, and the content
    // class is asked for with true.
    bool open = m_tree->IsSelectedOpen();
    if (selected == index || (open && rec.IsListedUnder(selected)))
        m_fileList->AddOrRedrawAddress(index, rec.GetContentClass(false));
    else if (!open && rec.IsDescendantOf(selected))
        m_fileList->AddOrRedrawAddress(index, rec.GetContentClass(true));
}

// The file list is the source while it has the focus, otherwise the tree's selected item is. The
// old selection is emptied first, so a false return leaves m_selection empty.
bool CQuarnDoc::CollectSelection(bool withListed)
{
    m_selection.SetCount(0);
    if (m_fileList && m_fileList->HasFocus()) {
        m_selectedTreeItem = -1;
        m_selectionPagesOnly = 1;
        std::vector<CDocFileList::Row> rows;
        m_fileList->GetSelectedRows(rows);
        for (const CDocFileList::Row& row : rows) {
            // A row whose index no longer yields a record is passed over, so callers can look up
            // the collected indexes.
            if (!m_db.GetRecord(row.index))
                continue;
            m_selection.Find(static_cast<DWORD>(row.index), true);
            // One row without a page image is enough to clear the pages-only mark, and such a row
            // brings no listed records with it.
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

// Only records with a higher index than the given one are looked at.
void CQuarnDoc::AddListedToSelection(int index)
{
    const CAddrRec* q = m_db.GetRecord(index);
    if (!q)
        return;
    const int count = m_db.GetRecordCount();
    const bool gateway = q->IsRoot() || admission::IsExternal(m_db, *q);
    const int children = q->GetChildren();
    int seen = 0;
    for (int i = index + 1; i < count; ++i) {
        // For a root or external record the scan stops once as many records naming it as referrer
        // have passed as GetChildren reports: with 3 children, right after the third. For other
        // records it runs to the end.
        if (gateway && seen >= children)
            break;
        const CAddrRec* r = m_db.GetRecord(i);
        if (r->GetReferrerIndex() == index)
            ++seen;
        if (r->IsListedUnder(index) || (gateway && admission::GetGateway(m_db, *r) == q))
            m_selection.Find(static_cast<DWORD>(i), true);
    }
}

void CQuarnDoc::SetEnabled(int index, bool enable)
{
    CAddrRec* rec = m_db.GetRecord(index);
    if (!rec)
        return;
    if (m_fileList)
        m_fileList->SetAddressImage(index, enable ? 10 : 11);
    // The disabled flag equals enable only when the state is about to change, so the tree image is
    // left alone otherwise. The test needs the old flag and must stay ahead of the SetFlag below.
    if (m_tree && rec->HasFlag(AF_IN_TREE) && rec->HasFlag(AF_DISABLED) == enable)
        m_tree->SetAddressImage(index, enable ? 0 : 2);
    rec->SetFlag(AF_DISABLED, !enable);
    SetModifiedFlag();
}
