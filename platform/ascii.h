// ASCII character classes on byte values, independent of any locale. Every byte from 0x80 up
// belongs to no class and is left alone by the case mappings. A plain `char` argument converts
// to its unsigned byte value, so signed chars are safe here (unlike <cctype>).
#pragma once

#include <array>
#include <cstdint>

namespace ascii
{

enum : uint8_t { kAlpha = 1, kDigit = 2, kXDigit = 4, kSpace = 8, kUpper = 16, kLower = 32 };

constexpr std::array<uint8_t, 256> MakeTable()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t f = 0;
        if (c >= 'A' && c <= 'Z')
            f |= kAlpha | kUpper;
        if (c >= 'a' && c <= 'z')
            f |= kAlpha | kLower;
        if (c >= '0' && c <= '9')
            f |= kDigit | kXDigit;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            f |= kXDigit;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            f |= kSpace;
        t[c] = f;
    }
    return t;
}

inline constexpr std::array<uint8_t, 256> kTable = MakeTable();

} // namespace ascii

constexpr bool IsAlpha(unsigned char c)
{
    return ascii::kTable[c] & ascii::kAlpha;
}
constexpr bool IsDigit(unsigned char c)
{
    return ascii::kTable[c] & ascii::kDigit;
}
constexpr bool IsXDigit(unsigned char c)
{
    return ascii::kTable[c] & ascii::kXDigit;
}
constexpr bool IsAlnum(unsigned char c)
{
    return ascii::kTable[c] & (ascii::kAlpha | ascii::kDigit);
}
// Space, tab, LF, VT, FF, CR.
constexpr bool IsSpace(unsigned char c)
{
    return ascii::kTable[c] & ascii::kSpace;
}
constexpr bool IsUpper(unsigned char c)
{
    return ascii::kTable[c] & ascii::kUpper;
}
constexpr bool IsLower(unsigned char c)
{
    return ascii::kTable[c] & ascii::kLower;
}
constexpr unsigned char ToLower(unsigned char c)
{
    return IsUpper(c) ? static_cast<unsigned char>(c + 32) : c;
}
constexpr unsigned char ToUpper(unsigned char c)
{
    return IsLower(c) ? static_cast<unsigned char>(c - 32) : c;
}
// 0..15 for a hexadecimal digit, -1 for anything else.
constexpr int HexValue(unsigned char c)
{
    return IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}
