// Named and decimal character references, decoded in place.
#include "core/base/buf.h"
#include "core/base/charref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

std::string Bytes(const CBuf& b)
{
    return b.GetLength() ? std::string(b.GetData(), b.GetLength()) : std::string();
}

// The buffer holds exactly the input's bytes in a block of exactly that size, so a read past
// the content is a read past the block (and AddressSanitizer reports it).
std::string Decode(const std::string& in, void (*decode)(CBuf&))
{
    CBuf b(in.data(), static_cast<int>(in.size()));
    if (!in.empty())
        b.Realloc(static_cast<int>(in.size()));
    decode(b);
    return Bytes(b);
}

std::string Both(const std::string& in)
{
    CBuf b(in.data(), static_cast<int>(in.size()));
    if (!in.empty())
        b.Realloc(static_cast<int>(in.size()));
    DecodeNamedCharRefs(b);
    DecodeNumericCharRefs(b);
    return Bytes(b);
}

struct Case {
    const char* in;
    std::string out;
};

TEST(CharRef, NamedReferences)
{
    const Case cases[] = {
        {"a&amp;b", "a&b"},
        {"a&ampb", "a&ampb"}, // a letter follows the name: no reference
        {"a&amp", "a&"},      // at the very end
        {"a&amp b", "a& b"},  // ended by a byte that is neither letter nor digit
        {"a&amp1", "a&amp1"}, // a digit follows
        {"&amp;&amp;", "&&"},
        {"&Euml;", "\xCB"},
        {"&euml;", "\xEB"},
        {"&reg;", "\xAE"},
        {"&copy;x", "\xA9x"},
        {"&nbsp;", " "},    // a plain blank, not 0xA0
        {"&AMP;", "&AMP;"}, // names compare with case
        {"&AElig;&aelig;", "\xC6\xE6"},
        {"&THORN;&thorn;&szlig;&yuml;", "\xDE\xFE\xDF\xFF"},
        {"&lt;&gt;&quot;", "<>\""},
        {"&cent;&pound;&deg;", "&cent;&pound;&deg;"}, // Latin-1 names outside the table stay
        {"&amp;lt;", "&lt;"},                         // the produced '&' is not looked at again
        {"&unknown;", "&unknown;"},
        {"&", "&"},
        {"&a", "&a"},
        {"&am", "&am"}, // unterminated, cut short by the end
        {"x&", "x&"},
        {"&;", "&;"},
        {"", ""},
        {"no references", "no references"},
        {"q=1&amp;r=2&amp;s=3", "q=1&r=2&s=3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.in, DecodeNamedCharRefs), c.out) << "input: " << c.in;
}

TEST(CharRef, EveryNameOfTheTable)
{
    // Each name, with and without ';', gives its byte: the letters of Latin-1 from 0xC0 up.
    const struct {
        const char* name;
        unsigned char byte;
    } names[] = {
        {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2},  {"Atilde", 0xC3}, {"Auml", 0xC4},   {"Aring", 0xC5},
        {"AElig", 0xC6},  {"Ccedil", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Euml", 0xCB},
        {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Iuml", 0xCF},   {"ETH", 0xD0},    {"Ntilde", 0xD1},
        {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Otilde", 0xD5}, {"Ouml", 0xD6},   {"Oslash", 0xD8},
        {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},  {"Uuml", 0xDC},   {"Yacute", 0xDD}, {"THORN", 0xDE},
        {"szlig", 0xDF},  {"agrave", 0xE0}, {"aacute", 0xE1}, {"acirc", 0xE2},  {"atilde", 0xE3}, {"auml", 0xE4},
        {"aring", 0xE5},  {"aelig", 0xE6},  {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},
        {"euml", 0xEB},   {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE},  {"iuml", 0xEF},   {"eth", 0xF0},
        {"ntilde", 0xF1}, {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4},  {"otilde", 0xF5}, {"ouml", 0xF6},
        {"oslash", 0xF8}, {"ugrave", 0xF9}, {"uacute", 0xFA}, {"ucirc", 0xFB},  {"uuml", 0xFC},   {"yacute", 0xFD},
        {"thorn", 0xFE},  {"yuml", 0xFF},   {"amp", '&'},     {"gt", '>'},      {"lt", '<'},      {"quot", '"'},
        {"nbsp", ' '},    {"copy", 0xA9},   {"reg", 0xAE},
    };
    EXPECT_EQ(sizeof(names) / sizeof(names[0]), 69u);
    for (const auto& n : names) {
        std::string want = "x" + std::string(1, static_cast<char>(n.byte)) + "y";
        EXPECT_EQ(Decode(std::string("x&") + n.name + ";y", DecodeNamedCharRefs), want) << n.name;
        EXPECT_EQ(Decode(std::string("x&") + n.name + "-y", DecodeNamedCharRefs), want.substr(0, 2) + "-y") << n.name;
        EXPECT_EQ(Decode(std::string("x&") + n.name, DecodeNamedCharRefs), want.substr(0, 2)) << n.name;
    }
}

TEST(CharRef, NumericReferences)
{
    using namespace std::string_literals;
    const Case cases[] = {
        {"&#65;", "A"},
        {"&#65 x", "A x"},     // without ';'
        {"a&#65", "aA"},       // at the end, three bytes from it
        {"&#8217;", "\x19"},   // the low 8 bits of the number
        {"&#x41;", "\0x41;"s}, // hexadecimal is not read: no digits give a NUL
        {"&#;", "\0"s},
        {"&#38;#65;", "A"}, // a produced '&' is decoded once more
        {"&#38;#38;#66;", "B"},
        {"&#38;", "&"},
        {"&#38;x", "&x"},
        {"&#", "&#"}, // in the last two bytes: left alone
        {"ab&#", "ab&#"},
        {"&#6", "\x06"},
        {"&#0065;", "A"},
        {"&#256;", "\0"s},
        {"&#4294967361;", "A"},                 // 2^32 + 65: still the low 8 bits
        {"&#99999999999999999999999;", "\xFF"}, // 10^23 - 1 is 255 modulo 256
        {"&amp;#65;", "&amp;#65;"},
        {"x&#65;&#66;y", "xABy"},
        {"&&#65;", "&A"},
        {"&#&#65;", "\0A"s},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.in, DecodeNumericCharRefs), c.out) << "input: " << c.in;
}

TEST(CharRef, NamedThenNumeric)
{
    // The callers' order: named first, then decimal.
    EXPECT_EQ(Both("a&amp;#65;b"), "aAb");
    EXPECT_EQ(Both("&#38;amp;"), "&amp;"); // the numeric pass does not feed the named one
    EXPECT_EQ(Both("s.cgi?a=1&amp;b=&#50;"), "s.cgi?a=1&b=2");
}

TEST(CharRef, HostileTextsStayInsideTheBuffer)
{
    // Every prefix of texts full of near-references, each in a block of exactly its size.
    const char* texts[] = {"&amp;&#38;#&AElig&#12345678901234567890", "&&&&&#&#&#;;", "&yuml&#3&#38;#&#38"};
    for (const char* t : texts) {
        std::string s(t);
        for (size_t len = 0; len <= s.size(); ++len) {
            std::string in = s.substr(0, len);
            std::string named = Decode(in, DecodeNamedCharRefs);
            std::string numeric = Decode(in, DecodeNumericCharRefs);
            EXPECT_LE(named.size(), in.size());
            EXPECT_LE(numeric.size(), in.size());
        }
    }
}

} // namespace
