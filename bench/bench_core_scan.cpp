// Page scanning and rewriting over a generated corpus of pages (at least 50 MB), in rounds:
//   - a plain memchr pass for '<' over the same bytes, the floor any page walk stands on;
//   - scans in place (the handler called directly), reporting only, then rewriting;
//   - scans as a run makes them: a scan thread per page reporting to a handler on the main thread,
//     one message per link and runs of links per message, with one scan at a time and with four;
//   - one page of 10,000 links and one of 50,000 (3 MB), reported and rewritten.
// Every round checks what it produced against a reference pass in place with one message per
// link: the links each page reports (kind, address, script flag) and the bytes of every rewritten
// page. Prints wall and CPU time, min / median / max over the rounds.
#include "bench/roundstats.h"
#include "core/base/url.h"
#include "core/page/htmlscanner.h"
#include "core/page/linkinfo.h"
#include "platform/message.h"
#include "platform/thread.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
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

// One page of `links` links, 63 bytes of markup and text per link (50,000 make 3 MB).
std::string MakeLinkPage(int links)
{
    std::string p = "<html><body>\n";
    char buf[128];
    for (int i = 0; i < links; ++i) {
        std::snprintf(buf, sizeof buf, "<p><a href=\"dir%02d/p%06d.html\">Page %06d</a> more text</p>\n", i % 50, i, i);
        p += buf;
    }
    p += "</body></html>\n";
    return p;
}

// A fingerprint step over bytes, eight at a time (the handler's share of a scan stays small).
unsigned long long Mix(unsigned long long h, const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    auto step = [&](unsigned long long word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        unsigned long long word;
        std::memcpy(&word, p + i, 8);
        step(word);
    }
    unsigned long long tail = n;
    for (; i < n; ++i)
        tail = (tail << 8) | p[i];
    step(tail);
    return h;
}

// What a scan of one page produced: a fingerprint of its links (kind, address, script flag) in
// the order reported, their count, and a fingerprint of the page it left.
struct PageResult {
    unsigned long long links = 1469598103934665603ull;
    long long count = 0;
    unsigned long long page = 0;
    size_t bytes = 0;
    bool done = false;
};

// The owner's side. Every link is noted (its kind, address and script flag go into the page's
// fingerprint) and, when rewriting, replaced by a local name made from its path and file (the same
// whatever order the scans of several pages meet it in). As a run's document does, the scans on
// threads also look every address up in a table of the addresses met, adding it when new; the
// scans in place leave that out, so that they measure the scanner.
class Owner
{
public:
    bool lookup = false;

    LRESULT Answer(CLinkInfo* info, LONG pageIndex, bool rewrite)
    {
        PageResult& r = m_results[static_cast<size_t>(pageIndex)];
        const CUrl& a = info->address;
        unsigned long long h = Mix(r.links, &info->kind, 1);
        h = Mix(h, a.GetHost().GetData(), static_cast<size_t>(a.GetHost().GetLength()));
        h = Mix(h, a.GetPath().GetData(), static_cast<size_t>(a.GetPath().GetLength()));
        h = Mix(h, a.GetFile().GetData(), static_cast<size_t>(a.GetFile().GetLength()));
        char script = info->scanner && info->scanner->IsReportingScriptLink() ? 1 : 0;
        r.links = Mix(h, &script, 1);
        ++r.count;
        if (lookup) {
            m_key.assign(a.GetHost().GetData(), static_cast<size_t>(a.GetHost().GetLength()));
            m_key.append(a.GetPath().GetData(), static_cast<size_t>(a.GetPath().GetLength()));
            m_key.append(a.GetFile().GetData(), static_cast<size_t>(a.GetFile().GetLength()));
            auto found = m_records.emplace(m_key, static_cast<int>(m_records.size()));
            info->addressIndex = found.first->second;
        }
        if (!rewrite)
            return 0;
        info->replacement.Empty();
        info->replacement.Append("local");
        info->replacement.AppendBuf(a.GetPath());
        info->replacement.AppendBuf(a.GetFile());
        return 1;
    }
    void Reset(size_t pages)
    {
        m_results.assign(pages, PageResult());
        m_records.clear();
    }
    PageResult& Result(size_t page) { return m_results[page]; }
    const std::vector<PageResult>& Results() const { return m_results; }

private:
    std::vector<PageResult> m_results;
    std::unordered_map<std::string, int> m_records;
    std::string m_key;
};

void Finish(PageResult& r, const CBuf& page)
{
    r.page = bench::Fingerprint(page.GetData(), static_cast<size_t>(page.GetLength()));
    r.bytes = static_cast<size_t>(page.GetLength());
    r.done = true;
}

// A message target on the main thread that answers both deliveries and takes finished scans.
struct Target {
    Owner owner;
    bool rewrite = false;
    int running = 0;
    std::function<void()> onDone;
    HWND hwnd = 0;

    Target()
    {
        hwnd = CreateMessageTarget([this](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            auto one = [this](WPARAM w, LPARAM l) {
                return owner.Answer(reinterpret_cast<CLinkInfo*>(w), *reinterpret_cast<LONG*>(l), rewrite);
            };
            if (msg == WM_SCAN_LINK)
                return one(wParam, lParam);
            if (msg == WM_SCAN_LINKS)
                return AnswerLinkBatch(wParam, lParam, one);
            if (msg == WM_SCAN_DONE) {
                CHtmlScanner* scanner = reinterpret_cast<CHtmlScanner*>(wParam);
                Finish(owner.Result(static_cast<size_t>(scanner->GetPageIndex())), scanner->GetPage());
                --running;
                if (onDone)
                    onDone();
            }
            return 0;
        });
    }
    ~Target() { DestroyMessageTarget(hwnd); }
};

const CUrl& PageBase()
{
    static const CUrl base("http://www.example.test/dir/page.html", theDefaultUrl, false);
    return base;
}

// Scans the pages in place on this thread; the pages they leave go to out.
void ScanInPlace(Target& t, const std::vector<std::string>& pages, UINT message, bool rewrite, std::vector<CBuf>& out)
{
    t.rewrite = rewrite;
    t.owner.lookup = false;
    t.owner.Reset(pages.size());
    out.resize(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        CBuf text(pages[i].data(), static_cast<int>(pages[i].size()));
        CHtmlScanner scanner(text, CNotifyTarget(message, t.hwnd), PageBase(), static_cast<LONG>(i), rewrite, false,
                             rewrite);
        scanner.Scan();
        out[i].Attach(scanner.GetPage());
    }
}

// Takes the fingerprints of the pages a scan in place left (after the timing).
void FinishInPlace(Target& t, std::vector<CBuf>& out)
{
    for (size_t i = 0; i < out.size(); ++i)
        Finish(t.owner.Result(i), out[i]);
}

// Scans the pages as a run does, a thread per page with at most `parallel` at once, each reporting
// to the target on this thread; returns when all are done.
void ScanThreaded(Target& t, const std::vector<std::string>& pages, size_t count, UINT message, int parallel)
{
    t.rewrite = true;
    t.owner.lookup = true;
    t.owner.Reset(pages.size());
    size_t next = 0, finished = 0;
    QEventLoop loop;
    auto start = [&]() {
        while (t.running < parallel && next < count) {
            CBuf text(pages[next].data(), static_cast<int>(pages[next].size()));
            bench::Require(StartHtmlScanThread(text, CNotifyTarget(message, t.hwnd), PageBase(),
                                               static_cast<LONG>(next), true, false, true, true),
                           "a scan thread starts");
            ++t.running;
            ++next;
        }
    };
    t.onDone = [&]() {
        ++finished;
        if (finished == count)
            loop.quit();
        else
            start();
    };
    start();
    if (finished < count)
        loop.exec();
    t.onDone = nullptr;
    bench::Require(WaitForWorkerThreads(60000), "every scan thread ends");
}

// Every page scanned gave the reference's links and page.
void Check(const std::vector<PageResult>& got, const std::vector<PageResult>& want, size_t count, const char* what)
{
    for (size_t i = 0; i < count; ++i) {
        bool same = got[i].done && got[i].links == want[i].links && got[i].count == want[i].count &&
                    got[i].page == want[i].page && got[i].bytes == want[i].bytes;
        if (!same) {
            std::fprintf(stderr, "page %zu differs from the reference pass: %s\n", i, what);
            bench::Require(false, what);
        }
    }
}

long long Links(const std::vector<PageResult>& results, size_t count)
{
    long long n = 0;
    for (size_t i = 0; i < count; ++i)
        n += results[i].count;
    return n;
}

size_t Bytes(const std::vector<std::string>& pages, size_t count)
{
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        n += pages[i].size();
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = bench::Rounds(argc, argv);
    std::vector<std::string> corpus;
    size_t total = 0;
    for (unsigned i = 0; total < 50u * 1024 * 1024; ++i) {
        corpus.push_back(MakePage(i));
        total += corpus.back().size();
    }
    const double mb = static_cast<double>(total) / (1024.0 * 1024.0);
    // One message per link from a thread costs a round trip each: a tenth of the corpus for those.
    const size_t singlesPages = corpus.size() / 10;
    const std::vector<std::string> small = {MakeLinkPage(10000)};
    const std::vector<std::string> large = {MakeLinkPage(50000)};

    Target target;
    std::vector<CBuf> out;
    // The reference: in place, one message per link.
    auto reference = [&](const std::vector<std::string>& pages, bool rewrite) {
        ScanInPlace(target, pages, WM_SCAN_LINK, rewrite, out);
        FinishInPlace(target, out);
        return target.owner.Results();
    };
    const std::vector<PageResult> refReport = reference(corpus, false);
    const std::vector<PageResult> refRewrite = reference(corpus, true);
    const std::vector<PageResult> refSmall = reference(small, true);
    const std::vector<PageResult> refLarge = reference(large, true);
    const long long links = Links(refReport, corpus.size());
    const long long singlesLinks = Links(refRewrite, singlesPages);
    bench::Require(Links(refSmall, 1) == 10000 && Links(refLarge, 1) == 50000, "the link pages report every link");

    const double msPerMb = 1e3 / mb;
    bench::Phase memchrPass("memchr pass for '<'", "ms/MB", msPerMb);
    bench::Phase scanPass("scan in place, report only", "ms/MB", msPerMb);
    bench::Phase rewritePass("scan in place and rewrite", "ms/MB", msPerMb);
    const double perLink = 1e6 / static_cast<double>(links);
    const double perSinglesLink = 1e6 / static_cast<double>(singlesLinks);
    bench::Phase singles1("run: thread per page, 1 message/link, 1 scan", "us/link", perSinglesLink);
    bench::Phase singles4("run: thread per page, 1 message/link, 4 scans", "us/link", perSinglesLink);
    bench::Phase runs1("run: thread per page, runs of links, 1 scan", "us/link", perLink);
    bench::Phase runs4("run: thread per page, runs of links, 4 scans", "us/link", perLink);
    // The link pages are scanned several times a round, so that a round's figure is no single
    // short scan; the figure is per scan.
    const int smallTimes = 25, largeTimes = 5;
    bench::Phase smallScan("page of 10,000 links, report only", "ms", 1e3 / smallTimes);
    bench::Phase smallRewrite("page of 10,000 links, rewrite", "ms", 1e3 / smallTimes);
    bench::Phase largeScan("page of 50,000 links, report only", "ms", 1e3 / largeTimes);
    bench::Phase largeRewrite("page of 50,000 links, rewrite", "ms", 1e3 / largeTimes);

    size_t opens = 0;
    for (int round = 0; round < rounds; ++round) {
        memchrPass.Start();
        opens = 0;
        for (const std::string& page : corpus) {
            const char* p = page.data();
            const char* end = p + page.size();
            while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
                ++opens;
                ++p;
            }
        }
        memchrPass.Stop();
        bench::Require(opens > corpus.size(), "the memchr pass meets the tags");

        scanPass.Start();
        ScanInPlace(target, corpus, WM_SCAN_LINKS, false, out);
        scanPass.Stop();
        FinishInPlace(target, out);
        Check(target.owner.Results(), refReport, corpus.size(), "scan in place, report only");
        rewritePass.Start();
        ScanInPlace(target, corpus, WM_SCAN_LINKS, true, out);
        rewritePass.Stop();
        FinishInPlace(target, out);
        Check(target.owner.Results(), refRewrite, corpus.size(), "scan in place and rewrite");

        struct Threaded {
            bench::Phase* phase;
            UINT message;
            int parallel;
            size_t pages;
        };
        for (const Threaded& t :
             {Threaded{&singles1, WM_SCAN_LINK, 1, singlesPages}, Threaded{&singles4, WM_SCAN_LINK, 4, singlesPages},
              Threaded{&runs1, WM_SCAN_LINKS, 1, corpus.size()}, Threaded{&runs4, WM_SCAN_LINKS, 4, corpus.size()}}) {
            t.phase->Start();
            ScanThreaded(target, corpus, t.pages, t.message, t.parallel);
            t.phase->Stop();
            Check(target.owner.Results(), refRewrite, t.pages, "scans on threads");
        }

        struct Single {
            bench::Phase* phase;
            const std::vector<std::string>* page;
            const std::vector<PageResult>* ref;
            bool rewrite;
            int times;
        };
        for (const Single& s : {Single{&smallScan, &small, &refSmall, false, smallTimes},
                                Single{&smallRewrite, &small, &refSmall, true, smallTimes},
                                Single{&largeScan, &large, &refLarge, false, largeTimes},
                                Single{&largeRewrite, &large, &refLarge, true, largeTimes}}) {
            s.phase->Start();
            for (int k = 0; k < s.times; ++k)
                ScanInPlace(target, *s.page, WM_SCAN_LINKS, s.rewrite, out);
            s.phase->Stop();
            FinishInPlace(target, out);
            const PageResult& got = target.owner.Results()[0];
            bench::Require(got.count == (*s.ref)[0].count && got.links == (*s.ref)[0].links, "the link page's links");
            if (s.rewrite)
                bench::Require(got.page == (*s.ref)[0].page, "the link page as rewritten");
        }
    }

    size_t rewritten = 0;
    for (const PageResult& r : refRewrite)
        rewritten += r.bytes;
    std::printf("corpus: %zu pages, %.1f MB, %zu '<', %lld links; rewritten %.1f MB\n", corpus.size(), mb, opens, links,
                static_cast<double>(rewritten) / (1024.0 * 1024.0));
    std::printf("scans on threads with one message per link: the first %zu pages (%.1f MB, %lld links)\n", singlesPages,
                static_cast<double>(Bytes(corpus, singlesPages)) / (1024.0 * 1024.0), singlesLinks);
    std::printf("link pages: %.1f MB with 10,000 links, %.1f MB with 50,000\n",
                static_cast<double>(small[0].size()) / (1024.0 * 1024.0),
                static_cast<double>(large[0].size()) / (1024.0 * 1024.0));
    bench::PrintHeader(rounds);
    for (bench::Phase* p : {&memchrPass, &scanPass, &rewritePass, &singles1, &singles4, &runs1, &runs4, &smallScan,
                            &smallRewrite, &largeScan, &largeRewrite})
        p->Print();
    auto rate = [](const bench::Phase& p) { return 1e3 / p.MedianWall(); };
    std::printf("median rates: memchr %.0f MB/s, scan %.1f MB/s, scan and rewrite %.1f MB/s\n", rate(memchrPass),
                rate(scanPass), rate(rewritePass));
    std::printf("CPU median rates: scan %.1f MB/s, scan and rewrite %.1f MB/s\n", 1e3 / scanPass.MedianCpu(),
                1e3 / rewritePass.MedianCpu());
    std::printf("page of 50,000 links: rewrite %.2fx the scan; rewrite of 50,000 links %.2fx that of 10,000 (wall "
                "medians; CPU medians %.2fx and %.2fx)\n",
                largeRewrite.MedianWall() / largeScan.MedianWall(),
                largeRewrite.MedianWall() / smallRewrite.MedianWall(), largeRewrite.MedianCpu() / largeScan.MedianCpu(),
                largeRewrite.MedianCpu() / smallRewrite.MedianCpu());
    std::printf("check: every round's links and pages equal the reference pass (in place, one message per link)\n");
    return 0;
}
