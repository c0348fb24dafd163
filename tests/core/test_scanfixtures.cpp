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

} // namespace
