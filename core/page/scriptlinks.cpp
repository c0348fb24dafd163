// Script and PARAM links: the fixed pattern tables and the walk over quoted strings.
#include "core/page/scriptlinks.h"

#include "core/base/regex.h"
#include "core/base/url.h"
#include "platform/ascii.h"

#include <cstring>
#include <unordered_set>

namespace
{

struct ScriptPatternRow {
    const char* pattern; // single-quote form; its twin has every ' turned into "
    const char* literal; // a text that every match holds (any case): without it the row is skipped
    int kind;
    int skip; // quoted strings passed over from the start of the match
    int take; // quoted strings looked at after those
};

// In this order; each row's single-quote form runs before its double-quote twin.
const ScriptPatternRow kScriptRows[] = {
    {"window.open[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "window", SCRIPT_LINK_PAGE, 0, 1},
    {"location[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[^+]?", "location", SCRIPT_LINK_PAGE, 0, 1},
    {"href[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[^+]?", "href", SCRIPT_LINK_PAGE, 0, 1},
    {"location.replace[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "replace", SCRIPT_LINK_PAGE, 0,
     1},
    {"window.navigate[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "navigate", SCRIPT_LINK_PAGE, 0,
     1},
    {"src[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*'[^']+'[ \\t\\f]*[/;\\r\\n]", "src", SCRIPT_LINK_IMAGE, 0, 1},
    {"newimage[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "newimage", SCRIPT_LINK_PAGE, 0, 1},
    {"MM_openBrWindow[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "MM_openBrWindow",
     SCRIPT_LINK_PAGE, 0, 1},
    {"popup[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "popup", SCRIPT_LINK_PAGE, 0, 1},
    {"MM_swapImage[ \\r\\n\\t\\f]*([^,)]+,[^,)]+,[ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "MM_swapImage",
     SCRIPT_LINK_PAGE, 2, 1},
    {"[^+][ \\r\\n\\t\\f]*'[ \\r\\n\\t\\f]*http://[^']+'[ \\r\\n\\t\\f]*[^+]", "http://", SCRIPT_LINK_PAGE, 0, 1},
    {"MM_preloadImages[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "MM_preloadImages",
     SCRIPT_LINK_IMAGE, 0, 100},
};

const int kScriptRowCount = sizeof(kScriptRows) / sizeof(kScriptRows[0]);

// Blanks as the patterns know them.
const char kBlanks[] = " \r\n\t\f";

// All fixed patterns, built once on first use (a function-local static, so two scans starting
// at once build it once) and never destroyed, so a scan thread still running at exit cannot
// meet a destroyed pattern.
struct CLinkPatterns {
    CRegex script[2 * kScriptRowCount]; // row r: [2r] single quotes, [2r+1] double quotes
    CRegex paramValue;
    CRegex paramNamedUrl;
    CRegex paramNamedImage;
    CRegex paramNamedHoverImage;
    CRegex paramRefType;
    CRegex bareFileName;
    CRegex relativeFilePath;

    CLinkPatterns()
    {
        for (int r = 0; r < kScriptRowCount; ++r) {
            CBuf twin(kScriptRows[r].pattern);
            twin.ReplaceChar('\'', '"');
            InitPattern(script[2 * r], kScriptRows[r].pattern);
            InitPattern(script[2 * r + 1], twin.GetText());
        }
        InitPattern(paramValue, "[ \\r\\n\\t\\f]*value[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*['\"]?");
        InitPattern(paramNamedUrl, "name[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*['\"]?url['\" \\r\\n\\t\\f]*");
        InitPattern(paramNamedImage, "name[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*['\"]?image['\" \\r\\n\\t\\f]*");
        InitPattern(paramNamedHoverImage, "name[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*['\"]?hoverimage['\" \\r\\n\\t\\f]*");
        InitPattern(paramRefType, "valuetype[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*['\"]?ref['\" \\r\\n\\t\\f]*");
        InitPattern(bareFileName, "^[^/?\\\\:*\"<>|]+\\.[a-z0-9][a-z0-9][a-z0-9][a-z0-9]?$");
        InitPattern(relativeFilePath, "^[^?\\\\:*\"<>|]+\\.[a-z0-9][a-z0-9][a-z0-9][a-z0-9]?$");
    }

    static void InitPattern(CRegex& re, const char* pattern)
    {
        re.SetIgnoreCase(true);
        re.Compile(pattern);
    }
};

const CLinkPatterns& Patterns()
{
    static const CLinkPatterns* patterns = new CLinkPatterns;
    return *patterns;
}

// The bytes as a NUL-terminated text (the patterns match up to a NUL).
CBuf TextOf(const char* text, int length)
{
    CBuf buf(text, length > 0 ? length : 0);
    buf.GetText();
    return buf;
}

bool IsCandidate(CBuf& string)
{
    string.TrimLeft(kBlanks);
    string.TrimRight(kBlanks);
    if (string.IsEmpty())
        return false;
    if (string.FindChar('/') >= 0)
        return true;
    return Patterns().bareFileName.Match(string.GetText()) >= 0;
}

// The offsets already listed by this search, so that a string is listed once.
typedef std::unordered_set<int> COffsetSet;

void AddLink(CGrowArray<CScriptLink>& links, COffsetSet& seen, int offset, int kind)
{
    if (seen.insert(offset).second)
        links.Add(CScriptLink{offset, kind});
}

// One pattern over the whole text: after each match, walks skip + take quoted strings from the
// match's start and keeps the taken ones that name addresses.
void ScanScriptPattern(const CBuf& text, const CRegex& pattern, char quote, const ScriptPatternRow& row,
                       const CUrl& base, CGrowArray<CScriptLink>& links, COffsetSet& seen)
{
    const char* data = text.GetData();
    const int length = text.GetLength();
    int from = 0;
    while (from < length) {
        // Matched from a pointer rather than a start offset: the offset form measures the text
        // up to the start on every call, which is quadratic over a script with many matches.
        int match = pattern.Match(data + from);
        if (match < 0)
            break;
        match += from;
        int next = match + 1; // where the next search starts when no string is taken
        int pos = match;
        for (int n = 0; n < row.skip + row.take; ++n) {
            const void* q = std::memchr(data + pos, quote, static_cast<size_t>(length - pos));
            if (!q)
                break;
            int open = static_cast<int>(static_cast<const char*>(q) - data);
            const void* c = std::memchr(data + open + 1, quote, static_cast<size_t>(length - open - 1));
            int close = c ? static_cast<int>(static_cast<const char*>(c) - data) : length;
            pos = close < length ? close + 1 : length;
            if (n < row.skip)
                continue;
            next = pos;
            CBuf string(data + open + 1, close - open - 1);
            if (!IsCandidate(string))
                continue;
            CUrl url(string.GetText(), base, false);
            if (url.GetScheme() != SCHEME_UNKNOWN)
                AddLink(links, seen, open, row.kind);
        }
        from = next;
    }
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (ToLower(static_cast<unsigned char>(*text)) != ToLower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
    size_t n = std::strlen(text), k = std::strlen(suffix);
    return n >= k && StartsWithNoCase(text + n - k, suffix);
}

} // namespace

void FindScriptLinks(const char* text, int length, const CUrl& base, CGrowArray<CScriptLink>& links)
{
    if (!text || length <= 0)
        return;
    const CLinkPatterns& patterns = Patterns();
    CBuf script = TextOf(text, length);
    COffsetSet seen;
    for (int r = 0; r < kScriptRowCount; ++r) {
        if (script.FindNoCase(kScriptRows[r].literal) < 0)
            continue; // most scripts hold few of the words: one search spares both patterns
        ScanScriptPattern(script, patterns.script[2 * r], '\'', kScriptRows[r], base, links, seen);
        ScanScriptPattern(script, patterns.script[2 * r + 1], '"', kScriptRows[r], base, links, seen);
    }
}

bool IsBareFileName(const char* text)
{
    return text && Patterns().bareFileName.Match(text) >= 0;
}

bool IsRelativeFilePath(const char* text)
{
    return text && Patterns().relativeFilePath.Match(text) >= 0;
}

int FindParamValue(const char* tag, int length)
{
    if (!tag || length <= 0)
        return -1;
    CBuf text = TextOf(tag, length);
    int matchLength = 0;
    int at = Patterns().paramValue.MatchEx(text.GetData(), &matchLength);
    if (at < 0)
        return -1;
    // The match begins with any run of blanks; the word itself follows it.
    int word = text.FindNoCase("value", at, at + matchLength);
    return word < 0 ? -1 : word + 5;
}

bool IsLinkParam(const char* tag, int length, const char* value)
{
    if (!value || !*value)
        return false;
    if (StartsWithNoCase(value, "http://") || StartsWithNoCase(value, "https://") || StartsWithNoCase(value, "ftp://"))
        return true;
    if (IsRelativeFilePath(value))
        return true;
    if (!tag || length <= 0)
        return false;
    const CLinkPatterns& patterns = Patterns();
    CBuf text = TextOf(tag, length);
    const char* t = text.GetData();
    return patterns.paramNamedUrl.Match(t) >= 0 || patterns.paramNamedImage.Match(t) >= 0 ||
           patterns.paramNamedHoverImage.Match(t) >= 0 || patterns.paramRefType.Match(t) >= 0;
}

int GetParamValueKind(const char* tag, int length, const char* value)
{
    if (!value || !*value)
        return 0;
    // A movie is a file name too; its own kind goes first, or no param value would ever get it.
    if (EndsWithNoCase(value, ".swf"))
        return 15;
    return IsLinkParam(tag, length, value) ? 2 : 20;
}

int SettleParamKind(int kind, bool isResource, bool inCodebase)
{
    if (kind != 20)
        return kind;
    if (!isResource)
        return 0;
    return inCodebase ? 21 : 20;
}
