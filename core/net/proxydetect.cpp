#include "core/net/proxydetect.h"

#include <cstdlib>
#include <cstring>

#include "core/base/buf.h"
#include "core/base/regutil.h"
#include "core/net/connmgr.h"
#include "platform/ascii.h"

const char* const PROXY_KEY_SYSTEM = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char* const PROXY_KEY_NAVIGATOR = "Software\\Netscape\\Netscape Navigator\\Proxy Information";

namespace
{

// The decimal number at the start of text (0 when there is none); saturates at INT_MAX.
int LeadingPort(const char* text, int length)
{
    long long n = 0;
    for (int i = 0; i < length && IsDigit(static_cast<unsigned char>(text[i])); ++i)
        if (n < 0x7FFFFFFF)
            n = n * 10 + (text[i] - '0');
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

CString Trimmed(const char* text, int length)
{
    CBuf buf(text, length);
    buf.TrimLeft(" \t");
    buf.TrimRight(" \t");
    return CString(buf.GetData(), buf.GetLength());
}

// "ProxyServer" is a list of entries separated by ';': "host:port" for every protocol, or
// "http=host:port", "ftp=...". Only entries that serve http are taken; the last one wins.
void ReadSystemSettings(CProxyFound& found)
{
    found.useProxy = RegReadDword(HKEY_CURRENT_USER, PROXY_KEY_SYSTEM, "ProxyEnable", 0) != 0;
    CBuf list = RegReadString(HKEY_CURRENT_USER, PROXY_KEY_SYSTEM, "ProxyServer");
    const char* p = list.GetData();
    const char* end = p + list.GetLength();
    while (p < end) {
        const char* semi = static_cast<const char*>(memchr(p, ';', end - p));
        const char* stop = semi ? semi : end;
        const int n = static_cast<int>(stop - p);
        const CBuf entry(p, n);
        const bool http = entry.StartsWithNoCase("http=");
        const bool other = entry.StartsWithNoCase("ftp=") || entry.StartsWithNoCase("https=") ||
                           entry.StartsWithNoCase("gopher=") || entry.StartsWithNoCase("socks=");
        if (http || !other) {
            const char* colon = static_cast<const char*>(memchr(p, ':', n));
            found.port = colon ? LeadingPort(colon + 1, static_cast<int>(stop - colon - 1)) : 80;
            const char* hostStart = http ? p + 5 : p;
            const char* hostEnd = colon ? colon : stop;
            found.server = hostEnd > hostStart ? Trimmed(hostStart, static_cast<int>(hostEnd - hostStart)) : CString();
        }
        if (!semi)
            break;
        p = semi + 1;
    }
}

void ReadNavigatorSettings(CProxyFound& found)
{
    CBuf server = RegReadString(HKEY_CURRENT_USER, PROXY_KEY_NAVIGATOR, "HTTP_Proxy");
    found.server = CString(server.GetData(), server.GetLength());
    found.port = static_cast<int>(RegReadDword(HKEY_CURRENT_USER, PROXY_KEY_NAVIGATOR, "HTTP_Port", 80));
    found.useProxy = true;
}

} // namespace

bool ParseProxyEnvironment(const char* text, CProxyFound& result)
{
    if (!text)
        return false;
    const char* p = text;
    const char* end = p + strlen(p);
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    const char* scheme = strstr(p, "://");
    if (scheme && scheme < end) {
        if (!CBuf(p, static_cast<int>(end - p)).StartsWithNoCase("http://"))
            return false;
        p = scheme + 3;
    }
    const char* slash = static_cast<const char*>(memchr(p, '/', end - p));
    if (slash)
        end = slash;
    // Credentials in the variable are not ours to take: the proxy account is a setting of its own.
    for (const char* q = end; q > p; --q)
        if (q[-1] == '@') {
            p = q;
            break;
        }
    const char* colon = static_cast<const char*>(memchr(p, ':', end - p));
    const char* hostEnd = colon ? colon : end;
    CString server = Trimmed(p, static_cast<int>(hostEnd - p));
    if (server.IsEmpty())
        return false;
    result.server = server;
    result.port = colon ? LeadingPort(colon + 1, static_cast<int>(end - colon - 1)) : 80;
    if (result.port == 0)
        result.port = 80;
    result.useProxy = true;
    return true;
}

CProxyFound DetectProxySettings(int mode)
{
    CProxyFound found;
    if (mode == 0) {
        CBuf command = RegReadString(HKEY_CLASSES_ROOT, ".htm\\shell\\open\\command", "");
        mode = command.FindNoCase("netscape") >= 0 ? 2 : 1;
    }
    if (mode == 1)
        ReadSystemSettings(found);
    else if (mode == 2)
        ReadNavigatorSettings(found);
    // The variable stands in only when it names a server; otherwise what the store gave (a
    // port without a server included) stays.
    CProxyFound environment;
    if (found.server.IsEmpty() && ParseProxyEnvironment(getenv("http_proxy"), environment))
        found = environment;
    if (found.server.IsEmpty())
        found.useProxy = false;
    return found;
}

void CConnectionManager::DetectProxy(int mode)
{
    // The proxy account and password are the user's own settings and stay as they are.
    const CProxyFound found = DetectProxySettings(mode);
    m_useProxy = found.useProxy ? 1 : 0;
    m_proxyServer = found.server;
    m_proxyPort = found.port;
}
