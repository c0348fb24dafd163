// Any text as an address: parsed against the default and against a page address, resolved
// against an address parsed from the input itself, written back in every form. Never crashes,
// never reads past the text; an address written back parses to the same address.
#include "core/base/buf.h"
#include "core/base/charref.h"
#include "core/base/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The written text parses back to the same address, when nothing in it is changed by parsing
// again (references, blanks and control bytes, backslashes) and the scheme writes its name.
void CheckRoundTrip(const CUrl& url)
{
    UrlScheme s = url.GetScheme();
    if (s == SCHEME_UNKNOWN || s == SCHEME_MAILTO || s == SCHEME_NEWS)
        return;
    // A drive address inherits an http base's file with its query, but a parsed drive text drops it.
    if (s == SCHEME_DRIVE && url.GetFile().FindChar('?') >= 0)
        return;
    CBuf text = url.GetText();
    for (int i = 0; i < text.GetLength(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b <= ' ' || b == '&' || b == '\\')
            return;
    }
    CUrl again(text.GetText(), theDefaultUrl, false);
    Check(again.IsSameAddress(url));
}

void Exercise(CUrl& url)
{
    if (url.GetScheme() == SCHEME_UNKNOWN)
        return;
    CheckRoundTrip(url);
    CBuf text = url.GetText();
    CBuf encoded = url.GetEncodedText();
    CBuf target = url.GetRequestTarget();
    if (url.GetScheme() == SCHEME_HTTP || url.GetScheme() == SCHEME_HTTPS) {
        // Nothing in a request line may end or split it.
        for (int i = 0; i < target.GetLength(); ++i) {
            unsigned char b = static_cast<unsigned char>(target[i]);
            Check(b > ' ' && b != 0x7F);
        }
    }
    url.GetSchemeName();
    url.StripUserInfo();
    Check(url.IsSameAddress(CUrl(url)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // A heap copy of exactly size + 1 bytes, so any read past the NUL is caught.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';

    static const CUrl page("http://host.example/dir/sub/page.htm?q=1", theDefaultUrl, false);
    static const CUrl drive("d:/dir/sub/page.htm", theDefaultUrl, false);
    for (bool addHttp : {false, true}) {
        CUrl a(text.get(), theDefaultUrl, addHttp);
        Exercise(a);
        CUrl b(text.get(), page, addHttp);
        Exercise(b);
        CUrl c(text.get(), drive, addHttp);
        Exercise(c);
    }

    // The text split at its first newline: a base address, then a text resolved against it.
    const char* nl = static_cast<const char*>(std::memchr(text.get(), '\n', size));
    if (nl) {
        size_t baseLength = static_cast<size_t>(nl - text.get());
        std::unique_ptr<char[]> baseText(new char[baseLength + 1]);
        std::memcpy(baseText.get(), text.get(), baseLength);
        baseText[baseLength] = '\0';
        CUrl base(baseText.get(), theDefaultUrl, true);
        // Links are resolved against the pages they were found in, and no page has a mail or news
        // address; such a base keeps its mail domain as a host, which no server address could hold.
        const UrlScheme bs = base.GetScheme();
        if (bs != SCHEME_UNKNOWN && bs != SCHEME_MAILTO && bs != SCHEME_NEWS) {
            CUrl rel(nl + 1, base, false);
            Exercise(rel);
        }
    }

    // The reference decoders and the dot-segment pass on the raw bytes, in an exact-size block.
    CBuf raw(data, static_cast<int>(size));
    if (size)
        raw.Realloc(static_cast<int>(size));
    CBuf raw2(raw);
    if (size)
        raw2.Realloc(static_cast<int>(size));
    DecodeNamedCharRefs(raw);
    DecodeNumericCharRefs(raw);
    Check(raw.GetLength() <= static_cast<int>(size));
    raw2.RemoveDotSegments('/');
    Check(raw2.GetLength() <= static_cast<int>(size) || size == 0);
    return 0;
}
