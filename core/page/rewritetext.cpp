// Texts written into stored pages, and the checks that keep them readable by the next scan.
#include "core/page/rewritetext.h"

#include "core/base/charref.h"
#include "core/page/scanbytes.h"

#include <cstring>

using namespace scanbytes;

bool IsAbsoluteReplacement(const CBuf& r)
{
    auto starts = [&](const char* prefix, int n) {
        return r.GetLength() >= n && std::memcmp(r.GetData(), prefix, static_cast<size_t>(n)) == 0;
    };
    return starts("http://", 7) || starts("https://", 8) || starts("ftp://", 6);
}

const char* MarkerBreakers(bool script)
{
    return script ? "\"<*'" : "\"<";
}

// An address has them percent-encoded from the start (fragment included), so that every pass,
// re-link included, meets the same text.
void EncodeMarkerBreakers(CBuf& text, bool script)
{
    if (text.FindOneOf(MarkerBreakers(script)) < 0)
        return;
    text.ReplaceAll("\"", "%22");
    text.ReplaceAll("<", "%3C");
    if (script) {
        text.ReplaceAll("*", "%2A");
        text.ReplaceAll("'", "%27");
    }
}

CBuf ProtectReferences(const CBuf& text)
{
    CBuf out(text);
    ProtectReferencesIn(out);
    return out;
}

void ProtectReferencesIn(CBuf& text)
{
    if (FindByte(text, '&') < 0)
        return;
    CBuf decoded(text);
    DecodeNamedCharRefs(decoded);
    DecodeNumericCharRefs(decoded);
    if (decoded.GetLength() == text.GetLength() &&
        std::memcmp(decoded.GetData(), text.GetData(), text.GetLength()) == 0)
        return;
    text.ReplaceAll("&", "&amp;");
}

int FindHighestMapNumber(const char* d, uint32_t n)
{
    int64_t highest = -1;
    // The next 'K' and the next 'k' are each searched for again only once passed, so that a
    // page full of one of them is still read once.
    uint32_t nextUpper = 0, nextLower = 0;
    for (uint32_t p = 0; p + 6 <= n;) {
        if (nextUpper < p)
            nextUpper = p;
        if (nextLower < p)
            nextLower = p;
        if (nextUpper < n && d[nextUpper] != 'K') {
            const void* hit = std::memchr(d + nextUpper, 'K', n - nextUpper);
            nextUpper = hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - d) : n;
        }
        if (nextLower < n && d[nextLower] != 'k') {
            const void* hit = std::memchr(d + nextLower, 'k', n - nextLower);
            nextLower = hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - d) : n;
        }
        p = nextUpper < nextLower ? nextUpper : nextLower;
        if (p >= n)
            break;
        if (MatchNoCase(d, n, p, "kvdmap")) {
            int64_t value = 0;
            uint32_t q = p + 6;
            bool digits = false;
            while (q < n && IsDigit(Byte(d[q])) && value < 100000000) {
                value = value * 10 + (d[q] - '0');
                digits = true;
                ++q;
            }
            if (digits && value > highest)
                highest = value;
        }
        ++p;
    }
    return static_cast<int>(highest);
}
