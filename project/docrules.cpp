// The record and document members that apply the admission rules, and the document's queueing:
// each calls into project/admission.cpp with the active database and, for the document, its
// settings, compiled lists and run state.
#include <cstring>

#include "project/admission.h"
#include "project/quarndoc.h"

namespace
{

// Members that go through here need g_pActiveAddrDb set beforehand, since it is dereferenced as it
// stands; EvaluateAddress and QueueAddress therefore open with a CActiveAddrDb on m_db.
CAddrDb& ActiveDb()
{
    return *g_pActiveAddrDb;
}

} // namespace

// ---- CAddrRec: the admission rules ----

bool CAddrRec::HasResult() const
{
    return admission::HasResult(*this);
}

bool CAddrRec::IsNonPage() const
{
    return admission::IsNonPage(ActiveDb(), *this);
}

bool CAddrRec::IsExcludedType(const CPatternList& types) const
{
    return admission::IsExcludedType(ActiveDb(), types, *this);
}

bool CAddrRec::IsExcludedAddress(const CPatternList& patterns) const
{
    return admission::IsExcludedAddress(ActiveDb(), patterns, *this);
}

bool CAddrRec::IsRobotsExcluded() const
{
    return admission::IsRobotsExcluded(ActiveDb(), *this);
}

const CBuf* CAddrRec::GetRobotsLines() const
{
    return admission::GetRobotsLines(ActiveDb(), *this);
}

WORD CAddrRec::GetDepth() const
{
    return admission::GetDepth(ActiveDb(), *this);
}

WORD CAddrRec::GetHopCount() const
{
    return admission::GetHopCount(ActiveDb(), *this);
}

bool CAddrRec::IsExternal() const
{
    return admission::IsExternal(ActiveDb(), *this);
}

// Works from the host text alone, so unlike its neighbours it needs no active database.
const char* CAddrRec::GetDomain() const
{
    return admission::GetDomain(GetHost());
}

CAddrRec* CAddrRec::GetStartRecord() const
{
    return admission::GetStartRecord(ActiveDb(), *this);
}

CAddrRec* CAddrRec::GetGateway() const
{
    return admission::GetGateway(ActiveDb(), *this);
}

WORD CAddrRec::CheckAdmission(const CAdmissionRules& rules)
{
    return admission::CheckAdmission(rules, ActiveDb(), *this);
}

// ---- CQuarnDoc ----

CAdmissionRules CQuarnDoc::GetAdmissionRules() const
{
    return CAdmissionRules{m_settings, m_categoryList, m_excludedTypeList, m_addressPatternList};
}

WORD CQuarnDoc::CheckTypeAndSize(const CAddrRec& rec, DWORD& minSize, DWORD& maxSize)
{
    return admission::CheckTypeAndSize(GetAdmissionRules(), m_db, rec, minSize, maxSize);
}

bool CQuarnDoc::ShouldRetrieve(CAddrRec& rec, bool update)
{
    return admission::ShouldRetrieve(GetAdmissionRules(), m_db, rec, update, IsWindingDown());
}

WORD CQuarnDoc::SetStatus(CAddrRec& rec, WORD code)
{
    return admission::StoreStatus(rec, code);
}

// Stores the type as its number in the database's type pool and returns that number. A null type
// is interned as the empty string. A return of 0 from either early exit means that the record was
// left as it was.
WORD CQuarnDoc::SetContentType(CAddrRec& rec, const char* type)
{
    if (rec.IsPlaceholder())
        return 0;
    int number = m_db.Types().Intern(type ? type : "");
    // The record keeps the number as a WORD, so a failed intern or a number past the pool's limit
    // must stop here, before the casts below could cut it down to some other type's number.
    if (number < 0 || number > CAddrDb::MAX_POOL_NUMBER)
        return 0;
    rec.SetTypeNumber(static_cast<WORD>(number));
    return static_cast<WORD>(number);
}

// Answers whether the record is queued when the call ends. One already queued is not judged again,
// and a placeholder or disabled record is turned away before its status is touched.
bool CQuarnDoc::EvaluateAddress(CAddrRec& rec, bool update)
{
    CActiveAddrDb active(m_db);
    if (rec.IsPlaceholder())
        return false;
    if (rec.HasFlag(AF_QUEUED))
        return true;
    if (!rec.IsEnabled())
        return false;
    const CAdmissionRules rules = GetAdmissionRules();
    if (m_settings.GetFlag(PS_REEVALUATE) && rec.HasResult()) {
        // The current rules decide, but the stored result is not replaced.
        const WORD kept = rec.GetStatus();
        // Cleared so that a nonzero status after the next line can only come from this check. With
        // 200 kept and no objection from the rules, 200 is back before ShouldRetrieve looks; with
        // an objection, ShouldRetrieve sees the new code instead.
        rec.SetStatus(0);
        SetStatus(rec, rec.CheckAdmission(rules));
        if (rec.GetStatus() == 0)
            rec.SetStatus(kept);
        if (ShouldRetrieve(rec, update))
            QueueAddress(rec, false);
        // Must come after QueueAddress, which calls HasResult on the record while the temporary
        // status is still in place.
        rec.SetStatus(kept);
    } else {
        SetStatus(rec, rec.CheckAdmission(rules));
        if (ShouldRetrieve(rec, update))
            QueueAddress(rec, false);
    }
    // The flag is read back because QueueAddress can itself decline, for instance while the run is
    // winding down.
    return rec.HasFlag(AF_QUEUED);
}

void CQuarnDoc::QueueAddress(CAddrRec& rec, bool forced)
{
    CActiveAddrDb active(m_db);
    if (rec.IsPlaceholder() || rec.HasFlag(AF_QUEUED) || IsWindingDown())
        return;
    // Set before the record enters a queue; the test above then keeps a second call from pushing
    // it twice.
    rec.SetFlag(AF_QUEUED, true);
    if (AssignLocalFileNumber(rec) == 0)
        return;
    const WORD index = rec.GetIndex();
    if (index == ADDR_NONE)
        return;
    // A record without a result goes to the primary queue. One that has a result waits in the
    // secondary queue, except during a run whose secondary queue is empty, when it joins the
    // primary one.
    CRunQueue& queue =
        rec.HasResult() && !(IsRunning() && m_secondaryQueue.IsEmpty()) ? m_secondaryQueue : m_primaryQueue;
    // The next request is taken from the end: files before further pages, pages in their order.
    if ((rec.IsNonPage() && rec.GetLinkKind() != 11) || forced)
        queue.PushBack(index, rec.GetHostNumber());
    else
        queue.PushFront(index, rec.GetHostNumber());
}
