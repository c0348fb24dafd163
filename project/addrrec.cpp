// CAddrRec: the accessors that read the active database. Every walk along
// referrer or redirect chains is bounded by the table size, so a damaged chain cannot hang it.
#include "project/addrrec.h"

#include <vector>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/ascii.h"
#include "project/addrdb.h"

// Answers questions about one address record by reading its packed fields and resolving the
// numbers in them through the database that g_pActiveAddrDb points to. Host, path, file and type
// numbers lead into string pools, from which the URL is put together; referrer and redirect
// indexes lead to other records. GetStartAddr rests on GetRoot and GetIndex, and the account and
// password rest on it. The database that holds the record must be the active one before a call.
// GetStartAddr and IsBadRedirect may also write to records.
bool CAddrRec::IsImageKind() const
{
    switch (GetLinkKind()) {
    case LINK_IMAGE:
    case LINK_LOWSRC:
    case LINK_DYNSRC:
    case LINK_STYLE_URL:
    case LINK_STYLESHEET:
    case LINK_SCRIPT_SRC:
        return true;
    default:
        return false;
    }
}

bool CAddrRec::IsAppletClass() const
{
    // GetUrl relies on this group: for these kinds the file field holds a dotted class name, not a
    // plain file name.
    BYTE kind = GetLinkKind();
    return kind == LINK_APPLET_CODE || kind == 12 || kind == LINK_APPLET_RESOURCE2; // 12: older projects
}

bool CAddrRec::IsEmbedded() const
{
    BYTE kind = GetLinkKind();
    // IsHtmlPage excludes this group, so a record of type 1 that was met as an image or applet
    // does not count as a page.
    return IsImageKind() || kind == LINK_BACKGROUND || IsAppletClass() || kind == LINK_SERVER_MAP ||
           kind == LINK_OBJECT;
}

namespace
{

CAddrDb& Db()
{
    // There is no null test here, so code that may run without an active database has to test the
    // pointer before calling.
    return *g_pActiveAddrDb;
}

// Steps allowed along a chain: one per record, and one more to notice the end.
int ChainLimit()
{
    // With 3 records the limit is 4. Without a database it is 0, which keeps loops that test steps
    // > 0 from starting.
    return g_pActiveAddrDb ? g_pActiveAddrDb->GetRecordCount() + 1 : 0;
}

const char* PoolText(CStrPool& (*pool)(), int n)
{
    // The pool comes as a function so that it is called only after the null test; a reference
    // argument would already have gone through Db(). A number outside the pool reads as an empty
    // text.
    return g_pActiveAddrDb && pool().IsValid(n) ? pool().Get(n) : "";
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    // Only the text is lowered, so the prefix must be given in lower case. A text that is too
    // short differs at its terminating zero, which ends the loop before anything behind it is
    // read.
    for (; *prefix; ++text, ++prefix)
        if (ToLower(static_cast<unsigned char>(*text)) != static_cast<unsigned char>(*prefix))
            return false;
    return true;
}

} // namespace

WORD CAddrRec::GetIndex() const
{
    if (!g_pActiveAddrDb)
        return ADDR_NONE;
    // The addresses are compared as integers because C++ gives no reliable order for pointers into
    // different objects. A copy of a record held outside the table therefore gets ADDR_NONE.
    uintptr_t self = reinterpret_cast<uintptr_t>(this);
    uintptr_t first = reinterpret_cast<uintptr_t>(Db().Records().GetData());
    if (!first || self < first || self >= first + sizeof(CAddrRec) * Db().GetRecordCount())
        return ADDR_NONE;
    // A record 92 bytes into the table has index 92 / 46 = 2.
    return static_cast<WORD>((self - first) / sizeof(CAddrRec));
}

CStrPool& CAddrRec::HostPool()
{
    return Db().Hosts();
}

CStrPool& CAddrRec::PathPool()
{
    return Db().Paths();
}

CStrPool& CAddrRec::FilePool()
{
    return Db().Files();
}

CStrPool& CAddrRec::TypePool()
{
    return Db().Types();
}

const char* CAddrRec::GetHost() const
{
    return PoolText(&CAddrRec::HostPool, GetHostNumber());
}

const char* CAddrRec::GetPath() const
{
    return PoolText(&CAddrRec::PathPool, GetPathNumber());
}

const char* CAddrRec::GetFileName() const
{
    return PoolText(&CAddrRec::FilePool, GetFileNumber());
}

const char* CAddrRec::GetTypeName() const
{
    return PoolText(&CAddrRec::TypePool, GetTypeNumber());
}

CUrl CAddrRec::GetUrl() const
{
    UrlScheme scheme = static_cast<UrlScheme>(GetScheme());
    if (!IsAppletClass())
        return CUrl(scheme, GetPort(), GetHost(), GetPath(), GetFileName());
    // A dotted class name: the packages become directories below the record's own, and the last
    // dot (before "class") stays.
    CBuf name(GetFileName());
    // For "a.b.C.class" this gives "a/b/C/class"; turning the last slash back gives "a/b/C.class".
    // The path then gains "a/b/" and the name becomes "C.class".
    name.ReplaceChar('.', '/');
    int last = name.FindLastOf("/");
    if (last >= 0)
        name[last] = '.';
    // A second search is needed because the slash found before is a dot again. For "C.class" it
    // finds none, and the record's own path stays as it is.
    int slash = name.FindLastOf("/");
    CBuf path(GetPath());
    if (slash >= 0) {
        // The package part is copied before Erase removes it from the same buffer.
        path.AppendBytes(name.GetData(), slash + 1);
        name.Erase(0, slash + 1);
    }
    return CUrl(scheme, GetPort(), GetHost(), path.GetText(), name.GetText());
}

CBuf CAddrRec::GetUrlText() const
{
    return GetUrl().GetText();
}

CAddrRec* CAddrRec::GetReferrer() const
{
    WORD referrer = GetReferrerIndex();
    CAddrRec* rec = referrer == ADDR_NONE || !g_pActiveAddrDb ? nullptr : Db().GetRecord(referrer);
    // Giving back the record itself instead of null lets the chain walks see the end as next == r.
    return rec ? rec : const_cast<CAddrRec*>(this);
}

CAddrRec* CAddrRec::GetRoot() const
{
    const CAddrRec* r = this;
    for (int steps = ChainLimit(); steps > 0 && !r->IsRoot(); --steps) {
        const CAddrRec* next = r->GetReferrer();
        // A placeholder without a referrer is no root by IsRoot, yet the chain ends there, so the
        // result can be a record that is not a root.
        if (next == r)
            break;
        r = next;
    }
    return const_cast<CAddrRec*>(r);
}

bool CAddrRec::IsEnabled() const
{
    const CAddrRec* r = this;
    // The test is >= 0 so that the record's own flag is read even when ChainLimit gives 0.
    for (int steps = ChainLimit(); steps >= 0; --steps) {
        // This comes before the root test, so a disabled root disables all that hangs below it.
        if (r->HasFlag(AF_DISABLED))
            return false;
        if (r->IsRoot())
            return true;
        const CAddrRec* next = r->GetReferrer();
        if (next == r)
            return true;
        r = next;
    }
    return true;
}

bool CAddrRec::IsDescendantOf(int index) const
{
    // ADDR_NONE must be refused, or the empty referrer of a root would match it below.
    if (index < 0 || index >= ADDR_NONE || !g_pActiveAddrDb)
        return false;
    const CAddrRec* r = this;
    for (int steps = ChainLimit(); steps > 0 && r; --steps) {
        WORD referrer = r->GetReferrerIndex();
        if (referrer == index)
            return true;
        r = referrer == ADDR_NONE ? nullptr : Db().GetRecord(referrer);
    }
    return false;
}

bool CAddrRec::IsListedUnder(int index) const
{
    if (!g_pActiveAddrDb)
        return false;
    // An image on page 7 is listed under 7. It is also listed under page 3 if 7 is a frame of 3,
    // but not if 3 merely links to 7, since the walk ends at the first HTML page.
    const CAddrRec* r = this;
    for (int steps = ChainLimit(); steps > 0 && r; --steps) {
        WORD referrer = r->GetReferrerIndex();
        if (referrer == ADDR_NONE)
            return false;
        // A page shows under the page that holds it only as a frame or a redirect.
        if (r->IsHtmlPage())
            return (r->GetLinkKind() == LINK_SRC || r->IsRedirect()) && referrer == index;
        if (referrer == index)
            return true;
        r = Db().GetRecord(referrer);
    }
    return false;
}

int CAddrRec::GetContentClass(bool pagesAsPages) const
{
    WORD type = GetTypeNumber();
    if (type == 1 && pagesAsPages)
        return HasFlag(AF_DISABLED) ? 11 : 10;
    // Type numbers below 5 are display classes already; higher ones are judged by their name.
    if (type < 5)
        return type;
    const char* name = GetTypeName();
    if (StartsWithNoCase(name, "audio"))
        return 5;
    if (StartsWithNoCase(name, "video"))
        return 6;
    if (StartsWithNoCase(name, "application"))
        return 7;
    const char* slash = std::strchr(name, '/');
    if (slash && (StartsWithNoCase(slash + 1, "zip") || StartsWithNoCase(slash + 1, "x-zip")))
        return 8;
    return 0;
}

WORD CAddrRec::GetSessionStatus() const
{
    if (!g_pActiveAddrDb || !Db().GetHost())
        return 0;
    WORD index = GetIndex();
    return index == ADDR_NONE ? 0 : Db().GetHost()->GetSessionStatus(index);
}

DWORD CAddrRec::GetServerAddress() const
{
    if (!g_pActiveAddrDb)
        return 0;
    CGrowArray<DWORD>& addresses = Db().ServerAddrs();
    int n = GetHostNumber();
    // The array may be shorter than the host numbers reach; a missing entry means no known
    // address.
    return n < addresses.GetCount() ? addresses[n] : 0;
}

CStartAddr* CAddrRec::GetStartAddr() const
{
    if (!g_pActiveAddrDb)
        return nullptr;
    CGrowArray<CStartAddr>& starts = Db().StartAddrs();
    if (starts.IsEmpty())
        return nullptr;
    CAddrRec* root = GetRoot();
    WORD rootIndex = root->GetIndex();
    for (CStartAddr& start : starts)
        if (start.GetAddressIndex() == rootIndex)
            return &start;
    // No starting address names this root: it goes below the first one, unless that would make
    // the first starting address's record its own ancestor.
    DWORD first = starts[0].GetAddressIndex();
    CAddrRec* firstRec =
        first < static_cast<DWORD>(Db().GetRecordCount()) ? Db().GetRecord(static_cast<int>(first)) : nullptr;
    // This writes although the method is const. The root gains a referrer, so later GetRoot calls
    // climb on into the first starting address's chain. The descendant test keeps the new link
    // from closing a loop.
    if (rootIndex != ADDR_NONE && firstRec && first != rootIndex && !firstRec->IsDescendantOf(rootIndex))
        root->SetReferrerIndex(static_cast<WORD>(first));
    return &starts[0];
}

const char* CAddrRec::GetAccount() const
{
    // The lookup may attach an unnamed root, so even asking for the account can change a record.
    CStartAddr* start = GetStartAddr();
    return start ? start->GetAccount() : "";
}

const char* CAddrRec::GetPassword() const
{
    CStartAddr* start = GetStartAddr();
    return start ? start->GetPassword() : "";
}

bool CAddrRec::IsBadRedirect()
{
    if (!g_pActiveAddrDb)
        return true;
    // One mark for each record ends the walk at the first repeat, however the chain loops.
    std::vector<bool> seen(Db().GetRecordCount(), false);
    CAddrRec* r = this;
    WORD self = GetIndex();
    if (self != ADDR_NONE)
        seen[self] = true;
    while (r->IsRedirect()) {
        WORD next = r->GetRedirectIndex();
        CAddrRec* target = next == ADDR_NONE ? nullptr : Db().GetRecord(next);
        if (!target)
            return true;
        if (seen[next]) {
            // If A leads to B and B back to A, A gets the status; if B and C loop behind A, A
            // keeps its own. The new status is neither 301 nor 302, so IsRedirect is false for the
            // record from then on.
            if (next == self)
                SetStatus(STATUS_REDIRECT_LOOP);
            return true;
        }
        seen[next] = true;
        r = target;
    }
    return false;
}

CUrl CAddrRec::GetRedirectTarget()
{
    if (!IsRedirect())
        return GetUrl();
    // This test has to come first, because the loop below has neither a step limit nor a null
    // test.
    if (IsBadRedirect())
        return CUrl("err:bad_redirect", theDefaultUrl, false);
    CAddrRec* r = this;
    while (r->IsRedirect())
        r = Db().GetRecord(r->GetRedirectIndex()); // the chain was just found good
    return r->GetUrl();
}
