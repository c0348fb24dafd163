// Decoding of character references, in place and in one pass over the buffer.
#include "core/base/charref.h"

#include "core/base/buf.h"
#include "platform/ascii.h"

#include <cstring>

namespace
{

struct CharRef {
    const char* name;
    unsigned char byte;
};

// Searched in this order; names compare with case.
const CharRef kCharRefs[] = {
    {"AElig", 0xC6},  {"Aacute", 0xC1}, {"Acirc", 0xC2},  {"Agrave", 0xC0}, {"Aring", 0xC5},  {"Atilde", 0xC3},
    {"Auml", 0xC4},   {"Ccedil", 0xC7}, {"ETH", 0xD0},    {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Egrave", 0xC8},
    {"Euml", 0xCB},   {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Igrave", 0xCC}, {"Iuml", 0xCF},   {"Ntilde", 0xD1},
    {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Ograve", 0xD2}, {"Oslash", 0xD8}, {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"THORN", 0xDE},  {"Uacute", 0xDA}, {"Ucirc", 0xDB},  {"Ugrave", 0xD9}, {"Uuml", 0xDC},   {"Yacute", 0xDD},
    {"aacute", 0xE1}, {"acirc", 0xE2},  {"aelig", 0xE6},  {"agrave", 0xE0}, {"amp", 0x26},    {"aring", 0xE5},
    {"atilde", 0xE3}, {"auml", 0xE4},   {"ccedil", 0xE7}, {"eacute", 0xE9}, {"ecirc", 0xEA},  {"egrave", 0xE8},
    {"eth", 0xF0},    {"euml", 0xEB},   {"gt", 0x3E},     {"iacute", 0xED}, {"icirc", 0xEE},  {"igrave", 0xEC},
    {"iuml", 0xEF},   {"lt", 0x3C},     {"ntilde", 0xF1}, {"oacute", 0xF3}, {"ocirc", 0xF4},  {"ograve", 0xF2},
    {"oslash", 0xF8}, {"otilde", 0xF5}, {"ouml", 0xF6},   {"quot", 0x22},   {"szlig", 0xDF},  {"thorn", 0xFE},
    {"uacute", 0xFA}, {"ucirc", 0xFB},  {"ugrave", 0xF9}, {"uuml", 0xFC},   {"yacute", 0xFD}, {"yuml", 0xFF},
    {"nbsp", 0x20},   {"copy", 0xA9},   {"reg", 0xAE},
};
static_assert(sizeof(kCharRefs) / sizeof(kCharRefs[0]) == 69, "the reference table has 69 names");

// Length of the named reference starting at the '&' at data[at] (name, plus ';' when present),
// or 0 when none fits; *byte gets its replacement. Reads nothing past data[n - 1].
int MatchNamed(const char* data, int n, int at, unsigned char* byte)
{
    int avail = n - at - 1; // bytes after the '&'
    for (const CharRef& ref : kCharRefs) {
        int len = static_cast<int>(std::strlen(ref.name));
        if (len > avail || std::memcmp(data + at + 1, ref.name, len) != 0)
            continue;
        int after = at + 1 + len;
        if (after < n && data[after] == ';') {
            *byte = ref.byte;
            return len + 2;
        }
        if (after >= n || !IsAlnum(static_cast<unsigned char>(data[after]))) {
            *byte = ref.byte;
            return len + 1;
        }
    }
    return 0;
}

} // namespace

void DecodeNamedCharRefs(CBuf& buf)
{
    char* data = buf.GetData();
    int n = buf.GetLength();
    int w = 0; // write offset; never passes the read offset, so decoding in place is safe
    for (int r = 0; r < n;) {
        unsigned char byte;
        int len = data[r] == '&' ? MatchNamed(data, n, r, &byte) : 0;
        if (len > 0) {
            data[w++] = static_cast<char>(byte);
            r += len;
        } else {
            data[w++] = data[r++];
        }
    }
    if (w != n)
        buf.SetEnd(w);
}

void DecodeNumericCharRefs(CBuf& buf)
{
    char* data = buf.GetData();
    int n = buf.GetLength();
    int w = 0;
    int r = 0;
    while (r < n) {
        // A "&#" in the last two bytes ends the search.
        if (data[r] == '&' && r + 2 < n && data[r + 1] == '#') {
            int j = r + 2;
            unsigned value = 0;
            while (j < n && IsDigit(static_cast<unsigned char>(data[j]))) {
                value = (value * 10 + static_cast<unsigned>(data[j] - '0')) & 0xFF;
                ++j;
            }
            if (j < n && data[j] == ';')
                ++j;
            // The produced byte goes back in front of the unread text (into the last consumed
            // byte, which lies past the write offset) and is read again from there.
            r = j - 1;
            data[r] = static_cast<char>(value);
            continue;
        }
        data[w++] = data[r++];
    }
    if (w != n)
        buf.SetEnd(w);
}
