// Reporting links: each link found is prepared at once (its value, marker and CLinkInfo, read from
// the page as found), waits with the others for one exchange with the owner, and its answer is
// then applied as edits of the page. A run of waiting links ends early wherever a later link or
// the walk depends on an earlier answer.
#include "core/page/htmlscanner.h"

#include "core/base/charref.h"
#include "core/page/rewritetext.h"
#include "core/page/scanbytes.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace scanbytes;

namespace
{

// Bytes that cannot stand in a marker (see MarkerBreakers): 1 in attributes and scripts, 2 in
// scripts only; and control bytes (4).
struct ByteClasses {
    unsigned char table[256] = {};
    ByteClasses()
    {
        table[Byte('"')] = table[Byte('<')] = 1;
        table[Byte('*')] = table[Byte('\'')] = 2;
        for (int c = 0; c < 0x20; ++c)
            table[c] = 4;
    }
};
const ByteClasses kByteClasses;

bool Holds(const char* d, int n, unsigned char classes)
{
    for (int i = 0; i < n; ++i)
        if (kByteClasses.table[Byte(d[i])] & classes)
            return true;
    return false;
}

unsigned char BreakerClasses(bool script)
{
    return script ? 3 : 1;
}

// True when some part of the address holds a byte that cannot stand in a marker.
bool HoldsMarkerBreaker(const CUrl& url, bool script)
{
    unsigned char classes = BreakerClasses(script);
    for (const CBuf* part : {&url.GetHost(), &url.GetPath(), &url.GetFile()})
        if (Holds(part->GetData(), part->GetLength(), classes))
            return true;
    return false;
}

// The address text as written into a marker: a mail address keeps its scheme, so that a re-link
// does not read it back as a file name on the page's server.
void FullAddressText(CBuf& text, const CUrl& url)
{
    text.Empty();
    if (url.GetScheme() == SCHEME_MAILTO)
        AppendLiteral(text, "mailto:");
    url.AppendText(text);
}

// Offsets of the NUL-separated strings of a list (as CBuf::GetNthString finds them).
void StringStarts(const CBuf& list, std::vector<int>& starts)
{
    starts.clear();
    const char* d = list.GetData();
    int n = list.GetLength();
    for (int p = 0; p < n;) {
        starts.push_back(p);
        const void* nul = std::memchr(d + p, 0, static_cast<size_t>(n - p));
        p = nul ? static_cast<int>(static_cast<const char*>(nul) - d) + 1 : n;
    }
}

// Arrays of link records that finished scans leave for the next: their addresses and texts keep
// their blocks, so that a scan does not allocate them anew for every link of every page.
struct CLinkArrayPool {
    std::mutex lock;
    std::vector<std::vector<CLinkInfo>> arrays;
};

CLinkArrayPool& LinkArrays()
{
    static CLinkArrayPool* pool = new CLinkArrayPool; // never destroyed: scans may end after exit
    return *pool;
}

const size_t kPooledArrays = 16;

} // namespace

void CHtmlScanner::TakeLinkArray()
{
    CLinkArrayPool& pool = LinkArrays();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (!pool.arrays.empty()) {
        m_links.swap(pool.arrays.back());
        pool.arrays.pop_back();
    }
    if (m_links.capacity() < static_cast<size_t>(kMaxLinksPerMessage))
        m_links.reserve(kMaxLinksPerMessage);
}

void CHtmlScanner::GiveLinkArray()
{
    if (m_links.empty())
        return;
    CLinkArrayPool& pool = LinkArrays();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.arrays.size() < kPooledArrays)
        pool.arrays.push_back(std::move(m_links));
}

// The address text of a value: the bytes that cannot stand in a marker encoded, control bytes
// removed, blanks trimmed at both ends; when fragment is given, the text from the '#' that begins
// the fragment on is cut off into it.
void CHtmlScanner::CleanAddressText(CBuf& text, const char* d, int n, bool script, CBuf* fragment)
{
    text.Empty();
    if (Holds(d, n, BreakerClasses(script) | 4)) {
        text.AppendBytes(d, n);
        EncodeMarkerBreakers(text, script);
        text.RemoveNonPrintable(false);
        text.TrimLeft(" ");
        text.TrimRight(" ");
    } else {
        int from = 0;
        while (from < n && d[from] == ' ')
            ++from;
        while (n > from && d[n - 1] == ' ')
            --n;
        text.AppendBytes(d + from, n - from);
    }
    int hash = FindFragmentStart(text);
    if (hash >= 0) {
        if (fragment)
            fragment->AppendBytes(text.GetData() + hash, text.GetLength() - hash);
        text.SetEnd(hash);
    }
}

// Whether each base holds a byte that cannot stand in a marker in any text (script text has the
// most such bytes).
void CHtmlScanner::NoteBases()
{
    m_pageBaseBreaks = HoldsMarkerBreaker(m_pageBase, true);
    m_codeBaseBreaks = HoldsMarkerBreaker(m_codeBase, true);
}

void CHtmlScanner::BeginGroup()
{
    m_groupDrops.Clear();
}

// True when some waiting link's range [low, high) (the members given) meets [pos, last].
bool CHtmlScanner::WaitingMeets(uint32_t pos, uint32_t last, uint32_t Report::*low, uint32_t Report::*high) const
{
    for (int k = 0; k < m_reportCount; ++k) {
        const Report& r = m_reports[k];
        if (last >= r.*low && pos < r.*high)
            return true;
    }
    return false;
}

// True when the rewrite of a waiting link may replace the byte at pos (or drop a link found there).
bool CHtmlScanner::MayChange(uint32_t pos) const
{
    if (m_reportCount == 0 || pos < m_hullLow || pos >= m_hullHigh)
        return false;
    return WaitingMeets(pos, pos, &Report::hullLow, &Report::hullHigh);
}

// True when the rewrite of a waiting link may change what a reader of [pos, last] sees.
bool CHtmlScanner::MayTouch(uint32_t pos, uint32_t last) const
{
    if (m_reportCount == 0 || last < m_touchLow || pos >= m_touchHigh)
        return false;
    return WaitingMeets(pos, last, &Report::touchLow, &Report::touchHigh);
}

// Before a link is prepared: its value and marker are read from the page to learn which bytes
// they depend on. A waiting rewrite that may change those bytes, or drop the link, is answered
// first; a pending link whose bytes a rewrite took is dropped; and where a rewrite has changed
// bytes the reading depends on, the page is rebased, so they are read as they now stand (positions
// then move: the caller takes them again).
CHtmlScanner::Check CHtmlScanner::CheckLink(uint32_t pos, BYTE pendingKind, bool pending)
{
    BYTE kind = pendingKind & ~KIND_IN_QUOTE;
    m_seen = pos;
    Checked& c = m_checked;
    c.pos = pos;
    c.kind = pendingKind;
    c.value = ReadValue(pos, pendingKind);
    c.marker = Marker();
    if (kind != LINK_NONE && kind != LINK_STYLE_URL)
        c.marker = FindMarker(c.value, IsScriptLinkKind(kind));
    c.valid = true;
    uint32_t last = m_seen;
    if (MayChange(pos) || MayTouch(pos, last))
        FlushReports();
    if (pending && (ReplacedAt(pos) || InAppliedDrop(pos)))
        return CHECK_DROPPED;
    if (!EditsTouch(pos, last))
        return CHECK_READY;
    Rebase();
    c.valid = false;
    return CHECK_REBASED;
}

// A rewritten value takes its quotes along: a link found inside them (a script string that begins
// at its closing quote) no longer stands where it was found.
bool CHtmlScanner::InAppliedDrop(uint32_t pos) const
{
    DropRanges& d = m_groupDrops;
    if (d.ranges.empty() || pos < d.low || pos >= d.high)
        return false;
    if (d.ranges.size() <= 8) {
        for (const auto& r : d.ranges)
            if (pos >= r.first && pos < r.second)
                return true;
        return false;
    }
    if (!d.sorted) {
        std::sort(d.ranges.begin(), d.ranges.end());
        d.highest.resize(d.ranges.size());
        uint32_t high = 0;
        for (size_t k = 0; k < d.ranges.size(); ++k)
            d.highest[k] = high = std::max(high, d.ranges[k].second);
        d.sorted = true;
    }
    // The ranges that begin at or before pos: one of them holds it when the furthest end passes it.
    auto it = std::upper_bound(d.ranges.begin(), d.ranges.end(), std::make_pair(pos, UINT32_MAX));
    return it != d.ranges.begin() && d.highest[static_cast<size_t>(it - d.ranges.begin()) - 1] > pos;
}

void CHtmlScanner::DropRanges::Add(uint32_t from, uint32_t to)
{
    if (from >= to)
        return;
    low = ranges.empty() ? from : std::min(low, from);
    high = ranges.empty() ? to : std::max(high, to);
    ranges.push_back(std::make_pair(from, to));
    sorted = false;
}

void CHtmlScanner::DropRanges::Clear()
{
    ranges.clear();
    sorted = false;
}

// A new waiting link (the run is handed over first when it is full).
CHtmlScanner::Report& CHtmlScanner::NewReport(Report::Type type, BYTE kind, uint32_t pos, CLinkInfo*& info)
{
    if (m_reportCount >= kMaxLinksPerMessage)
        FlushReports();
    if (m_links.capacity() == 0)
        TakeLinkArray();
    if (m_reportCount == static_cast<int>(m_links.size()))
        m_links.emplace_back();
    if (m_reportCount == static_cast<int>(m_reports.size())) {
        if (m_reports.empty())
            m_reports.reserve(kMaxLinksPerMessage);
        m_reports.emplace_back();
    }
    info = &m_links[m_reportCount];
    info->kind = LINK_NONE;
    info->replacement.Empty();
    info->addressIndex = -1;
    info->relink = m_relink;
    info->scanner = this;
    Report& r = m_reports[m_reportCount];
    r.type = type;
    r.kind = kind;
    r.script = IsScriptLinkKind(kind);
    r.fromMarker = false;
    r.openInsert = false;
    r.pos = pos;
    r.value = Value();
    r.marker = Marker();
    r.fragment.Empty();
    r.tagStart = m_tagStart;
    r.hullLow = r.hullHigh = 0;
    r.touchLow = r.touchHigh = 0;
    ++m_reportCount;
    return r;
}

void CHtmlScanner::DropLastReport()
{
    --m_reportCount;
}

// Widens the waiting links' hull by the last report's own.
static void Widen(uint32_t& low, uint32_t& high, uint32_t from, uint32_t to)
{
    if (from >= to)
        return;
    if (low >= high) {
        low = from;
        high = to;
        return;
    }
    low = std::min(low, from);
    high = std::max(high, to);
}

// The waiting links' hulls take in a new one's: what it may replace, and with the place where its
// rewrite may insert text, what it may touch.
void CHtmlScanner::Wait(Report& r, uint32_t insertAt)
{
    r.touchLow = r.hullLow;
    r.touchHigh = r.hullHigh;
    Widen(r.touchLow, r.touchHigh, insertAt, insertAt + 1);
    Widen(m_hullLow, m_hullHigh, r.hullLow, r.hullHigh);
    Widen(m_touchLow, m_touchHigh, r.touchLow, r.touchHigh);
}

// Prepares the link whose value is read at pos and puts it with the waiting ones (unless there is
// nothing to report); its value's start goes to valueStart.
void CHtmlScanner::QueueLink(uint32_t pos, BYTE pendingKind, uint32_t* valueStart)
{
    BYTE kind = pendingKind & ~KIND_IN_QUOTE;
    // A resource of an applet takes the index the owner gave the applet's class.
    if ((kind == LINK_APPLET_RESOURCE || kind == LINK_APPLET_RESOURCE2) && m_appletWaiting)
        FlushReports();
    CLinkInfo* info = nullptr;
    Report& r = NewReport(Report::LINK, kind, pos, info);
    // The value and marker as the check before read them, unless the page has moved since.
    bool checked = m_checked.valid && m_checked.pos == pos && m_checked.kind == pendingKind;
    m_checked.valid = false;
    r.value = checked ? m_checked.value : ReadValue(pos, pendingKind);
    if (valueStart)
        *valueStart = r.value.start;
    if (kind == LINK_NONE) {
        DropLastReport();
        return;
    }
    // Style urls are never rewritten, so they have no marker of their own.
    if (checked)
        r.marker = m_checked.marker;
    else
        r.marker = kind == LINK_STYLE_URL ? Marker() : FindMarker(r.value, r.script);
    if (!PrepareLink(r, *info, m_d + r.value.start, static_cast<int>(r.value.end - r.value.start))) {
        DropLastReport();
        return;
    }
    const Value& v = r.value;
    // The value with its quotes, and where a new marker would go in after it.
    uint32_t insertAt = MarkerInsertAt(v);
    Widen(r.hullLow, r.hullHigh, v.quote ? v.start - 1 : v.start, v.closed ? v.end + 1 : v.end);
    if (r.marker.found)
        Widen(r.hullLow, r.hullHigh, r.marker.start, r.marker.end);
    if (kind == LINK_BASE && m_rewrite && pos >= 9)
        Widen(r.hullLow, r.hullHigh, pos - 9, pos);
    Wait(r, insertAt);
    if (kind == LINK_APPLET_CODE)
        m_appletWaiting = true;
}

// The code base put into an applet tag without one: the value "." inserted at `at`, reported as
// the code base (open: a blank follows it, the tag name running straight on).
void CHtmlScanner::QueueInsertedCodebase(uint32_t at, bool open)
{
    CLinkInfo* info = nullptr;
    Report& r = NewReport(Report::INSERTED_CODEBASE, LINK_CODEBASE, at, info);
    r.openInsert = open;
    r.value.start = r.value.end = at;
    // What follows the "." is the page as found at `at` (after the inserted blank, when open,
    // which is never a blank or a marker).
    if (!open)
        r.marker = FindMarkerAfter(at, false, false, false);
    if (!PrepareLink(r, *info, ".", 1)) {
        // Nothing to report: the "." goes in all the same.
        DropLastReport();
        AddEdit(at, 0, open ? " codebase=. " : " codebase=.", open ? 12 : 11);
        return;
    }
    if (r.marker.found)
        Widen(r.hullLow, r.hullHigh, r.marker.start, r.marker.end);
    Wait(r, at);
}

void CHtmlScanner::QueueServerMap(uint32_t valuePos)
{
    TakeMapAddress();
    if (m_inScriptTag || m_mapAddress.GetScheme() == SCHEME_UNKNOWN)
        return;
    CLinkInfo* info = nullptr;
    Report& r = NewReport(Report::SERVER_MAP, LINK_SERVER_MAP, valuePos, info);
    info->address = m_mapAddress;
    info->kind = LINK_SERVER_MAP;
    m_mapAddress.Clear();
    // The map goes in before the tag and its name after the tag's first blank: nothing is replaced.
    Widen(r.touchLow, r.touchHigh, m_tagStart, valuePos + 1);
    Widen(m_touchLow, m_touchHigh, r.touchLow, r.touchHigh);
}

// Reads the address of a link from its value as found (or its marker) and fills the CLinkInfo;
// false when there is nothing to report. Sets the page base, the code base and the image-map
// address as the link says.
bool CHtmlScanner::PrepareLink(Report& r, CLinkInfo& info, const char* found, int foundLength)
{
    BYTE kind = r.kind;
    bool script = r.script;
    // An empty value is no link in any mode: no rewrite ever writes one, so a marker beside it is
    // not this program's.
    bool any = false;
    for (int i = 0; i < foundLength && !any; ++i)
        any = Byte(found[i]) >= 0x20 && found[i] != ' ';
    if (!any)
        return false;
    const Marker& m = r.marker;
    bool markerText = m.found && m.valueEnd > m.valueStart;
    // In re-link mode the marker gives the address; otherwise it does only when the value gives
    // none, so that a value this program wrote that names no address (the message for a file not
    // retrieved) still reads the address it stands for.
    CBuf& text = m_text;
    bool fromMarker = false;
    if (markerText) {
        if (m_relink) {
            fromMarker = true;
        } else {
            CleanAddressText(text, found, foundLength, script, nullptr);
            fromMarker = text.IsEmpty() || CUrl(text.GetText(), m_pageBase, false).GetScheme() == SCHEME_UNKNOWN;
        }
    }
    // Cleaned in both modes (and before it can become the code base), so that a value without a
    // marker reads the same in re-link mode; the fragment is cut in both modes (a code base never
    // keeps one): it goes with the marker, the address reported never carries it.
    if (fromMarker)
        CleanAddressText(text, m_d + m.valueStart, static_cast<int>(m.valueEnd - m.valueStart), script, &r.fragment);
    else
        CleanAddressText(text, found, foundLength, script, &r.fragment);

    if (kind == LINK_CODEBASE || kind == LINK_APP_CODEBASE) {
        if (text.IsEmpty())
            return false;
        if (!text.EndsWith("/"))
            text.Append("/");
        CUrl codeBase(text.GetText(), m_pageBase, false);
        if (kind == LINK_APP_CODEBASE) {
            CBuf path(codeBase.GetPath());
            path.Append("classes/");
            codeBase = CUrl(codeBase.GetScheme(), codeBase.GetPort(), CBuf(codeBase.GetHost()).GetText(),
                            path.GetText(), CBuf(codeBase.GetFile()).GetText());
        }
        m_codeBase = codeBase;
        m_codeBaseBreaks = HoldsMarkerBreaker(m_codeBase, true);
    }
    if (text.IsEmpty())
        return false;

    info.kind = kind == LINK_SCRIPT_PAGE ? BYTE(LINK_HREF) : kind == LINK_SCRIPT_IMAGE ? BYTE(LINK_IMAGE) : kind;
    bool onCodeBase = kind == LINK_APPLET_CODE || kind == LINK_ARCHIVE || kind == LINK_CODEBASE_RESOURCE;
    const CUrl& base = onCodeBase ? m_codeBase : m_pageBase;
    info.address.Parse(text.GetText(), base, false);
    if (info.address.GetScheme() == SCHEME_UNKNOWN)
        return false;
    // A character reference in the value ("&lt;", "&quot;") reaches the address decoded, past the
    // encoding above: it is encoded again, so the address reported and written back is the one
    // that a later pass reads. Only a reference or a part taken from the base can bring such a byte.
    bool mayBreak = FindByte(text, '&') >= 0 || (onCodeBase ? m_codeBaseBreaks : m_pageBaseBreaks);
    if (mayBreak && HoldsMarkerBreaker(info.address, script)) {
        CBuf encoded;
        FullAddressText(encoded, info.address);
        EncodeMarkerBreakers(encoded, script);
        CUrl again(ProtectReferences(encoded).GetText(), base, false);
        if (again.GetScheme() != SCHEME_UNKNOWN)
            info.address = again;
    }
    // A marker has the class file's full name already; a value as found may still lack ".class".
    if (kind == LINK_APPLET_CODE && !fromMarker) {
        const CBuf& file = info.address.GetFile();
        int end = file.FindOneOf("?");
        if (end < 0)
            end = file.GetLength();
        int dot = end > 0 ? file.FindLastOf(".", 0, end) : -1; // the extension stops at the query
        CBuf ext(0, 8);
        if (dot >= 0 && dot < end)
            ext.AppendBytes(file.GetData() + dot + 1, end - dot - 1);
        ext.MakeLower();
        if (!ext.Equals("class")) {
            CBuf newFile(file);
            newFile.Insert(".class", end);
            info.address.SetFile(newFile.GetText());
        }
    }
    if (info.kind == LINK_HREF)
        m_mapFrom = m_reportCount - 1; // the image-map address is this link's, taken when needed
    if (kind == LINK_BASE) {
        m_pageBase = info.address;
        m_pageBaseBreaks = HoldsMarkerBreaker(m_pageBase, true);
    }
    if (kind == LINK_SIMPLE_FORM && !fromMarker) {
        CBuf& query = m_addressText;
        query.Empty();
        std::vector<int>& names = m_nameStarts;
        std::vector<int>& values = m_valueStarts;
        StringStarts(m_formNames, names);
        StringStarts(m_formValues, values);
        int pairs = 0;
        CBuf& pair = m_valueText;
        for (int start : names) {
            const char* name = m_formNames.GetData() + start;
            if (!*name)
                continue;
            pair.Empty();
            pair.Append(name);
            pair.Append("=");
            if (pairs < static_cast<int>(values.size()))
                pair.Append(m_formValues.GetData() + values[pairs]);
            pair.RemoveNonPrintable(false);
            pair.TrimLeft(" ");
            pair.TrimRight(" ");
            DecodeNamedCharRefs(pair);
            DecodeNumericCharRefs(pair);
            query.Append(pairs == 0 ? "?" : "&");
            query.AppendBuf(pair);
            ++pairs;
        }
        EncodeMarkerBreakers(query, false);
        const CBuf& file = info.address.GetFile();
        // In re-link mode a value written as the full address has its query already.
        bool hasQuery =
            m_relink && !query.IsEmpty() && file.GetLength() >= query.GetLength() &&
            std::memcmp(file.GetData() + file.GetLength() - query.GetLength(), query.GetData(), query.GetLength()) == 0;
        if (!query.IsEmpty() && !hasQuery) {
            CBuf& withQuery = m_replaceText;
            withQuery.Empty();
            withQuery.AppendBuf(file);
            withQuery.AppendBuf(query);
            info.address.SetFile(withQuery.GetText());
        }
    }
    if (kind == LINK_APPLET_RESOURCE || kind == LINK_APPLET_RESOURCE2)
        info.addressIndex = m_lastAppletIndex;
    r.fromMarker = fromMarker;
    return true;
}

// Before the walk goes on: where a waiting rewrite may replace the bytes the walk resumes at, the
// end of a script's text or the action of the open form, the answers are taken now, and the walk
// follows the rewrite (it goes on after replaced bytes; a form whose action they took is closed).
void CHtmlScanner::SettleWalkPositions(bool script)
{
    if (m_reportCount > 0 && (MayChange(m_scanPos) || (script && MayChange(m_scriptEnd)) ||
                              (m_formActionPos >= 0 && MayChange(static_cast<uint32_t>(m_formActionPos)))))
        FlushReports();
    if (m_edits.empty())
        return;
    auto follow = [&](uint32_t& p) {
        const Edit* e = ReplacedAt(p);
        if (e && p > e->at)
            p = e->at + e->oldLength;
    };
    follow(m_scanPos);
    if (script)
        follow(m_scriptEnd);
    if (m_formActionPos >= 0 && ReplacedAt(static_cast<uint32_t>(m_formActionPos)))
        m_formActionPos = -1;
}

// The image-map address is the last href's, as prepared; it is copied from that link only when a
// map needs it or the link is handed over.
void CHtmlScanner::TakeMapAddress()
{
    if (m_mapFrom < 0)
        return;
    m_mapAddress = m_links[m_mapFrom].address;
    m_mapFrom = -1;
}

// One exchange with the owner for every waiting link, then their answers applied in order.
void CHtmlScanner::FlushReports()
{
    int n = m_reportCount;
    if (n == 0)
        return;
    TakeMapAddress(); // before the owner may change the address it came from
    m_answers.assign(n, 0);
    m_fromScript.resize(n);
    for (int k = 0; k < n; ++k)
        m_fromScript[k] = m_reports[k].script ? 1 : 0;
    if (m_target.message == WM_SCAN_LINKS) {
        CLinkBatch batch;
        batch.links = m_links.data();
        batch.fromScript = m_fromScript.data();
        batch.answers = m_answers.data();
        batch.count = n;
        m_target.Send(reinterpret_cast<WPARAM>(&batch), reinterpret_cast<LPARAM>(&m_pageIndex));
    } else {
        for (int k = 0; k < n; ++k) {
            m_reportingScriptLink = m_fromScript[k];
            m_answers[k] = m_target.Send(reinterpret_cast<WPARAM>(&m_links[k]), reinterpret_cast<LPARAM>(&m_pageIndex));
            m_reportingScriptLink = 0;
        }
    }
    for (int k = 0; k < n; ++k)
        ApplyAnswer(k, m_answers[k]);
    m_reportCount = 0;
    m_hullLow = m_hullHigh = 0;
    m_touchLow = m_touchHigh = 0;
    m_appletWaiting = false;
}

void CHtmlScanner::ApplyAnswer(int k, LRESULT answer)
{
    Report& r = m_reports[k];
    CLinkInfo& info = m_links[k];
    if (r.type == Report::SERVER_MAP) {
        if (answer && !info.replacement.IsEmpty() && (m_rewrite || m_relink))
            InsertClientMap(r, info.replacement);
        return;
    }
    BYTE kind = r.kind;
    bool inserted = r.type == Report::INSERTED_CODEBASE;
    if (kind == LINK_BASE && m_rewrite) {
        // The "base href" of the tag becomes "xbasehref", so the stored page keeps its links
        // relative to its own folder.
        for (int64_t p = static_cast<int64_t>(r.pos) - 9; p >= static_cast<int64_t>(r.tagStart); --p)
            if (MatchNoCase(m_d, m_end, static_cast<uint32_t>(p), "base href")) {
                AddEdit(static_cast<uint32_t>(p), 9, "xbasehref", 9);
                break;
            }
    }
    if (kind == LINK_APPLET_CODE)
        m_lastAppletIndex = info.addressIndex;
    if (kind == LINK_STYLE_URL)
        answer = 0;
    const Value& v = r.value;
    const char* found = inserted ? "." : m_d + v.start;
    int foundLength = inserted ? 1 : static_cast<int>(v.end - v.start);
    // The code base put into an applet: its value and a new marker go into the inserted text.
    CBuf insertion;
    CBuf markerText;
    if (inserted)
        insertion.Append(" codebase=");
    bool valueWritten = false;
    // A quoted value that never closes runs on over the text after it: it is reported, but
    // replacing it would replace that text too.
    bool unclosed = (v.quote != 0 || v.inQuotedContent) && !v.closed;
    const CBuf& rep = info.replacement;
    if (answer && !rep.IsEmpty() && !unclosed) {
        if (!inserted)
            m_groupDrops.Add(v.quote ? v.start - 1 : v.start, v.closed ? v.end + 1 : v.end);
        if (m_rewrite) {
            bool local = !IsAbsoluteReplacement(rep);
            CBuf& addressText = m_addressText;
            FullAddressText(addressText, info.address);
            ProtectReferencesIn(addressText);
            if (local)
                addressText.AppendBuf(r.fragment);
            UpdateMarker(r, addressText, local, inserted ? &markerText : nullptr);
        }
        if (m_rewrite ||
            (m_relink && !(rep.GetLength() == foundLength && std::memcmp(rep.GetData(), found, foundLength) == 0))) {
            ReplaceValue(r, rep, inserted ? &insertion : nullptr);
            valueWritten = true;
        }
    }
    if (inserted) {
        if (!valueWritten)
            insertion.Append(".");
        insertion.AppendBuf(markerText);
        if (r.openInsert)
            insertion.Append(" ");
        AddEdit(r.pos, 0, insertion.GetData(), insertion.GetLength());
    }
}
