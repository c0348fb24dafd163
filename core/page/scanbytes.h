// Bounded byte tests and searches of the page scanner. Every helper takes the page data and its
// length and never reads at or past that length; words are given in lower case and compared
// ignoring ASCII case.
#pragma once

#include "platform/ascii.h"

#include <cstdint>
#include <cstring>

namespace scanbytes
{

// High bit of a pending kind: a refresh address found inside a quoted content value.
constexpr unsigned char KIND_IN_QUOTE = 0x80;

inline unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}
inline unsigned char ByteAt(const char* d, uint32_t n, uint32_t i)
{
    return i < n ? Byte(d[i]) : 0;
}
// Printable: 0x20 to 0x7E; graphic: printable and not a blank.
inline bool IsPrintable(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}
inline bool IsGraphic(unsigned char c)
{
    return c > 0x20 && c <= 0x7E;
}
inline bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

inline bool MatchNoCase(const char* d, uint32_t n, uint32_t i, const char* word)
{
    for (; *word; ++word, ++i)
        if (i >= n || ToLower(Byte(d[i])) != Byte(*word))
            return false;
    return true;
}

// Offset of the first occurrence of text at or after from, or -1.
inline int FindBytes(const char* d, uint32_t n, uint32_t from, const char* text)
{
    size_t k = std::strlen(text);
    while (from + k <= n) {
        const void* hit = std::memchr(d + from, text[0], n - from);
        if (!hit)
            return -1;
        uint32_t p = static_cast<uint32_t>(static_cast<const char*>(hit) - d);
        if (p + k > n)
            return -1;
        if (std::memcmp(d + p, text, k) == 0)
            return static_cast<int>(p);
        from = p + 1;
    }
    return -1;
}

// As FindBytes, ignoring case; word in lower case and beginning with a byte that has no case.
inline int FindNoCaseBytes(const char* d, uint32_t n, uint32_t from, const char* word)
{
    while (from < n) {
        const void* hit = std::memchr(d + from, word[0], n - from);
        if (!hit)
            return -1;
        uint32_t p = static_cast<uint32_t>(static_cast<const char*>(hit) - d);
        if (MatchNoCase(d, n, p, word))
            return static_cast<int>(p);
        from = p + 1;
    }
    return -1;
}

// An attribute name: not after a letter or '=', not followed by a letter, digit or '_'.
inline bool IsAttributeAt(const char* d, uint32_t n, uint32_t i, const char* word)
{
    if (i > 0 && (IsAlpha(Byte(d[i - 1])) || d[i - 1] == '='))
        return false;
    if (!MatchNoCase(d, n, i, word))
        return false;
    unsigned char next = ByteAt(d, n, i + static_cast<uint32_t>(std::strlen(word)));
    return !(IsAlnum(next) || next == '_');
}

// A tag word: after a blank, '<', a quote or a non-printable byte; followed by a blank, '>', '='
// or a non-printable byte.
inline bool IsTagWordAt(const char* d, uint32_t n, uint32_t i, const char* word)
{
    if (i > 0) {
        unsigned char prev = Byte(d[i - 1]);
        if (!(IsBlank(prev) || prev == '<' || prev == '"' || prev == '\'' || !IsPrintable(prev)))
            return false;
    }
    if (!MatchNoCase(d, n, i, word))
        return false;
    unsigned char next = ByteAt(d, n, i + static_cast<uint32_t>(std::strlen(word)));
    return IsBlank(next) || next == '>' || next == '=' || !IsPrintable(next);
}

// A tag-start word right after '<' must be the whole tag name: no letter or digit follows it.
inline bool IsTagStartAt(const char* d, uint32_t n, uint32_t i, const char* word)
{
    if (!MatchNoCase(d, n, i, word))
        return false;
    return !IsAlnum(ByteAt(d, n, i + static_cast<uint32_t>(std::strlen(word))));
}

} // namespace scanbytes
