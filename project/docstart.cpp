// CQuarnDoc: the starting addresses. Every way of adding one goes through AddStartingAddress
// (New Starting Address, Paste, Clear Database, the New Project Wizard), which takes the data in a
// CStartAddrData carrier (the Starting Address Properties dialog is one). Also here: editing a
// starting address, Copy Url and Paste with the program's own clipboard block, and enabling and
// disabling addresses.
//
// The clipboard block is the 390 bytes of a CStartAddr and 4 bytes that carry nothing. Its
// password field leaves the process zeroed: a paste into this process takes the password back
// from a cache kept here, keyed by the block; any other program gets none. A block that comes in
// is taken only at its full size, with every text's NUL forced and the boundary mode at most 7.
#include <cstring>
#include <string>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "project/quarndoc.h"
#include "project/startaddrdata.h"
#include "project/startstrings.h"

namespace
{

const int kClipboardBlockSize = CStartAddr::SIZE + 4;
const BYTE kMaxBoundary = 7;

// The password of the block this process last put on the clipboard, keyed by that block.
struct ClipboardPassword {
    std::string block;
    CString password;
};

ClipboardPassword& LastCopiedPassword()
{
    static ClipboardPassword cache;
    return cache;
}

CBuf MakeClipboardBlock(const CStartAddr& start)
{
    CStartAddr copy = start;
    ClipboardPassword& cache = LastCopiedPassword();
    cache.password = start.GetPassword();
    copy.SetPassword("");
    CBuf block(copy.Raw(), CStartAddr::SIZE);
    const char tail[4] = {0, 0, 0, 0};
    block.AppendBytes(tail, 4);
    cache.block.assign(block.GetData(), static_cast<size_t>(block.GetLength()));
    return block;
}

// The starting address a block carries, with its password when this process made the block;
// false for anything but a block of the full size.
bool ReadClipboardBlock(const CBuf& block, CStartAddr& start, CString& password)
{
    if (block.GetLength() != kClipboardBlockSize)
        return false;
    const ClipboardPassword& cache = LastCopiedPassword();
    const bool ours = cache.block.size() == static_cast<size_t>(block.GetLength()) &&
                      cache.block.compare(0, cache.block.size(), block.GetData(), cache.block.size()) == 0;
    std::memcpy(start.Raw(), block.GetData(), CStartAddr::SIZE);
    for (const RawField& text : {SA_ACCOUNT, SA_PASSWORD, SA_TITLE})
        start.Raw()[text.offset + text.width - 1] = 0;
    if (start.GetBoundary() > kMaxBoundary)
        start.SetBoundary(kMaxBoundary);
    password = ours ? cache.password : CString();
    return true;
}

CStartAddr MakeStartAddr(const CStartAddrData& d, DWORD index)
{
    return CStartAddr(0, static_cast<BYTE>(d.m_boundary), d.m_account, d.m_password, d.m_title,
                      static_cast<WORD>(d.m_depth), static_cast<WORD>(d.m_extDepth), index);
}

} // namespace

int CQuarnDoc::FindStartAddr(DWORD index) const
{
    const CGrowArray<CStartAddr>& starts = const_cast<CQuarnDoc*>(this)->m_db.StartAddrs();
    for (int i = 0; i < starts.GetCount(); ++i)
        if (starts[i].GetAddressIndex() == index)
            return i;
    return -1;
}

CStartAddr* CQuarnDoc::FindGoverningStartAddr(const CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    const CAddrRec* root = rec.GetRoot();
    const int position = root ? FindStartAddr(root->GetIndex()) : -1;
    return position < 0 ? nullptr : &m_db.StartAddrs()[position];
}

int CQuarnDoc::PutStartAddr(const CStartAddr& start)
{
    CGrowArray<CStartAddr>& starts = m_db.StartAddrs();
    const int position = FindStartAddr(start.GetAddressIndex());
    if (position < 0)
        return starts.Add(start);
    starts[position] = start;
    return position;
}

void CQuarnDoc::RemoveStartAddrAt(int position)
{
    CGrowArray<CStartAddr>& starts = m_db.StartAddrs();
    if (position < 0 || position >= starts.GetCount())
        return;
    starts.RemoveAt(position);
    auto& sets = m_db.PatternSets();
    for (int i = sets.GetCount() - 1; i >= 0; --i) {
        if (sets[i].m_id == static_cast<DWORD>(position))
            sets.RemoveAt(i);
        else if (sets[i].m_id > static_cast<DWORD>(position))
            --sets[i].m_id;
    }
    if (m_lastStartAddr == position)
        m_lastStartAddr = -1;
    else if (m_lastStartAddr > position)
        --m_lastStartAddr;
}

int CQuarnDoc::AddStartingAddress(CStartAddrData& d)
{
    if (IsRunning())
        return -1;
    CActiveAddrDb active(m_db);
    m_lastStartAddr = -1;
    d.SetAddress(d.m_address);
    CUrl url(d.m_address, theDefaultUrl, true);
    bool isNew = false;
    const int index = m_db.Add(url, LINK_HREF, ADDR_NONE, &isNew);
    if (index < 0) {
        if (m_host)
            m_host->ShowInfoMessage(QuarnString(IDS_ADDRESS_INVALID));
        return -1;
    }
    SetModifiedFlag();
    const CStartAddr start = MakeStartAddr(d, static_cast<DWORD>(index));
    const DWORD kRevived = AF_DISABLED | AF_DELETED | AF_HIDDEN;
    CAddrRec* rec = m_db.GetRecord(index);
    if (!isNew && !rec->IsRoot()) {
        // A link of the project becomes a root: it and the pages below it move under it in the tree.
        m_lastStartAddr = PutStartAddr(start);
        rec->SetReferrerIndex(ADDR_NONE);
        rec->SetFlag(kRevived, false);
        for (int i = 0; i < m_db.GetRecordCount(); ++i) {
            CAddrRec& r = *m_db.GetRecord(i);
            if (i == index || (r.GetTypeNumber() == 1 && r.IsDescendantOf(index))) {
                RemoveFromTree(r);
                ShowInTree(r, false, false);
            }
        }
        if (m_host)
            m_host->ShowInfoMessage(QuarnString(IDS_ADDRESS_PROMOTED));
        return m_lastStartAddr;
    }
    // A new address, or a root given again: the starting address that names it is replaced.
    m_lastStartAddr = PutStartAddr(start);
    if (!isNew) {
        if (m_tree)
            m_tree->Redraw();
        rec->SetFlag(kRevived, false);
    }
    ShowInTree(*rec, false, false);
    return m_lastStartAddr;
}

void CQuarnDoc::OnNewStartingAddress()
{
    if (IsRunning() || !m_host)
        return;
    CStartAddrData d;
    d.m_account = m_lastAccount;
    d.m_password = m_lastPassword;
    d.m_boundary = m_lastBoundary;
    d.m_depth = m_lastDepth;
    d.m_extDepth = m_lastExtDepth;
    if (!m_host->EditStartAddress(d, true))
        return;
    m_lastBoundary = static_cast<BYTE>(d.m_boundary);
    m_lastDepth = static_cast<WORD>(d.m_depth);
    m_lastExtDepth = static_cast<WORD>(d.m_extDepth);
    m_lastAccount = d.m_account;
    m_lastPassword = d.m_password;
    AddStartingAddress(d);
}

void CQuarnDoc::OnEditStartingAddress()
{
    if (!m_tree || !m_host)
        return;
    CActiveAddrDb active(m_db);
    const CAddrRec* selected = m_db.GetRecord(m_tree->GetSelectedAddress());
    if (!selected)
        return;
    const WORD rootIndex = selected->GetRoot()->GetIndex();
    const int position = FindStartAddr(rootIndex);
    if (position < 0)
        return;
    // The dialog's loop goes on handling the run's messages: records may move meanwhile, so only
    // indexes are kept across it.
    CStartAddrData d = StartAddrDataOf(m_db, position);
    if (!m_host->EditStartAddress(d, false))
        return;
    CGrowArray<CStartAddr>& starts = m_db.StartAddrs();
    if (position >= starts.GetCount() || starts[position].GetAddressIndex() != rootIndex)
        return;
    CStartAddr updated = MakeStartAddr(d, rootIndex);
    updated.SetLastRun(starts[position].GetLastRun());
    starts[position] = updated;
    if (m_tree)
        m_tree->Redraw();
    CPatternSet* aliases = starts[position].GetPatternSet();
    const bool secondChanged = aliases->m_secondText != d.m_alias2;
    aliases->m_firstText = d.m_alias1;
    aliases->m_secondText = d.m_alias2;
    aliases->Compile();
    if (secondChanged && !IsRunning() && m_host->AskYesNo(QuarnString(IDS_ASK_CLEAR_FOR_ALIASES))) {
        m_silentClear = 1;
        OnClearDatabase();
    }
    SetModifiedFlag();
}

void CQuarnDoc::OnCopyUrl()
{
    CActiveAddrDb active(m_db);
    if (!CollectSelection(false) || !m_clipboard)
        return;
    CBuf text(0, 256);
    for (int i = 0; i < m_selection.GetCount(); ++i) {
        if (i > 0)
            text.Append("\r\n");
        text.AppendBuf(m_db.GetRecord(static_cast<int>(m_selection[i]))->GetUrlText());
    }
    CBuf block;
    if (const CStartAddr* start = FindGoverningStartAddr(*m_db.GetRecord(static_cast<int>(m_selection[0]))))
        block = MakeClipboardBlock(*start);
    m_clipboard->Put(text, block);
}

bool CQuarnDoc::CanPasteStartingAddress()
{
    return !IsRunning() && m_clipboard && m_clipboard->HasText();
}

void CQuarnDoc::OnPasteStartingAddress()
{
    if (!CanPasteStartingAddress())
        return;
    CBuf text, block;
    if (!m_clipboard->Get(text, block))
        return;
    const int end = text.FindOneOf("\r\n\t");
    if (end >= 0)
        text.SetEnd(end);
    CStartAddrData d;
    d.m_address = text.ToCString();
    CStartAddr start;
    CString password;
    if (ReadClipboardBlock(block, start, password)) {
        d.m_account = start.GetAccount();
        d.m_password = password;
        d.m_boundary = start.GetBoundary();
        d.m_depth = start.GetDepth();
        d.m_extDepth = start.GetExternalDepth();
    } else {
        d.m_boundary = m_lastBoundary;
        d.m_depth = m_lastDepth;
        d.m_extDepth = m_lastExtDepth;
    }
    AddStartingAddress(d);
}

void CQuarnDoc::SetSelectionEnabled(bool enable)
{
    if (!CollectSelection(false))
        return;
    for (int i = 0; i < m_selection.GetCount(); ++i)
        SetEnabled(static_cast<int>(m_selection[i]), enable);
}

void CQuarnDoc::SetAllStartAddrsEnabled(bool enable)
{
    CGrowArray<CStartAddr>& starts = m_db.StartAddrs();
    for (int i = 0; i < starts.GetCount(); ++i)
        SetEnabled(static_cast<int>(starts[i].GetAddressIndex()), enable);
}
