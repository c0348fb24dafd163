// Reporting one link and rewriting it in the page: values, markers, the disabled base href,
// client-side maps, and the position bookkeeping that keeps pending links valid under edits.
#include "core/page/htmlscanner.h"

#include "core/base/charref.h"
#include "core/page/scanbytes.h"

#include <cstdio>
#include <cstring>

using namespace scanbytes;

namespace
{

const char kAttrMarker[] = "kvdabs=";
const char kScriptMarker[] = "/*wqa=";
const int kMarkerWindow = 16; // a marker belongs to a value when it begins this close after it

bool IsAbsoluteReplacement(const CBuf& r)
{
    return r.StartsWith("http://") || r.StartsWith("https://") || r.StartsWith("ftp://");
}

// A '"' cannot stand in an attribute marker or a double-quoted value, a "</" in either would
// cut it on reading, and a "*/" would end a script marker (a script address has every '*'
// encoded: its host and path can meet in "*/"; and every single quote). An address has them percent-encoded from the
// start (fragment included), so that every pass, re-link included, meets the same text.
void EncodeMarkerBreakers(CBuf& text, bool script)
{
    if (text.FindOneOf(script ? "\"<*'" : "\"<") < 0)
        return;
    text.ReplaceAll("\"", "%22");
    text.ReplaceAll("<", "%3C");
    if (script) {
        text.ReplaceAll("*", "%2A");
        text.ReplaceAll("'", "%27"); // no string of the script begins inside its marker
    }
}

} // namespace

// True when a value as found resolves to an address of a known scheme.
bool CHtmlScanner::NamesAddress(const CBuf& value, const CUrl& base, bool script) const
{
    CBuf text(value);
    EncodeMarkerBreakers(text, script);
    text.RemoveNonPrintable(false);
    text.TrimLeft(" ");
    text.TrimRight(" ");
    int hash = text.FindChar('#');
    if (hash >= 0)
        text.SetEnd(hash);
    if (text.IsEmpty())
        return false;
    CUrl url(text.GetText(), base, false);
    return url.GetScheme() != SCHEME_UNKNOWN;
}

// A text written into the page is read back through the address parser, which decodes character
// references: one that would change so (an "&reg=" in a query) is written with its '&' as "&amp;".
static CBuf ProtectReferences(const CBuf& text)
{
    if (text.FindChar('&') < 0)
        return text;
    CBuf decoded(text);
    DecodeNamedCharRefs(decoded);
    DecodeNumericCharRefs(decoded);
    if (decoded.GetLength() == text.GetLength() &&
        std::memcmp(decoded.GetData(), text.GetData(), text.GetLength()) == 0)
        return text;
    CBuf out(text);
    out.ReplaceAll("&", "&amp;");
    return out;
}

void CHtmlScanner::Terminate()
{
    m_page.GetText();
}

// Skips blanks, '=' and control bytes; a quote opens a value that ends at the same quote (cut at
// "</"); an unquoted value ends at a blank, '>', CR or LF (at ')' for a style url).
CHtmlScanner::Value CHtmlScanner::ReadValue(uint32_t pos, BYTE kind) const
{
    const char* d = m_page.GetData();
    uint32_t n = static_cast<uint32_t>(m_page.GetLength());
    bool inContent = (kind & KIND_IN_QUOTE) != 0;
    BYTE base = kind & ~KIND_IN_QUOTE;
    uint32_t p = pos < n ? pos : n;
    while (p < n && (IsBlank(Byte(d[p])) || d[p] == '=' || Byte(d[p]) < 0x20 || Byte(d[p]) == 0x7F))
        ++p;
    Value v;
    v.inQuotedContent = inContent;
    // Up to the closing byte (or the end), cut where a "</" begins.
    auto quoted = [&](uint32_t from, char close) {
        uint32_t e = from;
        while (e < n && d[e] != close)
            ++e;
        v.closed = e < n;
        int cut = FindBytes(d, e, from, "</");
        if (cut >= 0) {
            e = static_cast<uint32_t>(cut);
            v.closed = false;
        }
        return e;
    };
    char c = p < n ? d[p] : 0;
    if (c == '\'' || (c == '"' && !inContent)) {
        v.quote = c;
        v.start = p + 1;
        v.end = quoted(v.start, c);
        return v;
    }
    v.start = p;
    uint32_t e = p;
    if (inContent) {
        e = quoted(p, '"'); // inside content="...": the address runs to the quote closing the content
    } else if (base == LINK_STYLE_URL) {
        while (e < n && d[e] != ')')
            ++e;
    } else {
        while (e < n) {
            unsigned char b = Byte(d[e]);
            if (IsBlank(b) || b == '>' || b == '\r' || b == '\n' || (base == LINK_REFRESH && b == '"'))
                break;
            ++e;
        }
    }
    v.end = e;
    return v;
}

// The marker of a value: it must begin within 16 bytes after the value, with only blanks (and
// the value's closing quotes) between them, so a marker of the next attribute is never taken
// for this one.
CHtmlScanner::Marker CHtmlScanner::FindMarker(const Value& v, bool script) const
{
    const char* d = m_page.GetData();
    uint32_t n = static_cast<uint32_t>(m_page.GetLength());
    Marker m;
    uint32_t p = v.end;
    auto skipBlanks = [&] {
        while (p < n && p - v.end <= kMarkerWindow && IsBlank(Byte(d[p])))
            ++p;
    };
    if (v.quote != 0 && v.closed)
        ++p; // the value's own closing quote
    skipBlanks();
    if (!script && v.inQuotedContent && p < n && d[p] == '"') {
        ++p; // the quote that closes the content value holding a refresh address
        skipBlanks();
    }
    if (p >= n || p - v.end > kMarkerWindow)
        return m;
    if (!ReadMarkerAt(p, script, &m))
        return m;
    // A value has one marker: any further ones right after it go with it when it is rewritten,
    // so that none of them is taken for this value's marker later.
    for (;;) {
        uint32_t q = m.end;
        while (q < n && IsBlank(Byte(d[q])))
            ++q;
        Marker next;
        if (!ReadMarkerAt(q, script, &next))
            break;
        m.end = next.end;
    }
    return m;
}

bool CHtmlScanner::ReadMarkerAt(uint32_t p, bool script, Marker* m) const
{
    const char* d = m_page.GetData();
    uint32_t n = static_cast<uint32_t>(m_page.GetLength());
    if (script) {
        if (!MatchNoCase(d, n, p, kScriptMarker))
            return false;
        // The value is an address as this program writes it: no quotes, '<', '*' or control byte, so
        // that a marker never reaches past its string's script (or the attribute holding it) nor
        // takes in another marker.
        uint32_t vs = p + 6;
        uint32_t close = vs;
        while (close < n && d[close] != '"' && d[close] != '\'' && d[close] != '<' && d[close] != '*' &&
               Byte(d[close]) >= 0x20)
            ++close;
        if (close + 1 >= n || d[close] != '*' || d[close + 1] != '/')
            return false;
        m->found = true;
        m->start = p;
        m->valueStart = vs;
        m->valueEnd = close;
        m->end = close + 2;
        return true;
    }
    if (!MatchNoCase(d, n, p, kAttrMarker))
        return false;
    Value mv = ReadValue(p + 7, LINK_NONE);
    if (mv.quote == 0 || !mv.closed)
        return false; // this program writes its markers quoted, and closes them
    m->found = true;
    m->start = p;
    m->valueStart = mv.start;
    m->valueEnd = mv.end;
    m->end = mv.closed ? mv.end + 1 : mv.end;
    return true;
}

void CHtmlScanner::Edit(uint32_t at, int oldLength, const char* text, int newLength)
{
    int length = m_page.GetLength();
    if (static_cast<int>(at) > length)
        return;
    if (oldLength > length - static_cast<int>(at))
        oldLength = length - static_cast<int>(at);
    int delta = newLength - oldLength;
    if (delta > 0 && length + delta + 1 > m_page.GetCapacity())
        m_page.SetCapacity(length + delta + 1 + length / 4 + 256); // geometric: many small inserts
    char* d = m_page.GetData();
    std::memmove(d + at + newLength, d + at + oldLength, static_cast<size_t>(length - at - oldLength));
    if (newLength > 0)
        std::memcpy(d + at, text, static_cast<size_t>(newLength));
    m_page.SetEnd(length + delta);
    Terminate();
    AdjustPositions(at, newLength, oldLength);
}

void CHtmlScanner::AdjustPositions(uint32_t at, int newLength, int oldLength)
{
    int delta = newLength - oldLength;
    uint32_t oldEnd = at + static_cast<uint32_t>(oldLength);
    auto move = [&](uint32_t& p) {
        if (p >= oldEnd)
            p = static_cast<uint32_t>(static_cast<int64_t>(p) + delta);
        else if (p > at)
            p = at + static_cast<uint32_t>(newLength);
    };
    move(m_scanPos);
    move(m_tagStart);
    move(m_scriptEnd);
    if (m_paramTextStart >= oldEnd)
        m_paramTextStart = static_cast<uint32_t>(m_paramTextStart + delta);
    for (int64_t* p : {&m_codebasePos, &m_formActionPos}) {
        if (*p < 0)
            continue;
        if (static_cast<uint32_t>(*p) >= oldEnd)
            *p += delta;
        else if (static_cast<uint32_t>(*p) >= at)
            *p = -1; // its value was replaced
    }
    for (int k = 0; k < m_pendingPos.GetCount();) {
        uint32_t& p = m_pendingPos[k];
        if (p >= oldEnd) {
            p = static_cast<uint32_t>(static_cast<int64_t>(p) + delta);
        } else if (p >= at && oldLength > 0) {
            m_pendingPos.RemoveAt(k);
            m_pendingKinds.Erase(k, 1);
            continue;
        }
        ++k;
    }
    m_end = static_cast<uint32_t>(m_page.GetLength());
}

// A link whose value is about to be rewritten takes its quotes along: a script string that begins
// at its closing quote (two patterns can share that byte) no longer stands where it was found.
void CHtmlScanner::DropPendingWithin(uint32_t from, uint32_t to)
{
    for (int k = 0; k < m_pendingPos.GetCount();) {
        if (m_pendingPos[k] >= from && m_pendingPos[k] < to) {
            m_pendingPos.RemoveAt(k);
            m_pendingKinds.Erase(k, 1);
            continue;
        }
        ++k;
    }
}

void CHtmlScanner::UpdateMarker(const Value& v, const Marker& m, bool script, const CBuf& addressText, bool local)
{
    CBuf text(0, 64);
    const CBuf& address = addressText;
    if (script) {
        text.Append(kScriptMarker);
        text.AppendBuf(address);
        text.Append("*/");
    } else {
        text.Append(m.found ? "" : " ");
        text.Append(kAttrMarker);
        text.Append("\"");
        text.AppendBuf(address);
        text.Append("\"");
    }
    if (m.found) {
        if (local)
            Edit(m.start, static_cast<int>(m.end - m.start), text.GetData(), text.GetLength());
        else
            Edit(m.start, static_cast<int>(m.end - m.start), "", 0);
        return;
    }
    if (!local)
        return;
    const char* d = m_page.GetData();
    uint32_t n = static_cast<uint32_t>(m_page.GetLength());
    uint32_t at = v.closed ? v.end + 1 : v.end;
    if (v.inQuotedContent && v.quote != 0) {
        // After the quote that closes the content value, never inside it (an address read up to
        // that quote has it at its end already).
        int q = FindBytes(d, n, at, "\"");
        int gt = FindBytes(d, n, at, ">");
        if (q >= 0 && (gt < 0 || q < gt))
            at = static_cast<uint32_t>(q) + 1;
    }
    Edit(at, 0, text.GetData(), text.GetLength());
}

void CHtmlScanner::ReplaceValue(Value& v, uint32_t namePos, BYTE kind, const CBuf& replacement, const CBuf& fragment)
{
    // The fragment is added after the protection: it is carried as found, never parsed.
    CBuf r = IsScriptLinkKind(kind) ? replacement : ProtectReferences(replacement);
    if (r.StartsWithNoCase("javascript:") && !fragment.IsEmpty()) {
        r.SetEnd(r.GetLength() - 1);
        r.AppendBuf(fragment);
        r.Append("'");
    }
    if (r.FindChar('#') < 0)
        r.AppendBuf(fragment);
    CBuf text(0, r.GetLength() + 16);
    bool addQuotes = v.quote == 0 && !v.inQuotedContent;
    // A value that stood right after its name gets an '=' too: a quote there would hide the
    // name from the next scan, which wants a word followed by a blank, '>' or '='.
    if (v.quote == 0 && v.start == namePos)
        text.Append("=");
    if (addQuotes)
        text.Append("\"");
    for (int i = 0; i < r.GetLength(); ++i) {
        if (r[i] == '"')
            text.Append("%22");
        else
            text.AppendBytes(&r[i], 1);
    }
    if (addQuotes)
        text.Append("\"");
    if (v.quote == '\'' && v.closed && !IsScriptLinkKind(kind) && !v.inQuotedContent) {
        char* d = m_page.GetData();
        d[v.start - 1] = '"';
        d[v.end] = '"';
    }
    Edit(v.start, static_cast<int>(v.end - v.start), text.GetData(), text.GetLength());
    v.end = v.start + static_cast<uint32_t>(text.GetLength());
}

// The "base href" of the tag before pos becomes "xbasehref", so the stored page keeps its links
// relative to its own folder.
void CHtmlScanner::DisableBaseHref(uint32_t before)
{
    const char* d = m_page.GetData();
    uint32_t n = static_cast<uint32_t>(m_page.GetLength());
    for (int64_t p = static_cast<int64_t>(before) - 9; p >= static_cast<int64_t>(m_tagStart); --p)
        if (MatchNoCase(d, n, static_cast<uint32_t>(p), "base href")) {
            Edit(static_cast<uint32_t>(p), 9, "xbasehref", 9);
            return;
        }
}

// The next map number: past the highest KVDMAPn already in the page, so that two scans of one
// page never make two maps of one name.
int CHtmlScanner::NextMapNumber()
{
    if (!m_mapCounterSet) {
        m_mapCounterSet = true;
        const char* d = m_page.GetData();
        uint32_t n = static_cast<uint32_t>(m_page.GetLength());
        int64_t highest = -1;
        // The next 'K' and the next 'k' are each searched for again only once passed, so that a
        // page full of one of them is still read once.
        uint32_t nextUpper = 0, nextLower = 0;
        for (uint32_t p = 0; p + 6 <= n;) {
            if (nextUpper < p)
                nextUpper = p;
            if (nextLower < p)
                nextLower = p;
            if (nextUpper < n && d[nextUpper] != 'K') {
                const void* hit = std::memchr(d + nextUpper, 'K', n - nextUpper);
                nextUpper = hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - d) : n;
            }
            if (nextLower < n && d[nextLower] != 'k') {
                const void* hit = std::memchr(d + nextLower, 'k', n - nextLower);
                nextLower = hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - d) : n;
            }
            p = nextUpper < nextLower ? nextUpper : nextLower;
            if (p >= n)
                break;
            if (MatchNoCase(d, n, p, "kvdmap")) {
                int64_t value = 0;
                uint32_t q = p + 6;
                bool digits = false;
                while (q < n && IsDigit(Byte(d[q])) && value < 100000000) {
                    value = value * 10 + (d[q] - '0');
                    digits = true;
                    ++q;
                }
                if (digits && value > highest)
                    highest = value;
            }
            ++p;
        }
        if (highest + 1 > m_mapCounter)
            m_mapCounter = static_cast<int>(highest + 1);
    }
    return m_mapCounter;
}

void CHtmlScanner::InsertClientMap(uint32_t valuePos, const CBuf& areas)
{
    const char* d = m_page.GetData();
    // The tag's own '<' is known: a '<' inside an earlier quoted value of the tag (alt="a<b") is
    // not the one to put the map before.
    int64_t lt = static_cast<int64_t>(valuePos) - 1;
    if (m_tagStart < valuePos && d[m_tagStart] == '<')
        lt = m_tagStart;
    while (lt >= 0 && d[lt] != '<')
        --lt;
    if (lt < 0)
        return;
    uint32_t blank = static_cast<uint32_t>(lt) + 1;
    while (blank < valuePos && !IsSpace(Byte(d[blank])))
        ++blank;
    if (blank >= valuePos)
        return;
    char number[16];
    std::snprintf(number, sizeof number, "%d", NextMapNumber());
    CBuf usemap(0, 32);
    usemap.Append("USEMAP=#KVDMAP");
    usemap.Append(number);
    usemap.Append(" ");
    Edit(blank + 1, 0, usemap.GetData(), usemap.GetLength());
    CBuf open(0, 32);
    open.Append("<MAP NAME=KVDMAP");
    open.Append(number);
    open.Append(">");
    CBuf element(open);
    element.AppendBuf(areas);
    element.Append("</MAP>");
    Edit(static_cast<uint32_t>(lt), 0, element.GetData(), element.GetLength());
    ++m_mapCounter;
}

void CHtmlScanner::ReportLink(uint32_t pos, BYTE pendingKind, bool serverMap)
{
    uint32_t valuePos = ReportValue(pos, pendingKind);
    // The server-side map comes after the image's last link, whether or not that one was reported.
    if (serverMap && !m_inScriptTag && m_mapAddress.GetScheme() != SCHEME_UNKNOWN) {
        CLinkInfo map;
        map.address = m_mapAddress;
        map.kind = LINK_SERVER_MAP;
        map.relink = m_relink;
        map.scanner = this;
        LRESULT mapAnswer = m_target.Send(reinterpret_cast<WPARAM>(&map), reinterpret_cast<LPARAM>(&m_pageIndex));
        if (mapAnswer && !map.replacement.IsEmpty() && (m_rewrite || m_relink))
            InsertClientMap(valuePos, map.replacement);
        m_mapAddress.Clear();
    }
    Terminate();
}

// Reports the link whose value is read at pos and rewrites it; returns where its value now starts.
uint32_t CHtmlScanner::ReportValue(uint32_t pos, BYTE pendingKind)
{
    BYTE kind = pendingKind & ~KIND_IN_QUOTE;
    bool script = IsScriptLinkKind(kind);
    Value v = ReadValue(pos, pendingKind);
    if (kind == LINK_NONE)
        return v.start;
    // Style urls are never rewritten, so they have no marker of their own.
    Marker m = kind == LINK_STYLE_URL ? Marker() : FindMarker(v, script);
    const char* d = m_page.GetData();
    CBuf found(d + v.start, static_cast<int>(v.end - v.start));
    CBuf text(0, 64);
    // An empty value is no link in any mode: no rewrite ever writes one, so a marker beside it is
    // not this program's.
    CBuf trimmed(found);
    trimmed.RemoveNonPrintable(false);
    trimmed.TrimLeft(" ");
    if (trimmed.IsEmpty())
        return v.start;
    bool markerText = m.found && m.valueEnd > m.valueStart;
    // In re-link mode the marker gives the address; otherwise it does only when the value gives
    // none, so that a marker left beside a value that names no address is still kept up to date.
    bool fromMarker = markerText && (m_relink || !NamesAddress(found, m_pageBase, script));
    if (fromMarker)
        text.AppendBytes(d + m.valueStart, static_cast<int>(m.valueEnd - m.valueStart));
    else
        text = found;
    EncodeMarkerBreakers(text, script);
    // Cleaned in both modes (and before it can become the code base), so that a value without a
    // marker reads the same in re-link mode.
    text.RemoveNonPrintable(false);
    text.TrimLeft(" ");
    text.TrimRight(" ");
    // Cut in both modes (a code base never keeps one): the fragment goes with the marker, the
    // address reported never carries it.
    CBuf fragment(0, 16);
    int hash = text.FindChar('#');
    if (hash >= 0) {
        fragment.AppendBytes(text.GetData() + hash, text.GetLength() - hash);
        text.SetEnd(hash);
    }

    if (kind == LINK_CODEBASE || kind == LINK_APP_CODEBASE) {
        if (text.IsEmpty())
            return v.start;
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
    }

    if (text.IsEmpty())
        return v.start;

    CLinkInfo info;
    info.kind = kind == LINK_SCRIPT_PAGE ? BYTE(LINK_HREF) : kind == LINK_SCRIPT_IMAGE ? BYTE(LINK_IMAGE) : kind;
    bool onCodeBase = kind == LINK_APPLET_CODE || kind == LINK_ARCHIVE || kind == LINK_CODEBASE_RESOURCE;
    info.address.Parse(text.GetText(), onCodeBase ? m_codeBase : m_pageBase, false);
    if (info.address.GetScheme() == SCHEME_UNKNOWN)
        return v.start;
    // A character reference in the value ("&lt;", "&quot;") reaches the address decoded, past the
    // encoding above: it is encoded again, so the address reported and written back is the one
    // that a later pass reads.
    {
        CBuf full(0, 64);
        if (info.address.GetScheme() == SCHEME_MAILTO)
            full.Append("mailto:");
        full.AppendBuf(info.address.GetText());
        CBuf encoded(full);
        EncodeMarkerBreakers(encoded, script);
        if (!encoded.Equals(full.GetText())) {
            CUrl again(ProtectReferences(encoded).GetText(), onCodeBase ? m_codeBase : m_pageBase, false);
            if (again.GetScheme() != SCHEME_UNKNOWN)
                info.address = again;
        }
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
            info.address =
                CUrl(info.address.GetScheme(), info.address.GetPort(), CBuf(info.address.GetHost()).GetText(),
                     CBuf(info.address.GetPath()).GetText(), newFile.GetText());
        }
    }
    if (info.kind == LINK_HREF)
        m_mapAddress = info.address;
    if (kind == LINK_BASE) {
        m_pageBase = info.address;
        if (m_rewrite)
            DisableBaseHref(pos);
    }
    if (kind == LINK_SIMPLE_FORM && !fromMarker) {
        CBuf query(0, 64);
        int names = m_formNames.CountStrings();
        int values = m_formValues.CountStrings();
        int pairs = 0;
        for (int k = 0; k < names; ++k) {
            CBuf name(m_formNames.GetNthString(k));
            if (name.IsEmpty())
                continue;
            CBuf pair(name);
            pair.Append("=");
            if (pairs < values)
                pair.Append(m_formValues.GetNthString(pairs));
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
        CBuf file(info.address.GetFile());
        // In re-link mode a value written as the full address has its query already.
        bool hasQuery =
            m_relink && !query.IsEmpty() && file.GetLength() >= query.GetLength() &&
            std::memcmp(file.GetData() + file.GetLength() - query.GetLength(), query.GetData(), query.GetLength()) == 0;
        if (!query.IsEmpty() && !hasQuery) {
            file.AppendBuf(query);
            info.address =
                CUrl(info.address.GetScheme(), info.address.GetPort(), CBuf(info.address.GetHost()).GetText(),
                     CBuf(info.address.GetPath()).GetText(), file.GetText());
        }
    }
    if (kind == LINK_APPLET_RESOURCE || kind == LINK_APPLET_RESOURCE2)
        info.addressIndex = m_lastAppletIndex;
    info.relink = m_relink;
    info.scanner = this;

    m_reportingScriptLink = script ? 1 : 0;
    LRESULT answer = m_target.Send(reinterpret_cast<WPARAM>(&info), reinterpret_cast<LPARAM>(&m_pageIndex));
    m_reportingScriptLink = 0;
    if (kind == LINK_APPLET_CODE)
        m_lastAppletIndex = info.addressIndex;
    if (kind == LINK_STYLE_URL)
        answer = 0;

    // A quoted value that never closes runs on over the text after it: it is reported, but
    // replacing it would replace that text too.
    bool unclosed = (v.quote != 0 || v.inQuotedContent) && !v.closed;
    const CBuf& r = info.replacement;
    if (answer && !r.IsEmpty() && !unclosed) {
        DropPendingWithin(v.quote ? v.start - 1 : v.start, v.closed ? v.end + 1 : v.end);
        if (m_rewrite) {
            bool local = !IsAbsoluteReplacement(r);
            CBuf addressText(0, 64);
            // A mail address is written without its scheme; its marker keeps it, so that a re-link
            // does not read it back as a file name on the page's server.
            if (info.address.GetScheme() == SCHEME_MAILTO)
                addressText.Append("mailto:");
            addressText.AppendBuf(info.address.GetText());
            addressText = ProtectReferences(addressText);
            if (local)
                addressText.AppendBuf(fragment);
            UpdateMarker(v, m, script, addressText, local);
        }
        if (m_rewrite || (m_relink && !(r.GetLength() == found.GetLength() &&
                                        std::memcmp(r.GetData(), found.GetData(), r.GetLength()) == 0)))
            ReplaceValue(v, pos, kind, r, fragment);
    }
    return v.start;
}
