// Address path helpers: dot-segment removal and percent-encoding.
#include "core/base/buf.h"
#include "core/base/url.h"

#include <cstring>

// Both steps run as one left-to-right pass each, writing in place: the content written so far
// never holds a match, so a match can only end at the byte just written. That gives the same
// result as replacing the first match again and again, in linear time on hostile paths.
void CBuf::RemoveDotSegments(char s)
{
    char* d = GetData();
    int n = GetLength();
    // Both steps need a separator followed by a dot: most paths have none.
    bool dot = false;
    for (int i = 0; i + 1 < n && !dot; ++i)
        dot = d[i] == s && d[i + 1] == '.';
    if (!dot) {
        GetText();
        return;
    }

    // s . s becomes s; runs of them collapse.
    int w = 0;
    for (int r = 0; r < n; ++r) {
        d[w++] = d[r];
        if (w >= 3 && d[w - 1] == s && d[w - 2] == '.' && d[w - 3] == s)
            w -= 2;
    }
    n = w;

    // s . . s takes the preceding segment with it.
    w = 0;
    int keptAt = -1; // p of the last match whose preceding segment stayed, and its q
    int keptQ = 0;
    for (int r = 0; r < n; ++r) {
        d[w++] = d[r];
        if (w < 4 || d[w - 1] != s || d[w - 2] != '.' || d[w - 3] != '.' || d[w - 4] != s)
            continue;
        int p = w - 4;
        int q = 0;
        if (p > 0) {
            if (p == keptAt) {
                q = keptQ;
            } else {
                for (int i = p - 1; i > 0; --i) {
                    if (d[i] == s) {
                        q = i;
                        break;
                    }
                }
            }
        }
        keptAt = -1;
        if (p == 0 || q == 0) {
            w = 1; // everything before the s after the dots goes; d[0] is an s
            d[0] = s;
        } else if (d[q - 1] == s) {
            w = p + 1; // only s and the dots go; d[p] is the s after them now
            keptAt = p;
            keptQ = q;
        } else {
            w = q + 1; // the preceding segment goes with the dots
        }
    }
    if (w != GetLength())
        SetEnd(w);
    GetText();
}

void PercentEncode(CBuf& out, const char* text, int length, const char* set, int low, int high)
{
    if (!text)
        length = 0;
    else if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (length <= 0)
        return;
    if (length <= 0x3FFFFFFF)
        out.SetCapacity(2 * length);
    size_t setLength = set ? std::strlen(set) : 0;
    static const char kHex[] = "0123456789ABCDEF";
    int run = 0; // start of the bytes not yet written that need no escape
    for (int i = 0; i < length; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b > low && b < high && b != 0 && !(setLength && std::memchr(set, b, setLength)))
            continue;
        out.AppendBytes(text + run, i - run);
        char escape[3] = {'%', kHex[b >> 4], kHex[b & 15]};
        out.AppendBytes(escape, 3);
        run = i + 1;
    }
    out.AppendBytes(text + run, length - run);
}
