/*
 * Derives a project name from a host or address by splitting the host at its dots and keeping the
 * longest uncommon label.
 */
#include "ui/projectname.h"

#include <cstring>
#include <string>

#include "core/base/url.h"

CString ProjectNameFromHost(const char* host)
{
    static const char kCommon[] = "www|com|net|org|edu|gov|mil|int";
    const std::string text = host ? host : "";
    std::string best;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos)
            dot = text.size();
        const std::string label = text.substr(start, dot - start);
        if (!label.empty() && label.size() > best.size() && !std::strstr(kCommon, label.c_str()))
            best = label;
        start = dot + 1;
    }
    return best.empty() ? CString("Untitled") : CString(best.c_str());
}

CString ProjectNameFromAddress(const char* address)
{
    // Typed by the user: "www.site.com" is an http address.
    const CUrl url(address ? address : "", theDefaultUrl, true);
    CBuf host(url.GetHost());
    return ProjectNameFromHost(host.GetText());
}
