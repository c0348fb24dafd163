// Any bytes as a robots exclusion file and as a response header with Set-Cookie lines. Never
// crashes or reads past the input; the robots list holds only printable lines, and a Cookie
// value never carries a line break or a control byte.
#include "core/base/buf.h"
#include "core/base/url.h"
#include "core/net/cookie.h"
#include "core/net/robots.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckNoControlBytes(const CBuf& text, bool lineFeedAllowed)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        Check(b >= 0x20 ? b != 0x7F : (lineFeedAllowed && b == '\n'));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const int n = static_cast<int>(size);

    CBuf robots(data, n);
    ParseRobotsTxt(robots);
    CheckNoControlBytes(robots, true);
    Check(robots.IsEmpty() || robots[robots.GetLength() - 1] == '\n');

    static const CUrl page("http://www.example.test/shop/page.html", theDefaultUrl, false);
    static const CUrl below("http://a.www.example.test/shop/cart/", theDefaultUrl, false);
    CCookieJar jar;
    CBuf header(data, n);
    const int stored = ParseSetCookie(header, page, jar);
    Check(stored >= 0 && jar.GetCount() <= stored);
    for (const CCookie& cookie : jar) {
        CheckNoControlBytes(cookie.name, false);
        CheckNoControlBytes(cookie.value, false);
        // Every cookie kept applies to the request that set it.
        Check(CookieApplies(cookie, page));
    }
    CBuf line = BuildCookieHeader(page, jar);
    CheckNoControlBytes(line, false);
    Check(jar.IsEmpty() == line.IsEmpty());
    CheckNoControlBytes(BuildCookieHeader(below, jar), false);
    return 0;
}
