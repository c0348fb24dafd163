// Values and markers as read in the page, the edits a rewrite records against the page as found
// (replaced values, markers, the disabled base href, client-side maps), and the one pass that
// builds the rewritten page from them.
#include "core/page/htmlscanner.h"

#include "core/page/rewritetext.h"
#include "core/page/scanbytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace scanbytes;

namespace
{

const char kAttrMarker[] = "kvdabs=";
const char kScriptMarker[] = "/*wqa=";
const int kMarkerWindow = 16; // a marker belongs to a value when it begins this close after it

// The fragment as text inside the single-quoted string of a javascript: address: the browser
// percent-decodes such an address before it runs it, so a quote, a backslash or an encoded one
// must come out of that decoding still inside the string; and the attribute's character
// references are read before that, so an '&' is written in the script's own escape.
void AppendScriptStringText(CBuf& out, const CBuf& fragment)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < fragment.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(fragment[i]);
        if (c == '\\' || c == '\'' || c == '"' || c == '<' || c == '&' || c < 0x20 || c == 0x7F) {
            char esc[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
            out.AppendBytes(esc, 4);
        } else if (c == '%') {
            AppendLiteral(out, "%25");
        } else {
            out.AppendBytes(&fragment[i], 1);
        }
    }
}

} // namespace

void CHtmlScanner::Terminate()
{
    m_page.GetText();
}

// Skips blanks, '=' and control bytes; a quote opens a value that ends at the same quote (cut at
// "</"); an unquoted value ends at a blank, '>', CR or LF (at ')' for a style url).
CHtmlScanner::Value CHtmlScanner::ReadValue(uint32_t pos, BYTE kind) const
{
    const char* d = m_d;
    uint32_t n = m_end;
    bool inContent = (kind & KIND_IN_QUOTE) != 0;
    BYTE base = kind & ~KIND_IN_QUOTE;
    uint32_t p = pos < n ? pos : n;
    while (p < n && (IsBlank(Byte(d[p])) || d[p] == '=' || Byte(d[p]) < 0x20 || Byte(d[p]) == 0x7F))
        ++p;
    Value v;
    v.inQuotedContent = inContent;
    // Up to the closing byte (or the end), cut where a "</" begins: what comes after that "</"
    // does not change the value.
    auto quoted = [&](uint32_t from, char close) {
        const void* hit = from < n ? std::memchr(d + from, close, n - from) : nullptr;
        uint32_t e = hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - d) : n;
        v.closed = e < n;
        int cut = FindBytes(d, e, from, "</");
        if (cut >= 0) {
            e = static_cast<uint32_t>(cut);
            v.closed = false;
            See(e + 1);
        } else {
            See(e);
        }
        return e;
    };
    See(p);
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
        See(e);
    } else {
        // Ends an unquoted value: 1 always, 2 for a refresh address.
        static const struct Ends {
            unsigned char table[256] = {};
            Ends()
            {
                for (unsigned char c : {' ', '\t', '>', '\r', '\n'})
                    table[c] = 1;
                table[static_cast<unsigned char>('"')] = 2;
            }
        } kEnds;
        unsigned char ends = base == LINK_REFRESH ? 3 : 1;
        while (e < n && !(kEnds.table[Byte(d[e])] & ends))
            ++e;
        See(e);
    }
    v.end = e;
    return v;
}

CHtmlScanner::Marker CHtmlScanner::FindMarker(const Value& v, bool script) const
{
    return FindMarkerAfter(v.end, v.quote != 0 && v.closed, v.inQuotedContent, script);
}

// The marker of a value that ends at `end`: it must begin within 16 bytes after the value, with
// only blanks (and the value's closing quotes) between them, so a marker of the next attribute is
// never taken for this one.
CHtmlScanner::Marker CHtmlScanner::FindMarkerAfter(uint32_t end, bool skipQuote, bool inQuotedContent,
                                                   bool script) const
{
    const char* d = m_d;
    uint32_t n = m_end;
    Marker m;
    uint32_t p = end;
    auto skipBlanks = [&] {
        while (p < n && p - end <= kMarkerWindow && IsBlank(Byte(d[p])))
            ++p;
        if (p >= n || p - end <= kMarkerWindow)
            See(p);
    };
    if (skipQuote)
        ++p; // the value's own closing quote
    skipBlanks();
    if (!script && inQuotedContent && p < n && d[p] == '"') {
        ++p; // the quote that closes the content value holding a refresh address
        skipBlanks();
    }
    if (p >= n || p - end > kMarkerWindow)
        return m;
    if (!ReadMarkerAt(p, script, &m))
        return m;
    // A value has one marker: any further ones right after it go with it when it is rewritten,
    // so that none of them is taken for this value's marker later.
    for (;;) {
        uint32_t q = m.end;
        while (q < n && IsBlank(Byte(d[q])))
            ++q;
        See(q);
        Marker next;
        if (!ReadMarkerAt(q, script, &next))
            break;
        m.end = next.end;
    }
    return m;
}

bool CHtmlScanner::ReadMarkerAt(uint32_t p, bool script, Marker* m) const
{
    const char* d = m_d;
    uint32_t n = m_end;
    // The bytes compared, up to the first that differs.
    auto match = [&](const char* word) {
        uint32_t i = p;
        for (const char* w = word; *w; ++w, ++i)
            if (i >= n || ToLower(Byte(d[i])) != Byte(*w)) {
                See(i);
                return false;
            }
        See(i - 1);
        return true;
    };
    if (script) {
        if (!match(kScriptMarker))
            return false;
        // The value is an address as this program writes it: no quotes, '<', '*' or control byte, so
        // that a marker never reaches past its string's script (or the attribute holding it) nor
        // takes in another marker.
        uint32_t vs = p + 6;
        uint32_t close = vs;
        while (close < n && d[close] != '"' && d[close] != '\'' && d[close] != '<' && d[close] != '*' &&
               Byte(d[close]) >= 0x20)
            ++close;
        See(close + 1);
        if (close + 1 >= n || d[close] != '*' || d[close + 1] != '/')
            return false;
        m->found = true;
        m->start = p;
        m->valueStart = vs;
        m->valueEnd = close;
        m->end = close + 2;
        return true;
    }
    if (!match(kAttrMarker))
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

// Records an edit. Edits at one offset apply in the order recorded, unless `before` puts this one
// ahead of them (text inserted where a search of the rewritten page met an earlier edit's start).
// An edit that would overlap one already recorded is not made: no rewrite replaces bytes twice.
void CHtmlScanner::AddEdit(uint32_t at, uint32_t oldLength, const char* text, int length, bool before, bool noDrop)
{
    if (at > m_end)
        return;
    if (oldLength > m_end - at)
        oldLength = m_end - at;
    Edit e{at, oldLength, static_cast<uint32_t>(m_editText.GetLength()), static_cast<uint32_t>(length), noDrop};
    auto less = [](const Edit& a, uint32_t pos) { return a.at < pos; };
    auto greater = [](uint32_t pos, const Edit& a) { return pos < a.at; };
    auto it = m_edits.end();
    if (before || (!m_edits.empty() && m_edits.back().at > at))
        it = before ? std::lower_bound(m_edits.begin(), m_edits.end(), at, less)
                    : std::upper_bound(m_edits.begin(), m_edits.end(), at, greater);
    if (it != m_edits.begin()) {
        const Edit& prev = *(it - 1);
        if (prev.at + prev.oldLength > at || (prev.at == at && prev.oldLength > 0 && oldLength > 0))
            return;
    }
    if (it != m_edits.end() && it->at < at + oldLength)
        return;
    if (length > 0) {
        // The texts grow by doubling: a page of many links has megabytes of them.
        int need = m_editText.GetLength() + length + 1;
        if (need > m_editText.GetCapacity())
            m_editText.SetCapacity(std::max(need, 2 * m_editText.GetCapacity()));
        m_editText.AppendBytes(text, length);
    }
    if (it == m_edits.end())
        m_edits.push_back(e);
    else
        m_edits.insert(it, e);
    m_editsHigh = std::max(m_editsHigh, at + oldLength);
}

// True when an edit changed what a reader of the bytes [a, b] would see: it replaces one of them,
// or inserts text after a and before or at b.
bool CHtmlScanner::EditsTouch(uint32_t a, uint32_t b) const
{
    if (m_edits.empty() || a >= m_editsHigh)
        return false;
    auto it =
        std::lower_bound(m_edits.begin(), m_edits.end(), a, [](const Edit& e, uint32_t pos) { return e.at < pos; });
    for (auto back = it; back != m_edits.begin();) {
        const Edit& e = *--back;
        if (e.oldLength == 0)
            continue;
        if (e.at + e.oldLength > a)
            return true;
        break;
    }
    for (; it != m_edits.end() && it->at <= b; ++it)
        if (it->oldLength > 0 || it->at > a)
            return true;
    return false;
}

// Where a position of the page as found stands in the page with the edits made: moved by the
// edits before it, past text inserted right at it, to the end of the new text when its bytes were
// replaced.
uint32_t CHtmlScanner::MapThroughEdits(uint32_t p) const
{
    int64_t delta = 0;
    for (const Edit& e : m_edits) {
        if (e.oldLength == 0 ? e.at > p : e.at + e.oldLength > p) {
            if (e.oldLength > 0 && e.at < p)
                return static_cast<uint32_t>(e.at + delta + e.length); // inside replaced bytes
            break;
        }
        delta += static_cast<int64_t>(e.length) - e.oldLength;
    }
    return static_cast<uint32_t>(p + delta);
}

// Makes the page as it stands the page the scan reads, with every position of the walk moved
// with it: for a link whose value or marker runs into bytes an earlier rewrite changed, which
// must then be read as they are now. Pending links in bytes that were replaced are dropped.
void CHtmlScanner::Rebase()
{
    FlushReports();
    if (m_edits.empty())
        return;
    for (uint32_t& pos : m_pendingPos) {
        if (pos == kDropped)
            continue;
        pos = ReplacedAt(pos) || InAppliedDrop(pos) ? kDropped : MapThroughEdits(pos);
    }
    m_groupDrops.Clear();
    for (int64_t* p : {&m_codebasePos, &m_formActionPos})
        if (*p >= 0)
            *p = ReplacedAt(static_cast<uint32_t>(*p)) ? -1 : MapThroughEdits(static_cast<uint32_t>(*p));
    for (uint32_t* p : {&m_scanPos, &m_tagStart, &m_scriptEnd, &m_paramTextStart})
        *p = MapThroughEdits(*p);
    CBuf out;
    BuildPage(out);
    m_page.Attach(out);
    Terminate();
    m_d = m_page.GetData();
    m_end = static_cast<uint32_t>(m_page.GetLength());
    m_edits.clear();
    m_editText.Empty();
    m_editsHigh = 0;
}

// The edit whose replaced bytes hold pos (a turned quote aside), or null: a link found there no
// longer stands where it was found.
const CHtmlScanner::Edit* CHtmlScanner::ReplacedAt(uint32_t pos) const
{
    auto it = std::upper_bound(m_edits.begin(), m_edits.end(), pos, [](uint32_t p, const Edit& a) { return p < a.at; });
    while (it != m_edits.begin()) {
        const Edit& e = *--it;
        if (e.oldLength == 0)
            continue;
        if (e.noDrop || pos >= e.at + e.oldLength)
            return nullptr;
        return &e;
    }
    return nullptr;
}

void CHtmlScanner::BuildPage(CBuf& out) const
{
    int64_t length = m_end;
    for (const Edit& e : m_edits)
        length += static_cast<int64_t>(e.length) - e.oldLength;
    out.Empty();
    out.SetCapacity(static_cast<int>(length) + 1);
    char* to = out.GetData();
    uint32_t from = 0;
    const char* text = m_editText.GetData();
    for (const Edit& e : m_edits) {
        std::memcpy(to, m_d + from, e.at - from);
        to += e.at - from;
        if (e.length > 0)
            std::memcpy(to, text + e.text, e.length);
        to += e.length;
        from = e.at + e.oldLength;
    }
    std::memcpy(to, m_d + from, m_end - from);
    out.SetEnd(static_cast<int>(length));
    out.GetText();
}

void CHtmlScanner::UpdateMarker(const Report& report, const CBuf& addressText, bool local, CBuf* inserted)
{
    const Value& v = report.value;
    const Marker& m = report.marker;
    CBuf& text = m_valueText;
    text.Empty();
    {
        CPieces add(text, addressText.GetLength() + 16);
        if (report.script) {
            add.Add(kScriptMarker);
            add.Add(addressText);
            add.Add("*/");
        } else {
            if (!m.found)
                add.Add(" ");
            add.Add(kAttrMarker);
            add.Add("\"");
            add.Add(addressText);
            add.Add("\"");
        }
    }
    if (m.found) {
        AddEdit(m.start, m.end - m.start, text.GetData(), local ? text.GetLength() : 0);
        return;
    }
    if (!local)
        return;
    if (inserted) {
        inserted->AppendBuf(text); // a marker of the inserted code base goes into the inserted text
        return;
    }
    AddEdit(MarkerInsertAt(v), 0, text.GetData(), text.GetLength());
}

// Where a new marker goes: right after the value (after its closing quote). For a refresh address
// in quotes inside a content value, after the quote that closes the content value, never inside
// it (an address read up to that quote has it at its end already).
uint32_t CHtmlScanner::MarkerInsertAt(const Value& v) const
{
    uint32_t at = v.closed ? v.end + 1 : v.end;
    if (v.inQuotedContent && v.quote != 0) {
        int q = FindBytes(m_d, m_end, at, "\"");
        int gt = FindBytes(m_d, m_end, at, ">");
        if (q >= 0 && (gt < 0 || q < gt))
            at = static_cast<uint32_t>(q) + 1;
    }
    return at;
}

void CHtmlScanner::ReplaceValue(const Report& report, const CBuf& replacement, CBuf* inserted)
{
    const Value& v = report.value;
    const CBuf& fragment = report.fragment;
    // The fragment is added after the protection: it is carried as found, never parsed.
    CBuf& r = m_replaceText;
    r.Empty();
    r.AppendBuf(replacement);
    if (!report.script)
        ProtectReferencesIn(r);
    if (r.StartsWithNoCase("javascript:") && !fragment.IsEmpty()) {
        r.SetEnd(r.GetLength() - 1);
        AppendScriptStringText(r, fragment);
        AppendLiteral(r, "'");
    }
    if (FindByte(r, '#') < 0)
        r.AppendBuf(fragment);
    CBuf& text = m_valueText;
    text.Empty();
    {
        CPieces add(text, 3 * r.GetLength() + 4); // every '"' may become "%22"
        bool addQuotes = v.quote == 0 && !v.inQuotedContent;
        // A value that stood right after its name gets an '=' too: a quote there would hide the
        // name from the next scan, which wants a word followed by a blank, '>' or '='.
        if (v.quote == 0 && v.start == report.pos && !inserted)
            add.Add("=");
        if (addQuotes)
            add.Add("\"");
        for (int i = 0; i < r.GetLength();) {
            const void* quote = std::memchr(r.GetData() + i, '"', static_cast<size_t>(r.GetLength() - i));
            int end = quote ? static_cast<int>(static_cast<const char*>(quote) - r.GetData()) : r.GetLength();
            add.Add(r.GetData() + i, end - i);
            if (quote)
                add.Add("%22");
            i = end + 1;
        }
        if (addQuotes)
            add.Add("\"");
    }
    if (inserted) {
        inserted->AppendBuf(text);
        return;
    }
    bool turnQuotes = v.quote == '\'' && v.closed && !report.script && !v.inQuotedContent;
    if (turnQuotes)
        AddEdit(v.start - 1, 1, "\"", 1, false, true);
    AddEdit(v.start, v.end - v.start, text.GetData(), text.GetLength());
    if (turnQuotes)
        AddEdit(v.end, 1, "\"", 1, false, true);
}

// The next map number: past the highest KVDMAPn in the page as it stands now, so that two scans of
// one page never make two maps of one name.
int CHtmlScanner::NextMapNumber()
{
    if (!m_mapCounterSet) {
        m_mapCounterSet = true;
        CBuf now;
        BuildPage(now);
        int highest = FindHighestMapNumber(now.GetData(), static_cast<uint32_t>(now.GetLength()));
        if (highest + 1 > m_mapCounter)
            m_mapCounter = highest + 1;
    }
    return m_mapCounter;
}

// "USEMAP=#KVDMAPn " after the first blank of the image tag and "<MAP NAME=KVDMAPn>" with the areas
// before the tag's '<'. The blank is looked for in the tag as rewritten so far: it may be one that
// an earlier edit of the tag wrote.
void CHtmlScanner::InsertClientMap(const Report& report, const CBuf& areas)
{
    uint32_t lt = report.tagStart;
    uint32_t valuePos = report.pos;
    // Walk the rewritten bytes of (lt, valuePos): original runs and the texts of edits within it.
    auto first = std::lower_bound(m_edits.begin(), m_edits.end(), lt + 1,
                                  [](const Edit& a, uint32_t pos) { return a.at < pos; });
    uint32_t p = lt + 1;
    int editIndex = -1; // where the blank is: an edit's text (index, offset) or the page (p)
    uint32_t offset = 0;
    bool found = false;
    for (auto it = first; !found;) {
        uint32_t runEnd = it != m_edits.end() && it->at < valuePos ? it->at : valuePos;
        for (; p < runEnd; ++p)
            if (IsSpace(Byte(m_d[p]))) {
                found = true;
                break;
            }
        if (found || it == m_edits.end() || it->at >= valuePos)
            break;
        const char* text = m_editText.GetData() + it->text;
        for (uint32_t j = 0; j < it->length; ++j)
            if (IsSpace(Byte(text[j]))) {
                found = true;
                editIndex = static_cast<int>(it - m_edits.begin());
                offset = j;
                break;
            }
        p = std::max(p, it->at + it->oldLength);
        ++it;
    }
    if (!found)
        return;
    char number[16];
    std::snprintf(number, sizeof number, "%d", NextMapNumber());
    CBuf usemap(0, 32);
    usemap.Append("USEMAP=#KVDMAP");
    usemap.Append(number);
    usemap.Append(" ");
    if (editIndex >= 0) {
        Edit& e = m_edits[editIndex];
        CBuf text(m_editText.GetData() + e.text, static_cast<int>(e.length));
        text.InsertBuf(usemap, static_cast<int>(offset) + 1);
        e.text = static_cast<uint32_t>(m_editText.GetLength());
        e.length = static_cast<uint32_t>(text.GetLength());
        m_editText.AppendBuf(text);
    } else {
        AddEdit(p + 1, 0, usemap.GetData(), usemap.GetLength(), true);
    }
    CBuf element(0, areas.GetLength() + 40);
    element.Append("<MAP NAME=KVDMAP");
    element.Append(number);
    element.Append(">");
    element.AppendBuf(areas);
    element.Append("</MAP>");
    AddEdit(lt, 0, element.GetData(), element.GetLength());
    ++m_mapCounter;
}
