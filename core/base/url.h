// CUrl: a parsed address (scheme, port, host, directory path and file), resolved against a base
// address and written back as text, as stored and shown or percent-encoded for a request.
#pragma once

#include "core/base/buf.h"
#include "platform/types.h"

// Scheme codes; one byte, also stored in address records.
enum UrlScheme : BYTE {
    SCHEME_UNKNOWN = 0,
    SCHEME_HTTP = 1,
    SCHEME_FTP = 2,
    SCHEME_NEWS = 3,
    SCHEME_MAILTO = 4,
    SCHEME_GOPHER = 5,
    SCHEME_DRIVE = 6, // a local drive; the port holds the letter's index (a = 0 ... z = 25)
    SCHEME_HTTPS = 7
};

class CUrl
{
public:
    // Scheme 0, port 0, empty host, path and file.
    CUrl();
    // Parses text against base (see Parse); callers test GetScheme() afterwards.
    CUrl(const char* text, const CUrl& base, bool addHttp);
    // Takes the parts as they are, without normalising them.
    CUrl(UrlScheme scheme, WORD port, const char* host, const char* path, const char* file);
    CUrl(const CUrl& other);
    CUrl& operator=(const CUrl& other);

    UrlScheme GetScheme() const { return m_scheme; }
    WORD GetPort() const { return m_port; }
    // The host in lower case, possibly after a "user:password@" part that keeps its case.
    const CBuf& GetHost() const { return m_host; }
    // The directory path; after a parse it begins and ends with '/'.
    const CBuf& GetPath() const { return m_path; }
    // The last segment with any ?query (and #fragment, not treated specially).
    const CBuf& GetFile() const { return m_file; }

    void Clear();
    // Replaces the file (with its query) by the text, unchanged.
    void SetFile(const char* file);
    // Same scheme and port, hosts equal ignoring case, path and file (query included) equal.
    bool IsSameAddress(const CUrl& other) const;

    // Splits text into the parts, taking what it leaves out from base. With addHttp, a text whose
    // scheme comes out as http but that lacks "http://" gets it in front (a typed host name).
    // False, with the scheme left at SCHEME_UNKNOWN, for a null or empty text, an unknown scheme
    // name, a base of unknown scheme when the text names none, or a bad port; a mailto text
    // without '@' gives false with the scheme left at SCHEME_MAILTO.
    bool Parse(const char* text, const CUrl& base, bool addHttp);

    // "http:", "ftp:", ...; "d:" for a drive; "(unknown)" for 0 and "(Error)" above 7.
    CBuf GetSchemeName() const;
    // The address as stored and shown; the port only when it is not the scheme's default.
    CBuf GetText() const;
    // Appends GetText's bytes to out.
    void AppendText(CBuf& out) const;
    // GetText with path and file as in a request line: the target of a request sent to a proxy.
    CBuf GetEncodedText() const;
    // The path, percent-encoded for http and https, unchanged for other schemes.
    CBuf GetEncodedPath() const;
    // The file with its query, percent-encoded for http and https, unchanged for other schemes.
    CBuf GetEncodedFile() const;
    // GetEncodedPath followed by GetEncodedFile: the target of a request line without a proxy.
    CBuf GetRequestTarget() const;
    // For http, ftp, gopher and https: removes everything up to and including the host's first '@'.
    void StripUserInfo();

    // The scheme's default port (80, 21, 215, 110, 70, 2, 443; 0 for SCHEME_UNKNOWN, 80 above 7).
    static WORD GetDefaultPort(int scheme);

private:
    static void CopyPart(CBuf& to, const CBuf& from);

    UrlScheme m_scheme;
    WORD m_port;
    CBuf m_host;
    CBuf m_path;
    CBuf m_file;
};

// http, port 80, empty host, path "/", empty file: the base for absolute address texts.
// Built during static initialisation; do not use it from another static initialiser.
extern const CUrl theDefaultUrl;

// Appends text (length bytes; -1: up to its NUL) to out, writing as "%XX" (upper-case hex) each
// byte b with b <= low, b >= high, b == 0 or b in set; every other byte unchanged.
void PercentEncode(CBuf& out, const char* text, int length, const char* set, int low, int high);

// True when the extension (its leading run of letters and digits, any case) is one of jpg, jpeg,
// gif, wav, mid, midi, avi, mov, zip, lzh, mpg, mpeg, map and class.
bool IsCommonBinaryExtension(const char* extension);
