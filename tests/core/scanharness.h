// Runs page scans in place against a recording message target, for the scanner's tests and its
// fuzz target. Needs the application object that the test main (or the fuzz target) makes.
#pragma once

#include "core/base/url.h"
#include "core/page/htmlscanner.h"
#include "core/page/linkinfo.h"
#include "platform/message.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace scantest
{

struct Found {
    int kind;
    std::string address;
    bool operator==(const Found& o) const { return kind == o.kind && address == o.address; }
};

inline std::string Text(const CBuf& b)
{
    return b.GetLength() ? std::string(b.GetData(), b.GetLength()) : std::string();
}

// Fills the replacement for a link; returns the answer (non-zero: rewrite).
using Answer = std::function<bool(const CLinkInfo& link, std::string& replacement)>;

struct Result {
    std::vector<Found> links;
    std::vector<bool> fromScript; // the scanner's script-link flag at each report
    std::string page;
};

// How the scan hands its links to the recording target.
enum class Delivery {
    Batches, // WM_SCAN_LINKS, answered link by link through AnswerLinkBatch
    Singles  // one WM_SCAN_LINK per link
};

inline Result RunScan(const std::string& page, const CUrl& base, bool rewrite, bool relink, const Answer& answer,
                      bool scripts = true, LONG pageIndex = 7, Delivery delivery = Delivery::Batches)
{
    Result result;
    auto one = [&](WPARAM wParam, LPARAM lParam) -> LRESULT {
        CLinkInfo* info = reinterpret_cast<CLinkInfo*>(wParam);
        if (*reinterpret_cast<LONG*>(lParam) != pageIndex)
            return 0;
        result.links.push_back({info->kind, Text(info->address.GetText())});
        result.fromScript.push_back(info->scanner && info->scanner->IsReportingScriptLink());
        std::string r;
        bool rewriteIt = answer && answer(*info, r);
        info->replacement.Empty();
        info->replacement.AppendBytes(r.data(), static_cast<int>(r.size()));
        if (info->kind == LINK_APPLET_CODE)
            info->addressIndex = 40 + static_cast<int>(result.links.size());
        return rewriteIt ? 1 : 0;
    };
    HWND target = CreateMessageTarget([&](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_SCAN_LINK)
            return one(wParam, lParam);
        if (msg == WM_SCAN_LINKS)
            return AnswerLinkBatch(wParam, lParam, one);
        return 0;
    });
    CBuf text(page.data(), static_cast<int>(page.size()));
    UINT message = delivery == Delivery::Batches ? WM_SCAN_LINKS : WM_SCAN_LINK;
    CHtmlScanner scanner(text, CNotifyTarget(message, target), base, pageIndex, rewrite, relink, false);
    scanner.SetScanScripts(scripts);
    scanner.Scan();
    result.page = Text(scanner.GetPage());
    DestroyMessageTarget(target);
    return result;
}

// The answers of a copy whose own site is www.example.test, in the manner of the document's
// replacement texts: its addresses become local paths ("local" + path + file, a code base its
// folder, a class or object its file name), other http and ftp addresses stay full addresses,
// anything else is left alone; a server-side map gets one area to a page of the site.
inline bool SiteAnswer(const CLinkInfo& link, std::string& r)
{
    const CUrl& a = link.address;
    if (link.kind == LINK_SERVER_MAP) {
        std::string target = "http://www.example.test/mapped.html";
        r = "<AREA SHAPE=RECT COORDS=0,0,630,480 HREF=\"" + target + "\" kvdabs=\"" + target + "\">";
        return true;
    }
    UrlScheme scheme = a.GetScheme();
    if (scheme != SCHEME_HTTP && scheme != SCHEME_HTTPS && scheme != SCHEME_FTP)
        return false;
    if (Text(a.GetHost()) != "www.example.test") {
        r = Text(a.GetText());
        return true;
    }
    std::string file = Text(a.GetFile());
    if (link.kind == LINK_APPLET_CODE || link.kind == LINK_OBJECT)
        r = file;
    else if (link.kind == LINK_CODEBASE || link.kind == LINK_APP_CODEBASE)
        r = "local" + Text(a.GetPath());
    else
        r = "local" + Text(a.GetPath()) + (file.empty() ? "index.html" : file);
    return true;
}

inline std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << "{" << f.kind << ", " << f.address << "}";
}

inline CUrl Base(const char* text)
{
    return CUrl(text, theDefaultUrl, false);
}

} // namespace scantest
