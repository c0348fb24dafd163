// The admission rules over the settings, the compiled lists, the database and a record's chain.
#include "project/admission.h"

#include <cstring>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/ascii.h"

namespace
{

// The referrer's record; null for a root (or a placeholder without one) and outside the table.
CAddrRec* ReferrerOf(CAddrDb& db, const CAddrRec& rec)
{
    // Unlike CAddrRec::GetReferrer, this gives null at the end of a chain, and the walks below
    // stop on that.
    WORD referrer = rec.GetReferrerIndex();
    return referrer == ADDR_NONE ? nullptr : db.GetRecord(referrer);
}

// Rule 12's kinds: applet code, archives, resources and objects.
bool IsAppletKind(BYTE kind)
{
    // The range test depends on the codes from LINK_OBJECT to LINK_APPLET_RESOURCE2 staying
    // consecutive. The group is wider than IsAppletClass, which leaves out objects.
    return kind == LINK_APPLET_CODE || kind == 12 || (kind >= LINK_OBJECT && kind <= LINK_APPLET_RESOURCE2);
}

// Four decimal labels of at most three digits, each up to 255.
bool IsDottedIPv4(const char* text)
{
    int labels = 0;
    const char* p = text;
    for (;;) {
        int digits = 0;
        int value = 0;
        // Stopping after four digits keeps the value at 9999 or less, so a long run of digits
        // cannot overflow it; the test below then refuses the fourth digit.
        while (IsDigit(static_cast<unsigned char>(*p)) && digits < 4) {
            value = value * 10 + (*p++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        ++labels;
        if (*p == 0)
            return labels == 4;
        // A fifth label, as in "1.2.3.4.5", is refused here. "1.2.3." fails on the next round,
        // where no digit follows the dot.
        if (*p != '.' || labels == 4)
            return false;
        ++p;
    }
}

// One referrer chain: its records share their root and so their starting address, which is
// looked up once (a lookup walks to the root).
struct Chain {
    CAddrDb& db;
    CStartAddr* start; // null when the project has none

    // GetStartAddr reads the active database and may attach an unnamed root, so the right database
    // must be active before a Chain is built.
    Chain(CAddrDb& database, const CAddrRec& rec) : db(database), start(rec.GetStartAddr()) {}

    int Limit() const { return db.GetRecordCount() + 1; }

    bool SameDomain(const CAddrRec& a, const CAddrRec& b) const
    {
        return std::strcmp(admission::GetDomain(a.GetHost()), admission::GetDomain(b.GetHost())) == 0;
    }

    bool IsExternal(const CAddrRec& rec) const { return admission::IsExternalUnder(db, rec, start); }

    CAddrRec* Gateway(const CAddrRec& rec) const
    {
        // The gateway is the nearest root or external record above this one. Take root A and page
        // B on one server, then C and D on another, each linked from the one before. D's gateway
        // is C, while C's is A, because the search starts at the referrer and not at the record
        // itself.
        CAddrRec* self = const_cast<CAddrRec*>(&rec);
        if (rec.IsRoot())
            return self;
        CAddrRec* r = ReferrerOf(db, rec);
        if (!r)
            return self;
        for (int steps = Limit(); steps > 0; --steps) {
            if (r->IsRoot() || IsExternal(*r))
                return r;
            CAddrRec* next = ReferrerOf(db, *r);
            // A chain that ends without a root gives the last record reached.
            if (!next)
                return r;
            r = next;
        }
        return r;
    }

    // Links counted up the chain; untilExternal stops at the first external record (GetDepth),
    // which also leaves meta refreshes uncounted.
    WORD Count(const CAddrRec& rec, bool untilExternal) const
    {
        // Take the chain A, B, C, D of plain links with C on a new server. Up to the external
        // record D counts 1, since C stops the walk before it is counted; over the whole chain D
        // counts 3.
        unsigned count = 0;
        const CAddrRec* r = &rec;
        for (int steps = Limit(); steps > 0 && !r->IsRoot(); --steps) {
            if (untilExternal && IsExternal(*r))
                break;
            const CAddrRec* referrer = ReferrerOf(db, *r);
            if (!referrer)
                break;
            BYTE kind = r->GetLinkKind();
            // A frame belongs to its page and a redirect's target stands in for the redirect, so
            // neither adds a link.
            bool free = kind == LINK_SRC || (untilExternal && kind == LINK_REFRESH) || referrer->IsRedirect();
            // The count stays at 0xFFFF at most, because a larger one would wrap to a small depth
            // in the cast to WORD.
            if (!free && count < 0xFFFF)
                ++count;
            r = referrer;
        }
        return static_cast<WORD>(count);
    }

    // The record that the boundary is measured from. When the starting address redirects and its
    // chain is good, that is the record one redirect further, so the server it led to counts as
    // the start.
    CAddrRec* StartRecord() const
    {
        if (!start)
            return nullptr;
        CAddrRec* rec = start->GetAddrRec();
        if (rec && rec->IsRedirect() && !rec->IsBadRedirect()) {
            CAddrRec* target = db.GetRecord(rec->GetRedirectIndex());
            if (target)
                return target;
        }
        return rec;
    }
};

// The record's directory begins with x's (compared with case).
bool DirectoryWithin(const CAddrRec& rec, const CAddrRec& x)
{
    // A start directory "/a/" covers "/a/b/" but not "/b/"; an empty directory covers everything.
    const char* dir = x.GetPath();
    return std::strncmp(rec.GetPath(), dir, std::strlen(dir)) == 0;
}

bool SameServer(const CAddrRec& a, const CAddrRec& b)
{
    // Only the server-name numbers count here; scheme and port play no part.
    return a.GetHostNumber() == b.GetHostNumber();
}

bool SameSchemeAndDrive(const CAddrRec& a, const CAddrRec& b)
{
    // For a drive the port field holds the index of the letter, so equal ports mean the same
    // drive.
    return a.GetScheme() == b.GetScheme() && a.GetPort() == b.GetPort();
}

// The boundary of the governing starting address (rule 19); the referrer's scheme picks the
// column of the table.
WORD CheckBoundary(const Chain& chain, const CAddrRec& rec, const CAddrRec& r, const CAddrRec& s, const CAddrRec& g)
{
    // The caller has already made sure that there is a starting address; it is used here without a
    // test.
    BYTE mode = chain.start->GetBoundary();
    const CAddrRec* startRec = chain.start->GetAddrRec();
    // A start in the top directory has no narrower directory to keep to. For FTP the change widens
    // the rule from that one directory to all below it, and for a drive to the whole drive. The
    // test reads the starting address's own record, not the target it may redirect to.
    if (mode == 0 && startRec && std::strcmp(startRec->GetPath(), "/") == 0)
        mode = 1;
    enum { WEB, FTP, DRIVE } column;
    // The scheme is that of the page holding the link, so an FTP link on a web page is judged by
    // the web column.
    switch (r.GetScheme()) {
    case SCHEME_HTTP:
    case SCHEME_HTTPS:
        column = WEB;
        break;
    case SCHEME_FTP:
        column = FTP;
        break;
    case SCHEME_DRIVE:
        column = DRIVE;
        break;
    default:
        return STATUS_PLACEHOLDER;
    }
    const CStartAddr& start = *chain.start;
    // Modes 3 and 7 first refuse what lies too far beyond an external gateway.
    auto tooFarOut = [&]() { return chain.IsExternal(g) && chain.Count(rec, true) > start.GetExternalDepth(); };
    // Zero means admitted, so each case below gives either 0 or its own refusal code.
    auto verdict = [](bool ok, WORD code) -> WORD { return ok ? 0 : code; };
    switch (mode) {
    case 0:
        if (column == WEB)
            return verdict(SameServer(rec, s) && DirectoryWithin(rec, s), STATUS_OUTSIDE);
        // FTP needs the very same directory in this mode, not one below it.
        if (column == FTP)
            return verdict(SameServer(rec, s) && rec.GetPathNumber() == s.GetPathNumber(), STATUS_OUTSIDE);
        // The drive column measures from the gateway's directory and the referrer's drive, not
        // from the start.
        return verdict(SameSchemeAndDrive(rec, r) && DirectoryWithin(rec, g), STATUS_OUTSIDE);
    case 1:
        if (column == WEB)
            return verdict(SameServer(rec, s), STATUS_OUTSIDE);
        if (column == FTP)
            return verdict(SameServer(rec, s) && DirectoryWithin(rec, s), STATUS_OUTSIDE);
        return verdict(SameSchemeAndDrive(rec, r), STATUS_OUTSIDE);
    case 2:
        // While the gateway is a root, a link may lead to any server. Beyond an external gateway
        // the record must stay on its referrer's server and below the gateway's directory.
        if (column == WEB)
            return verdict((SameServer(rec, r) && DirectoryWithin(rec, g)) || g.IsRoot(), STATUS_BEYOND);
        return column == FTP ? verdict(SameServer(rec, r), STATUS_BEYOND) : 0;
    case 3:
        if (column == WEB) {
            // With an external depth of 1, a page linked from the external gateway counts 1 and
            // goes on to the server test. One linked from that page counts 2 and is refused here.
            if (tooFarOut())
                return STATUS_TOO_DEEP_EXTERNAL;
            return verdict(SameServer(rec, r) || g.IsRoot(), STATUS_EXTERNAL_EXTERNAL);
        }
        return column == FTP ? verdict(SameServer(rec, r), STATUS_BEYOND) : 0;
    case 4:
        if (column == FTP)
            return verdict(SameServer(rec, r), STATUS_BEYOND);
        // This count runs through server changes and includes meta refreshes, so leaving the first
        // server does not start a fresh depth.
        return verdict(chain.Count(rec, false) <= start.GetDepth(), STATUS_TOO_DEEP);
    case 5:
        // Only the scheme is compared, so a link from one drive letter to another is within the
        // boundary.
        if (column == DRIVE)
            return verdict(rec.GetScheme() == r.GetScheme(), STATUS_OUTSIDE);
        return verdict(chain.SameDomain(rec, s), STATUS_OUTSIDE);
    case 6:
        // As in mode 2, the first step out from a root gateway is free. Beyond an external gateway
        // only the start's domain is admitted.
        if (column == WEB)
            return verdict(chain.SameDomain(rec, s) || g.IsRoot(), STATUS_BEYOND);
        return column == FTP ? verdict(chain.SameDomain(rec, s), STATUS_BEYOND) : 0;
    case 7:
        if (column == WEB) {
            if (tooFarOut())
                return STATUS_TOO_DEEP_EXTERNAL;
            return verdict(chain.SameDomain(rec, s) || g.IsRoot(), STATUS_EXTERNAL_EXTERNAL);
        }
        return column == FTP ? verdict(SameServer(rec, r), STATUS_BEYOND) : 0;
    default:
        // A mode no dialog stores (a damaged file): nothing lies within it.
        return STATUS_OUTSIDE;
    }
}

bool KeywordsSet(const CProjectSettings& settings)
{
    // Looks only at the first byte of the field; a zero there means that no keywords are set.
    return settings.Raw()[PS_KEYWORDS.offset] != 0;
}

} // namespace

namespace admission
{

bool HasResult(const CAddrRec& rec)
{
    // A status of 0 is no result, and of the codes above 599 only STATUS_NOT_KEPT counts as one.
    WORD status = rec.GetStatus();
    return (status >= 200 && status <= 599) || status == STATUS_NOT_KEPT;
}

bool IsNonPage(CAddrDb& db, const CAddrRec& rec)
{
    if (rec.GetTypeNumber() == 1)
        return false;
    BYTE scheme = rec.GetScheme();
    // Once this test is passed, only a web record of unknown type that is not embedded is left,
    // and just for that one the extension decides.
    if ((scheme != SCHEME_HTTP && scheme != SCHEME_HTTPS) || rec.IsEmbedded() || rec.GetTypeNumber() != 0)
        return true;
    CActiveAddrDb active(db);
    // For "a.tar.gz" the part tested is "gz". A name without a dot is taken as a possible page.
    const char* dot = std::strrchr(rec.GetFileName(), '.');
    return dot && IsCommonBinaryExtension(dot + 1);
}

const char* GetDomain(const char* host)
{
    const char* at = std::strrchr(host, '@');
    const char* name = at ? at + 1 : host;
    if (IsDottedIPv4(name))
        return name;
    int dots = 0;
    for (const char* p = host + std::strlen(host); p > host; --p) {
        if (p[-1] == '.' && ++dots == 2)
            return p;
    }
    return host;
}

bool IsExternalUnder(CAddrDb& db, const CAddrRec& rec, const CStartAddr* start)
{
    if (rec.IsRoot())
        return false;
    const CAddrRec* referrer = ReferrerOf(db, rec);
    // A record that names itself as referrer has nothing to be compared with and is not external.
    if (!referrer || referrer == &rec)
        return false;
    if (start && start->GetBoundary() >= 5)
        return std::strcmp(GetDomain(rec.GetHost()), GetDomain(referrer->GetHost())) != 0;
    return rec.GetHostNumber() != referrer->GetHostNumber();
}

bool IsExternal(CAddrDb& db, const CAddrRec& rec)
{
    CActiveAddrDb active(db);
    // Each of these single questions builds its own Chain and so looks up the starting address
    // anew; CheckAdmission builds one and uses it for several.
    return Chain(db, rec).IsExternal(rec);
}

CAddrRec* GetGateway(CAddrDb& db, const CAddrRec& rec)
{
    CActiveAddrDb active(db);
    return Chain(db, rec).Gateway(rec);
}

WORD GetDepth(CAddrDb& db, const CAddrRec& rec)
{
    CActiveAddrDb active(db);
    return Chain(db, rec).Count(rec, true);
}

WORD GetHopCount(CAddrDb& db, const CAddrRec& rec)
{
    CActiveAddrDb active(db);
    return Chain(db, rec).Count(rec, false);
}

CAddrRec* GetStartRecord(CAddrDb& db, const CAddrRec& rec)
{
    CActiveAddrDb active(db);
    return Chain(db, rec).StartRecord();
}

bool IsExcludedType(CAddrDb& db, const CPatternList& types, const CAddrRec& rec)
{
    if (types.IsEmpty())
        return false;
    CActiveAddrDb active(db);
    CBuf name(rec.GetFileName());
    // A name without an extension gets a final dot, so "README" is matched as "README." and a
    // pattern can single out such names.
    if (name.FindChar('.') < 0)
        name.Append(".");
    return types.FindName(name.GetText()) >= 0;
}

bool IsExcludedAddress(CAddrDb& db, const CPatternList& patterns, const CAddrRec& rec)
{
    if (patterns.IsEmpty())
        return false;
    CActiveAddrDb active(db);
    // The patterns see the text of the whole address here, not the file name alone.
    CBuf text = rec.GetUrlText();
    return patterns.FindName(text.GetText()) >= 0;
}

const CBuf* GetRobotsLines(CAddrDb& db, const CAddrRec& rec)
{
    int host = rec.GetHostNumber();
    CBufArray& robots = db.RobotsTexts();
    // The texts are indexed by server-name number. A server beyond the array's end and one with an
    // empty text both count as having no lines.
    return host < robots.GetCount() && !robots[host].IsEmpty() ? &robots[host] : nullptr;
}

bool IsRobotsExcluded(CAddrDb& db, const CAddrRec& rec)
{
    const CBuf* lines = GetRobotsLines(db, rec);
    if (!lines)
        return false;
    CActiveAddrDb active(db);
    // The lines are compared with directory and file name joined; scheme, server and port take no
    // part.
    CBuf target(rec.GetPath());
    target.Append(rec.GetFileName());
    const char* text = target.GetText();
    const int textLength = target.GetLength();
    const char* p = lines->GetData();
    const char* end = p + lines->GetLength();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = eol ? eol : end;
        int length = static_cast<int>(lineEnd - p);
        // Each line is a plain prefix, compared with case: "/tmp/" refuses "/tmp/a.html". An empty
        // line must be skipped because it would match every address, and the length test keeps
        // memcmp within the text.
        if (length > 0 && length <= textLength && std::memcmp(text, p, static_cast<size_t>(length)) == 0)
            return true;
        p = lineEnd + 1;
    }
    return false;
}

bool IsLocalDriveAllowed(CAddrDb& db, const CAddrRec& rec)
{
    if (rec.GetScheme() != SCHEME_DRIVE)
        return true;
    CActiveAddrDb active(db);
    const CStartAddr* start = rec.GetStartAddr();
    const CAddrRec* startRec = start ? start->GetAddrRec() : nullptr;
    // A drive address passes only if the starting address that governs it is itself on a drive.
    // Without a starting address it is refused.
    return startRec && startRec->GetScheme() == SCHEME_DRIVE;
}

WORD CheckTypeAndSize(const CAdmissionRules& rules, CAddrDb& db, const CAddrRec& rec, DWORD& minSize, DWORD& maxSize)
{
    // Both limits are set before any return, so the caller never reads them unset.
    minSize = 0;
    maxSize = 0;
    if (rec.IsPlaceholder())
        return 0;
    // A limit in KB times 1024 can exceed 32 bits: 5000000 KB is 5120000000 bytes, which is handed
    // out as 0xFFFFFFFF. The comparison below uses the full 64-bit value.
    auto clamp = [](ULONGLONG v) { return v > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<DWORD>(v); };
    // Sizes are unsigned: a file past 2 GiB is not a negative size.
    const ULONGLONG size = static_cast<DWORD>(rec.GetSize());
    if (!rules.settings.GetFlag(PS_RETRIEVAL_MODE)) {
        const ULONGLONG maximum = static_cast<ULONGLONG>(rules.settings.GetNumber(PS_SIZE_LIMIT_KB)) * 1024;
        maxSize = clamp(maximum);
        // With a limit of 100 KB, 102399 bytes pass and 102400 are refused. A size of 0 passes,
        // and a limit of 0 refuses nothing.
        return size != 0 && maximum != 0 && size >= maximum ? STATUS_TOO_LARGE : 0;
    }
    CActiveAddrDb active(db);
    CBuf name(rec.GetFileName());
    if (name.FindChar('.') < 0)
        name.Append(".");
    int entry = rules.categories.FindName(name.GetText());
    // When categories are in use, a name that fits none of them is refused whatever its size.
    if (entry < 0)
        return STATUS_TYPE_UNWANTED;
    minSize = rules.categories[entry].minSize;
    maxSize = rules.categories[entry].maxSize;
    // Without a size there is nothing to compare yet, but the caller already has the limits of the
    // matching category.
    if (size == 0)
        return 0;
    if (size < minSize)
        return STATUS_TOO_SMALL;
    // Unlike the single limit above, a category admits a file of exactly its maximum size; a
    // maximum of 0 means no upper limit.
    if (maxSize != 0 && size > maxSize)
        return STATUS_TOO_LARGE;
    return 0;
}

WORD CheckAdmission(const CAdmissionRules& rules, CAddrDb& db, CAddrRec& rec)
{
    CActiveAddrDb active(db);
    const CProjectSettings& settings = rules.settings;
    // Before every other rule: no page may send the program to the local disk.
    if (!IsLocalDriveAllowed(db, rec))
        return STATUS_OUTSIDE;
    const BYTE kind = rec.GetLinkKind();
    if (kind == LINK_CODEBASE)
        return STATUS_CODE_BASE;
    if (IsExcludedType(db, rules.excludedTypes, rec))
        return STATUS_TYPE_EXCLUDED;
    // Roots are exempt from the address patterns, but not from the excluded types tested just
    // before.
    if (!rec.IsRoot() && IsExcludedAddress(db, rules.addressPatterns, rec))
        return STATUS_ADDRESS_EXCLUDED;
    // The status held is the answer here: 200 for a page already retrieved, 0 for a root not yet
    // tried. Since the exclusions come first, a record with a result is still refused once a list
    // names it.
    if (HasResult(rec) || rec.IsPlaceholder() || rec.IsRoot())
        return rec.GetStatus();
    const bool obeyRobots = settings.GetFlag(PS_OBEY_ROBOTS);
    // A robots refusal stored earlier holds only while the setting is on; with it off, the record
    // goes on to the other rules.
    if (rec.GetStatus() == STATUS_ROBOTS && obeyRobots)
        return STATUS_ROBOTS;
    const BYTE scheme = rec.GetScheme();
    if (scheme != SCHEME_HTTP && scheme != SCHEME_FTP && scheme != SCHEME_DRIVE)
        return STATUS_UNSUPPORTED_SCHEME;
    if (kind != LINK_SERVER_MAP && kind != LINK_APPLET_CODE && kind != 12 && kind != LINK_APPLET_RESOURCE2 &&
        kind != LINK_OBJECT) {
        DWORD minSize = 0;
        DWORD maxSize = 0;
        WORD typeRule = CheckTypeAndSize(rules, db, rec, minSize, maxSize);
        // The type rule refuses only what is surely no page or looks like a binary file. A web
        // address of unknown type without such an extension goes on even if no category fits its
        // name.
        if (typeRule != 0 && IsNonPage(db, rec))
            return typeRule;
    }
    // Embedded items and frames are not held to the robots lines.
    if (!rec.IsEmbedded() && kind != LINK_SRC && obeyRobots && IsRobotsExcluded(db, rec))
        return STATUS_ROBOTS;
    if (kind == LINK_SRC && !settings.GetFlag(PS_EXPLORE_FRAMES))
        return STATUS_FRAME_OFF;
    if (kind == LINK_SIMPLE_FORM && !settings.GetFlag(PS_EXPLORE_FORMS))
        return STATUS_FORM_OFF;
    // The flag may remain from an earlier keyword test, so it counts only while keywords are set.
    if (KeywordsSet(settings) && rec.HasFlag(AF_NO_KEYWORDS))
        return STATUS_NO_KEYWORDS;
    // From here to the image maps each kind is settled by its own setting and returns, so the
    // boundary never applies: an image on another server is admitted like a local one.
    if (IsAppletKind(kind))
        return settings.GetFlag(PS_APPLETS) ? 0 : STATUS_APPLET_OFF;
    // This must stay ahead of the image test, because IsImageKind includes both kinds and would
    // make them depend on PS_EMBEDDED. LINK_STYLESHEET is not named here and does depend on it.
    if (kind == LINK_STYLE_URL || kind == LINK_SCRIPT_SRC)
        return 0;
    if (rec.IsImageKind())
        return settings.GetFlag(PS_EMBEDDED) ? 0 : STATUS_EMBEDDED_OFF;
    if (kind == LINK_BACKGROUND)
        return settings.GetFlag(PS_BACKGROUNDS) ? 0 : STATUS_BACKGROUND_OFF;
    if (kind == LINK_SERVER_MAP)
        return settings.GetFlag(PS_EXPLORE_IMAGE_MAPS) ? 0 : STATUS_MAP_OFF;

    const CAddrRec* referrer = ReferrerOf(db, rec);
    if (referrer && referrer != &rec && referrer->IsRedirect() && referrer->IsRoot())
        return 0; // where a starting address redirects to is always admitted
    Chain chain(db, rec);
    // With no starting address there is no boundary for anything to lie within.
    CAddrRec* s = chain.StartRecord();
    if (!chain.start || !s || !referrer)
        return STATUS_OUTSIDE;
    CAddrRec* g = chain.Gateway(rec);
    const CAddrRec* beforeGateway = ReferrerOf(db, *g);
    // The start's depth limit holds while the gateway is a root or the target of a redirect. With
    // a depth of 2, a page three plain links below the root is refused, whatever the boundary
    // mode. Beyond any other external gateway the boundary mode alone decides.
    if ((g->IsRoot() || (beforeGateway && beforeGateway->IsRedirect())) &&
        chain.Count(rec, true) > chain.start->GetDepth())
        return STATUS_TOO_DEEP;
    return CheckBoundary(chain, rec, *referrer, *s, *g);
}

bool ShouldRetrieve(const CAdmissionRules& rules, CAddrDb& db, CAddrRec& rec, bool update, bool stopping)
{
    if (stopping)
        return false;
    CActiveAddrDb active(db);
    const CProjectSettings& settings = rules.settings;
    const WORD status = rec.GetStatus();
    if (status == STATUS_TYPE_EXCLUDED || status == STATUS_ADDRESS_EXCLUDED)
        return false;
    // Codes from 600 up mostly bar another try. A root is tried again all the same, as are records
    // with the two codes named here.
    if (status >= 600 && !rec.IsRoot() && status != STATUS_NOT_SAVED_HTML && status != STATUS_NOT_KEPT)
        return false;
    // HasFlag is true if either bit is set. IsEnabled looks up the whole chain, so a disabled
    // ancestor also stops the retrieval.
    if (rec.HasFlag(AF_QUEUED | AF_DELETED) || !rec.IsEnabled())
        return false;
    // A record kept from elsewhere with a result is still not read from the disk under a web site.
    if (!IsLocalDriveAllowed(db, rec))
        return false;
    if (rec.GetRetrievalTime() >= settings.GetNumber(PS_LAST_START))
        return false; // already retrieved in this run
    const BYTE kind = rec.GetLinkKind();
    const bool embedded = rec.IsEmbedded();
    if (HasResult(rec)) {
        const DWORD recheck = settings.GetNumber(PS_RECHECK);
        // With recheck 0, good results are fetched again but errors only for roots; with 1, only
        // errors are; with any other value, both. STATUS_NOT_KEPT lies above 400 and so is treated
        // like an error.
        if (status >= 400 ? (recheck == 0 && !rec.IsRoot()) : recheck == 1)
            return false;
        if (rec.GetTypeNumber() == 1 && !settings.GetFlag(PS_UPDATE_HTML))
            return false;
        if (kind == LINK_SERVER_MAP && !settings.GetFlag(PS_UPDATE_IMAGE_MAPS))
            return false;
        if (embedded && kind != LINK_SERVER_MAP && !settings.GetFlag(PS_UPDATE_EMBEDDED))
            return false;
        // A record whose type number is 0 is not held back by any of the type settings.
        if (!embedded && rec.GetTypeNumber() > 1 && !settings.GetFlag(PS_UPDATE_OTHER))
            return false;
    } else if (update) {
        // An update only revisits records that already have a result.
        return false;
    }
    DWORD minSize = 0;
    DWORD maxSize = 0;
    // A refusal by type or size does not stop the retrieval here; it only marks the record, and
    // the answer is still true.
    if (!embedded && CheckTypeAndSize(rules, db, rec, minSize, maxSize) != 0)
        rec.SetFlag(AF_REFUSED_TYPE, true);
    if (settings.GetFlag(PS_NAMES_ONLY))
        rec.SetFlag(AF_NAME_ONLY, true);
    return true;
}

WORD StoreStatus(CAddrRec& rec, WORD code)
{
    const WORD current = rec.GetStatus();
    if (code == current)
        return code;
    // A status from 1 to 299 is kept against a later refusal: a record with 200 that now falls
    // outside the boundary stays at 200. Only STATUS_NOT_KEPT replaces it.
    if (code == STATUS_NOT_KEPT || current == 0 || current >= 300) {
        rec.SetStatus(code);
        if (code == STATUS_ROBOTS)
            rec.SetFlag(AF_ROBOTS, true);
    }
    // The caller gets the code it passed in, even when the record kept its old status.
    return code;
}

} // namespace admission
