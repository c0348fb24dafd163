// The gateways of a whole project worked out at once: the same answers as each record's own walk
// over random databases (referrers later than the record, dangling ones, placeholders, loops,
// every boundary mode, starting addresses that name no root), the tops that no starting address
// names attached first, and the tree of a 60,000-page chain built from a saved project.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "project/admission.h"
#include "project/chaincache.h"
#include "project/quarndoc.h"
#include "project/startaddr.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"

using namespace docfake;

namespace
{

const char* const kHosts[] = {"a.example", "www.a.example", "b.example", "c.other"};

int AddRecord(CAddrDb& db, const std::string& text, WORD referrer)
{
    CUrl url(text.c_str(), theDefaultUrl, false);
    bool isNew = false;
    return db.Add(url, 1, referrer, &isNew);
}

// A database of n records with random hosts, statuses and referrers: most referrers earlier
// records, some later ones (placeholders met again take a new referrer), roots, referrers outside
// the table. Referrers follow a random order of the records, so the chains loop only when asked.
void BuildRandom(CAddrDb& db, std::mt19937& rng, int n, bool loops)
{
    auto pick = [&](int bound) { return static_cast<int>(rng() % static_cast<unsigned>(bound)); };
    for (int i = 0; i < n; ++i) {
        std::string text = std::string("http://") + kHosts[pick(4)] + "/p" + std::to_string(i) + ".html";
        ASSERT_EQ(i, AddRecord(db, text, ADDR_NONE));
    }
    // order[k]: the record at rank k; a record's referrer has a lower rank. Mostly in index order,
    // with some records moved to a random place.
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        const size_t at = pick(8) == 0 ? static_cast<size_t>(pick(static_cast<int>(order.size()) + 1)) : order.size();
        order.insert(order.begin() + static_cast<long>(at), i);
    }
    for (int k = 0; k < n; ++k) {
        CAddrRec* rec = db.GetRecord(order[static_cast<size_t>(k)]);
        const int kind = pick(20);
        WORD referrer = ADDR_NONE;
        if (kind == 3)
            referrer = static_cast<WORD>(n + 5); // outside the table
        else if (kind > 3 && k > 0)
            referrer = static_cast<WORD>(order[static_cast<size_t>(pick(k))]);
        rec->SetReferrerIndex(referrer);
        rec->SetStatus(pick(10) == 0 ? STATUS_PLACEHOLDER : 200);
    }
    if (loops && n > 10) {
        db.GetRecord(5)->SetReferrerIndex(7);
        db.GetRecord(7)->SetReferrerIndex(5);
        db.GetRecord(9)->SetReferrerIndex(9);
    }
    // Starting addresses: some name roots, one names nothing that is a root.
    for (int i = 0, made = 0; i < n && made < 3; ++i) {
        if (db.GetRecord(i)->IsRoot()) {
            db.StartAddrs().Add(CStartAddr(0, static_cast<BYTE>(pick(8)), "", "", "", 3, 0, static_cast<DWORD>(i)));
            ++made;
        }
    }
    db.StartAddrs().Add(CStartAddr(0, 5, "", "", "", 3, 0, static_cast<DWORD>(n - 1)));
}

std::vector<WORD> Referrers(CAddrDb& db)
{
    std::vector<WORD> out;
    for (int i = 0; i < db.GetRecordCount(); ++i)
        out.push_back(db.GetRecord(i)->GetReferrerIndex());
    return out;
}

} // namespace

TEST(ChainCache, SameAnswersAsEachRecordsOwnWalk)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        CAddrDb db;
        CActiveAddrDb active(db);
        const bool loops = seed % 4 == 0;
        BuildRandom(db, rng, 200 + static_cast<int>(seed) * 7, loops);
        CChainCache cache(db);
        cache.AttachUnnamedTops();
        const std::vector<WORD> attached = Referrers(db);
        for (int i = 0; i < db.GetRecordCount(); ++i) {
            const CAddrRec& rec = *db.GetRecord(i);
            ASSERT_EQ(admission::GetGateway(db, rec), cache.GetGateway(rec)) << "seed " << seed << " record " << i;
            ASSERT_EQ(admission::IsExternal(db, rec), cache.IsExternal(rec)) << "seed " << seed << " record " << i;
        }
        // After the tops were attached, no look-up changes a referrer any more (a loop may still
        // be broken by its own look-up, as it would be without the cache).
        if (!loops) {
            EXPECT_EQ(attached, Referrers(db)) << "seed " << seed;
        }
    }
}

TEST(ChainCache, TopsThatNoStartingAddressNamesAreAttachedFirst)
{
    CAddrDb db;
    CActiveAddrDb active(db);
    const int first = AddRecord(db, "http://one.example/", ADDR_NONE);
    const int second = AddRecord(db, "http://two.example/", ADDR_NONE);
    const int dangling = AddRecord(db, "http://three.example/x.html", ADDR_NONE);
    db.GetRecord(dangling)->SetReferrerIndex(900);
    db.StartAddrs().Add(CStartAddr(0, 0, "", "", "", 3, 0, static_cast<DWORD>(first)));
    CChainCache cache(db);
    cache.AttachUnnamedTops();
    EXPECT_EQ(ADDR_NONE, db.GetRecord(first)->GetReferrerIndex());
    EXPECT_EQ(first, db.GetRecord(second)->GetReferrerIndex());
    EXPECT_EQ(first, db.GetRecord(dangling)->GetReferrerIndex());
    EXPECT_TRUE(cache.IsExternal(*db.GetRecord(second))); // another server than its new referrer
    EXPECT_EQ(db.GetRecord(first), cache.GetGateway(*db.GetRecord(second)));
}

// A saved project whose second root no starting address names: loading puts it below the first
// starting address at once (its first look-up would attach it, and the next load would show it
// there), with its own page below it.
TEST(ChainCache, LoadedTreeShowsAnUnnamedRootBelowTheFirstStartingAddress)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("two.kvd");
    int first, second, page;
    {
        FakeDoc d;
        first = AddRecord(d.doc.m_db, "http://one.example/", ADDR_NONE);
        second = AddRecord(d.doc.m_db, "http://two.example/", ADDR_NONE);
        page = AddRecord(d.doc.m_db, "http://two.example/p.html", static_cast<WORD>(second));
        for (int i : {first, second, page}) {
            d.doc.m_db.GetRecord(i)->SetStatus(200);
            d.doc.m_db.GetRecord(i)->SetTypeNumber(1);
        }
        d.doc.m_db.StartAddrs().Add(CStartAddr(0, 0, "", "", "", 3, 0, static_cast<DWORD>(first)));
        ASSERT_TRUE(d.doc.OnSaveDocument(path.c_str()));
    }
    FakeDoc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    ASSERT_NE(nullptr, d.tree.Find(second));
    EXPECT_EQ(-1, d.tree.Find(first)->parent);
    EXPECT_EQ(first, d.tree.Find(second)->parent);
    EXPECT_EQ(second, d.tree.Find(page)->parent); // the other server is a gateway
}

// A site sixty thousand pages deep (a long run of "next page" links), saved and loaded: every
// page goes under the root, each shown once.
TEST(ChainCache, DeepChainOfSixtyThousandPagesLoadsIntoTheTree)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("deep.kvd");
    const int depth = 60000;
    {
        FakeDoc d;
        CActiveAddrDb active(d.doc.m_db);
        int prev = AddRecord(d.doc.m_db, "http://deep.example/", ADDR_NONE);
        d.doc.m_db.StartAddrs().Add(CStartAddr(0, 0, "", "", "", 3, 0, 0));
        for (int i = 1; i < depth; ++i)
            prev =
                AddRecord(d.doc.m_db, "http://deep.example/p" + std::to_string(i) + ".html", static_cast<WORD>(prev));
        for (int i = 0; i < depth; ++i) {
            d.doc.m_db.GetRecord(i)->SetStatus(200);
            d.doc.m_db.GetRecord(i)->SetTypeNumber(1);
        }
        ASSERT_TRUE(d.doc.OnSaveDocument(path.c_str()));
    }
    FakeDoc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(static_cast<size_t>(depth), d.tree.items.size());
    EXPECT_EQ(-1, d.tree.items[0].parent);
    for (int i = 1; i < depth; ++i)
        ASSERT_EQ(0, d.tree.items[static_cast<size_t>(i)].parent) << i;
}
