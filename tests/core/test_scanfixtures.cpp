// Fixture pages: the exact links each reports, its golden rewritten form, and the round trip of
// rewriting and re-linking (byte-identical pages, every address recovered from its marker).
#include "tests/core/scanharness.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using scantest::Found;
using scantest::RunScan;

namespace
{

const char* const kPages[] = {"site", "applets", "scripts", "frames", "messy"};

std::string Fixture(const std::string& file)
{
    return quarntest::ReadFile(quarntest::FixturePath("core/fixtures/pages/" + file));
}

CUrl PageAddress(const std::string& name)
{
    return scantest::Base(("http://www.example.test/dir/" + name + ".html").c_str());
}

// "kind<TAB>address" lines.
std::vector<Found> ReadLinks(const std::string& text)
{
    std::vector<Found> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        out.push_back({std::stoi(line.substr(0, tab)), line.substr(tab + 1)});
    }
    return out;
}

// The site's answers without client maps, so that a re-link meets the same links as the rewrite.
bool NoMapAnswer(const CLinkInfo& link, std::string& r)
{
    return link.kind != LINK_SERVER_MAP && scantest::SiteAnswer(link, r);
}

std::vector<Found> Without(std::vector<Found> links, int kind)
{
    std::vector<Found> out;
    for (const Found& f : links)
        if (f.kind != kind)
            out.push_back(f);
    return out;
}

TEST(ScanFixtures, ReportExactlyTheirLinks)
{
    for (const char* name : kPages) {
        std::string page = Fixture(std::string(name) + ".html");
        ASSERT_FALSE(page.empty()) << name;
        std::vector<Found> expected = ReadLinks(Fixture(std::string(name) + ".links"));
        ASSERT_FALSE(expected.empty()) << name;
        EXPECT_EQ(RunScan(page, PageAddress(name), false, false, nullptr).links, expected) << name;
        // Reporting alone never changes the page (the inserted code base aside, nothing is written).
        std::string scanned = RunScan(page, PageAddress(name), false, false, scantest::SiteAnswer).page;
        if (std::string(name) != "applets") {
            EXPECT_EQ(scanned, page) << name;
        }
    }
}

TEST(ScanFixtures, RewriteToTheirGoldenPages)
{
    for (const char* name : kPages) {
        std::string page = Fixture(std::string(name) + ".html");
        std::string golden = Fixture(std::string(name) + ".rewritten.html");
        ASSERT_FALSE(golden.empty()) << name;
        auto r = RunScan(page, PageAddress(name), true, false, scantest::SiteAnswer);
        EXPECT_EQ(r.page, golden) << name;
        // The rewrite reports what the plain scan reports.
        EXPECT_EQ(r.links, ReadLinks(Fixture(std::string(name) + ".links"))) << name;
    }
}

TEST(ScanFixtures, RelinkIsByteIdenticalAndRecoversEveryAddress)
{
    for (const char* name : kPages) {
        std::string page = Fixture(std::string(name) + ".html");
        auto first = RunScan(page, PageAddress(name), true, false, NoMapAnswer);
        auto second = RunScan(first.page, PageAddress(name), true, true, NoMapAnswer);
        EXPECT_EQ(second.page, first.page) << name;
        // The disabled base is no link any more; every other address comes back from its marker.
        EXPECT_EQ(second.links, Without(first.links, LINK_BASE)) << name;
        auto third = RunScan(second.page, PageAddress(name), true, true, NoMapAnswer);
        EXPECT_EQ(third.page, second.page) << name;
    }
}

TEST(ScanFixtures, GoldenPagesSettleAfterOneRelink)
{
    // A client map's areas are links of their own: the first re-link rewrites them, then nothing moves.
    for (const char* name : kPages) {
        std::string golden = Fixture(std::string(name) + ".rewritten.html");
        std::string once = RunScan(golden, PageAddress(name), true, true, scantest::SiteAnswer).page;
        std::string twice = RunScan(once, PageAddress(name), true, true, scantest::SiteAnswer).page;
        EXPECT_EQ(twice, once) << name;
    }
}

// Runs of links in one message and one message per link meet the same links, each with the same
// script-link flag, and leave the same page, in every mode: over the fixtures, a page of more
// links than one run carries, applets whose resources take the index given to their class, and a
// link that the rewrite of another drops.
TEST(ScanFixtures, RunsOfLinksAnswerAsSingleLinks)
{
    std::vector<std::pair<std::string, std::string>> pages;
    for (const char* name : kPages)
        pages.push_back({name, Fixture(std::string(name) + ".html")});
    std::string many;
    for (int i = 0; i < 3 * CHtmlScanner::kMaxLinksPerMessage + 7; ++i)
        many += "<a href=p" + std::to_string(i) + ".html><img src=i" + std::to_string(i % 9) + ".gif>";
    pages.push_back({"many", many});
    std::string applets;
    for (int i = 0; i < 2 * CHtmlScanner::kMaxLinksPerMessage; ++i)
        applets += "<applet code=A" + std::to_string(i) + "><resource src=r" + std::to_string(i) + "></applet>";
    pages.push_back({"applets with resources", applets});
    pages.push_back({"dropped inside a marker", "<a href=x kvdabs='http://m.test/ src=y.gif'><img src=z.gif>"});
    for (const auto& page : pages) {
        CUrl base = PageAddress("page");
        for (int mode = 0; mode < 3; ++mode) {
            bool rewrite = mode > 0, relink = mode == 2;
            auto runs =
                RunScan(page.second, base, rewrite, relink, scantest::SiteAnswer, true, 7, scantest::Delivery::Batches);
            auto singles =
                RunScan(page.second, base, rewrite, relink, scantest::SiteAnswer, true, 7, scantest::Delivery::Singles);
            EXPECT_EQ(runs.links, singles.links) << page.first << " mode " << mode;
            EXPECT_EQ(runs.fromScript, singles.fromScript) << page.first << " mode " << mode;
            EXPECT_EQ(runs.page, singles.page) << page.first << " mode " << mode;
        }
    }
    // Each resource inside an applet was preset with its own applet's index.
    std::vector<LONG> presets;
    int code = 0;
    HWND target = CreateMessageTarget([&](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg != WM_SCAN_LINKS)
            return 0;
        return AnswerLinkBatch(wParam, lParam, [&](WPARAM w, LPARAM) -> LRESULT {
            CLinkInfo* info = reinterpret_cast<CLinkInfo*>(w);
            if (info->kind == LINK_APPLET_CODE)
                info->addressIndex = 1000 + code++;
            if (info->kind == LINK_APPLET_RESOURCE)
                presets.push_back(info->addressIndex);
            return 0;
        });
    });
    CBuf text(applets.data(), static_cast<int>(applets.size()));
    CHtmlScanner scanner(text, CNotifyTarget(WM_SCAN_LINKS, target), PageAddress("page"), 1, false, false, false);
    scanner.Scan();
    DestroyMessageTarget(target);
    ASSERT_EQ(presets.size(), static_cast<size_t>(2 * CHtmlScanner::kMaxLinksPerMessage));
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ(presets[i], static_cast<LONG>(1000 + i)) << i;
}

} // namespace
