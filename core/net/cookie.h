// Cookies of a run: the records a server set with Set-Cookie, kept in a jar, and the value of the
// Cookie line for a later request. The jar lives for a run only and is never saved.
#pragma once

#include "core/base/buf.h"
#include "core/base/growarray.h"
#include "platform/datetime.h"
#include "platform/types.h"

class CUrl;

struct CCookie {
    CCookie();
    CCookie(const CCookie& other) = default;
    CCookie& operator=(const CCookie& other) = default;
    ~CCookie();

    // Empties the texts and zeroes the numbers.
    void Clear();

    CBuf name;
    CBuf domain; // host, or the host ending it applies to, in lower case
    CBuf value;
    CBuf path;     // prefix of the request's encoded directory path
    DWORD version; // 0 = none
    CTime expiry;  // 0 = none; kept, never consulted
    BYTE secure;   // kept, never consulted
};

// In the jar a cookie is known by its name and domain, both compared ignoring case.
typedef CGrowArray<CCookie> CCookieJar;

// The host of the address without any "user:password@" part in front.
CBuf CookieRequestHost(const CUrl& url);

// True when the host equals the domain or ends with "." and the domain (ignoring ASCII case),
// as cookie domains match: "shop.example.com" is in "example.com", "badexample.com" is not. A
// dotted IPv4 host matches only itself.
bool CookieDomainMatches(const char* host, const char* domain);

// True when the cookie applies to a request for the address: its domain matches the request's
// host and the request's encoded path begins with the cookie's path (byte for byte).
bool CookieApplies(const CCookie& cookie, const CUrl& url);

// Stores the cookie when it applies to the request for url: it replaces the jar's cookie of the
// same name and domain, or is appended; true. Otherwise the cookie is cleared and starts anew
// with the request's host and encoded path; false.
bool StoreCookie(const CUrl& url, CCookie& cookie, CCookieJar& jar);

// Reads every Set-Cookie line of a response header for a request for url and stores its cookies;
// returns the number stored. A domain attribute without an inner dot ("com", ".org") is refused
// with the cookie it belongs to, so that no cookie can be set for a whole top-level domain.
int ParseSetCookie(const CBuf& header, const CUrl& url, CCookieJar& jar);

// The value of the Cookie line for a request for url: "name=value" of every cookie that applies,
// in jar order, joined by "; ", led once by "$Version=N; " when one of them carries a version
// (N from the first such). Empty when none applies.
CBuf BuildCookieHeader(const CUrl& url, const CCookieJar& jar);
