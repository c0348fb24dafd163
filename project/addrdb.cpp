// CAddrDb: members, finding and adding addresses, and the name set.
#include "project/addrdb.h"

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/exception.h"
#include "project/localname.h"

// Stores each address once, as a record whose key is the scheme, the port and the numbers of three
// pooled texts. Add and Find both build that key with BuildKey and look it up in the record table;
// only Add may put in new texts and records. Records refer to each other by index, and Add keeps
// referrer chains free of loops so that walking them ends. Clear must have seeded the pools before
// the first address goes in, which the constructor sees to.
CAddrDb* g_pActiveAddrDb = nullptr;

namespace
{

// The file text's length without its fragment: http and https addresses drop everything from "#".
int KeyFileLength(const CUrl& url)
{
    // "index.htm#top" gives 9, so links to different places in one page share a record; for other
    // schemes "#" counts as part of the name.
    const CBuf& file = url.GetFile();
    if (url.GetScheme() == SCHEME_HTTP || url.GetScheme() == SCHEME_HTTPS) {
        int hash = file.FindChar('#');
        if (hash >= 0)
            return hash;
    }
    return file.GetLength();
}

} // namespace

CAddrDb::CAddrDb()
    : m_hosts(64, 2048), m_paths(1024, 32768), m_files(1024, 16384), m_types(64, 1024), m_mapTexts(0, 16384),
      m_startAddrs(0, 32), m_records(0, 4096), m_serverAddrs(0, 64), m_robots(0, 64), m_nameSet(0, 64),
      m_refToAddr(0, 64), m_addrToRef(0, 64), m_patternSets(0, 0)
{
    Clear();
}

CAddrDb::~CAddrDb()
{
    if (g_pActiveAddrDb == this)
        g_pActiveAddrDb = nullptr;
}

void CAddrDb::Clear()
{
    CStrPool* pools[] = {&m_hosts, &m_paths, &m_files, &m_types};
    for (CStrPool* pool : pools)
        pool->Empty();
    // Keeps the ratio the constructor sets up, for instance 64 offsets to 2048 characters for
    // hosts.
    m_hosts.SetCharStep(32 * m_hosts.GetOffsetStep());
    m_paths.SetCharStep(32 * m_paths.GetOffsetStep());
    m_files.SetCharStep(16 * m_files.GetOffsetStep());
    m_types.SetCharStep(16 * m_types.GetOffsetStep());
    m_mapTexts.Free();
    m_startAddrs.Free();
    m_records.Free();
    m_serverAddrs.Free();
    m_robots.Free();
    m_nameSet.Free();
    m_refToAddr.Free();
    m_addrToRef.Free();
    m_patternSets.Free();
    // Seeds in this order: every file relies on these numbers.
    for (const char* file : g_fileNameSeeds)
        m_files.Intern(file);
    for (const char* type : g_contentTypeSeeds)
        m_types.Intern(type);
}

void CAddrDb::MoveTo(CAddrDb& source)
{
    // Without this test the closing source.Clear() would wipe the database that was meant to be
    // kept.
    if (&source == this)
        return;
    m_hosts.Attach(source.m_hosts);
    m_paths.Attach(source.m_paths);
    m_files.Attach(source.m_files);
    m_types.Attach(source.m_types);
    m_mapTexts.Attach(source.m_mapTexts);
    m_startAddrs.Attach(source.m_startAddrs);
    m_records.Attach(source.m_records);
    m_serverAddrs.Attach(source.m_serverAddrs);
    m_robots.Attach(source.m_robots);
    m_nameSet.Attach(source.m_nameSet);
    m_refToAddr.Attach(source.m_refToAddr);
    m_addrToRef.Attach(source.m_addrToRef);
    m_patternSets.Attach(source.m_patternSets);
    // Leaves source usable as an empty database with its seeds in place. The owner pointer of
    // either side stays as it was.
    source.Clear();
}

bool CAddrDb::BuildKey(const CUrl& url, CAddrRec& rec, bool intern)
{
    struct Part {
        CStrPool* pool;
        const CBuf* text;
        int length;
        int number;
    } parts[3] = {
        {&m_hosts, &url.GetHost(), url.GetHost().GetLength(), -1},
        {&m_paths, &url.GetPath(), url.GetPath().GetLength(), -1},
        {&m_files, &url.GetFile(), KeyFileLength(url), -1},
    };
    // Full pools (and a mere search) only look up, before anything is interned, so that a refused
    // address leaves no text behind.
    for (Part& p : parts) {
        // A pool holding 0xFFFE texts can still take one, numbered 0xFFFE; with 0xFFFF texts the
        // next number would pass the limit, so only texts already there will do.
        if (intern && p.pool->GetCount() <= MAX_POOL_NUMBER)
            continue;
        p.number = p.pool->Find(p.text->GetData(), p.length);
        if (p.number < 0 || p.number > MAX_POOL_NUMBER)
            return false;
    }
    for (Part& p : parts) {
        // Still -1 only for texts the first pass left to be interned; in a search every number is
        // known by now.
        if (p.number < 0)
            p.number = p.pool->Intern(p.text->GetData(), p.length);
        if (p.number > MAX_POOL_NUMBER)
            return false;
    }
    rec.SetScheme(static_cast<BYTE>(url.GetScheme()));
    rec.SetHostNumber(static_cast<WORD>(parts[0].number));
    rec.SetPathNumber(static_cast<WORD>(parts[1].number));
    rec.SetFileNumber(static_cast<WORD>(parts[2].number));
    rec.SetPort(url.GetPort());
    return true;
}

bool CAddrDb::WouldCycle(int index, WORD referrer) const
{
    // Bounds the walk by the record count, so it ends even if the chain holds a loop that does not
    // pass through index.
    int steps = m_records.GetCount();
    for (int r = referrer; r != ADDR_NONE && r < m_records.GetCount() && steps-- >= 0;) {
        // If record 3 is to get referrer 5 and 5 already has referrer 3, the walk goes 5, 3 and
        // answers true. A record named as its own referrer is caught at the first step.
        if (r == index)
            return true;
        r = m_records[r].GetReferrerIndex();
    }
    return false;
}

int CAddrDb::Add(CUrl& url, BYTE linkKind, WORD referrer, bool* isNew)
{
    if (isNew)
        *isNew = false;
    try {
        UrlScheme scheme = url.GetScheme();
        if (scheme == SCHEME_UNKNOWN || scheme == SCHEME_NEWS || scheme == SCHEME_MAILTO)
            return -1;
        int fileLength = KeyFileLength(url);
        // The cut is made in the caller's url before the referrer and room are checked, so it
        // stays even when -1 is returned.
        if (fileLength < url.GetFile().GetLength()) {
            CBuf host(url.GetHost());
            CBuf path(url.GetPath());
            CBuf file(url.GetFile().GetData(), fileLength);
            url = CUrl(scheme, url.GetPort(), host.GetText(), path.GetText(), file.GetText());
        }
        int before = m_records.GetCount();
        // A referrer must be a record already there: anything else would be saved into a file
        // that no longer loads.
        if (referrer != ADDR_NONE && referrer >= before)
            return -1;
        // MAX_RECORDS lies below ADDR_NONE, so no index handed out here can be mistaken for
        // "none".
        bool full = before >= MAX_RECORDS;
        CAddrRec rec;
        if (!BuildKey(url, rec, !full))
            return -1;
        rec.SetLinkKind(linkKind);
        rec.SetReferrerIndex(referrer);
        rec.SetRedirectIndex(ADDR_NONE);
        int index = m_records.FindOrInsert(rec, !full);
        // Leaves before the placeholder step below: a placeholder found in a full table gives its
        // index with isNew still false.
        if (full)
            return index;
        if (index < 0 || index >= m_records.GetCount())
            return -1;
        CAddrRec& found = m_records[index];
        if (found.IsPlaceholder()) {
            if (isNew)
                *isNew = true;
            found.SetStatus(0);
            // A referrer below the record itself would close a loop; the record then keeps its own.
            if (!WouldCycle(index, referrer))
                found.SetReferrerIndex(referrer);
            // An index equal to the old count can only be a record just appended: with 10 records
            // before, 10 is new and 4 was there already. A known record keeps its first referrer
            // and link kind.
            found.SetLinkKind(linkKind);
        } else if (index == before) {
            if (isNew)
                *isNew = true;
            // Counted once, when the record is created, so finding the same link again does not
            // raise the parent's count.
            if (referrer != ADDR_NONE) {
                CAddrRec& parent = m_records[referrer];
                parent.SetChildren(static_cast<WORD>(parent.GetChildren() + 1));
            }
        }
        return index;
    } catch (const CException&) {
        return -1;
    }
}

int CAddrDb::Add(CLinkInfo& link, WORD referrer, bool* isNew)
{
    return Add(link.address, link.kind, referrer, isNew);
}

int CAddrDb::Find(const CUrl& url)
{
    UrlScheme scheme = url.GetScheme();
    if (scheme == SCHEME_UNKNOWN || scheme == SCHEME_NEWS || scheme == SCHEME_MAILTO)
        return -1;
    CAddrRec rec;
    // The fragment is left out of the key without touching url, so an address with "#" finds the
    // record stored without it.
    if (!BuildKey(url, rec, false))
        return -1;
    int index = m_records.FindOrInsert(rec, false);
    if (index < 0 || m_records[index].IsPlaceholder())
        return -1;
    return index;
}

void CAddrDb::RebuildNameSet(const CProjectSettings& settings)
{
    // Needs this database to be the active one, since the record accessors work on
    // g_pActiveAddrDb; Serialize arranges that before it calls here.
    m_nameSet.Free();
    CLocalNamer namer(settings, *this);
    for (CAddrRec& rec : m_records) {
        if (rec.GetLocalFile() != 0)
            m_nameSet.Find(localname::NameChecksum(namer.RelativePath(rec)), true);
    }
}
