// ctest-label: thread
// Threaded scans: links and the end of each scan reach a message target on the test's thread,
// WM_SCAN_DONE once per scan, with the rewritten page taken before the scanner goes.
#include "tests/core/scanharness.h"
#include "tests/support/testenv.h"

#include "platform/thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

const char* const kPages[] = {"site", "applets", "scripts", "frames", "messy"};

// Runs the outermost event loop until done() holds or the time is up.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QEventLoop loop;
    QTimer check;
    auto start = std::chrono::steady_clock::now();
    QObject::connect(&check, &QTimer::timeout, [&]() {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (done() || ms.count() > timeoutMs)
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
    return done();
}

struct ScanRecord {
    std::vector<scantest::Found> links;
    std::vector<bool> fromScript;
    std::string page;
    int done = 0;
    bool onOwnThread = true;
};

// Every fixture three times over, all at once, to one target on the test's thread: with one
// message per link, or with runs of links per message (as a run's main window takes them).
class ScanThread : public ::testing::TestWithParam<UINT>
{
};

TEST_P(ScanThread, ManyScansReportToOneTargetAndEndOnce)
{
    const UINT message = GetParam();
    std::thread::id self = std::this_thread::get_id();
    std::map<LONG, ScanRecord> records;
    int doneMessages = 0;
    int linkMessages = 0;
    auto one = [&](WPARAM wParam, LPARAM lParam) -> LRESULT {
        CLinkInfo* info = reinterpret_cast<CLinkInfo*>(wParam);
        LONG index = *reinterpret_cast<LONG*>(lParam);
        ScanRecord& r = records[index];
        r.onOwnThread = r.onOwnThread && std::this_thread::get_id() == self;
        r.links.push_back({info->kind, scantest::Text(info->address.GetText())});
        r.fromScript.push_back(info->scanner && info->scanner->IsReportingScriptLink());
        std::string text;
        bool rewrite = scantest::SiteAnswer(*info, text);
        info->replacement.Empty();
        info->replacement.AppendBytes(text.data(), static_cast<int>(text.size()));
        return rewrite ? 1 : 0;
    };
    HWND target = CreateMessageTarget([&](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_SCAN_LINK || msg == WM_SCAN_LINKS)
            ++linkMessages;
        if (msg == WM_SCAN_LINK && message == WM_SCAN_LINK)
            return one(wParam, lParam);
        if (msg == WM_SCAN_LINKS && message == WM_SCAN_LINKS)
            return AnswerLinkBatch(wParam, lParam, one);
        if (msg == WM_SCAN_DONE) {
            CHtmlScanner* scanner = reinterpret_cast<CHtmlScanner*>(wParam);
            ScanRecord& r = records[scanner->GetPageIndex()];
            r.onOwnThread = r.onOwnThread && std::this_thread::get_id() == self;
            ++r.done;
            ++doneMessages;
            r.page = scantest::Text(scanner->GetPage()); // taken before the worker deletes it
            return 0;
        }
        return 0;
    });
    ASSERT_NE(target, 0u);

    // Rewriting with store, plain reports without.
    std::vector<std::string> pages;
    for (const char* name : kPages)
        pages.push_back(
            quarntest::ReadFile(quarntest::FixturePath(std::string("core/fixtures/pages/") + name + ".html")));
    const int rounds = 3;
    int started = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < pages.size(); ++i) {
            LONG index = static_cast<LONG>(round * 100 + i);
            CBuf page(pages[i].data(), static_cast<int>(pages[i].size()));
            bool store = round != 1;
            ASSERT_TRUE(StartHtmlScanThread(
                page, CNotifyTarget(message, target),
                scantest::Base(("http://www.example.test/dir/" + std::string(kPages[i]) + ".html").c_str()), index,
                true, false, store, true));
            EXPECT_TRUE(page.IsEmpty()); // the scanner took the page over
            ++started;
        }
    }
    ASSERT_TRUE(RunLoopUntil([&] { return doneMessages == started; }));
    ASSERT_TRUE(WaitForWorkerThreads(10000));
    // Nothing more arrives once every scan has ended.
    RunLoopUntil([] { return false; }, 100);
    EXPECT_EQ(doneMessages, started);

    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < pages.size(); ++i) {
            LONG index = static_cast<LONG>(round * 100 + i);
            const ScanRecord& r = records[index];
            std::string name = kPages[i];
            EXPECT_EQ(r.done, 1) << name << " round " << round;
            EXPECT_TRUE(r.onOwnThread) << name;
            auto inPlace =
                scantest::RunScan(pages[i], scantest::Base(("http://www.example.test/dir/" + name + ".html").c_str()),
                                  true, false, scantest::SiteAnswer);
            EXPECT_EQ(r.links, inPlace.links) << name << " round " << round;
            EXPECT_EQ(r.fromScript, inPlace.fromScript) << name << " round " << round;
            if (round == 1) {
                // Without store the page is only explored: rewriting and re-linking are off (the
                // code base an applet lacks is still put in).
                if (name != "applets") {
                    EXPECT_EQ(r.page, pages[i]) << name;
                }
            } else {
                EXPECT_EQ(r.page, quarntest::ReadFile(
                                      quarntest::FixturePath("core/fixtures/pages/" + name + ".rewritten.html")))
                    << name;
            }
        }
    }
    size_t links = 0;
    for (const auto& entry : records)
        links += entry.second.links.size();
    // Runs carry a page's links in far fewer messages than one per link.
    if (message == WM_SCAN_LINKS) {
        EXPECT_LT(static_cast<size_t>(linkMessages), links / 4) << links << " links";
    } else {
        EXPECT_EQ(static_cast<size_t>(linkMessages), links);
    }
    DestroyMessageTarget(target);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, ScanThread, ::testing::Values(WM_SCAN_LINK, WM_SCAN_LINKS),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             return info.param == WM_SCAN_LINK ? "OneMessagePerLink" : "RunsOfLinks";
                         });

TEST(ScanThreadEnd, ScanToAGoneTargetStillEnds)
{
    HWND target = CreateMessageTarget([](UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    ASSERT_TRUE(DestroyMessageTarget(target));
    for (UINT message : {WM_SCAN_LINK, WM_SCAN_LINKS}) {
        CBuf page("<a href=a.html><img src=b.gif>");
        ASSERT_TRUE(StartHtmlScanThread(page, CNotifyTarget(message, target), scantest::Base("http://h.test/"), 1, true,
                                        false, true, true));
        // Sends to a handle that names no target return 0 at once; the worker ends and frees its scanner.
        EXPECT_TRUE(WaitForWorkerThreads(10000));
    }
}

} // namespace
