// The four pattern lists of a run, compiled at Start from the settings, and the keyword test.
#include <cstring>

#include "core/base/patternlist.h"
#include "project/quarndoc.h"

namespace
{

const char kRun[] = "[ -~]*"; // what "*" stands for: any run of printable characters

// Whole ties a pattern to both ends of the text, Start to its beginning only, and Anywhere to
// neither.
enum class Anchor { Whole, Start, Anywhere };

// One pattern as the lists hold it: trimmed, "." "*" "?" converted, then anchored.
bool TranslatePattern(const char* item, int length, Anchor anchor, bool wholeWords, CBuf& pattern)
{
    pattern.Empty();
    const char* p = item;
    const char* e = item + length;
    while (p < e && *p == ' ')
        ++p;
    while (e > p && e[-1] == ' ')
        --e;
    // Empty items, as between two separators in a row, yield no pattern.
    if (p == e)
        return false;
    // Nothing but stars is meant to match every name. Converted and anchored it would be "$",
    // which the expressions match against no name at all; "^" matches every text.
    const char* q = p;
    while (q < e && *q == '*')
        ++q;
    // Start needs no special case: "*" becomes "^" followed by the run, which already matches.
    if (q == e && anchor != Anchor::Start) {
        pattern.Assign("^");
        return true;
    }
    for (; p < e; ++p) {
        if (*p == '.')
            pattern.Append("\\.");
        else if (*p == '*')
            pattern.Append(kRun);
        else if (*p == '?')
            pattern.Append(".");
        else
            pattern.AppendBytes(p, 1);
    }
    const int runLength = static_cast<int>(sizeof kRun - 1);
    switch (anchor) {
    case Anchor::Whole:
    case Anchor::Anywhere: {
        // A star at an end stands for leaving out the anchor there: "*.gif" becomes "\.gif$" and
        // "ad*" becomes "^ad".
        bool leading = pattern.StartsWith(kRun);
        if (leading)
            pattern.Erase(0, runLength);
        bool trailing = pattern.GetLength() >= runLength && pattern.EndsWith(kRun);
        if (trailing)
            pattern.Erase(pattern.GetLength() - runLength, runLength);
        if (anchor == Anchor::Whole) {
            if (!leading)
                pattern.Insert("^", 0);
            if (!trailing)
                pattern.Append("$");
        } else if (wholeWords) {
            // A neighbouring character is required on each side, and the sides differ: a digit may
            // stand before the word but not after it.
            pattern.Insert("[^a-zA-Z]", 0);
            pattern.Append("[^0-9a-zA-Z]");
        }
        break;
    }
    case Anchor::Start:
        pattern.Insert("^", 0);
        break;
    }
    pattern.GetText();
    return true;
}

// Adds an entry for every item of text, split at any of the separators.
void AddPatterns(CPatternList& list, const char* text, const char* separators, Anchor anchor, bool wholeWords,
                 DWORD minSize, DWORD maxSize)
{
    CBuf pattern;
    const char* p = text;
    while (*p) {
        const char* item = p;
        while (*p && !std::strchr(separators, *p))
            ++p;
        if (TranslatePattern(item, static_cast<int>(p - item), anchor, wholeWords, pattern)) {
            // Until Add has succeeded the compiled expression belongs to this function, so a throw
            // has to free it here.
            CPatternEntry entry(pattern.GetText(), minSize, maxSize);
            try {
                list.Add(entry);
            } catch (...) {
                delete entry.regex;
                throw;
            }
        }
        if (*p)
            ++p;
    }
}

} // namespace

// The lists are emptied first, so building them again does not double the entries.
void CQuarnDoc::BuildPatternLists()
{
    m_categoryList.Clear();
    m_excludedTypeList.Clear();
    m_addressPatternList.Clear();
    m_keywordList.Clear();

    for (int i = 0; i < PS_CATEGORIES.count; ++i) {
        CString category = m_settings.GetText(PS_CATEGORIES, i);
        // Only the part after the tab holds patterns; a category without one, or with nothing
        // behind it, adds no entry.
        const char* tab = std::strchr(category.GetString(), '\t');
        if (!tab || !tab[1])
            continue;
        // Kilobytes become bytes: 300 gives 307200.
        const DWORD minSize = m_settings.GetNumber(PS_CATEGORY_MIN_KB, i) * 1024u;
        const DWORD maxSize = m_settings.GetNumber(PS_CATEGORY_MAX_KB, i) * 1024u;
        AddPatterns(m_categoryList, tab + 1, ";", Anchor::Whole, false, minSize, maxSize);
    }
    AddPatterns(m_excludedTypeList, m_settings.GetText(PS_EXCLUDED_NAMES), ";", Anchor::Whole, false, 0, 0);
    // Addresses are split at line ends, so a ";" may be part of one. The empty item between "\r"
    // and "\n" is dropped.
    AddPatterns(m_addressPatternList, m_settings.GetText(PS_EXCLUDED_ADDRESSES), "\r\n", Anchor::Start, false, 0, 0);
    AddPatterns(m_keywordList, m_settings.GetKeywords(), ";", Anchor::Anywhere,
                m_settings.GetFlag(PS_KEYWORDS_WHOLE_WORDS), 0, 0);
}

// The first keyword that matches decides; an empty list matches nothing.
bool CQuarnDoc::MatchesKeywords(const CBuf& text)
{
    CBuf copy;
    // The text is const, so one that is not terminated is copied before GetText is asked for a C
    // string.
    const char* t = text.IsTerminated() ? text.GetData() : nullptr;
    if (!t) {
        copy = text;
        t = copy.GetText();
    }
    const bool matchCase = m_settings.GetFlag(PS_KEYWORDS_CASE);
    for (CPatternEntry& entry : m_keywordList) {
        if (!entry.regex)
            continue;
        // Case is set at every test, so a change of the setting works without building the lists
        // again.
        entry.regex->SetIgnoreCase(!matchCase);
        if (entry.MatchName(t))
            return true;
    }
    return false;
}
