// CRegex: the program's own small regular-expression engine.
//
// Syntax: ^ (first character only) and $ (last character only) anchors, . any byte but a newline,
// [...] classes with ranges and ^ negation, the closures *, + and ? on the single item before them,
// and backslash escapes. No groups, alternation or counted repetition. A pattern ends at its NUL
// or at its first newline. A pattern is compiled once and then matched against NUL-terminated
// texts, by several threads at once if need be.
//
// Quirks callers rely on: ? never gives back what it took (a?ab does not match "ab"); ^ holds at
// the start offset of the search, not only at the start of the text; an empty text is matched only
// by "^", "$" and "^$"; the compiled program has a budget of 255 bytes (1 per item and closure,
// 17 per class) and a pattern over it does not compile.
#pragma once

// Compile status, kept by the object; anything but REGEX_OK never matches.
enum RegexStatus {
    REGEX_OK = 0,         // compiled
    REGEX_EMPTY = 1,      // empty pattern, or it begins with a newline, *, + or ?
    REGEX_NO_STORAGE = 2, // no storage for the program
    REGEX_TOO_BIG = 3     // program over 255 bytes, or a closure after an anchor or another closure
};

struct CRegexProgram;

class CRegex
{
public:
    // Status REGEX_EMPTY and no program until Compile.
    CRegex();
    // Stores the flag, then compiles the pattern (a null pattern counts as empty).
    explicit CRegex(const char* pattern, bool ignoreCase = false);
    // Copies have programs of their own with the same content and status.
    CRegex(const CRegex& other);
    CRegex& operator=(const CRegex& other);
    ~CRegex();

    // Compiles the pattern, replacing any earlier program; keeps and returns the status.
    int Compile(const char* pattern);
    int GetStatus() const { return m_status; }

    // ASCII letter case is ignored by literals and classes; may be changed after compiling.
    bool GetIgnoreCase() const { return m_ignoreCase; }
    void SetIgnoreCase(bool ignoreCase) { m_ignoreCase = ignoreCase; }

    // Offset (from the start of the whole text) of the leftmost match at or after start, or -1
    // when the pattern did not compile, the text is null, start lies outside it or nothing matches.
    int Match(const char* text, int start = 0) const;
    // As Match, also giving the match's length in bytes (0 for an empty match or none); length
    // may be null.
    int MatchEx(const char* text, int* length, int start = 0) const;

private:
    bool m_ignoreCase;
    CRegexProgram* m_program; // owned; null before the first compile
    int m_status;
};
