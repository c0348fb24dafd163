/*
 * Turns the Set-Cookie lines of a response header into records in a cookie jar, and turns the jar
 * back into the text sent with a later request. ParseSetCookie cuts each line at its semicolons
 * and feeds the pieces to a CookieReader, which gathers them into one record and hands it to
 * StoreCookie when the record ends. CookieApplies is the shared gate: a record must match the
 * request's host and path both to enter the jar and to leave it through BuildCookieHeader. The jar
 * belongs to the caller; nothing is kept here between calls.
 */
#include "core/net/cookie.h"

#include <cstdio>
#include <cstring>

#include "core/base/url.h"
#include "platform/ascii.h"

CCookie::CCookie() : version(0), expiry(0), secure(0)
{
}

CCookie::~CCookie() = default;

void CCookie::Clear()
{
    name.Empty();
    domain.Empty();
    value.Empty();
    path.Empty();
    version = 0;
    expiry = CTime(0);
    secure = 0;
}

namespace
{

bool EqualNoCase(const CBuf& a, const CBuf& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i)
        if (ToLower(static_cast<unsigned char>(a[i])) != ToLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool StartsWithBytes(const CBuf& text, const CBuf& prefix)
{
    // An empty prefix matches any text, so a cookie with an empty path applies to every path of
    // its host. Testing for it first also keeps memcmp from seeing a null pointer.
    return prefix.GetLength() <= text.GetLength() &&
           (prefix.IsEmpty() || memcmp(text.GetData(), prefix.GetData(), prefix.GetLength()) == 0);
}

// The bytes [begin, end) with blanks and tabs trimmed at both ends.
CBuf TrimmedPiece(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    return CBuf(begin, static_cast<int>(end - begin));
}

// The signed decimal number at the start of text; saturates instead of overflowing.
long long LeadingNumber(const char* text, int length)
{
    int i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long n = 0;
    // Once n has twelve digits the rest are skipped, not added: 1234567890123 gives 123456789012.
    // This leaves ample room to add the result to the current time.
    for (; i < length && IsDigit(static_cast<unsigned char>(text[i])); ++i)
        if (n < 100000000000LL)
            n = n * 10 + (text[i] - '0');
    return negative ? -n : n;
}

// A domain needs a dot with a label on each side, so "com" or "com." alone is refused.
bool HasInnerDot(const CBuf& domain)
{
    for (int i = 1; i + 1 < domain.GetLength(); ++i)
        if (domain[i] == '.')
            return true;
    return false;
}

// A dotted IPv4 address names one host: no other host lies "below" it.
bool IsDottedAddress(const char* host, size_t length)
{
    int dots = 0;
    for (size_t i = 0; i < length; ++i) {
        if (host[i] == '.')
            ++dots;
        else if (!IsDigit(static_cast<unsigned char>(host[i])))
            return false;
    }
    return dots == 3;
}

// The state of one Set-Cookie line while its pieces are read.
struct CookieReader {
    const CUrl& url;
    CCookieJar& jar;
    CBuf host;
    CBuf requestPath;
    CCookie cookie;
    // True while the record holds a name that has not been stored yet.
    bool named = false;
    bool refused = false; // a domain attribute of this record was refused
    int stored = 0;

    CookieReader(const CUrl& u, CCookieJar& j)
        : url(u), jar(j), host(CookieRequestHost(u)), requestPath(u.GetEncodedPath())
    {
        StartAnew();
    }

    // Without domain or path attributes a cookie keeps these defaults. The flag named is not
    // touched here, so callers clear it themselves.
    void StartAnew()
    {
        cookie.Clear();
        cookie.domain = host;
        cookie.path = requestPath;
        refused = false;
    }

    void Store()
    {
        named = false;
        if (refused)
            StartAnew();
        else if (StoreCookie(url, cookie, jar)) // on failure it starts the record anew itself
            ++stored;
    }

    void SetDomain(const CBuf& text)
    {
        if (text.IsEmpty())
            return; // an empty attribute is ignored: the cookie stays with the request's host
        if (text.GetLength() == 1 && text[0] == '.') {
            cookie.domain = host;
            return;
        }
        CBuf domain(text[0] == '.' ? text.GetData() + 1 : text.GetData(), text.GetLength() - (text[0] == '.' ? 1 : 0));
        domain.MakeLower();
        if (!HasInnerDot(domain)) {
            // A later valid domain does not lift the refusal; it lasts until StartAnew.
            refused = true;
            return;
        }
        cookie.domain = domain;
    }

    void Piece(const CBuf& piece)
    {
        const char* p = piece.GetData();
        const int n = piece.GetLength();
        // Attributes are tried before the name, so their order in the line does not matter.
        // Expires and max-age write the same field: the later one wins.
        if (piece.StartsWithNoCase("expires=")) {
            CBuf date(p + 8, n - 8);
            cookie.expiry = date.ParseDate();
        } else if (piece.StartsWithNoCase("max-age=")) {
            cookie.expiry = CTime(CTime::GetCurrentTime().GetTime() + LeadingNumber(p + 8, n - 8));
        } else if (piece.StartsWithNoCase("domain=")) {
            SetDomain(CBuf(p + 7, n - 7));
        } else if (piece.StartsWithNoCase("path=")) {
            cookie.path = CBuf(p + 5, n - 5);
        } else if (n == 6 && piece.StartsWithNoCase("secure")) {
            cookie.secure = 1;
        } else if (piece.StartsWithNoCase("version=")) {
            const long long v = LeadingNumber(p + 8, n - 8);
            // Clamped before the cast, which would otherwise wrap 4294967296 to 0.
            cookie.version = v < 0 ? 0 : (v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(v));
        } else if (!named) {
            // The first equals sign divides the piece, so "a=b=c" gives the name "a" and the value
            // "b=c".
            const char* eq = static_cast<const char*>(memchr(p, '=', n));
            if (eq) {
                cookie.name = TrimmedPiece(p, eq);
                cookie.value = TrimmedPiece(eq + 1, p + n);
            } else {
                cookie.name = piece;
                cookie.value = piece;
            }
            named = true;
        } else {
            // A second name ends the record as it stands; the piece itself is dropped.
            Store();
        }
    }
};

} // namespace

CBuf CookieRequestHost(const CUrl& url)
{
    const CBuf& host = url.GetHost();
    const int at = host.FindLastOf("@");
    if (at < 0)
        return host;
    return CBuf(host.GetData() + at + 1, host.GetLength() - at - 1);
}

bool CookieDomainMatches(const char* host, const char* domain)
{
    if (!host || !domain || !*domain)
        return false;
    const size_t h = strlen(host);
    const size_t d = strlen(domain);
    if (d > h)
        return false;
    for (size_t i = 0; i < d; ++i)
        if (ToLower(static_cast<unsigned char>(host[h - d + i])) != ToLower(static_cast<unsigned char>(domain[i])))
            return false;
    return d == h || (host[h - d - 1] == '.' && !IsDottedAddress(host, h));
}

bool CookieApplies(const CCookie& cookie, const CUrl& url)
{
    CBuf host = CookieRequestHost(url);
    CBuf domain = cookie.domain;
    if (!CookieDomainMatches(host.GetText(), domain.GetText()))
        return false;
    return StartsWithBytes(url.GetEncodedPath(), cookie.path);
}

bool StoreCookie(const CUrl& url, CCookie& cookie, CCookieJar& jar)
{
    if (!CookieApplies(cookie, url)) {
        // CookieReader::Store relies on this reset to go on with a fresh record after a failure.
        cookie.Clear();
        cookie.domain = CookieRequestHost(url);
        cookie.path = url.GetEncodedPath();
        return false;
    }
    for (CCookie& old : jar) {
        // Name and domain identify a cookie, without case. A match is overwritten in place, so it
        // keeps its position in the jar and in the header built from it.
        if (EqualNoCase(old.name, cookie.name) && EqualNoCase(old.domain, cookie.domain)) {
            old = cookie;
            return true;
        }
    }
    jar.Add(cookie);
    return true;
}

int ParseSetCookie(const CBuf& header, const CUrl& url, CCookieJar& jar)
{
    CookieReader reader(url, jar);
    CBuf line;
    int pos = 0;
    while ((pos = header.ExtractValueAfter(line, "set-cookie:", pos, -1, true, true, false)) >= 0) {
        reader.StartAnew();
        reader.named = false;
        const char* p = line.GetData();
        const char* end = p + line.GetLength();
        while (p < end) {
            const char* semi = static_cast<const char*>(memchr(p, ';', end - p));
            const char* stop = semi ? semi : end;
            CBuf piece = TrimmedPiece(p, stop);
            if (!piece.IsEmpty())
                reader.Piece(piece);
            p = semi ? semi + 1 : end;
        }
        // No further name follows to end the line's last record, so it is stored here.
        if (reader.named)
            reader.Store();
    }
    return reader.stored;
}

CBuf BuildCookieHeader(const CUrl& url, const CCookieJar& jar)
{
    CBuf pairs;
    DWORD version = 0;
    for (const CCookie& cookie : jar) {
        if (!CookieApplies(cookie, url))
            continue;
        // The first applying cookie with a nonzero version sets the version for the whole header.
        if (version == 0)
            version = cookie.version;
        if (!pairs.IsEmpty())
            pairs.AppendBytes("; ", 2);
        pairs.AppendBuf(cookie.name);
        pairs.AppendBytes("=", 1);
        pairs.AppendBuf(cookie.value);
    }
    CBuf out;
    if (pairs.IsEmpty())
        return out;
    if (version != 0) {
        // The longest lead is 9 + 10 + 2 characters and the terminator, 22 bytes.
        char lead[32];
        const int n = snprintf(lead, sizeof lead, "$Version=%u; ", static_cast<unsigned>(version));
        out.AppendBytes(lead, n);
    }
    out.AppendBuf(pairs);
    out.GetText();
    return out;
}
