// The database's archive form against files built byte by byte from the record layouts, the
// version-dependent tail, and the checks that refuse damaged data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "project/addrdb.h"
#include "project/settings.h"
#include "tests/core/memarchive.h"

using coretest::Loaded;
using coretest::Stored;
using coretest::U32;

namespace
{

// Masking to the low byte lets U16 pass a shifted value without masking it first.
std::string U8(unsigned v)
{
    return std::string(1, static_cast<char>(v & 0xFF));
}

// Low byte first, as the file stores its numbers: 0x1234 becomes 34 12.
std::string U16(unsigned v)
{
    return U8(v) + U8(v >> 8);
}

// A pool is the count of its texts, the size of its characters and then the characters, each text
// with its NUL. {"/", "/img/"} gives 2, then 2 + 6 = 8, then those 8 bytes.
std::string Pool(const std::vector<std::string>& texts)
{
    std::string chars;
    for (const std::string& t : texts)
        chars += t + std::string(1, '\0');
    return U32(static_cast<uint32_t>(texts.size())) + U32(static_cast<uint32_t>(chars.size())) + chars;
}

// A text as long as the width fills the field with no NUL left, which the damaged-file cases use
// on purpose; a longer one is cut.
std::string Padded(const std::string& text, size_t width)
{
    std::string s = text;
    s.resize(width, '\0');
    return s;
}

// One address record, field by field in the order of the layout.
struct Rec {
    // The defaults describe a plain http record on port 80. Referrer and redirect start as 0xFFFF,
    // the value for "none", since 0 would name the first record.
    unsigned scheme = 1, host = 0, path = 0, file = 0, port = 80, kind = 1, referrer = 0xFFFF;
    int32_t local = 0;
    unsigned status = 0, type = 0;
    int32_t size = 0;
    uint32_t retrieved = 0, reserved = 0;
    unsigned transfer = 0, children = 0, redirect = 0xFFFF;
    uint32_t serverTime = 0, flags = 0;

    // The fields have no padding: 12 bytes up to the referrer, the local-file number at 12, status
    // at 16, type at 18, size at 20, redirect at 36, server time at 38 and flags at 42, 46 bytes
    // in all. The size check is EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::string Bytes() const
    {
        std::string b = U8(scheme) + U16(host) + U16(path) + U16(file) + U16(port) + U8(kind) + U16(referrer) +
                        U32(static_cast<uint32_t>(local)) + U16(status) + U16(type) + U32(static_cast<uint32_t>(size)) +
                        U32(retrieved) + U32(reserved) + U16(transfer) + U16(children) + U16(redirect) +
                        U32(serverTime) + U32(flags);
        EXPECT_EQ(b.size(), 46u);
        return b;
    }
};

struct Start {
    unsigned boundary = 0;
    uint32_t index = 0;
    std::string account, password, title;
    unsigned depth = 3, external = 0;
    uint32_t lastRun = 0;

    // The fields take 1 + 1 + 4 bytes, texts of 64, 64 and 128, two 16-bit depths, the last run
    // and 120 zero bytes, 390 together. A field added here without shortening the zeros would
    // shift every entry after it.
    std::string Bytes() const
    {
        std::string b = U8(0) + U8(boundary) + U32(index) + Padded(account, 64) + Padded(password, 64) +
                        Padded(title, 128) + U16(depth) + U16(external) + U32(lastRun) + std::string(120, '\0');
        EXPECT_EQ(b.size(), 390u);
        return b;
    }
};

// A database as a file holds it, built from parts that tests change one at a time.
struct Fixture {
    // The default parts form a valid file, so a test that changes one of them knows what caused a
    // refusal. The numbers in the records must stay inside these lists: 1 server, 2 directories, 4
    // files and 5 types.
    std::vector<std::string> hosts{"example.com"};
    std::vector<std::string> paths{"/", "/img/"};
    long long pathCount = -1; // the directory pool's stored count when not -1
    std::vector<std::string> files{"", "index.htm", "logo.gif", "map"};
    std::vector<std::string> types{"unknown", "text/html", "text/plain", "image/jpeg", "image/gif"};
    // The length is given because the text holds its own NUL: 7 characters and the NUL make 8
    // bytes. Without it the string would end before the NUL.
    std::string maps = std::string("<map 1>\0", 8);
    std::vector<Start> starts;
    std::vector<Rec> recs;
    std::vector<uint32_t> names{0x10, 0x20};
    // A pair map is a count followed by key and value: one pair here, 1 -> 2.
    std::string pairs = U32(1) + U32(1) + U32(2);
    std::string reversePairs = U32(0);
    // One pattern set: the count 1, id 0, then two texts with a length byte in front, "abc" and an
    // empty one.
    std::string patternSets = U32(1) + U32(0) + std::string(1, '\x03') + "abc" + std::string(1, '\0');

    Fixture()
    {
        Start s;
        s.boundary = 2;
        s.account = "acc";
        s.password = "pw";
        s.title = "Home";
        s.external = 1;
        s.lastRun = 0x5F000000;
        starts.push_back(s);
        Rec r0;
        r0.file = 1;
        r0.local = 5;
        r0.status = 200;
        r0.type = 1;
        r0.size = 1234;
        r0.retrieved = 0x60000000;
        r0.transfer = 3;
        r0.children = 2;
        r0.serverTime = 0x5E000000;
        r0.flags = AF_DISABLED;
        Rec r1;
        r1.path = 1;
        r1.file = 2;
        r1.kind = 2;
        r1.referrer = 0;
        // Any number but 0 means a local file, negative ones too. r0 with 5 and r1 with -1
        // therefore give the two names of a rebuilt name set, and r2, left at 0, gives none.
        r1.local = -1;
        r1.status = 200;
        r1.type = 4;
        r1.size = 99;
        r1.flags = AF_NO_KEYWORDS;
        Rec r2;
        r2.file = 3;
        r2.kind = 11;
        r2.referrer = 0;
        r2.redirect = 0; // map-text entry 0
        recs = {r0, r1, r2};
    }

    // Everything up to the record table, which is a whole file for the tag 0xBABECAFE.
    std::string Head() const
    {
        std::string dirs = Pool(paths);
        // Overwrites only the stored count, the first four bytes of the pool. Size and characters
        // stay as they were, so count and content disagree.
        if (pathCount >= 0)
            dirs.replace(0, 4, U32(static_cast<uint32_t>(pathCount)));
        std::string b = Pool(hosts) + dirs + Pool(files) + Pool(types);
        b += U32(static_cast<uint32_t>(maps.size())) + maps;
        b += U32(static_cast<uint32_t>(starts.size()));
        for (const Start& s : starts)
            b += s.Bytes();
        b += U32(static_cast<uint32_t>(recs.size()));
        for (const Rec& r : recs)
            b += r.Bytes();
        return b;
    }
    // The values must ascend. The database does not refuse a set out of order but rebuilds it from
    // the records.
    std::string NameSet() const
    {
        std::string b = U32(static_cast<uint32_t>(names.size()));
        for (uint32_t v : names)
            b += U32(v);
        return b;
    }
    std::string Full() const { return Head() + NameSet() + pairs + reversePairs + patternSets; }
};

// Records the conversion window.
struct FakeHost : CAddrDbHost {
    int begun = 0;
    int ended = 0;
    void BeginConversion() override { ++begun; }
    // ended still has its old value in the comparison, so the first call compares 0 with begun - 1
    // = 0. An end without a beginning, or two beginnings in a row, fails here.
    void EndConversion() override { EXPECT_EQ(ended++, begun - 1); }
};

class AddrDbArchiveTest : public ::testing::Test
{
protected:
    // m_host is declared before m_db and so is destroyed after it; the database never holds a
    // pointer to a dead host.
    AddrDbArchiveTest() : m_previous(g_pActiveAddrDb)
    {
        g_pActiveAddrDb = &m_db;
        m_db.SetHost(&m_host);
    }
    ~AddrDbArchiveTest() override { g_pActiveAddrDb = m_previous; }

    // Loads the bytes; *left receives what stayed unread.
    bool Load(const std::string& bytes, DWORD version, unsigned long long* left = nullptr)
    {
        // ok stays false unless Serialize returns true. The count of unread bytes is kept apart
        // from it, since a load can succeed and still leave a tail unread.
        bool ok = false;
        unsigned long long rest = Loaded(bytes, [&](CArchive& ar) { ok = m_db.Serialize(ar, version); });
        if (left)
            *left = rest;
        return ok;
    }
    std::string Saved()
    {
        return Stored([&](CArchive& ar) { EXPECT_TRUE(m_db.Serialize(ar, 0xBABA1000)); });
    }
    // A refused load must leave the database as if newly built, not half filled: no records,
    // starting addresses or servers, and only the 2 seeded file names and 5 seeded types.
    void ExpectEmpty(const char* what)
    {
        EXPECT_EQ(m_db.GetRecordCount(), 0) << what;
        EXPECT_EQ(m_db.StartAddrs().GetCount(), 0) << what;
        EXPECT_EQ(m_db.Hosts().GetCount(), 0) << what;
        EXPECT_EQ(m_db.Files().GetCount(), 2) << what;
        EXPECT_EQ(m_db.Types().GetCount(), 5) << what;
    }

    FakeHost m_host;
    CAddrDb m_db;
    CAddrDb* m_previous;
};

} // namespace

TEST_F(AddrDbArchiveTest, CurrentFormatFieldByField)
{
    Fixture f;
    std::string bytes = f.Full();
    // Starts at 1 so that the check for 0 unread bytes cannot pass by accident.
    unsigned long long left = 1;
    ASSERT_TRUE(Load(bytes, 0xBABA1000, &left));
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(m_db.GetRecordCount(), 3);
    const CAddrRec* r0 = m_db.GetRecord(0);
    EXPECT_EQ(r0->GetScheme(), SCHEME_HTTP);
    EXPECT_EQ(r0->GetPort(), 80);
    EXPECT_EQ(r0->GetReferrerIndex(), ADDR_NONE);
    EXPECT_EQ(r0->GetLocalFile(), 5);
    EXPECT_EQ(r0->GetStatus(), 200);
    EXPECT_EQ(r0->GetTypeNumber(), 1);
    EXPECT_EQ(r0->GetSize(), 1234);
    EXPECT_EQ(r0->GetRetrievalTime(), 0x60000000u);
    EXPECT_EQ(r0->GetTransferTime(), 3);
    EXPECT_EQ(r0->GetChildren(), 2);
    EXPECT_EQ(r0->GetRedirectIndex(), ADDR_NONE);
    EXPECT_EQ(r0->GetServerTime(), 0x5E000000u);
    EXPECT_EQ(r0->GetFlags(), static_cast<DWORD>(AF_DISABLED));
    EXPECT_STREQ(r0->GetTypeName(), "text/html");
    EXPECT_EQ(std::string(r0->GetUrlText().GetData(), r0->GetUrlText().GetLength()), "http://example.com/index.htm");
    const CAddrRec* r1 = m_db.GetRecord(1);
    EXPECT_EQ(r1->GetLocalFile(), -1);
    EXPECT_EQ(r1->GetLinkKind(), 2);
    EXPECT_EQ(r1->GetReferrerIndex(), 0);
    // Record 1 carries no disabled flag of its own. It is off because its referrer, record 0, was
    // stored with AF_DISABLED.
    EXPECT_FALSE(r1->IsEnabled());
    EXPECT_EQ(m_db.GetRecord(2)->GetLinkKind(), 11);

    const CStartAddr& s = m_db.StartAddrs()[0];
    EXPECT_EQ(s.GetBoundary(), 2);
    EXPECT_EQ(s.GetAddressIndex(), 0u);
    EXPECT_STREQ(s.GetAccount(), "acc");
    EXPECT_STREQ(s.GetPassword(), "pw");
    EXPECT_STREQ(s.GetTitle(), "Home");
    EXPECT_EQ(s.GetDepth(), 3);
    EXPECT_EQ(s.GetExternalDepth(), 1);
    EXPECT_EQ(s.GetLastRun(), 0x5F000000u);

    ASSERT_EQ(m_db.NameSet().GetCount(), 2);
    EXPECT_EQ(m_db.NameSet()[1], 0x20u);
    ASSERT_EQ(m_db.ReferrerToAddress().GetCount(), 1);
    EXPECT_EQ(m_db.ReferrerToAddress()[0].key, 1u);
    EXPECT_EQ(m_db.ReferrerToAddress()[0].value, 2u);
    ASSERT_EQ(m_db.PatternSets().GetCount(), 1);
    EXPECT_STREQ(m_db.PatternSets()[0].m_firstText, "abc");
    EXPECT_EQ(m_db.PatternSets()[0].m_firstList.GetCount(), 1) << "compiled on reading";
    // The stored name set was in order and could be used as read, so no conversion was announced
    // to the host.
    EXPECT_EQ(m_host.begun, 0);

    // Every record is found again by its own key.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_db.Records().FindOrInsert(*m_db.GetRecord(i), false), i);
    // Finds the record by text as well as by key, which needs both the pools and the record order
    // to be right after loading.
    EXPECT_EQ(m_db.Find(CUrl("http://example.com/img/logo.gif", theDefaultUrl, false)), 1);

    EXPECT_EQ(Saved(), bytes) << "saved back byte for byte";
}

// Saves a database built through Add, loads it into a second one and saves that again; equal bytes
// show that nothing is lost or reordered on the way.
TEST_F(AddrDbArchiveTest, RoundTripOfABuiltDatabase)
{
    char text[80];
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(text, sizeof text, "%s://s%d.example.com:%d/d%d/f%d.html?q=%d", i % 3 ? "http" : "https", i % 7,
                      8000 + i % 5, i % 40, i, i);
        CUrl url(text, theDefaultUrl, false);
        // Record i gets referrer i / 2, so 1 points to 0, and 2 and 3 point to 1. The referrer
        // always exists before the record that names it, as Add demands.
        ASSERT_EQ(m_db.Add(url, static_cast<BYTE>(1 + i % 20), i ? static_cast<WORD>(i / 2) : ADDR_NONE, nullptr), i);
    }
    m_db.StartAddrs().Add(CStartAddr(0, 3, "a", "b", "c", 4, 5, 0));
    // Asking for the pattern set creates it, so the file holds one that was not there before this
    // line.
    m_db.StartAddrs()[0].GetPatternSet()->m_secondText = "*.example.com";
    m_db.NameSet().Find(7, true);
    std::string first = Saved();
    CAddrDb other;
    bool ok = false;
    Loaded(first, [&](CArchive& ar) { ok = other.Serialize(ar, 0xBABA1000); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(Stored([&](CArchive& ar) { other.Serialize(ar, 0xBABA1000); }), first);
    // Records look up their texts in the active database, so Find on other needs it to be active.
    // The records of m_db can still be read meanwhile, because both databases hold the same texts
    // under the same numbers.
    g_pActiveAddrDb = &other;
    for (int i = 0; i < 3000; i += 97) {
        CBuf t = m_db.GetRecord(i)->GetUrl().GetText();
        EXPECT_EQ(other.Find(CUrl(t.GetText(), theDefaultUrl, false)), i);
    }
    // Set back before other goes out of scope, as the global would otherwise point at a destroyed
    // object.
    g_pActiveAddrDb = &m_db;
}

// One fixture is read under two older tags, each of which ends the database earlier; the tag alone
// decides how far reading goes.
TEST_F(AddrDbArchiveTest, OlderVersionsReadLess)
{
    Fixture f;
    // 0x0D0EE1ED: the name set, nothing after it.
    unsigned long long left = 0;
    // 12 bytes of pairs, 4 of the empty reverse map and 13 of pattern sets: 29 bytes that must be
    // left over.
    std::string tail = f.pairs + f.reversePairs + f.patternSets;
    ASSERT_TRUE(Load(f.Full(), 0x0D0EE1ED, &left));
    EXPECT_EQ(left, tail.size()) << "pair maps and pattern sets stay unread";
    EXPECT_EQ(m_db.NameSet().GetCount(), 2);
    EXPECT_EQ(m_db.ReferrerToAddress().GetCount(), 0);
    EXPECT_EQ(m_db.PatternSets().GetCount(), 0);
    EXPECT_EQ(m_host.begun, 0);

    // 0xBABECAFE: no name set; it is rebuilt from the local paths of the records that have a
    // local-file number, named under the default settings (flat, fixed extensions), lower-cased,
    // as CRC-32 values (the complement of the common CRC, as the set keeps them).
    ASSERT_TRUE(Load(f.Head(), 0xBABECAFE, &left));
    EXPECT_EQ(left, 0u);
    // The counters run on over both loads, so 1 here means that only the second load converted.
    EXPECT_EQ(m_host.begun, 1);
    EXPECT_EQ(m_host.ended, 1);
    ASSERT_EQ(m_db.NameSet().GetCount(), 2) << "the two records with a local-file number";
    EXPECT_GE(m_db.NameSet().Find(0xa726d97a), 0) << "index-4.htm (number 5)";
    EXPECT_GE(m_db.NameSet().Find(0x86106bb0), 0) << "fi000001.gif (number -1)";
}

TEST_F(AddrDbArchiveTest, NameSetRebuiltWithTheProjectSettings)
{
    Fixture f;
    CProjectSettings settings;
    settings.SetFlag(PS_REPLICATE_DIRS, true);
    bool ok = false;
    // The values are made from local paths, and those depend on the settings. With replicated
    // directories the server name becomes part of the path, so the same record gives 0xdf6c4daf
    // instead of 0xa726d97a.
    Loaded(f.Head(), [&](CArchive& ar) { ok = m_db.Serialize(ar, 0xBABECAFE, &settings); });
    ASSERT_TRUE(ok);
    EXPECT_GE(m_db.NameSet().Find(0xdf6c4daf), 0) << "example.com\\index-4.htm";
}

// A damaged set out of order is rebuilt from the records, and everything after it is still read:
// the pair maps and pattern sets survive into the next save.
TEST_F(AddrDbArchiveTest, NameSetOutOfOrderIsRebuiltAndTheRestRead)
{
    Fixture f;
    // Two valid values in descending order, which is the only damage in this file.
    f.names = {0x20, 0x10};
    unsigned long long left = 1;
    ASSERT_TRUE(Load(f.Full(), 0xBABA1000, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(m_host.begun, 1);
    ASSERT_EQ(m_db.NameSet().GetCount(), 2);
    EXPECT_GE(m_db.NameSet().Find(0xa726d97a), 0);
    EXPECT_GE(m_db.NameSet().Find(0x86106bb0), 0);
    ASSERT_EQ(m_db.ReferrerToAddress().GetCount(), 1);
    EXPECT_EQ(m_db.ReferrerToAddress()[0].key, 1u);
    EXPECT_EQ(m_db.ReferrerToAddress()[0].value, 2u);
    ASSERT_EQ(m_db.PatternSets().GetCount(), 1);
    EXPECT_STREQ(m_db.PatternSets()[0].m_firstText, "abc");

    Fixture expected;
    // The rebuilt values in ascending order. Apart from them the saved file must equal the
    // undamaged fixture.
    expected.names = {0x86106bb0, 0xa726d97a};
    EXPECT_EQ(Saved(), expected.Full()) << "saved with the rebuilt set and the pairs and patterns read";

    // A 0x0D0EE1ED file with its set out of order has nothing after the set to read.
    Fixture older;
    older.names = {0x20, 0x10};
    ASSERT_TRUE(Load(older.Head() + older.NameSet(), 0x0D0EE1ED, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(m_db.NameSet().GetCount(), 2);

    // Damaged pairs after a set out of order still make the file damaged.
    Fixture damaged;
    damaged.names = {0x20, 0x10};
    // Two pairs with the keys 5 and 1, out of order. Unlike the name set, pair maps cannot be
    // worked out from the records, so the load fails as a whole.
    damaged.pairs = U32(2) + U32(5) + U32(1) + U32(1) + U32(1);
    EXPECT_FALSE(Load(damaged.Full(), 0xBABA1000));
    ExpectEmpty("pairs out of order after a rebuilt set");
}

// Tries every length short of the full file, so that each field is cut at each of its bytes. All
// the loads go into one database, which also shows that a failed load does not disturb the next.
TEST_F(AddrDbArchiveTest, EveryCutOffFileIsRefused)
{
    Fixture f;
    std::string bytes = f.Full();
    for (size_t n = 0; n < bytes.size(); ++n) {
        Fixture fresh;
        ASSERT_FALSE(Load(bytes.substr(0, n), 0xBABA1000)) << n;
        ExpectEmpty("cut off");
    }
    // The shorter layout gets its own pass under its own tag, where the complete head would be
    // accepted.
    std::string head = f.Head();
    for (size_t n = 0; n < head.size(); ++n)
        ASSERT_FALSE(Load(head.substr(0, n), 0xBABECAFE)) << n;
}

TEST_F(AddrDbArchiveTest, DamagedDatabasesAreRefused)
{
    // Each case does one kind of damage. Most numbers are one past the last valid one, such as
    // type 5 of 5 types, which catches a check that is off by one. The last case states a text of
    // 9 bytes where 2 follow.
    struct Case {
        const char* what;
        void (*damage)(Fixture&);
    } cases[] = {
        {"server-name number", [](Fixture& f) { f.recs[1].host = 1; }},
        {"directory number", [](Fixture& f) { f.recs[1].path = 2; }},
        {"file-name number", [](Fixture& f) { f.recs[1].file = 4; }},
        {"content-type number", [](Fixture& f) { f.recs[1].type = 5; }},
        {"referrer", [](Fixture& f) { f.recs[1].referrer = 3; }},
        {"redirect",
         [](Fixture& f) {
             // The status is needed too: a redirect index is checked only where it has a meaning,
             // as the undamaged file at the end of this test shows with 0x1234.
             f.recs[0].status = 301;
             f.recs[0].redirect = 3;
         }},
        {"map text", [](Fixture& f) { f.recs[2].redirect = 1; }},
        {"starting-address index", [](Fixture& f) { f.starts[0].index = 3; }},
        {"referrer cycle",
         [](Fixture& f) {
             // Makes the chain 0 -> 2 -> 1 -> 0. Each index is valid on its own, so only a check
             // of whole chains can notice it.
             f.recs[0].referrer = 2;
             f.recs[2].referrer = 1;
             f.recs[1].referrer = 0;
         }},
        {"own referrer", [](Fixture& f) { f.recs[1].referrer = 1; }},
        {"title without NUL", [](Fixture& f) { f.starts[0].title = std::string(128, 't'); }},
        {"account without NUL", [](Fixture& f) { f.starts[0].account = std::string(64, 'a'); }},
        {"pool count too small", [](Fixture& f) { f.pathCount = 1; }},
        {"pool count too large", [](Fixture& f) { f.pathCount = 3; }},
        {"file-name seeds", [](Fixture& f) { f.files[1] = "default.htm"; }},
        {"content-type seeds", [](Fixture& f) { f.types[4] = "image/png"; }},
        {"content-type seeds missing",
         [](Fixture& f) {
             // Record 1 used type 4, which the shortened pool no longer has. Moving it to 1 leaves
             // the absent seeds as the only reason to refuse.
             f.types.resize(2);
             f.recs[1].type = 1;
         }},
        {"pair maps out of order", [](Fixture& f) { f.pairs = U32(2) + U32(5) + U32(1) + U32(4) + U32(1); }},
        {"pattern-set count", [](Fixture& f) { f.patternSets = U32(1000); }},
        {"pattern-set text", [](Fixture& f) { f.patternSets = U32(1) + U32(0) + std::string(1, '\x09') + "ab"; }},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that damage does not add up.
        Fixture f;
        c.damage(f);
        EXPECT_FALSE(Load(f.Full(), 0xBABA1000)) << c.what;
        ExpectEmpty(c.what);
    }
    // The same fixture undamaged, and with valid uses of the same fields, loads.
    Fixture good;
    // Here the same fields hold the largest valid values: of 3 records, index 2 is the last. This
    // shows that the cases above fail for their numbers and not because the fields are in use.
    good.recs[0].status = 301;
    good.recs[0].redirect = 2;
    good.recs[1].redirect = 0x1234; // no meaning for an ordinary record
    good.starts[0].index = 2;
    EXPECT_TRUE(Load(good.Full(), 0xBABA1000));
}

TEST_F(AddrDbArchiveTest, MoreRecordsThanSixteenBitIndexesRefused)
{
    Fixture f;
    // All these records are equal, so the second load also shows that repeated keys do not make a
    // file damaged.
    Rec plain;
    f.recs.assign(0x10000, plain); // index 0xFFFF would read as "none"
    EXPECT_FALSE(Load(f.Full(), 0xBABA1000));
    ExpectEmpty("65536 records");
    // 65535 records use the indexes 0 to 0xFFFE, which leaves 0xFFFF free to mean "none".
    f.recs.resize(0xFFFF);
    EXPECT_TRUE(Load(f.Full(), 0xBABA1000));
}

TEST_F(AddrDbArchiveTest, HostileCountsAllocateNothing)
{
    // Stays in scope for the whole test and so covers each load.
    coretest::AddressSpaceCap cap;
    Fixture f;
    // Ends with an empty map text, so the next number read is the count of starting addresses. The
    // second case puts 0 there to reach the count of records.
    std::string head = Pool(f.hosts) + Pool(f.paths) + Pool(f.files) + Pool(f.types) + U32(0);
    // Each count asks for far more than the bytes that follow could hold. It must be compared with
    // what is left in the file before memory is reserved for it.
    const std::string cases[] = {
        head + U32(0xFFFFFFFFu),          // starting addresses
        head + U32(0) + U32(0x7FFFFFFFu), // records
        Pool(f.hosts) + U32(0xFFFFFF00u) + U32(4) + std::string("a\0b\0", 4),
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(Load(bytes, 0xBABA1000));
        ExpectEmpty("hostile count");
    }
}

TEST_F(AddrDbArchiveTest, LoadedFlagsAndAccessorsStayBounded)
{
    // A chain that a damaged file could not bring in (it is refused), built in memory instead:
    // walks stop at the table size rather than loop.
    Fixture f;
    ASSERT_TRUE(Load(f.Full(), 0xBABA1000));
    for (int i : {0, 1}) {
        CAddrRec* r = m_db.GetRecord(i);
        // Set after loading, because the load itself would refuse such a cycle.
        r->SetReferrerIndex(static_cast<WORD>(1 - i)); // 0 -> 1 -> 0
        r->SetStatus(STATUS_PLACEHOLDER);              // neither is a root
        r->SetTypeNumber(4);                           // nor a page
        // Clears AF_DISABLED, which record 0 brought from the file. Otherwise IsEnabled could stop
        // at that flag and would not have to go round the loop.
        r->SetFlags(0);
    }
    EXPECT_FALSE(m_db.Validate());
    CAddrRec* r1 = m_db.GetRecord(1);
    CAddrRec* root = r1->GetRoot();
    // A loop has no true root, so either of its two records will do; what counts is that the call
    // returns.
    EXPECT_TRUE(root == m_db.GetRecord(0) || root == r1);
    EXPECT_TRUE(r1->IsEnabled());
    // Record 2 is not part of the loop, so the walk never meets it and can end only by its step
    // limit.
    EXPECT_FALSE(r1->IsDescendantOf(2));
    EXPECT_TRUE(r1->IsDescendantOf(0));
    EXPECT_FALSE(r1->IsListedUnder(2));
    // Record 2 still refers to 0, which now refers to 1. The walk enters the loop from outside and
    // finds 1 at the second step.
    EXPECT_TRUE(m_db.GetRecord(2)->IsDescendantOf(1));
}
