// The page walk: tags, quoted values, words and attributes, forms, scripts and style elements.
// Links are collected per tag as positions and reported when the tag ends (core/rewrite.cpp).
#include "core/page/htmlscanner.h"

#include "core/page/scanbytes.h"

#include <algorithm>
#include <cstring>

using namespace scanbytes;

CHtmlScanner::CHtmlScanner(CBuf& page, const CNotifyTarget& target, const CUrl& pageBase, LONG pageIndex, bool rewrite,
                           bool relink, bool store, BYTE option)
    : m_page(0, 4096), m_target(target), m_pageIndex(pageIndex), m_rewrite(rewrite ? 1 : 0), m_relink(relink ? 1 : 0),
      m_store(store ? 1 : 0), m_scanScripts(1), m_option(option), m_pageBase(pageBase), m_codeBase(pageBase),
      m_mapAddress(SCHEME_HTTP, 80, "", "/", ""), m_mapCounter(0), m_mapCounterSet(false), m_formNames(0, 64),
      m_formValues(0, 64), m_scanPos(0), m_pendingPos(0, 4), m_pendingKinds(0, 4), m_inScriptTag(0),
      m_reportingScriptLink(0), m_lastAppletIndex(-1)
{
    m_page.Attach(page);
    ClearTagFlags();
    m_end = 0;
    m_inTag = m_inQuote = m_markerQuote = m_inStyle = false;
    m_tagStart = 0;
    m_lastSignificant = 0;
    m_scriptEnd = 0;
    m_inApplet = m_inApp = m_inObject = false;
    m_formActionPos = -1;
    m_formSimple = true;
}

CHtmlScanner::~CHtmlScanner() = default;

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
    // The lists keep their small grow step for the few links of a tag, but a script of many links
    // doubles their room, so that adding them does not copy the lists over and over.
    int count = m_pendingPos.GetCount();
    if (count >= 64 && count >= m_pendingPos.GetCapacity()) {
        m_pendingPos.Reserve(count * 2);
        m_pendingKinds.SetCapacity(count * 2 + 1);
    }
    m_pendingPos.Add(pos);
    m_pendingKinds.AppendBytes(&kind, 1);
}

void CHtmlScanner::Scan()
{
    Terminate();
    m_end = static_cast<uint32_t>(m_page.GetLength());
    m_scanPos = 0;
    while (m_scanPos < m_end) {
        const char* d = m_page.GetData();
        if (d[m_end] != 0)
            break; // the page must stay terminated for the readers below
        if (m_inTag) {
            InTagByte();
            continue;
        }
        if (m_inStyle) {
            // Style text: only url( and the closing tag matter.
            unsigned char c = Byte(d[m_scanPos]);
            if ((c == 'u' || c == 'U') && MatchNoCase(d, m_end, m_scanPos, "url(")) {
                AddPendingLink(m_scanPos + 4, LINK_STYLE_URL);
                m_scanPos += 4;
                continue;
            }
            if (c == '<' && MatchNoCase(d, m_end, m_scanPos, "</style")) {
                m_inStyle = false;
                OpenTag(m_scanPos);
                continue;
            }
            ++m_scanPos;
            continue;
        }
        const void* lt = std::memchr(d + m_scanPos, '<', m_end - m_scanPos);
        if (!lt)
            break;
        OpenTag(static_cast<uint32_t>(static_cast<const char*>(lt) - d));
    }
    m_scanPos = m_end;
    Terminate();
}

// A '<' outside a tag: comments are skipped, declarations pass, anything else opens a tag.
void CHtmlScanner::OpenTag(uint32_t lt)
{
    const char* d = m_page.GetData();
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
        lt = m_scanPos; // the report may have moved the page under us
    }
    m_inTag = true;
    m_inQuote = false;
    m_tagStart = lt;
    m_lastSignificant = '<';
    m_scanPos = lt + 1;
}

void CHtmlScanner::InTagByte()
{
    const char* d = m_page.GetData();
    uint32_t i = m_scanPos;
    unsigned char c = Byte(d[i]);
    if (m_inQuote) {
        if (c == '"') {
            m_inQuote = false;
            ++m_scanPos;
            return;
        }
        if (c == '<' && ByteAt(d, m_end, i + 1) == '/') {
            // An unclosed quote cannot swallow the page: the tag ends, and a closing tag opens here.
            // A script tag ended so has no text: the page after it is not inside a script.
            bool script = m_tagScript;
            EndTag();
            if (script)
                m_inScriptTag = 0;
            return;
        }
        if (m_tagHttpEquiv && !m_markerQuote && !m_tagScript && (c == 'u' || c == 'U') &&
            IsAttributeAt(d, m_end, i, "url")) {
            AddAttributeLink(i + 3, LINK_REFRESH | KIND_IN_QUOTE, false);
            if (m_scanPos == i)
                m_scanPos = i + 3;
            return;
        }
        if (IsGraphic(c))
            m_lastSignificant = c; // the bytes of a quoted value count for the next quote
        ++m_scanPos;
        return;
    }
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
        return;
    }
    if (m_inStyle) {
        if ((c == 'u' || c == 'U') && MatchNoCase(d, m_end, i, "url(")) {
            AddPendingLink(i + 4, LINK_STYLE_URL);
            m_lastSignificant = '(';
            m_scanPos = i + 4;
            return;
        }
    } else if (IsAlpha(c) || c == '/') {
        // No word of ours can follow a letter.
        unsigned char prev = Byte(d[i - 1]);
        // Until a script tag's '>' only its src counts.
        if (!IsAlpha(prev) && (TryTagStartWord() || TryAttribute() || (!m_tagScript && TryTagWord())))
            return;
    }
    if (IsGraphic(c))
        m_lastSignificant = c;
    ++m_scanPos;
}

// script, style, app, applet, resource and javaclass right after the '<'. A word counts only when
// the tag name ends with it, so "app" never matches the start of "applet".
bool CHtmlScanner::TryTagStartWord()
{
    uint32_t i = m_scanPos;
    if (i != m_tagStart + 1)
        return false;
    const char* d = m_page.GetData();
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

uint32_t CHtmlScanner::TakeWord(const char* word)
{
    uint32_t n = static_cast<uint32_t>(std::strlen(word));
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
    const char* d = m_page.GetData();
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

namespace
{

// A link attribute whose kind does not depend on the element: it counts only while require (when
// given) is set; always: it adds even when a link of the tag is pending.
struct LinkWord {
    const char* word;
    BYTE kind;
    bool always;
    bool CHtmlScanner::*require;
};

} // namespace

bool CHtmlScanner::TryAttribute()
{
    using S = CHtmlScanner;
    static const LinkWord kLinkWords[] = {
        {"background", LINK_BACKGROUND, false, nullptr},
        {"base href", LINK_BASE, false, nullptr},
        {"class", LINK_OBJECT, false, &S::m_tagObject},
        {"data", LINK_OBJECT, false, &S::m_tagObject},
        {"classid", LINK_OBJECT, false, &S::m_tagObject},
        {"lowsrc", LINK_LOWSRC, true, &S::m_tagImage},
        {"dynsrc", LINK_DYNSRC, true, &S::m_tagImage},
        {"url", LINK_REFRESH, false, &S::m_tagHttpEquiv}, // the refresh address, anywhere in the tag
        // A base this program disabled is no link, but holds the tag's place as it did before.
        {"xbasehref", LINK_NONE, false, nullptr},
    };
    static const char* const kEvents[] = {"onclick", "onload", "onmouseover", "onmouseout"};
    uint32_t i = m_scanPos;
    const char* d = m_page.GetData();
    if (d[i] == '/' || d[i - 1] == '=')
        return false;
    auto at = [&](const char* w) { return IsAttributeAt(d, m_end, i, w); };
    if (m_tagScript) {
        // Until the script tag's '>' only its src counts.
        if (at("src")) {
            AddAttributeLink(TakeWord("src"), LINK_SCRIPT_SRC, true);
            return true;
        }
        return false;
    }
    if (at("href")) {
        AddAttributeLink(TakeWord("href"), m_tagLink ? LINK_STYLESHEET : LINK_HREF, false);
        return true;
    }
    if (at("action")) {
        if (m_formActionPos < 0) {
            m_formSimple = true;
            m_formNames.Empty();
            m_formValues.Empty();
        }
        m_formActionPos = TakeWord("action");
        SkipValue(static_cast<uint32_t>(m_formActionPos), LINK_FORM);
        return true;
    }
    if (at("code")) {
        uint32_t e = TakeWord("code");
        if (m_tagApplet || m_tagApp || m_tagObject)
            AddAttributeLink(e, LINK_APPLET_CODE, false);
        return true;
    }
    if (at("codebase")) {
        uint32_t e = TakeWord("codebase");
        m_tagCodebaseSeen = true;
        if (m_tagObject) {
            AddAttributeLink(e, LINK_OBJECT, false);
        } else {
            m_codebasePos = e;
            SkipValue(e, LINK_CODEBASE);
        }
        return true;
    }
    if (at("src")) {
        BYTE kind = LINK_SRC;
        if (m_tagJavaclass)
            kind = LINK_APPLET_CODE;
        else if (m_tagResource)
            kind = m_inApplet ? LINK_APPLET_RESOURCE : LINK_RESOURCE;
        else if (m_tagImage || m_tagInput)
            kind = LINK_IMAGE;
        AddAttributeLink(TakeWord("src"), kind, true);
        return true;
    }
    if (m_scanScripts)
        for (const char* w : kEvents)
            if (at(w)) {
                ScanScriptValue(TakeWord(w));
                return true;
            }
    for (const LinkWord& w : kLinkWords)
        if ((!w.require || this->*w.require) && at(w.word)) {
            AddAttributeLink(TakeWord(w.word), w.kind, w.always);
            return true;
        }
    return false;
}

namespace
{

// A word that only sets flags: flag (and flag2, when given) get value; require, when given, must
// be set for the word to count.
struct FlagWord {
    const char* word;
    bool CHtmlScanner::*flag;
    bool CHtmlScanner::*flag2;
    bool value;
    bool CHtmlScanner::*require;
};

} // namespace

// The words that set the per-tag and element flags, and those of form inputs and params.
bool CHtmlScanner::TryTagWord()
{
    using S = CHtmlScanner;
    static const FlagWord kFlagWords[] = {
        {"object", &S::m_tagObject, &S::m_inObject, true, nullptr},
        {"/object", &S::m_inObject, nullptr, false, nullptr},
        {"/applet", &S::m_inApplet, &S::m_inApp, false, nullptr},
        {"img", &S::m_tagImage, nullptr, true, nullptr},
        {"image", &S::m_tagImage, nullptr, true, nullptr},
        {"frame", &S::m_tagImage, nullptr, false, nullptr}, // a frame is never an image tag
        {"link", &S::m_tagLink, nullptr, true, nullptr},
        {"usemap", &S::m_tagUsemap, nullptr, true, nullptr},
        {"ismap", &S::m_tagIsmap, nullptr, true, nullptr},
        {"http-equiv", &S::m_tagHttpEquiv, nullptr, true, nullptr},
        {"input", &S::m_tagInput, nullptr, true, nullptr},
        {"isresource", &S::m_paramIsResource, nullptr, true, &S::m_tagParam},
        {"incodebase", &S::m_paramInCodebase, nullptr, true, &S::m_tagParam},
    };
    uint32_t i = m_scanPos;
    const char* d = m_page.GetData();
    unsigned char prev = Byte(d[i - 1]);
    if (!(IsBlank(prev) || prev == '<' || prev == '"' || prev == '\'' || !IsPrintable(prev)))
        return false;
    auto at = [&](const char* w) { return IsTagWordAt(d, m_end, i, w); };
    auto take = [&](const char* w) { return TakeWord(w); };
    unsigned char first = ToLower(Byte(d[i]));
    for (const FlagWord& f : kFlagWords) {
        if (Byte(f.word[0]) != first || (f.require && !(this->*f.require)) || !at(f.word))
            continue;
        take(f.word);
        this->*f.flag = f.value;
        if (f.flag2)
            this->*f.flag2 = f.value;
        return true;
    }
    bool formInput = m_tagInput && m_formActionPos >= 0;
    if (first == 'o' && m_formActionPos >= 0 && at("option")) {
        take("option");
        m_formSimple = false;
        return true;
    }
    if (first == 'a' && (m_tagApplet || m_tagApp) && IsAttributeAt(d, m_end, i, "archive")) {
        AddAttributeLink(take("archive"), LINK_ARCHIVE, true);
        return true;
    }
    if (first == 'p' && (m_inApplet || m_inApp || m_inObject) && at("param")) {
        OnParamTag(take("param"));
        return true;
    }
    if (first == 'v' && m_tagParam && at("value")) {
        OnParamValue(take("value"));
        return true;
    }
    if (!formInput)
        return false;
    if (first == 't' && at("type")) {
        uint32_t e = take("type");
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
    uint32_t e = take(list == &m_formNames ? "name" : "value");
    CBuf value = ReadValueText(e, LINK_NONE);
    SkipValue(e, LINK_NONE);
    list->AppendBuf(value);
    list->AppendBytes("", 1);
    return true;
}

// A link attribute's value becomes a pending link, or script text when it is a javascript: value.
// src, lowsrc, dynsrc and archive always add; the others only while no link of this tag waits
// (links found in script text of the tag do not count: they never stand for the tag's own link).
void CHtmlScanner::AddAttributeLink(uint32_t nameEnd, BYTE kind, bool always)
{
    if (!always) {
        for (int k = 0; k < m_pendingKinds.GetLength(); ++k)
            if (!IsScriptLinkKind(Byte(m_pendingKinds[k]))) {
                SkipValue(nameEnd, kind);
                return;
            }
    }
    const char* d = m_page.GetData();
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
    return CBuf(m_page.GetData() + v.start, static_cast<int>(v.end - v.start));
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
    if (MatchNoCase(m_page.GetData(), m_end, start, "javascript:"))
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
    d = m_page.GetData();
    d[end] = saved;
}

void CHtmlScanner::EndTag()
{
    // An applet without a codebase gets one naming its own folder, reported as the code base.
    if (m_tagApplet && !m_tagCodebaseSeen) {
        uint32_t at = m_tagStart + 1 + 6;
        // A blank after it too when the name runs straight on, so the "." stays a value of its own.
        unsigned char next = ByteAt(m_page.GetData(), m_end, at);
        bool open = !(IsSpace(next) || next == '>');
        Edit(at, 0, open ? " codebase=. " : " codebase=.", open ? 12 : 11);
        ReportLink(at + 9, LINK_CODEBASE, false);
    }
    if (m_codebasePos >= 0)
        ReportLink(static_cast<uint32_t>(m_codebasePos), m_tagApp ? LINK_APP_CODEBASE : LINK_CODEBASE, false);
    if (m_tagParam)
        SettleParam();
    ReportPendingLinks(m_tagImage && m_tagIsmap && !m_tagUsemap);
    ClearTagFlags();
    m_inTag = false;
    m_inQuote = false;
}

// Reports the pending links in the order found; each report may move or drop those after it.
// The lists are turned round first and taken from their ends, so that a script of many links
// does not move all those left at every report (the edits in between do not depend on order).
void CHtmlScanner::ReportPendingLinks(bool serverMapOnLast)
{
    int count = m_pendingPos.GetCount();
    if (count > 1) {
        std::reverse(m_pendingPos.GetData(), m_pendingPos.GetData() + count);
        std::reverse(m_pendingKinds.GetData(), m_pendingKinds.GetData() + count);
    }
    while (m_pendingPos.GetCount() > 0) {
        int last = m_pendingPos.GetCount() - 1;
        uint32_t pos = m_pendingPos[last];
        BYTE kind = Byte(m_pendingKinds[last]);
        m_pendingPos.RemoveAt(last);
        m_pendingKinds.SetEnd(last);
        ReportLink(pos, kind, serverMapOnLast && last == 0);
    }
}

// After a script tag's '>': its text up to "</script" is scanned for links, which are reported
// at once; the walk goes on at the closing tag.
void CHtmlScanner::EndScriptTag()
{
    const char* d = m_page.GetData();
    uint32_t start = m_scanPos;
    int close = FindNoCaseBytes(d, m_end, start, "</script");
    uint32_t end = close >= 0 ? static_cast<uint32_t>(close) : m_end;
    if (end - start > 7 && m_scanScripts) {
        m_scriptEnd = end;
        ScanScriptRange(start, end);
        ReportPendingLinks(false);
        end = m_scriptEnd;
    }
    m_scanPos = end;
    m_inScriptTag = 0;
}

void CHtmlScanner::ReportForm()
{
    uint32_t pos = static_cast<uint32_t>(m_formActionPos);
    BYTE kind = m_formSimple ? LINK_SIMPLE_FORM : LINK_FORM;
    ReportLink(pos, kind, false);
    m_formActionPos = -1;
    m_formSimple = true;
    m_formNames.Empty();
    m_formValues.Empty();
}

// The param word inside an applet, app or object element opens a param tag.
void CHtmlScanner::OnParamTag(uint32_t wordEnd)
{
    m_tagParam = true;
    m_paramTextStart = wordEnd;
}
