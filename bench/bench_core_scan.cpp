// Page scanning and rewriting over a generated corpus of pages (at least 50 MB), in MB/s, beside a
// plain memchr pass over the same bytes in the same run.
#include "core/base/url.h"
#include "core/page/htmlscanner.h"
#include "core/page/linkinfo.h"
#include "platform/message.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A page in the manner of a site's: navigation tables, images, a form, a script, a style block
// and running text, with links on roughly one line in three.
std::string MakePage(unsigned seed)
{
    std::string p;
    p.reserve(24 * 1024);
    char buf[512];
    p += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head><title>Page</title>\n";
    p += "<link rel=\"stylesheet\" href=\"css/site.css\">\n<script src=\"js/menu.js\"></script>\n";
    p += "<style type=\"text/css\">body { background: url(img/bg.gif) } .x { color: red }</style>\n";
    p += "<script language=\"JavaScript\">\nfunction nav(u) { window.open('help/index.html', 'help'); }\n"
         "MM_preloadImages('img/a1.gif','img/a2.gif');\n</script>\n</head>\n<body background=\"img/paper.jpg\">\n";
    unsigned s = seed;
    while (p.size() < 22 * 1024) {
        s = s * 1103515245u + 12345u;
        unsigned r = (s >> 8) % 10;
        unsigned n = (s >> 4) % 500;
        switch (r) {
        case 0:
            std::snprintf(buf, sizeof buf,
                          "<tr><td><a href=\"section%u/page%u.html\">Section %u</a></td>"
                          "<td><img src=\"img/icon%u.gif\" width=16 height=16 alt=\"\"></td></tr>\n",
                          n % 20, n, n, n % 40);
            break;
        case 1:
            std::snprintf(buf, sizeof buf,
                          "<p>See <a href='../docs/manual%u.html#part%u'>the manual</a> or "
                          "<a href=\"http://partner%u.test/welcome.html\">our partner</a>.</p>\n",
                          n, n % 7, n % 9);
            break;
        case 2:
            std::snprintf(buf, sizeof buf,
                          "<a href=\"index.html\" onMouseOver=\"MM_swapImage('n%u','','img/on%u.gif',1)\">"
                          "<img name=\"n%u\" src=\"img/off%u.gif\" border=0></a>\n",
                          n, n, n, n);
            break;
        case 3:
            std::snprintf(buf, sizeof buf,
                          "<form action=\"/cgi-bin/find%u\"><input type=hidden name=s value=%u>"
                          "<input type=submit value=Go></form>\n",
                          n % 3, n);
            break;
        default:
            std::snprintf(buf, sizeof buf,
                          "<p class=\"text\">Lorem ipsum dolor sit amet, consectetur adipiscing elit, "
                          "sed do eiusmod tempor incididunt ut labore et dolore magna aliqua %u. Ut enim "
                          "ad minim veniam, quis nostrud exercitation ullamco laboris.</p>\n",
                          n);
            break;
        }
        p += buf;
    }
    p += "</body></html>\n";
    return p;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> corpus;
    size_t total = 0;
    for (unsigned i = 0; total < 50u * 1024 * 1024; ++i) {
        corpus.push_back(MakePage(i));
        total += corpus.back().size();
    }
    const double mb = static_cast<double>(total) / (1024.0 * 1024.0);

    long long links = 0;
    bool rewrite = false;
    HWND target = CreateMessageTarget([&](UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg != WM_SCAN_LINK)
            return 0;
        ++links;
        if (!rewrite)
            return 0;
        CLinkInfo* info = reinterpret_cast<CLinkInfo*>(wParam);
        info->replacement.Empty();
        info->replacement.Append("local/");
        info->replacement.AppendBuf(info->address.GetFile());
        return 1;
    });

    // A plain memchr pass for '<' over the same bytes: the floor any page walk stands on.
    auto t0 = std::chrono::steady_clock::now();
    size_t opens = 0;
    for (const std::string& page : corpus) {
        const char* p = page.data();
        const char* end = p + page.size();
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
            ++opens;
            ++p;
        }
    }
    double memchrSeconds = Seconds(t0);

    auto runScans = [&](bool withRewrite, size_t* outBytes) {
        rewrite = withRewrite;
        links = 0;
        size_t bytes = 0;
        auto start = std::chrono::steady_clock::now();
        CUrl base("http://www.example.test/dir/page.html", theDefaultUrl, false);
        for (const std::string& page : corpus) {
            CBuf text(page.data(), static_cast<int>(page.size()));
            CHtmlScanner scanner(text, CNotifyTarget(WM_SCAN_LINK, target), base, 1, withRewrite, false, false);
            scanner.Scan();
            bytes += static_cast<size_t>(scanner.GetPage().GetLength());
        }
        *outBytes = bytes;
        return Seconds(start);
    };
    size_t scannedBytes = 0;
    size_t rewrittenBytes = 0;
    double scanSeconds = runScans(false, &scannedBytes);
    long long scanLinks = links;
    double rewriteSeconds = runScans(true, &rewrittenBytes);
    long long rewriteLinks = links;
    DestroyMessageTarget(target);

    std::printf("corpus: %zu pages, %.1f MB, %zu '<'\n", corpus.size(), mb, opens);
    std::printf("memchr pass:        %8.1f MB/s (%.3f s)\n", mb / memchrSeconds, memchrSeconds);
    std::printf("scan (report only): %8.1f MB/s (%.3f s, %lld links)\n", mb / scanSeconds, scanSeconds, scanLinks);
    std::printf("scan and rewrite:   %8.1f MB/s (%.3f s, %lld links, %.1f MB written)\n", mb / rewriteSeconds,
                rewriteSeconds, rewriteLinks, static_cast<double>(rewrittenBytes) / (1024.0 * 1024.0));
    return 0;
}
