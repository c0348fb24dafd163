// CPatternList: splitting wildcard texts into items and translating them into patterns.
#include "core/base/patternlist.h"

#include "platform/ascii.h"

#include <cstring>

namespace
{

inline bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

inline bool InSet(const char* set, char c)
{
    // strchr also finds the set's terminating zero, so c is tested first; otherwise a zero byte
    // would count as a member of every set. A null set has no members.
    return c != 0 && set && std::strchr(set, c);
}

inline bool IsBreak(const CPatternOptions& options, char c)
{
    return InSet(options.lineBreaks, c) || InSet(options.itemBreaks, c);
}

// A pattern whose match (empty, at the start) every text has, the empty one included.
const char PATTERN_MATCH_ALL[] = "^";

// Each of these consumes one byte, so a word-mode match needs a real byte on both sides. A digit
// may stand before the word but not after it.
const char PATTERN_WORD_BEFORE[] = "[^a-zA-Z]";
const char PATTERN_WORD_AFTER[] = "[^0-9a-zA-Z]";

} // namespace

// The entry has no destructor, so whoever creates one must delete the regex unless a list has
// taken the entry in.
CPatternEntry::CPatternEntry(const char* pattern, uint32_t minimum, uint32_t maximum)
    : regex(new CRegex(pattern, true)), minSize(minimum), maxSize(maximum)
{
}

bool CPatternEntry::MatchName(const char* text) const
{
    if (!regex)
        return false;
    if (!text)
        text = "";
    // The added dot lets file patterns that require one match names without an extension: "*.*"
    // becomes "\." under the default options, which matches "readme" only as "readme.".
    if (std::strchr(text, '.'))
        return regex->Match(text) >= 0;
    CBuf name(text);
    name.Append(".");
    return regex->Match(name.GetText()) >= 0;
}

CPatternList::CPatternList(int capacity, unsigned step, int count) : CGrowArray(capacity, step, count)
{
    // New entries start without a regex, so that deleting them is always safe.
    for (CPatternEntry& entry : *this) {
        entry.regex = nullptr;
        entry.minSize = entry.maxSize = 0;
    }
}

// The base starts empty instead of being copied, because copied entries would share regex pointers
// and both lists would delete them.
CPatternList::CPatternList(const CPatternList& other) : CGrowArray(0, other.GetGrowStep())
{
    CopyEntries(other);
}

CPatternList::CPatternList(CPatternList&& other) noexcept : CGrowArray(std::move(other))
{
}

CPatternList& CPatternList::operator=(const CPatternList& other)
{
    // Clear would otherwise delete the very regexes that are about to be copied.
    if (&other == this)
        return *this;
    Clear();
    SetGrowStep(other.GetGrowStep());
    CopyEntries(other);
    return *this;
}

CPatternList& CPatternList::operator=(CPatternList&& other) noexcept
{
    if (&other != this) {
        Clear();
        CGrowArray::Attach(other);
    }
    return *this;
}

CPatternList::~CPatternList()
{
    // The entries do not delete their regexes themselves, so this must happen while the base still
    // holds the block.
    DeleteRegexes(0, GetCount());
}

void CPatternList::CopyEntries(const CPatternList& other)
{
    Reserve(GetCount() + other.GetCount());
    for (const CPatternEntry& from : other) {
        // This copy still points to the source's regex; the next line replaces it with a separate
        // object, or null.
        CPatternEntry entry = from;
        entry.regex = from.regex ? new CRegex(*from.regex) : nullptr;
        try {
            Add(entry);
        } catch (...) {
            // Until Add succeeds, no list owns the new regex, so it is deleted here before the
            // exception goes on.
            delete entry.regex;
            throw;
        }
    }
}

// Covers the half-open range from..to and nulls each pointer, so a later pass over the same
// entries deletes nothing twice.
void CPatternList::DeleteRegexes(int from, int to)
{
    for (int i = from; i < to; ++i) {
        delete (*this)[i].regex;
        (*this)[i].regex = nullptr;
    }
}

void CPatternList::Clear()
{
    DeleteRegexes(0, GetCount());
    m_end = m_begin;
}

void CPatternList::RemoveAt(int index, int n)
{
    int count = GetCount();
    if (index < 0 || index >= count || n <= 0)
        return;
    // With 5 entries, index 3 and n 10, n becomes 2. Comparing against count - index avoids the
    // overflow that index + n could have.
    if (n > count - index)
        n = count - index;
    // Must come before the base's removal, after which these pointers can no longer be reached
    // through the list.
    DeleteRegexes(index, index + n);
    CGrowArray::RemoveAt(index, n);
}

void CPatternList::Free()
{
    DeleteRegexes(0, GetCount());
    CGrowArray::Free();
}

void CPatternList::Attach(CPatternList& other)
{
    // Attaching a list to itself would otherwise clear it first and lose its entries.
    if (other.m_begin == m_begin)
        return;
    Clear();
    CGrowArray::Attach(other);
}

// Works in steps: trim, strip the type prefix, translate byte by byte, then anchor. The pattern is
// emptied first, so it is empty whenever the result is false.
bool CPatternList::TranslateItem(const char* item, int length, const CPatternOptions& options, CBuf& pattern)
{
    pattern.Empty();
    if (!item || length <= 0)
        return false;
    const char* p = item;
    const char* e = item + length;
    while (p < e && IsBlank(*p))
        ++p;
    while (e > p && IsBlank(e[-1]))
        --e;
    static const char kTypePrefix[] = "mime:";
    // sizeof counts the terminating zero, so this is 5.
    const int prefixLength = sizeof kTypePrefix - 1;
    if (e - p >= prefixLength) {
        bool isType = true;
        for (int i = 0; i < prefixLength && isType; ++i)
            isType = ToLower(static_cast<unsigned char>(p[i])) == kTypePrefix[i];
        if (isType) {
            if (options.skipContentTypes)
                return false;
            p += prefixLength;
            while (p < e && IsBlank(*p))
                ++p;
        }
    }
    // Reached with nothing left by an item of blanks only or by a bare "mime:".
    if (p == e)
        return false;

    // Nothing but stars: every text is meant, which the anchoring below would turn into "$" or
    // an empty pattern that match nothing.
    const char* q = p;
    while (q < e && *q == '*')
        ++q;
    if (q == e) {
        pattern.Assign(PATTERN_MATCH_ALL);
        return true;
    }

    const char* run = options.runText ? options.runText : "";
    const int runLength = static_cast<int>(std::strlen(run));
    // With the default options "*.txt" becomes ".*\.txt" here, and "a?b" becomes "a.b".
    for (q = p; q < e; ++q) {
        switch (*q) {
        case '\\':
            pattern.Append(options.slashes ? "/" : "\\");
            break;
        case '.':
            pattern.Append("\\.");
            break;
        case '*':
            pattern.Append(run);
            break;
        case '?':
            pattern.Append(".");
            break;
        default:
            pattern.AppendBytes(q, 1);
            break;
        }
    }

    // Tested on the translated pattern, before any anchor is inserted. The trailing test comes
    // after the leading run is erased, so the same bytes are never dropped twice.
    bool leadingRun = runLength > 0 && pattern.StartsWith(run);
    if (leadingRun && (options.anchor == PATTERN_ANCHOR_BOTH || options.anchor == PATTERN_ANCHOR_TRIM))
        pattern.Erase(0, runLength);
    bool trailingRun = runLength > 0 && pattern.EndsWith(run);
    if (trailingRun && (options.anchor == PATTERN_ANCHOR_BOTH || options.anchor == PATTERN_ANCHOR_TRIM))
        pattern.Erase(pattern.GetLength() - runLength, runLength);
    // With PATTERN_ANCHOR_BOTH, "*.txt" ends as "\.txt$", "ab*" as "^ab" and "*ab*" as plain "ab":
    // a dropped run leaves its side open, so no anchor goes there.
    switch (options.anchor) {
    case PATTERN_ANCHOR_BOTH:
        if (!leadingRun)
            pattern.Insert("^", 0);
        if (!trailingRun)
            pattern.Append("$");
        break;
    case PATTERN_ANCHOR_START:
        pattern.Insert("^", 0);
        break;
    case PATTERN_ANCHOR_NONE:
    case PATTERN_ANCHOR_TRIM:
        // Word mode takes effect in these two cases only; the anchored ones ignore it.
        if (options.wordMode) {
            pattern.Insert(PATTERN_WORD_BEFORE, 0);
            pattern.Append(PATTERN_WORD_AFTER);
        }
        break;
    }
    return true;
}

int CPatternList::Append(const char* text, const CPatternOptions& options)
{
    if (!text)
        return GetCount();
    CBuf pattern;
    const char* p = text;
    while (*p) {
        // Breaks are skipped one at a time, so several in a row or at the ends of the text produce
        // no items.
        if (IsBreak(options, *p)) {
            ++p;
            continue;
        }
        const char* item = p;
        while (*p && !IsBreak(options, *p))
            ++p;
        // A rejected item needs no clean-up: p already stands on the break after it or at the end,
        // and the next call empties the shared pattern buffer.
        if (!TranslateItem(item, static_cast<int>(p - item), options, pattern))
            continue;
        CPatternEntry entry(pattern.GetText(), options.minSize, options.maxSize);
        try {
            Add(entry);
        } catch (...) {
            delete entry.regex;
            throw;
        }
    }
    return GetCount();
}

int CPatternList::Compile(const char* text, const CPatternOptions& options)
{
    // Done before the text is looked at, so a null text leaves an empty list and returns 0.
    Clear();
    return Append(text, options);
}

// Tries the entries in list order, so the earliest matching item wins when several fit. The size
// bounds are not consulted here.
int CPatternList::FindName(const char* text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if ((*this)[i].MatchName(text))
            return i;
    return -1;
}
