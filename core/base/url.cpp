// CUrl: parsing an address text against a base, and writing it back.
#include "core/base/url.h"

#include "core/base/charref.h"
#include "core/base/keywordtable.h"
#include "platform/ascii.h"

#include <cstdio>
#include <cstring>

const CUrl theDefaultUrl(SCHEME_HTTP, 80, "", "/", "");

namespace
{

const char* const kSchemeNames[] = {"(unknown)", "http:", "ftp:", "news:", "mailto:", "gopher:", "c:", "https:"};
const WORD kDefaultPorts[] = {0, 80, 21, 215, 110, 70, 2, 443};
const int kLastScheme = SCHEME_HTTPS;

bool EqualNoCase(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (ToLower(static_cast<unsigned char>(a[i])) != ToLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The work text without its parts: t[0..n), no NUL inside it.
struct Work {
    const char* t;
    int n;
};

// Length of a "user:password@" part at pos (both non-empty, free of ':', '@' and '/'), or 0: the
// text matched by "^[^:@/]+:[^:@/]+@" from pos.
int UserInfoLength(const char* text, int pos)
{
    auto free = [](char c) { return c != 0 && c != ':' && c != '@' && c != '/'; };
    int i = pos;
    while (free(text[i]))
        ++i;
    if (i == pos || text[i] != ':')
        return 0;
    int j = i + 1;
    while (free(text[j]))
        ++j;
    if (j == i + 1 || text[j] != '@')
        return 0;
    return j + 1 - pos;
}

// Reads the scheme at the start of the work text; *pos moves past its ':' when it names one.
// A scheme-less text takes the base's scheme (for a drive without a letter, port 0xFFFF).
UrlScheme DetectScheme(const Work& w, const CUrl& base, int* pos, WORD* port)
{
    int run = 0;
    while (run < w.n && IsAlpha(static_cast<unsigned char>(w.t[run])))
        ++run;
    if (run < w.n && w.t[run] == ':') {
        *pos = run + 1;
        if (run == 1) {
            *port = static_cast<WORD>(ToLower(static_cast<unsigned char>(w.t[0])) - 'a');
            return SCHEME_DRIVE;
        }
        for (int k = 1; k <= kLastScheme; ++k) {
            int len = static_cast<int>(std::strlen(kSchemeNames[k]));
            if (len <= w.n && EqualNoCase(w.t, kSchemeNames[k], len))
                return static_cast<UrlScheme>(k);
        }
        return SCHEME_UNKNOWN;
    }
    *pos = 0;
    if (base.GetScheme() == SCHEME_DRIVE)
        *port = 0xFFFF;
    return base.GetScheme();
}

// True when the last segment, from start to the end, is "." or "..".
bool EndsInDotSegment(const Work& w, int start)
{
    int len = w.n - start;
    return (len == 1 && w.t[start] == '.') || (len == 2 && w.t[start] == '.' && w.t[start + 1] == '.');
}

} // namespace

CUrl::CUrl() : m_scheme(SCHEME_UNKNOWN), m_port(0), m_host(0, 32), m_path(0, 32), m_file(0, 32)
{
}

CUrl::CUrl(const char* text, const CUrl& base, bool addHttp) : CUrl()
{
    Parse(text, base, addHttp);
}

CUrl::CUrl(UrlScheme scheme, WORD port, const char* host, const char* path, const char* file) : CUrl()
{
    m_scheme = scheme;
    m_port = port;
    m_host.Assign(host);
    m_path.Assign(path);
    m_file.Assign(file);
}

CUrl::CUrl(const CUrl& other)
    : m_scheme(other.m_scheme), m_port(other.m_port), m_host(other.m_host), m_path(other.m_path), m_file(other.m_file)
{
}

// The parts are copied into the buffers this address has, so that an address assigned again
// and again (a scan's image-map address) keeps its blocks.
CUrl& CUrl::operator=(const CUrl& other)
{
    if (&other != this) {
        m_scheme = other.m_scheme;
        m_port = other.m_port;
        CopyPart(m_host, other.m_host);
        CopyPart(m_path, other.m_path);
        CopyPart(m_file, other.m_file);
    }
    return *this;
}

void CUrl::CopyPart(CBuf& to, const CBuf& from)
{
    to.Empty();
    to.AppendBuf(from);
    if (from.IsTerminated())
        to.GetText();
}

void CUrl::Clear()
{
    m_scheme = SCHEME_UNKNOWN;
    m_port = 0;
    m_host.Empty();
    m_path.Empty();
    m_file.Empty();
}

void CUrl::SetFile(const char* file)
{
    m_file.Assign(file);
}

WORD CUrl::GetDefaultPort(int scheme)
{
    return scheme >= 0 && scheme <= kLastScheme ? kDefaultPorts[scheme] : theDefaultUrl.m_port;
}

bool CUrl::IsSameAddress(const CUrl& other) const
{
    auto same = [](const CBuf& a, const CBuf& b) {
        return a.GetLength() == b.GetLength() &&
               (a.IsEmpty() || std::memcmp(a.GetData(), b.GetData(), a.GetLength()) == 0);
    };
    return m_scheme == other.m_scheme && m_port == other.m_port && m_host.GetLength() == other.m_host.GetLength() &&
           EqualNoCase(m_host.GetData(), other.m_host.GetData(), m_host.GetLength()) && same(m_path, other.m_path) &&
           same(m_file, other.m_file);
}

bool CUrl::Parse(const char* text, const CUrl& base, bool addHttp)
{
    if (&base == this) {
        CUrl copy(base);
        return Parse(text, copy, addHttp);
    }
    // Copied first: text may lie in one of our own buffers. The work buffer is the thread's own,
    // kept from one parse to the next.
    static thread_local CBuf work(0, 256);
    work.Empty();
    int length = text ? static_cast<int>(std::strlen(text)) : 0;
    if (length == 0) {
        Clear();
        return false;
    }
    // Which of the cleaning steps the text needs: most need none.
    static const struct Needs {
        unsigned char table[256] = {};
        Needs()
        {
            for (int c = 0; c < 0x20; ++c)
                table[c] = 1;
            table[static_cast<unsigned char>('\\')] = 2;
            table[static_cast<unsigned char>('&')] = 4;
        }
    } kNeeds;
    unsigned needs = 0;
    for (int i = 0; i < length; ++i)
        needs |= kNeeds.table[static_cast<unsigned char>(text[i])];
    bool controls = needs & 1, backslash = needs & 2, references = needs & 4;
    // Control bytes go before the blanks are trimmed, so that a line break before a blank at
    // either end does not leave the blank in the address.
    int from = 0;
    if (!controls) {
        while (from < length && text[from] == ' ')
            ++from;
        while (length > from && text[length - 1] == ' ')
            --length;
    }
    work.AppendBytes(text + from, length - from);
    Clear();
    if (controls) {
        work.RemoveNonPrintable(false);
        work.TrimLeft(" ");
        work.TrimRight(" ");
    }
    if (backslash)
        work.ReplaceChar('\\', '/');
    if (references) {
        DecodeNamedCharRefs(work);
        DecodeNumericCharRefs(work);
        int nul = work.FindChar('\0'); // a decoded NUL ends the text, as it would for any reader
        if (nul >= 0)
            work.SetEnd(nul);
        // A reference may stand for a control byte ("&#13;&#10;"); it goes like one written as it
        // is, so that the address reads the same when its text is parsed again (a marker).
        for (int i = 0; i < work.GetLength(); ++i) {
            if (static_cast<unsigned char>(work[i]) < 0x20) {
                work.RemoveNonPrintable(false);
                break;
            }
        }
    }
    Work w{work.GetText(), work.GetLength()};
    int pos = 0;
    WORD port = 0;
    if (addHttp && DetectScheme(w, base, &pos, &port) == SCHEME_HTTP && !(w.n >= 7 && EqualNoCase(w.t, "http://", 7))) {
        work.Insert("http://", 0);
        w = Work{work.GetText(), work.GetLength()};
    }

    static thread_local CBuf query(0, 64);
    query.Empty();
    const void* mark = std::memchr(w.t, '?', static_cast<size_t>(w.n));
    if (mark) {
        int q = static_cast<int>(static_cast<const char*>(mark) - w.t);
        query.AppendBytes(w.t + q, w.n - q);
        work.SetEnd(q);
        w = Work{work.GetText(), work.GetLength()};
    }

    UrlScheme scheme = DetectScheme(w, base, &pos, &port);
    bool inherit = true; // parts missing from the text come from the base until one is read
    switch (scheme) {
    case SCHEME_HTTP:
    case SCHEME_FTP:
    case SCHEME_GOPHER:
    case SCHEME_HTTPS:
        // Host.
        if (pos + 1 < w.n && w.t[pos] == '/' && w.t[pos + 1] == '/') {
            pos += 2;
            int name = pos + UserInfoLength(w.t, pos);
            int end = name;
            while (end < w.n && w.t[end] != '/' && w.t[end] != ':')
                ++end;
            m_host.AppendBytes(w.t + pos, end - pos);
            for (int i = name - pos; i < m_host.GetLength(); ++i)
                m_host[i] = static_cast<char>(ToLower(static_cast<unsigned char>(m_host[i])));
            pos = end;
            inherit = false;
        } else {
            CopyPart(m_host, base.m_host);
        }
        // Port: digits up to the path; an empty one is the scheme's default.
        if (pos < w.n && w.t[pos] == ':') {
            int end = pos + 1;
            long value = 0;
            while (end < w.n && IsDigit(static_cast<unsigned char>(w.t[end]))) {
                value = value * 10 + (w.t[end] - '0');
                if (value > 0xFFFF)
                    break;
                ++end;
            }
            if (value > 0xFFFF || (end < w.n && w.t[end] != '/' && w.t[end] != '#')) {
                Clear();
                return false;
            }
            port = end > pos + 1 ? static_cast<WORD>(value) : GetDefaultPort(scheme);
            pos = end;
            inherit = false;
        } else {
            port = inherit ? base.m_port : GetDefaultPort(scheme);
        }
        break;
    case SCHEME_NEWS:
        break;
    case SCHEME_MAILTO: {
        m_scheme = SCHEME_MAILTO;
        const void* at = std::memchr(w.t + pos, '@', w.n - pos);
        if (!at)
            return false;
        int a = static_cast<int>(static_cast<const char*>(at) - w.t);
        m_file.AppendBytes(w.t + pos, a - pos);
        m_host.AppendBytes(w.t + a + 1, w.n - a - 1);
        m_host.GetText();
        m_path.GetText();
        m_file.GetText();
        return true;
    }
    case SCHEME_DRIVE:
        if (port > 26)
            port = base.m_port;
        break;
    default:
        Clear();
        return false;
    }

    // Path: up to the last '/' at or after the position. A last segment that is "." or ".." names
    // a folder: it gets its '/', so the dot-segment removal resolves it.
    const void* slash = pos < w.n ? memrchr(w.t + pos, '/', static_cast<size_t>(w.n - pos)) : nullptr;
    int last = slash ? static_cast<int>(static_cast<const char*>(slash) - w.t) : pos - 1;
    if (EndsInDotSegment(w, last + 1)) {
        work.Append("/");
        w = Work{work.GetText(), work.GetLength()};
        last = w.n - 1;
    }
    if (last >= pos) {
        if (w.t[pos] != '/')
            CopyPart(m_path, base.m_path);
        m_path.AppendBytes(w.t + pos, last + 1 - pos);
        pos = last + 1;
        inherit = false;
    } else if (inherit) {
        CopyPart(m_path, base.m_path);
    } else {
        m_path.Assign("/");
    }
    if (m_path.IsEmpty()) {
        m_path.Assign("/");
    } else {
        if (m_path[0] != '/')
            m_path.Insert("/", 0);
        if (m_path[m_path.GetLength() - 1] != '/')
            m_path.Append("/");
        m_path.RemoveDotSegments('/');
    }

    // File.
    if (scheme != SCHEME_NEWS) {
        if (pos < w.n)
            m_file.AppendBytes(w.t + pos, w.n - pos);
        else if (inherit)
            CopyPart(m_file, base.m_file);
        if (!query.IsEmpty() && scheme != SCHEME_DRIVE) {
            int own = m_file.FindChar('?');
            if (own >= 0)
                m_file.SetEnd(own);
            m_file.AppendBuf(query);
        }
    }

    m_scheme = scheme;
    m_port = port;
    m_host.GetText();
    m_path.GetText();
    m_file.GetText();
    return true;
}

CBuf CUrl::GetSchemeName() const
{
    CBuf name(0, 32);
    if (m_scheme == SCHEME_DRIVE) {
        char drive[3] = {static_cast<char>('a' + m_port), ':', 0};
        name.Assign(drive);
    } else {
        name.Assign(m_scheme <= kLastScheme ? kSchemeNames[m_scheme] : "(Error)");
    }
    return name;
}

namespace
{

// Scheme name, "//", host and a port that is not the default, written at `at` (room made).
char* PutAuthority(char* at, const CUrl& url)
{
    auto put = [&](const char* data, size_t n) {
        if (n == 0)
            return; // an empty part may have no buffer at all
        std::memcpy(at, data, n);
        at += n;
    };
    UrlScheme scheme = url.GetScheme();
    if (scheme == SCHEME_DRIVE || scheme > kLastScheme) {
        CBuf name = url.GetSchemeName();
        put(name.GetData(), static_cast<size_t>(name.GetLength()));
    } else {
        put(kSchemeNames[scheme], std::strlen(kSchemeNames[scheme]));
    }
    put("//", 2);
    put(url.GetHost().GetData(), static_cast<size_t>(url.GetHost().GetLength()));
    if (url.GetPort() != CUrl::GetDefaultPort(url.GetScheme())) {
        char port[16];
        int n = std::snprintf(port, sizeof(port), ":%u", static_cast<unsigned>(url.GetPort()));
        put(port, static_cast<size_t>(n));
    }
    return at;
}

// The same, appended to out.
void AppendAuthority(CBuf& out, const CUrl& url)
{
    out.Reserve(url.GetHost().GetLength() + 32);
    char* end = PutAuthority(out.GetData() + out.GetLength(), url);
    out.SetEnd(static_cast<int>(end - out.GetData()));
}

} // namespace

CBuf CUrl::GetText() const
{
    CBuf text(0, 32);
    AppendText(text);
    text.GetText();
    return text;
}

void CUrl::AppendText(CBuf& out) const
{
    if (m_scheme > kLastScheme) {
        out.Append("(error)");
        return;
    }
    if (m_scheme == SCHEME_MAILTO) {
        out.AppendBuf(m_file);
        out.Append("@");
        out.AppendBuf(m_host);
        return;
    }
    if (m_scheme == SCHEME_DRIVE) {
        out.AppendBuf(GetSchemeName());
        out.AppendBuf(m_path);
        out.AppendBuf(m_file);
        return;
    }
    // Scheme, host, port, path and file written with one look for room.
    out.Reserve(m_host.GetLength() + m_path.GetLength() + m_file.GetLength() + 32);
    char* at = PutAuthority(out.GetData() + out.GetLength(), *this);
    for (const CBuf* part : {&m_path, &m_file}) {
        if (part->IsEmpty())
            continue;
        std::memcpy(at, part->GetData(), static_cast<size_t>(part->GetLength()));
        at += part->GetLength();
    }
    out.SetEnd(static_cast<int>(at - out.GetData()));
}

CBuf CUrl::GetEncodedText() const
{
    if (m_scheme > kLastScheme || m_scheme == SCHEME_MAILTO || m_scheme == SCHEME_DRIVE)
        return GetText();
    CBuf text(0, 32);
    AppendAuthority(text, *this);
    text.AppendBuf(GetRequestTarget());
    text.GetText();
    return text;
}

namespace
{

bool EncodesTarget(UrlScheme scheme)
{
    return scheme == SCHEME_HTTP || scheme == SCHEME_HTTPS;
}

// Path bytes and file bytes up to the query: controls, blank, DEL and bytes from 0x80.
void EncodePathBytes(CBuf& out, const char* data, int n)
{
    PercentEncode(out, data, n, " ", 31, 127);
}

} // namespace

CBuf CUrl::GetEncodedPath() const
{
    CBuf out(0, 32);
    if (EncodesTarget(m_scheme))
        EncodePathBytes(out, m_path.GetData(), m_path.GetLength());
    else
        out.AppendBuf(m_path);
    out.GetText();
    return out;
}

CBuf CUrl::GetEncodedFile() const
{
    CBuf out(0, 32);
    if (!EncodesTarget(m_scheme)) {
        out.AppendBuf(m_file);
        out.GetText();
        return out;
    }
    int q = m_file.FindChar('?');
    int head = q >= 0 ? q + 1 : m_file.GetLength();
    EncodePathBytes(out, m_file.GetData(), head);
    // The query keeps its bytes from 0x80 and its reserved characters, but a control byte or
    // DEL (a decoded &#13;&#10;, say) never reaches the request line raw.
    PercentEncode(out, m_file.GetData() + head, m_file.GetLength() - head, " \x7F", 31, 256);
    out.GetText();
    return out;
}

CBuf CUrl::GetRequestTarget() const
{
    CBuf out = GetEncodedPath();
    out.AppendBuf(GetEncodedFile());
    out.GetText();
    return out;
}

void CUrl::StripUserInfo()
{
    if (!(m_scheme == SCHEME_HTTP || m_scheme == SCHEME_FTP || m_scheme == SCHEME_GOPHER || m_scheme == SCHEME_HTTPS))
        return;
    int at = m_host.FindChar('@');
    if (at >= 0) {
        m_host.Erase(0, at + 1);
        m_host.GetText();
    }
}

bool IsCommonBinaryExtension(const char* extension)
{
    static const CKeywordTable table = [] {
        CKeywordTable t;
        t.Build(false, "jpg,jpeg,gif,wav,mid,midi,avi,mov,zip,lzh,mpg,mpeg,map,class", ',');
        return t;
    }();
    return table.Lookup(extension) >= 0;
}
