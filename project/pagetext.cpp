/*
 * Escapes text for the places in a page where it is put: percent-encoding for addresses and links,
 * backslash escapes for script strings. The percent-encoders share one loop and differ only in the
 * test that picks the bytes to encode.
 */
#include "project/pagetext.h"

namespace pagetext
{

namespace
{

const char kHex[] = "0123456789ABCDEF";

void AppendEscape(CBuf& out, unsigned char c)
{
    char esc[3] = {'%', kHex[c >> 4], kHex[c & 15]};
    out.AppendBytes(esc, 3);
}

bool BreaksPage(unsigned char c)
{
    return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>';
}

// The text with every byte for which escape holds percent-encoded.
template <class Escape> CBuf PercentEncoded(const CBuf& text, Escape escape)
{
    CBuf out(0, text.GetLength() + 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        // A plain char may be negative from 0x80 up; it would then pass the test for control bytes
        // and index kHex out of range.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (escape(c))
            AppendEscape(out, c);
        else
            out.AppendBytes(&text[i], 1);
    }
    out.GetText();
    return out;
}

} // namespace

CBuf AddressText(const CUrl& address)
{
    CUrl url(address);
    url.StripUserInfo();
    return PercentEncoded(url.GetText(), BreaksPage);
}

CBuf LocalLinkText(const CBuf& path)
{
    // '%' is encoded here, unlike in AddressText, because the path is a literal name: "a%20b"
    // becomes "a%2520b". A backslash becomes %5C, so folder separators must already be "/".
    return PercentEncoded(path, [](unsigned char c) {
        return BreaksPage(c) || c == '%' || c == '#' || c == '?' || c >= 0x80 || c == '\\';
    });
}

CBuf JsString(const char* text)
{
    CBuf out;
    // A null text gives an empty string.
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '\\':
            out.Append("\\\\");
            break;
        case '\'':
            out.Append("\\'");
            break;
        // Written as \x22 because a backslash does not stop a raw quote from ending an HTML
        // attribute.
        case '"':
            out.Append("\\x22");
            break;
        case '<':
            out.Append("\\x3C");
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char esc[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
                out.AppendBytes(esc, 4);
            } else {
                out.AppendBytes(p, 1);
            }
        }
    }
    out.GetText();
    return out;
}

CBuf JavascriptLink(const CBuf& script)
{
    // Blanks and single quotes stay as they are, so f('a&b') becomes f('a%26b').
    return PercentEncoded(
        script, [](unsigned char c) { return c == '%' || c == '&' || (BreaksPage(c) && c != ' ' && c != '\''); });
}

} // namespace pagetext
