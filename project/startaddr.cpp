// CStartAddr: construction and the accessors over the active database.
#include "project/startaddr.h"

#include "project/addrdb.h"

// Fills the packed record field by field and resolves two of its links through g_pActiveAddrDb.
// The stored address index leads to an address record, while the object's own place in the
// starting-address array leads to a pattern set. Both lookups answer for whichever database is
// active at the call, and give null when there is none.
CStartAddr::CStartAddr(BYTE reserved, BYTE boundary, const char* account, const char* password, const char* title,
                       WORD depth, WORD externalDepth, DWORD addressIndex)
{
    std::memset(m_raw, 0, SIZE);
    Set(SA_RESERVED, reserved);
    Set(SA_BOUNDARY, boundary);
    Set(SA_ADDR_INDEX, addressIndex);
    SetAccount(account);
    SetPassword(password);
    SetTitle(title);
    Set(SA_DEPTH, depth);
    Set(SA_EXT_DEPTH, externalDepth);
}

bool CStartAddr::IsTerminated() const
{
    return RawTextTerminated(m_raw, SA_ACCOUNT) && RawTextTerminated(m_raw, SA_PASSWORD) &&
           RawTextTerminated(m_raw, SA_TITLE);
}

CAddrRec* CStartAddr::GetAddrRec() const
{
    CAddrDb* db = g_pActiveAddrDb;
    if (!db || db->GetRecordCount() == 0)
        return nullptr;
    DWORD index = GetAddressIndex();
    return db->GetRecord(index < static_cast<DWORD>(db->GetRecordCount()) ? static_cast<int>(index) : 0);
}

CPatternSet* CStartAddr::GetPatternSet() const
{
    CAddrDb* db = g_pActiveAddrDb;
    if (!db)
        return nullptr;
    CGrowArray<CStartAddr>& starts = db->StartAddrs();
    // Compared as addresses, since a copy outside the array has no position.
    uintptr_t self = reinterpret_cast<uintptr_t>(this);
    uintptr_t first = reinterpret_cast<uintptr_t>(starts.GetData());
    if (!first || self < first || self >= first + sizeof(CStartAddr) * starts.GetCount())
        return nullptr;
    // With three records of 390 bytes, an offset of 780 gives position 2, while 1170 is one past
    // the end and was turned away above.
    DWORD position = static_cast<DWORD>((self - first) / sizeof(CStartAddr));
    auto& sets = db->PatternSets();
    for (CPatternSet& set : sets)
        if (set.m_id == position)
            return &set;
    int added = sets.Add(CPatternSet(position));
    return &sets[added];
}
