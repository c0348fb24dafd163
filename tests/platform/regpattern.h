// Self-describing value contents for the registry's two-process tests: a value names its writer
// and number and holds bytes derived from them, so a torn or mixed value is always recognised.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace regpattern
{

inline std::string Make(const std::string& writer, unsigned n)
{
    size_t len = (n * 7919u) % 30000u + 1;
    std::string out = writer + ":" + std::to_string(n) + ":" + std::to_string(len) + ":";
    uint32_t x = 2166136261u;
    for (char c : out)
        x = (x ^ static_cast<unsigned char>(c)) * 16777619u;
    for (size_t i = 0; i < len; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += static_cast<char>(x & 0xFF);
    }
    return out;
}

// True when data is exactly what Make gave some writer for some number.
inline bool Valid(const std::string& data)
{
    size_t a = data.find(':');
    size_t b = a == std::string::npos ? a : data.find(':', a + 1);
    if (b == std::string::npos)
        return false;
    unsigned n = 0;
    if (sscanf(data.c_str() + a + 1, "%u", &n) != 1)
        return false;
    return Make(data.substr(0, a), n) == data;
}

} // namespace regpattern
