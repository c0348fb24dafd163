// CPatternList: wildcard texts (file types, exclusions, address patterns, keywords) compiled into
// a list of case-insensitive CRegex entries, each with an optional size window.
//
// A text holds items separated by line breaks (CR, LF) and item breaks (TAB, ";"); blanks around
// an item are trimmed, empty items are ignored. In an item, * is any run of bytes, ? any one byte
// and a dot a literal dot; other bytes go into the pattern as they are. An item that begins with
// "mime:" (any case) is a content-type pattern. An item of nothing but * matches every text.
#pragma once

#include "core/base/buf.h"
#include "core/base/growarray.h"
#include "core/base/regex.h"

#include <cstdint>

// Where a translated item is tied to the tested text.
enum PatternAnchor {
    PATTERN_ANCHOR_BOTH,  // whole text: a leading run is dropped, else "^" goes in front; the same
                          // with a trailing run and "$"
    PATTERN_ANCHOR_NONE,  // anywhere; nothing is added or dropped
    PATTERN_ANCHOR_START, // from the text's start: "^" always goes in front, nothing else changes
    PATTERN_ANCHOR_TRIM   // anywhere: a leading and a trailing run are dropped, no anchors
};

struct CPatternOptions {
    const char* lineBreaks = "\r\n";
    const char* itemBreaks = "\t;";
    bool skipContentTypes = false; // "mime:" items give no entry; else the prefix is removed
    PatternAnchor anchor = PATTERN_ANCHOR_BOTH;
    // Only with PATTERN_ANCHOR_NONE or _TRIM: the match must stand as a word, with a byte that is
    // not a letter before it and one that is neither a letter nor a digit after it.
    bool wordMode = false;
    const char* runText = ".*"; // what * becomes
    bool slashes = true;        // every backslash becomes "/"
    uint32_t minSize = 0;       // bounds given to every entry, in bytes; 0 = none
    uint32_t maxSize = 0;
};

// One compiled item. A plain element: the list that holds it owns and deletes the regex.
struct CPatternEntry {
    CRegex* regex;
    uint32_t minSize; // 0 = none
    uint32_t maxSize; // 0 = none

    CPatternEntry() = default;
    // A new CRegex compiled from the pattern with ignore case, and the two bounds.
    CPatternEntry(const char* pattern, uint32_t minimum, uint32_t maximum);

    // True when the regex matches anywhere in the text; a text that holds no "." is tried with
    // one appended. False for an entry without a regex or whose pattern did not compile.
    bool MatchName(const char* text) const;
};

class CPatternList : public CGrowArray<CPatternEntry, GROW_PLAIN>
{
public:
    explicit CPatternList(int capacity = 0, unsigned step = 0, int count = 0);
    // Copies get the bounds and regex objects of their own with the same programs and status.
    CPatternList(const CPatternList& other);
    CPatternList(CPatternList&& other) noexcept;
    CPatternList& operator=(const CPatternList& other);
    CPatternList& operator=(CPatternList&& other) noexcept;
    ~CPatternList();

    // Deletes every entry's regex and empties the list, then compiles the text into it.
    // Returns the number of entries. Patterns that do not compile still get an entry.
    int Compile(const char* text, const CPatternOptions& options = CPatternOptions());
    // Compiles the text into entries added after the present ones; returns the number of entries.
    int Append(const char* text, const CPatternOptions& options = CPatternOptions());
    // One item's step of Compile: trims it, applies the "mime:" rule and translates it into the
    // pattern; false when the item gives no entry.
    static bool TranslateItem(const char* item, int length, const CPatternOptions& options, CBuf& pattern);

    // Index of the first entry whose MatchName is true, or -1.
    int FindName(const char* text) const;

    // Deletes every entry's regex and empties the list, keeping the block.
    void Clear();
    // As for any array, but the removed entries' regexes are deleted.
    void RemoveAt(int index, int n = 1);
    void Free();
    void Attach(CPatternList& other);

private:
    void CopyEntries(const CPatternList& other);
    void DeleteRegexes(int from, int to);
};
