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
    const char* literal; // a text that every match holds (lower case): without it the row is skipped
    const char* anchor;  // the text every match begins with (lower case), or null
    int kind;
    int skip; // quoted strings passed over from the start of the match
    int take; // quoted strings looked at after those
};

// In this order; each row's single-quote form runs before its double-quote twin.
const ScriptPatternRow kScriptRows[] = {
    {"window.open[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "window", "window", SCRIPT_LINK_PAGE,
     0, 1},
    {"location[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[^+]?", "location", "location", SCRIPT_LINK_PAGE,
     0, 1},
    {"href[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[^+]?", "href", "href", SCRIPT_LINK_PAGE, 0, 1},
    {"location.replace[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "replace", "location",
     SCRIPT_LINK_PAGE, 0, 1},
    {"window.navigate[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "navigate", "window",
     SCRIPT_LINK_PAGE, 0, 1},
    {"src[ \\r\\n\\t\\f]*=[ \\r\\n\\t\\f]*'[^']+'[ \\t\\f]*[/;\\r\\n]", "src", "src", SCRIPT_LINK_IMAGE, 0, 1},
    {"newimage[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "newimage", "newimage", SCRIPT_LINK_PAGE,
     0, 1},
    {"MM_openBrWindow[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "mm_openbrwindow",
     "mm_openbrwindow", SCRIPT_LINK_PAGE, 0, 1},
    {"popup[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "popup", "popup", SCRIPT_LINK_PAGE, 0, 1},
    {"MM_swapImage[ \\r\\n\\t\\f]*([^,)]+,[^,)]+,[ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "mm_swapimage",
     "mm_swapimage", SCRIPT_LINK_PAGE, 2, 1},
    {"[^+][ \\r\\n\\t\\f]*'[ \\r\\n\\t\\f]*http://[^']+'[ \\r\\n\\t\\f]*[^+]", "http://", nullptr, SCRIPT_LINK_PAGE, 0,
     1},
    {"MM_preloadImages[ \\r\\n\\t\\f]*([ \\r\\n\\t\\f]*'[^']+'[ \\r\\n\\t\\f]*[,)/]", "mm_preloadimages",
     "mm_preloadimages", SCRIPT_LINK_IMAGE, 0, 100},
};

const int kScriptRowCount = sizeof(kScriptRows) / sizeof(kScriptRows[0]);

// All fixed patterns, built once on first use (a function-local static, so two scans starting
// at once build it once) and never destroyed, so a scan thread still running at exit cannot
// meet a destroyed pattern.
struct CLinkPatterns {
    CRegex script[2 * kScriptRowCount];   // row r: [2r] single quotes, [2r+1] double quotes
    CRegex anchored[2 * kScriptRowCount]; // the same held to the start of the text searched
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
            CBuf held("^");
            held.Append(kScriptRows[r].pattern);
            InitPattern(anchored[2 * r], held.GetText());
            held.ReplaceChar('\'', '"');
            InitPattern(anchored[2 * r + 1], held.GetText());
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

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f';
}

// The offsets already listed by this search, so that a string is listed once: looked up in the
// links themselves while they are few.
class COffsetSet
{
public:
    explicit COffsetSet(const CGrowArray<CScriptLink>& links) : m_links(links), m_first(links.GetCount()) {}
    bool Insert(int offset)
    {
        int n = m_links.GetCount();
        if (n - m_first < 16) {
            for (int k = m_first; k < n; ++k)
                if (m_links[k].offset == offset)
                    return false;
            return true;
        }
        if (m_set.empty())
            for (int k = m_first; k < n; ++k)
                m_set.insert(m_links[k].offset);
        return m_set.insert(offset).second;
    }

private:
    const CGrowArray<CScriptLink>& m_links;
    int m_first;
    std::unordered_set<int> m_set;
};

// The text searched: as given (NUL-terminated, NULs inside end a search as they end a pattern's)
// and in lower case for finding the rows' words.
struct CScriptText {
    const char* data;
    const char* lower;
    int length;
    CBuf& scratch; // a string looked at
    CUrl& probe;   // its address
    int nul = -1;  // the first NUL at or after the last search's start (length when none), -1 unknown

    // Where a search from `from` ends: at the first NUL from there on.
    int SearchEnd(int from)
    {
        if (nul < from) {
            const void* hit = std::memchr(data + from, 0, static_cast<size_t>(length - from));
            nul = hit ? static_cast<int>(static_cast<const char*>(hit) - data) : length;
        }
        return nul;
    }
};

// A quoted string [from, to) of the text is a candidate when, trimmed of blanks, it holds a '/' or
// is a bare file name; and a link when it then resolves to an address of a known scheme.
bool NamesScriptAddress(CScriptText& text, int from, int to, const CUrl& base)
{
    while (from < to && IsBlankByte(text.data[from]))
        ++from;
    while (to > from && IsBlankByte(text.data[to - 1]))
        --to;
    if (from >= to)
        return false;
    CBuf& string = text.scratch;
    string.Empty();
    string.AppendBytes(text.data + from, to - from);
    if (!std::memchr(text.data + from, '/', static_cast<size_t>(to - from)) &&
        Patterns().bareFileName.Match(string.GetText()) < 0)
        return false;
    text.probe.Parse(string.GetText(), base, false);
    return text.probe.GetScheme() != SCHEME_UNKNOWN;
}

void AddLink(CGrowArray<CScriptLink>& links, COffsetSet& seen, int offset, int kind)
{
    if (seen.Insert(offset))
        links.Add(CScriptLink{offset, kind});
}

// The leftmost match of the row's pattern at or after from, or -1. A pattern that begins with a
// word is tried only where the word stands, held to the start there; a search never passes the
// first NUL after from, as the pattern's own would not.
int NextMatch(CScriptText& text, int from, const CRegex& pattern, const CRegex& anchored, const char* anchor)
{
    if (!anchor || anchored.GetStatus() != REGEX_OK) {
        int match = pattern.Match(text.data + from);
        return match < 0 ? -1 : match + from;
    }
    int limit = text.SearchEnd(from);
    size_t anchorLength = std::strlen(anchor);
    for (int p = from; p < limit;) {
        const void* hit = memmem(text.lower + p, static_cast<size_t>(limit - p), anchor, anchorLength);
        if (!hit)
            return -1;
        int at = static_cast<int>(static_cast<const char*>(hit) - text.lower);
        if (anchored.Match(text.data + at) >= 0)
            return at;
        p = at + 1;
    }
    return -1;
}

// One pattern over the whole text: after each match, walks skip + take quoted strings from the
// match's start and keeps the taken ones that name addresses.
void ScanScriptPattern(CScriptText& text, int pattern, char quote, const ScriptPatternRow& row, const CUrl& base,
                       CGrowArray<CScriptLink>& links, COffsetSet& seen)
{
    const CLinkPatterns& patterns = Patterns();
    const char* data = text.data;
    const int length = text.length;
    text.nul = -1; // each pattern searches from the start again
    int from = 0;
    while (from < length) {
        int match = NextMatch(text, from, patterns.script[pattern], patterns.anchored[pattern], row.anchor);
        if (match < 0)
            break;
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
            if (NamesScriptAddress(text, open + 1, close, base))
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

// The rows whose literal may stand in the lower-case text: a row is looked for with memmem only
// when the first two bytes of its literal stand side by side somewhere in it.
unsigned RowsWithTheirPair(const char* lower, int length)
{
    struct Pairs {
        unsigned rows[256] = {}; // by first byte: the rows whose literal begins with it
        Pairs()
        {
            for (int r = 0; r < kScriptRowCount; ++r)
                rows[static_cast<unsigned char>(kScriptRows[r].literal[0])] |= 1u << r;
        }
    };
    static const Pairs kPairs;
    unsigned found = 0;
    for (int i = 0; i + 1 < length; ++i) {
        unsigned rows = kPairs.rows[static_cast<unsigned char>(lower[i])];
        for (; rows; rows &= rows - 1) {
            int r = __builtin_ctz(rows);
            if (kScriptRows[r].literal[1] == lower[i + 1])
                found |= 1u << r;
        }
    }
    return found;
}

} // namespace

void FindScriptLinks(const char* text, int length, const CUrl& base, CGrowArray<CScriptLink>& links, bool terminated)
{
    if (!text || length <= 0)
        return;
    CBuf copy;
    if (!terminated) {
        copy = TextOf(text, length);
        text = copy.GetData();
    }
    // The thread's own buffers, kept from one script to the next.
    static thread_local CBuf lowerText(0, 1024);
    static thread_local CBuf scratch(0, 64);
    static thread_local CUrl probe;
    lowerText.Empty();
    lowerText.AppendBytes(text, length);
    char* lower = lowerText.GetData();
    for (int i = 0; i < length; ++i)
        lower[i] = static_cast<char>(ToLower(static_cast<unsigned char>(lower[i])));
    CScriptText script{text, lower, length, scratch, probe};
    // A pattern finds nothing past the first NUL, nor without its quote before it.
    const void* nul = std::memchr(text, 0, static_cast<size_t>(length));
    size_t searched = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : static_cast<size_t>(length);
    bool quotes[2] = {std::memchr(text, '\'', searched) != nullptr, std::memchr(text, '"', searched) != nullptr};
    if (!quotes[0] && !quotes[1])
        return;
    unsigned rows = RowsWithTheirPair(lower, length);
    COffsetSet seen(links);
    for (int r = 0; r < kScriptRowCount; ++r) {
        const char* literal = kScriptRows[r].literal;
        if (!(rows & (1u << r)) || !memmem(lower, static_cast<size_t>(length), literal, std::strlen(literal)))
            continue; // most scripts hold few of the words: one search spares both patterns
        for (int twin = 0; twin < 2; ++twin)
            if (quotes[twin])
                ScanScriptPattern(script, 2 * r + twin, twin ? '"' : '\'', kScriptRows[r], base, links, seen);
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
