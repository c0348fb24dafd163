// CAddrDb: the archive form inside the project file, and the checks that a loaded database must
// pass before anything walks it.
#include <cstring>
#include <vector>

#include "core/base/growarchive.h"
#include "core/page/linkinfo.h"
#include "platform/archive.h"
#include "platform/exception.h"
#include "project/addrdb.h"
#include "project/localname.h"
#include "project/projectversion.h"

void CPatternSet::Compile()
{
    CPatternOptions options;
    options.skipContentTypes = true;
    options.anchor = PATTERN_ANCHOR_BOTH;
    options.wordMode = false;
    options.runText = ".*";
    options.slashes = true;
    m_firstList.Compile(m_firstText, options);
    m_secondList.Compile(m_secondText, options);
}

void CPatternSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_id);
        ar << m_firstText;
        ar << m_secondText;
        return;
    }
    DWORD id = 0;
    ar >> id;
    m_id = id;
    ar >> m_firstText;
    ar >> m_secondText;
    Compile();
}

bool CAddrDb::Serialize(CArchive& ar, DWORD version, const CProjectSettings* naming)
{
    try {
        if (ar.IsStoring()) {
            Write(ar);
            return true;
        }
        bool rebuild = false;
        if (Read(ar, version, rebuild) && Validate()) {
            // Rebuilt only once the records are known to be sound, since naming walks them.
            if (rebuild) {
                if (m_owner)
                    m_owner->BeginConversion();
                CActiveAddrDb active(*this);
                RebuildNameSet(naming ? *naming : localname::DefaultSettings());
                if (m_owner)
                    m_owner->EndConversion();
            }
            return true;
        }
    } catch (const CException&) {
        if (ar.IsStoring())
            return false;
    }
    Clear(); // nothing half-read stays behind for a later save to write
    return false;
}

void CAddrDb::Write(CArchive& ar)
{
    m_hosts.Write(ar);
    m_paths.Write(ar);
    m_files.Write(ar);
    m_types.Write(ar);
    m_mapTexts.Write(ar);
    ar << static_cast<DWORD>(m_startAddrs.GetCount());
    if (m_startAddrs.GetCount() > 0)
        ar.Write(m_startAddrs.GetData(), static_cast<UINT>(CStartAddr::SIZE * m_startAddrs.GetCount()));
    m_records.Write(ar);
    m_nameSet.Serialize(ar);
    m_refToAddr.Serialize(ar);
    m_addrToRef.Serialize(ar);
    ar << static_cast<DWORD>(m_patternSets.GetCount());
    for (CPatternSet& set : m_patternSets)
        set.Serialize(ar);
}

bool CAddrDb::ReadStartAddrs(CArchive& ar)
{
    m_startAddrs.Free();
    long long n = ReadCheckedCount(ar, CStartAddr::SIZE);
    if (n < 0)
        return false;
    m_startAddrs.SetCount(static_cast<int>(n));
    UINT bytes = static_cast<UINT>(CStartAddr::SIZE * n);
    if (n > 0 && ar.Read(m_startAddrs.GetData(), bytes) != bytes) {
        m_startAddrs.Free();
        return false;
    }
    return true;
}

namespace
{

void ReadItem(CArchive& ar, uint32_t& v)
{
    DWORD d = 0;
    ar >> d;
    v = d;
}

void ReadItem(CArchive& ar, CPair& p)
{
    DWORD key = 0;
    DWORD value = 0;
    ar >> key >> value;
    p.key = key;
    p.value = value;
}

enum SetRead { SET_SHORT, SET_UNSORTED, SET_OK };

// The CDWordSet / CPairMap form (u32 count, then the items) read so that a failure shows: short
// when the data ends before the items do (the file is cut off), unsorted when the items are not in
// strictly ascending order (bisection would miss them; every item was still read). The container
// is empty after a failure.
template <class Set, class Item, class Less> SetRead ReadSortedSet(CArchive& ar, Set& set, Less less)
{
    set.Free();
    if (ar.GetBytesLeft() < 4)
        return SET_SHORT;
    long long n = ReadCheckedCount(ar, sizeof(Item));
    if (n < 0)
        return SET_SHORT;
    set.SetCount(static_cast<int>(n));
    bool sorted = true;
    for (int i = 0; i < static_cast<int>(n); ++i) {
        ReadItem(ar, set[i]);
        if (i > 0 && !less(set[i - 1], set[i]))
            sorted = false;
    }
    if (!sorted)
        set.Free();
    return sorted ? SET_OK : SET_UNSORTED;
}

bool ValueLess(uint32_t a, uint32_t b)
{
    return a < b;
}

bool PairLess(const CPair& a, const CPair& b)
{
    return a.key < b.key || (a.key == b.key && a.value < b.value);
}

} // namespace

bool CAddrDb::ReadPatternSets(CArchive& ar)
{
    m_patternSets.Free();
    // Each set takes at least its id and two one-byte string lengths.
    long long n = ReadCheckedCount(ar, 6);
    if (n < 0)
        return false;
    // No room is made ahead: a set holds far more than its stored bytes, so memory follows what
    // is actually read.
    for (long long i = 0; i < n; ++i) {
        CPatternSet set;
        set.Serialize(ar);
        m_patternSets.Add(set);
    }
    return true;
}

bool CAddrDb::Read(CArchive& ar, DWORD version, bool& rebuildNameSet)
{
    rebuildNameSet = false;
    if (!m_hosts.Read(ar) || !m_paths.Read(ar) || !m_files.Read(ar) || !m_types.Read(ar) || !m_mapTexts.Read(ar) ||
        !ReadStartAddrs(ar) || !m_records.Read(ar))
        return false;
    // A file without a name set, or with one out of order, gets it rebuilt from the records; a
    // file cut off inside it is damaged. An out-of-order set was still read whole, so what follows
    // it is read too: the pair maps and pattern sets would otherwise be lost at the next save.
    const bool hasNameSet = !IsProjectVersionBefore(version, PROJECT_VERSION_NAMESET);
    SetRead names = SET_UNSORTED;
    if (hasNameSet) {
        names = ReadSortedSet<CDWordSet, uint32_t>(ar, m_nameSet, ValueLess);
        if (names == SET_SHORT)
            return false;
    }
    rebuildNameSet = names != SET_OK;
    if (!hasNameSet || IsProjectVersionBefore(version, PROJECT_FILE_VERSION))
        return true;
    if (ReadSortedSet<CPairMap, CPair>(ar, m_refToAddr, PairLess) != SET_OK ||
        ReadSortedSet<CPairMap, CPair>(ar, m_addrToRef, PairLess) != SET_OK)
        return false;
    return ReadPatternSets(ar);
}

bool CAddrDb::Validate() const
{
    const CStrPool* pools[] = {&m_hosts, &m_paths, &m_files, &m_types};
    for (const CStrPool* pool : pools) {
        const CBuf& chars = pool->GetChars();
        if (chars.GetLength() > 0 && chars[chars.GetLength() - 1] != 0)
            return false;
    }
    // Every record added later starts with file-name and content-type numbers 0, and the rules
    // know types 1 to 4 by number: the seeds must stand where Clear puts them.
    for (int i = 0; i < 2; ++i)
        if (!m_files.IsValid(i) || std::strcmp(m_files.Get(i), g_fileNameSeeds[i]) != 0)
            return false;
    for (int i = 0; i < 5; ++i)
        if (!m_types.IsValid(i) || std::strcmp(m_types.Get(i), g_contentTypeSeeds[i]) != 0)
            return false;
    int count = m_records.GetCount();
    // Indexes are 16-bit with 0xFFFF for none.
    if (count > ADDR_NONE)
        return false;
    int maps = m_mapTexts.CountStrings();
    for (const CAddrRec& rec : m_records) {
        if (!m_hosts.IsValid(rec.GetHostNumber()) || !m_paths.IsValid(rec.GetPathNumber()) ||
            !m_files.IsValid(rec.GetFileNumber()) || !m_types.IsValid(rec.GetTypeNumber()))
            return false;
        WORD referrer = rec.GetReferrerIndex();
        if (referrer != ADDR_NONE && referrer >= count)
            return false;
        WORD redirect = rec.GetRedirectIndex();
        if (redirect != ADDR_NONE) {
            if (rec.IsRedirect() && redirect >= count)
                return false;
            if (!rec.IsRedirect() && rec.GetLinkKind() == LINK_SERVER_MAP && redirect >= maps)
                return false;
        }
    }
    for (const CStartAddr& start : m_startAddrs)
        if (start.GetAddressIndex() >= static_cast<DWORD>(count) || !start.IsTerminated())
            return false;
    // Referrer chains end at a root: walk each chain once, marking what is on the current walk.
    std::vector<BYTE> state(count, 0); // 0 unseen, 1 on this walk, 2 known to end
    for (int i = 0; i < count; ++i) {
        int r = i;
        while (r != ADDR_NONE && state[r] == 0) {
            state[r] = 1;
            r = m_records[r].GetReferrerIndex();
        }
        if (r != ADDR_NONE && state[r] == 1)
            return false;
        for (r = i; r != ADDR_NONE && state[r] == 1; r = m_records[r].GetReferrerIndex())
            state[r] = 2;
    }
    return true;
}
