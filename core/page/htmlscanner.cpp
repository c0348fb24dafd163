// The page walk: tags, quoted values, words and attributes, forms, scripts and style elements.
// Links are collected per tag as positions and queued for their report when the tag ends
// (core/page/report.cpp). The walk reads the page as found: nothing changes it before the scan ends.
#include "core/page/htmlscanner.h"

#include "core/page/scanbytes.h"

#include <cstring>

using namespace scanbytes;

CHtmlScanner::CHtmlScanner(CBuf& page, const CNotifyTarget& target, const CUrl& pageBase, LONG pageIndex, bool rewrite,
                           bool relink, bool store, BYTE option)
    : m_page(0, 4096), m_target(target), m_pageIndex(pageIndex), m_rewrite(rewrite ? 1 : 0), m_relink(relink ? 1 : 0),
      m_store(store ? 1 : 0), m_scanScripts(1), m_option(option), m_pageBase(pageBase), m_codeBase(pageBase),
      m_mapAddress(SCHEME_HTTP, 80, "", "/", ""), m_mapCounter(0), m_mapCounterSet(false), m_formNames(0, 64),
      m_formValues(0, 64), m_scanPos(0), m_pendingOwn(0), m_inScriptTag(0), m_reportingScriptLink(0),
      m_lastAppletIndex(-1), m_editText(0, 4096)
{
    m_page.Attach(page);
    NoteBases();
    ClearTagFlags();
    m_d = nullptr;
    m_end = 0;
    m_inTag = m_inQuote = m_markerQuote = m_inStyle = false;
    m_tagStart = 0;
    m_lastSignificant = 0;
    m_scriptEnd = 0;
    m_inApplet = m_inApp = m_inObject = false;
    m_formActionPos = -1;
    m_formSimple = true;
    m_reportCount = 0;
    m_hullLow = m_hullHigh = 0;
    m_touchLow = m_touchHigh = 0;
    m_appletWaiting = false;
    m_mapFrom = -1;
    m_editsHigh = 0;
    m_seen = 0;
}

CHtmlScanner::~CHtmlScanner()
{
    GiveLinkArray();
}

void CHtmlScanner::ClearTagFlags()
{
    m_tagScript = m_tagStyle = m_tagApp = m_tagApplet = m_tagObject = m_tagResource = m_tagJavaclass = false;
    m_tagImage = m_tagInput = m_tagLink = m_tagUsemap = m_tagIsmap = m_tagHttpEquiv = m_tagParam = false;
    m_tagCodebaseSeen = false;
    m_codebasePos = -1;
    m_paramIsLink = m_paramHasValue = m_paramIsResource = m_paramInCodebase = false;
    m_paramTextStart = 0;
}

void CHtmlScanner::AddPendingLink(uint32_t pos, BYTE kind)
{
    m_pendingPos.push_back(pos);
    m_pendingKinds.push_back(kind);
    if (!IsScriptLinkKind(kind))
        ++m_pendingOwn;
}

void CHtmlScanner::RemovePending(int k)
{
    if (!IsScriptLinkKind(m_pendingKinds[k]))
        --m_pendingOwn;
    m_pendingPos.erase(m_pendingPos.begin() + k);
    m_pendingKinds.erase(m_pendingKinds.begin() + k);
}

void CHtmlScanner::Scan()
{
    Terminate();
    m_d = m_page.GetData();
    m_end = static_cast<uint32_t>(m_page.GetLength());
    m_scanPos = 0;
    while (m_scanPos < m_end) {
        if (m_inTag) {
            WalkTag();
            continue;
        }
        if (m_inStyle) {
            // Style text: only url( and the closing tag matter.
            unsigned char c = Byte(m_d[m_scanPos]);
            if ((c == 'u' || c == 'U') && MatchNoCase(m_d, m_end, m_scanPos, "url(")) {
                AddPendingLink(m_scanPos + 4, LINK_STYLE_URL);
                m_scanPos += 4;
                continue;
            }
            if (c == '<' && MatchNoCase(m_d, m_end, m_scanPos, "</style")) {
                m_inStyle = false;
                OpenTag(m_scanPos);
                continue;
            }
            ++m_scanPos;
            continue;
        }
        const void* lt = std::memchr(m_d + m_scanPos, '<', m_end - m_scanPos);
        if (!lt)
            break;
        OpenTag(static_cast<uint32_t>(static_cast<const char*>(lt) - m_d));
    }
    m_scanPos = m_end;
    FlushReports();
    if (!m_edits.empty()) {
        CBuf out;
        BuildPage(out);
        m_page.Attach(out);
        m_edits.clear();
        m_editText.Empty();
    }
    Terminate();
    m_d = m_page.GetData();
}

// A '<' outside a tag: comments are skipped, declarations pass, anything else opens a tag.
void CHtmlScanner::OpenTag(uint32_t lt)
{
    const char* d = m_d;
    m_scanPos = lt;
    unsigned char next = lt + 1 < m_end ? Byte(d[lt + 1]) : 0;
    if (!IsGraphic(next)) {
        m_scanPos = lt + 1;
        return;
    }
    if (next == '!') {
        if (MatchNoCase(d, m_end, lt, "<!--")) {
            int close = FindBytes(d, m_end, lt + 4, "-->");
            if (close >= 0) {
                m_scanPos = static_cast<uint32_t>(close) + 3;
                return;
            }
        }
        // A declaration: nothing in it is recognised until the next tag opens.
        m_scanPos = lt + 2;
        return;
    }
    if (m_formActionPos >= 0 && MatchNoCase(d, m_end, lt, "</form") && !IsAlnum(ByteAt(d, m_end, lt + 6))) {
        ReportForm();
        lt = m_scanPos; // a rewrite that reached this far moves where the walk goes on
    }
    m_inTag = true;
    m_inQuote = false;
    m_tagStart = lt;
    m_lastSignificant = '<';
    m_scanPos = lt + 1;
}

// Inside a quoted value: only its closing quote, a "</" and (in a refresh tag) url count; the
// bytes between count for the next quote.
void CHtmlScanner::WalkQuoted()
{
    const char* d = m_d;
    uint32_t i = m_scanPos;
    bool refresh = m_tagHttpEquiv && !m_markerQuote && !m_tagScript;
    unsigned char last = m_lastSignificant;
    for (; i < m_end; ++i) {
        unsigned char c = Byte(d[i]);
        if (c == '"' || (c == '<' && d[i + 1] == '/')) // the page has a NUL past its end
            break;
        if (refresh && (c == 'u' || c == 'U') && IsAttributeAt(d, m_end, i, "url"))
            break;
        if (IsGraphic(c))
            last = c;
    }
    m_lastSignificant = last;
    m_scanPos = i;
    if (i >= m_end)
        return;
    unsigned char c = Byte(d[i]);
    if (c == '"') {
        m_inQuote = false;
        ++m_scanPos;
        return;
    }
    if (c == '<') {
        // An unclosed quote cannot swallow the page: the tag ends, and a closing tag opens here.
        // A script tag ended so has no text: the page after it is not inside a script.
        bool script = m_tagScript;
        EndTag();
        if (script)
            m_inScriptTag = 0;
        return;
    }
    AddAttributeLink(i + 3, LINK_REFRESH | KIND_IN_QUOTE, false);
    if (m_scanPos == i)
        m_scanPos = i + 3;
}

namespace
{

// The first two bytes (any case) of the walk's words: tag-start words, attributes and tag words.
// Where the two bytes at a word start are none of these, no word of the walk begins there.
struct WordStarts {
    bool first[256] = {};
    bool pair[256][26] = {};
    WordStarts()
    {
        static const char* const kWords[] = {"script",     "style",      "app",         "applet",     "resource",
                                             "javaclass", // tag-start
                                             "href",       "action",     "code",        "codebase",   "src",
                                             "onclick",    "onload",     "onmouseover", // attributes
                                             "onmouseout", "background", "base href",   "class",      "data",
                                             "classid",    "lowsrc",     "dynsrc",  //
                                             "url",        "xbasehref",  "archive", //
                                             "object",     "/object",    "/applet",     "img",        "image",
                                             "frame",      "link",       "usemap",      "ismap", // tag words
                                             "http-equiv", "input",      "isresource",  "incodebase", "option",
                                             "param",      "value",      "type",        "name"};
        for (const char* w : kWords)
            for (unsigned char c : {Byte(w[0]), ToUpper(Byte(w[0]))}) {
                first[c] = true;
                pair[c][w[1] - 'a'] = true;
            }
    }
    // True when a word may begin with the bytes a and b.
    bool May(unsigned char a, unsigned char b) const
    {
        unsigned char lower = ToLower(b);
        return first[a] && lower >= 'a' && lower <= 'z' && pair[a][lower - 'a'];
    }
};
const WordStarts kWordStarts;

} // namespace

void CHtmlScanner::WalkTag()
{
    const char* d = m_d;
    while (m_inTag && m_scanPos < m_end) {
        if (m_inQuote) {
            WalkQuoted();
            continue;
        }
        uint32_t i = m_scanPos;
        unsigned char c = Byte(d[i]);
        if (c == '>') {
            bool script = m_tagScript;
            EndTag();
            ++m_scanPos;
            if (script)
                EndScriptTag();
            return;
        }
        if (c == '"') {
            if (m_lastSignificant == '=') {
                m_inQuote = true;
                m_markerQuote = i >= 7 && MatchNoCase(d, m_end, i - 7, "kvdabs=");
            }
            ++m_scanPos;
            continue;
        }
        if (m_inStyle) {
            if ((c == 'u' || c == 'U') && MatchNoCase(d, m_end, i, "url(")) {
                AddPendingLink(i + 4, LINK_STYLE_URL);
                m_lastSignificant = '(';
                m_scanPos = i + 4;
                continue;
            }
        } else if (IsAlpha(c) || c == '/') {
            // No word of ours can follow a letter: the rest of a word is passed at once.
            if (!IsAlpha(Byte(d[i - 1]))) {
                if (kWordStarts.May(c, Byte(d[i + 1]))) { // the page has a NUL past its end
                    WalkWord(i);
                    if (m_scanPos != i || !m_inTag)
                        continue;
                }
            }
            if (IsAlpha(c)) {
                uint32_t e = i + 1;
                while (e < m_end && IsAlpha(Byte(d[e])))
                    ++e;
                m_lastSignificant = Byte(d[e - 1]);
                m_scanPos = e;
                continue;
            }
        }
        if (IsGraphic(c))
            m_lastSignificant = c;
        ++m_scanPos;
    }
}

// The words that may begin at i, in the walk's order: tag-start words, attributes, tag words (a
// script tag knows only its src until its '>'). When none is taken the scan position stays.
void CHtmlScanner::WalkWord(uint32_t i)
{
    unsigned char first = ToLower(Byte(m_d[i]));
    if (i == m_tagStart + 1 && TryTagStartWord())
        return;
    if (TryAttribute(first))
        return;
    if (!m_tagScript)
        TryTagWord(first);
}

// script, style, app, applet, resource and javaclass right after the '<'. A word counts only when
// the tag name ends with it, so "app" never matches the start of "applet".
bool CHtmlScanner::TryTagStartWord()
{
    uint32_t i = m_scanPos;
    const char* d = m_d;
    unsigned char first = ToLower(Byte(d[i]));
    if (first != 's' && first != 'a' && first != 'r' && first != 'j')
        return false;
    static const char* const kWords[] = {"script", "style", "app", "applet", "resource", "javaclass"};
    for (const char* w : kWords) {
        if (!IsTagStartAt(d, m_end, i, w))
            continue;
        uint32_t n = static_cast<uint32_t>(std::strlen(w));
        if (w[0] == 's' && w[1] == 'c') {
            m_tagScript = true;
            m_inScriptTag = 1;
        } else if (w[0] == 's') {
            m_tagStyle = true;
            m_inStyle = true;
        } else if (n == 3) {
            m_tagApp = true;
            m_inApp = true;
        } else if (w[0] == 'a') {
            m_tagApplet = true;
            m_inApplet = true;
        } else if (w[0] == 'r') {
            m_tagResource = true;
        } else {
            m_tagJavaclass = true;
        }
        m_lastSignificant = Byte(w[n - 1]);
        m_scanPos = i + n;
        return true;
    }
    return false;
}

uint32_t CHtmlScanner::TakeWord(const char* word, uint32_t n)
{
    m_lastSignificant = Byte(word[n - 1]);
    m_scanPos += n;
    return m_scanPos;
}

// The walk goes on after an attribute's value as the value reader sees it, so that no link is
// ever found inside the value of another (single-quoted values included).
void CHtmlScanner::SkipValue(uint32_t nameEnd, BYTE kind)
{
    Value v = ReadValue(nameEnd, kind);
    if (v.quote != 0 && v.closed) {
        m_scanPos = v.end + 1;
        if (v.quote == '"')
            m_inQuote = false;
    } else {
        m_scanPos = v.end;
        if (v.quote != 0)
            m_inQuote = true; // unclosed: the "</" it stops at ends the tag
    }
    const char* d = m_d;
    // A value of bytes that are not printable still stands after the '=': a quote after it opens
    // nothing, as it would not once the value is rewritten.
    uint32_t from = nameEnd;
    if (v.end > v.start || v.quote != 0) {
        m_lastSignificant = 'v';
        from = v.start;
    }
    for (uint32_t p = m_scanPos; p > from; --p) {
        unsigned char c = Byte(d[p - 1]);
        if (IsGraphic(c) && c != '"') {
            m_lastSignificant = c;
            break;
        }
    }
}

// Each attribute is tried only at a byte that can begin it, in the walk's order of attributes:
// href, action, code, codebase, src, the event attributes, then background, base href, class,
// data, classid, lowsrc, dynsrc, url and xbasehref.
bool CHtmlScanner::TryAttribute(unsigned char first)
{
    uint32_t i = m_scanPos;
    const char* d = m_d;
    if (d[i] == '/' || d[i - 1] == '=')
        return false;
    auto at = [&](const char* w) { return IsAttributeAt(d, m_end, i, w); };
#define WORD(w) w, static_cast<uint32_t>(sizeof(w) - 1)
    if (m_tagScript) {
        // Until the script tag's '>' only its src counts.
        if (first == 's' && at("src")) {
            AddAttributeLink(TakeWord(WORD("src")), LINK_SCRIPT_SRC, true);
            return true;
        }
        return false;
    }
    switch (first) {
    case 'h':
        if (at("href")) {
            AddAttributeLink(TakeWord(WORD("href")), m_tagLink ? LINK_STYLESHEET : LINK_HREF, false);
            return true;
        }
        return false;
    case 'a':
        if (at("action")) {
            if (m_formActionPos < 0) {
                m_formSimple = true;
                m_formNames.Empty();
                m_formValues.Empty();
            }
            m_formActionPos = TakeWord(WORD("action"));
            SkipValue(static_cast<uint32_t>(m_formActionPos), LINK_FORM);
            return true;
        }
        return false;
    case 'c':
        if (at("code")) {
            uint32_t e = TakeWord(WORD("code"));
            if (m_tagApplet || m_tagApp || m_tagObject)
                AddAttributeLink(e, LINK_APPLET_CODE, false);
            return true;
        }
        if (at("codebase")) {
            uint32_t e = TakeWord(WORD("codebase"));
            m_tagCodebaseSeen = true;
            if (m_tagObject) {
                AddAttributeLink(e, LINK_OBJECT, false);
            } else {
                m_codebasePos = e;
                SkipValue(e, LINK_CODEBASE);
            }
            return true;
        }
        if (m_tagObject && at("class")) {
            AddAttributeLink(TakeWord(WORD("class")), LINK_OBJECT, false);
            return true;
        }
        if (m_tagObject && at("classid")) {
            AddAttributeLink(TakeWord(WORD("classid")), LINK_OBJECT, false);
            return true;
        }
        return false;
    case 's':
        if (at("src")) {
            BYTE kind = LINK_SRC;
            if (m_tagJavaclass)
                kind = LINK_APPLET_CODE;
            else if (m_tagResource)
                kind = m_inApplet ? LINK_APPLET_RESOURCE : LINK_RESOURCE;
            else if (m_tagImage || m_tagInput)
                kind = LINK_IMAGE;
            AddAttributeLink(TakeWord(WORD("src")), kind, true);
            return true;
        }
        return false;
    case 'o':
        if (!m_scanScripts)
            return false;
        for (const char* w : {"onclick", "onload", "onmouseover", "onmouseout"})
            if (at(w)) {
                ScanScriptValue(TakeWord(w, static_cast<uint32_t>(std::strlen(w))));
                return true;
            }
        return false;
    case 'b':
        if (at("background")) {
            AddAttributeLink(TakeWord(WORD("background")), LINK_BACKGROUND, false);
            return true;
        }
        if (at("base href")) {
            AddAttributeLink(TakeWord(WORD("base href")), LINK_BASE, false);
            return true;
        }
        return false;
    case 'd':
        if (m_tagObject && at("data")) {
            AddAttributeLink(TakeWord(WORD("data")), LINK_OBJECT, false);
            return true;
        }
        if (m_tagImage && at("dynsrc")) {
            AddAttributeLink(TakeWord(WORD("dynsrc")), LINK_DYNSRC, true);
            return true;
        }
        return false;
    case 'l':
        if (m_tagImage && at("lowsrc")) {
            AddAttributeLink(TakeWord(WORD("lowsrc")), LINK_LOWSRC, true);
            return true;
        }
        return false;
    case 'u':
        if (m_tagHttpEquiv && at("url")) { // the refresh address, anywhere in the tag
            AddAttributeLink(TakeWord(WORD("url")), LINK_REFRESH, false);
            return true;
        }
        return false;
    case 'x':
        // A base this program disabled is no link, but holds the tag's place as it did before.
        if (at("xbasehref")) {
            AddAttributeLink(TakeWord(WORD("xbasehref")), LINK_NONE, false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The words that set the per-tag and element flags, and those of form inputs and params, in the
// walk's order: object, /object, /applet, img, image, frame, link, usemap, ismap, http-equiv,
// input, isresource, incodebase, then option, archive, param and value, then type, name and value
// of a form's inputs.
bool CHtmlScanner::TryTagWord(unsigned char first)
{
    uint32_t i = m_scanPos;
    const char* d = m_d;
    unsigned char prev = Byte(d[i - 1]);
    if (!(IsBlank(prev) || prev == '<' || prev == '"' || prev == '\'' || !IsPrintable(prev)))
        return false;
    auto at = [&](const char* w) { return IsTagWordAt(d, m_end, i, w); };
    auto flag = [&](const char* w, uint32_t n, bool& f, bool value) {
        TakeWord(w, n);
        f = value;
        return true;
    };
    switch (first) {
    case 'o':
        if (at("object")) {
            flag(WORD("object"), m_tagObject, true);
            m_inObject = true;
            return true;
        }
        if (m_formActionPos >= 0 && at("option")) {
            flag(WORD("option"), m_formSimple, false);
            return true;
        }
        return false;
    case '/':
        if (at("/object"))
            return flag(WORD("/object"), m_inObject, false);
        if (at("/applet")) {
            flag(WORD("/applet"), m_inApplet, false);
            m_inApp = false;
            return true;
        }
        return false;
    case 'i':
        if (at("img"))
            return flag(WORD("img"), m_tagImage, true);
        if (at("image"))
            return flag(WORD("image"), m_tagImage, true);
        if (at("ismap"))
            return flag(WORD("ismap"), m_tagIsmap, true);
        if (at("input"))
            return flag(WORD("input"), m_tagInput, true);
        if (m_tagParam && at("isresource"))
            return flag(WORD("isresource"), m_paramIsResource, true);
        if (m_tagParam && at("incodebase"))
            return flag(WORD("incodebase"), m_paramInCodebase, true);
        return false;
    case 'f':
        if (at("frame"))
            return flag(WORD("frame"), m_tagImage, false); // a frame is never an image tag
        return false;
    case 'l':
        if (at("link"))
            return flag(WORD("link"), m_tagLink, true);
        return false;
    case 'u':
        if (at("usemap"))
            return flag(WORD("usemap"), m_tagUsemap, true);
        return false;
    case 'h':
        if (at("http-equiv"))
            return flag(WORD("http-equiv"), m_tagHttpEquiv, true);
        return false;
    case 'a':
        if ((m_tagApplet || m_tagApp) && IsAttributeAt(d, m_end, i, "archive")) {
            AddAttributeLink(TakeWord(WORD("archive")), LINK_ARCHIVE, true);
            return true;
        }
        return false;
    case 'p':
        if ((m_inApplet || m_inApp || m_inObject) && at("param")) {
            OnParamTag(TakeWord(WORD("param")));
            return true;
        }
        return false;
    default:
        break;
    }
    if (first == 'v' && m_tagParam && at("value")) {
        OnParamValue(TakeWord(WORD("value")));
        return true;
    }
    if (!m_tagInput || m_formActionPos < 0)
        return false;
    if (first == 't' && at("type")) {
        uint32_t e = TakeWord(WORD("type"));
        CBuf type = ReadValueText(e, LINK_NONE);
        SkipValue(e, LINK_NONE);
        type.MakeLower();
        if (!type.Equals("submit") && !type.Equals("hidden"))
            m_formSimple = false;
        return true;
    }
    CBuf* list = first == 'n' && at("name") ? &m_formNames : first == 'v' && at("value") ? &m_formValues : nullptr;
    if (!list)
        return false;
    uint32_t e = list == &m_formNames ? TakeWord(WORD("name")) : TakeWord(WORD("value"));
    Value v = ReadValue(e, LINK_NONE);
    list->AppendBytes(m_d + v.start, static_cast<int>(v.end - v.start));
    list->AppendBytes("", 1);
    SkipValue(e, LINK_NONE);
    return true;
#undef WORD
}

// A link attribute's value becomes a pending link, or script text when it is a javascript: value.
// src, lowsrc, dynsrc and archive always add; the others only while no link of this tag waits
// (links found in script text of the tag do not count: they never stand for the tag's own link).
void CHtmlScanner::AddAttributeLink(uint32_t nameEnd, BYTE kind, bool always)
{
    if (!always && m_pendingOwn > 0) {
        SkipValue(nameEnd, kind);
        return;
    }
    const char* d = m_d;
    uint32_t p = nameEnd;
    while (p < m_end && (IsBlank(Byte(d[p])) || d[p] == '=' || d[p] == '"' || d[p] == '\''))
        ++p;
    // A javascript: value with a marker is a replacement text this program wrote (its address is
    // in the marker; a re-link needs it so); one without a marker is script.
    if (MatchNoCase(d, m_end, p, "javascript:") &&
        !FindMarker(ReadValue(nameEnd, kind), IsScriptLinkKind(kind)).found) {
        ScanScriptValue(nameEnd, kind);
        return;
    }
    AddPendingLink(nameEnd, kind);
    SkipValue(nameEnd, kind);
}

CBuf CHtmlScanner::ReadValueText(uint32_t pos, BYTE kind)
{
    Value v = ReadValue(pos, kind);
    return CBuf(m_d + v.start, static_cast<int>(v.end - v.start));
}

// Script text of an event attribute or a javascript: value; links become pending links of this tag.
void CHtmlScanner::ScanScriptValue(uint32_t nameEnd, BYTE kind)
{
    Value v = ReadValue(nameEnd, kind);
    if (!m_scanScripts) {
        SkipValue(nameEnd, kind);
        return;
    }
    uint32_t start = v.start;
    if (MatchNoCase(m_d, m_end, start, "javascript:"))
        start += 11;
    if (v.end <= start) {
        SkipValue(nameEnd, kind);
        return;
    }
    m_scanPos = start;
    ScanScriptRange(start, v.end);
    SkipValue(nameEnd, kind);
}

// Runs the script-link finder over [start, end) with a NUL standing at end for the duration.
void CHtmlScanner::ScanScriptRange(uint32_t start, uint32_t end)
{
    char* d = m_page.GetData();
    char saved = d[end];
    d[end] = 0;
    ScanScript(d + start, static_cast<int>(end - start));
    d[end] = saved;
}

void CHtmlScanner::EndTag()
{
    BeginGroup();
    // An applet without a codebase gets one naming its own folder, reported as the code base.
    if (m_tagApplet && !m_tagCodebaseSeen) {
        uint32_t at = m_tagStart + 1 + 6;
        // A blank after it too when the name runs straight on, so the "." stays a value of its own.
        unsigned char next = ByteAt(m_d, m_end, at);
        QueueInsertedCodebase(at, !(IsSpace(next) || next == '>'));
    }
    BYTE codebaseKind = m_tagApp ? LINK_APP_CODEBASE : LINK_CODEBASE;
    if (m_codebasePos >= 0)
        CheckLink(static_cast<uint32_t>(m_codebasePos), codebaseKind, false);
    if (m_codebasePos >= 0)
        QueueLink(static_cast<uint32_t>(m_codebasePos), codebaseKind, nullptr);
    if (m_tagParam)
        SettleParam();
    ReportPendingLinks(m_tagImage && m_tagIsmap && !m_tagUsemap);
    ClearTagFlags();
    m_inTag = false;
    m_inQuote = false;
    SettleWalkPositions();
}

// Queues the pending links in the order found; a rewrite of one may drop those after it. The
// server-side map of an image goes with the link that is the tag's last one left when its turn
// comes (whether or not that one is reported), so none when the last link is dropped.
void CHtmlScanner::ReportPendingLinks(bool serverMapOnLast)
{
    int count = static_cast<int>(m_pendingPos.size());
    // True when no link after k is left: each one found later was taken by a rewrite before k's.
    auto noneLeftAfter = [&](int k) {
        for (int j = k + 1; j < count; ++j) {
            uint32_t pos = m_pendingPos[j];
            if (pos == kDropped)
                continue;
            if (MayChange(pos))
                FlushReports();
            if (!ReplacedAt(pos) && !InAppliedDrop(pos))
                return false;
        }
        return true;
    };
    for (int k = 0; k < count; ++k) {
        BYTE kind = m_pendingKinds[k];
        if (m_pendingPos[k] == kDropped || CheckLink(m_pendingPos[k], kind, true) == CHECK_DROPPED)
            continue;
        bool map = serverMapOnLast && noneLeftAfter(k);
        uint32_t valueStart = 0;
        QueueLink(m_pendingPos[k], kind, &valueStart);
        if (map)
            QueueServerMap(valueStart);
    }
    m_pendingPos.clear();
    m_pendingKinds.clear();
    m_pendingOwn = 0;
}

// After a script tag's '>': its text up to "</script" is scanned for links, which are queued at
// once; the walk goes on at the closing tag.
void CHtmlScanner::EndScriptTag()
{
    uint32_t start = m_scanPos;
    int close = FindNoCaseBytes(m_d, m_end, start, "</script");
    uint32_t end = close >= 0 ? static_cast<uint32_t>(close) : m_end;
    if (end - start > 7 && m_scanScripts) {
        m_scriptEnd = end;
        ScanScriptRange(start, end);
        BeginGroup();
        ReportPendingLinks(false);
        SettleWalkPositions(true);
        end = m_scriptEnd;
    }
    m_scanPos = end;
    m_inScriptTag = 0;
}

void CHtmlScanner::ReportForm()
{
    BeginGroup();
    // The action was found before the form's own links were rewritten: where those rewrites
    // reached the bytes its value and marker are read from, it is read from the page as it stands.
    BYTE kind = m_formSimple ? LINK_SIMPLE_FORM : LINK_FORM;
    CheckLink(static_cast<uint32_t>(m_formActionPos), kind, false);
    if (m_formActionPos >= 0)
        QueueLink(static_cast<uint32_t>(m_formActionPos), kind, nullptr);
    m_formActionPos = -1;
    m_formSimple = true;
    m_formNames.Empty();
    m_formValues.Empty();
    SettleWalkPositions();
}

// The param word inside an applet, app or object element opens a param tag.
void CHtmlScanner::OnParamTag(uint32_t wordEnd)
{
    m_tagParam = true;
    m_paramTextStart = wordEnd;
}
