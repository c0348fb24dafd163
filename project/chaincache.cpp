/*
 * Answers gateway and boundary questions for many records without climbing each referrer chain
 * anew. A chain's top, the starting address found for that top and the nearest external record or
 * top are remembered by record index. Both public questions find the top first, then judge the
 * chain under its one starting address; a looping chain or an index outside the table goes to the
 * uncached admission functions. Answers hold only while referrers and starting addresses stay
 * unchanged, and Forget drops them.
 */
#include "project/chaincache.h"

#include "project/admission.h"
#include "project/startaddr.h"

CChainCache::CChainCache(CAddrDb& db) : m_db(db), m_count(db.GetRecordCount())
{
    Forget();
}

// The count stays as taken at construction, so records added later remain outside the cache.
void CChainCache::Forget()
{
    const size_t n = static_cast<size_t>(m_count);
    m_top.assign(n, UNKNOWN);
    m_up.assign(n, UNKNOWN);
    m_start.assign(n, nullptr);
    m_startKnown.assign(n, false);
}

int CChainCache::IndexOf(const CAddrRec& rec) const
{
    const WORD index = rec.GetIndex();
    return index != ADDR_NONE && index < m_count ? index : -1;
}

int CChainCache::ReferrerIndex(int index) const
{
    const WORD referrer = m_db.GetRecord(index)->GetReferrerIndex();
    return referrer != ADDR_NONE && referrer < m_count ? referrer : -1;
}

int CChainCache::Top(int index)
{
    m_path.clear();
    int r = index;
    int top = UNKNOWN;
    for (;;) {
        const int known = m_top[static_cast<size_t>(r)];
        // Meeting a mark from this same walk means the referrers loop; the whole path then gets
        // LOOPS, including records that merely lead into the loop.
        if (known == VISITING) {
            top = LOOPS;
            break;
        }
        if (known != UNKNOWN) {
            top = known;
            break;
        }
        m_path.push_back(r);
        m_top[static_cast<size_t>(r)] = VISITING;
        const CAddrRec* rec = m_db.GetRecord(r);
        const int next = ReferrerIndex(r);
        if (rec->IsRoot() || next < 0 || next == r) {
            top = r;
            break;
        }
        r = next;
    }
    for (int p : m_path)
        m_top[static_cast<size_t>(p)] = top;
    return top;
}

const CStartAddr* CChainCache::StartOf(int top)
{
    // A separate flag is needed because null is a valid answer.
    if (!m_startKnown[static_cast<size_t>(top)]) {
        // The top's own look-up, which is every look-up along its chain.
        m_start[static_cast<size_t>(top)] = m_db.GetRecord(top)->GetStartAddr();
        m_startKnown[static_cast<size_t>(top)] = true;
    }
    return m_start[static_cast<size_t>(top)];
}

// The look-up's result is dropped: it is made for its effect of attaching a top.
void CChainCache::AttachUnnamedTops()
{
    CActiveAddrDb active(m_db);
    for (int i = 0; i < m_count; ++i) {
        if (Top(i) == i)
            m_db.GetRecord(i)->GetStartAddr();
    }
    // Attached tops are tops no longer.
    Forget();
}

bool CChainCache::IsExternalAt(int index, const CStartAddr* start)
{
    return admission::IsExternalUnder(m_db, *m_db.GetRecord(index), start);
}

// With referrers 7 to 5 to 2 and only 5 external, 7 and 5 both store 5.
int CChainCache::Up(int index, const CStartAddr* start)
{
    m_path.clear();
    int r = index;
    int found = UNKNOWN;
    for (;;) {
        const int known = m_up[static_cast<size_t>(r)];
        if (known >= 0) {
            found = known;
            break;
        }
        const int next = ReferrerIndex(r);
        if (known == VISITING || m_db.GetRecord(r)->IsRoot() || IsExternalAt(r, start) || next < 0 || next == r) {
            found = r;
            break;
        }
        m_up[static_cast<size_t>(r)] = VISITING;
        m_path.push_back(r);
        r = next;
    }
    m_up[static_cast<size_t>(r)] = found;
    for (int p : m_path)
        m_up[static_cast<size_t>(p)] = found;
    return found;
}

CAddrRec* CChainCache::GetGateway(const CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    const int index = IndexOf(rec);
    const int top = index >= 0 ? Top(index) : LOOPS;
    if (top < 0)
        return admission::GetGateway(m_db, rec);
    CAddrRec* self = const_cast<CAddrRec*>(&rec);
    const int referrer = ReferrerIndex(index);
    if (rec.IsRoot() || referrer < 0)
        return self;
    // The climb starts at the referrer, since a record that is itself external still has its
    // gateway above it.
    return m_db.GetRecord(Up(referrer, StartOf(top)));
}

bool CChainCache::IsExternal(const CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    const int index = IndexOf(rec);
    const int top = index >= 0 ? Top(index) : LOOPS;
    if (top < 0)
        return admission::IsExternal(m_db, rec);
    return admission::IsExternalUnder(m_db, rec, StartOf(top));
}
