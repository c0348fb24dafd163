// The address database: finding and adding addresses, the record accessors, and the record
// layouts read from bytes built by hand.
#include <gtest/gtest.h>

#include <string>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "project/addrdb.h"
#include "tests/core/memarchive.h"

using coretest::Stored;

namespace
{

// Returns by value, which suits Find. Add may change the address it is given (FragmentsAreDropped
// shows the fragment going), so callers of Add keep a named CUrl instead of passing this result
// directly.
CUrl Url(const char* text)
{
    return CUrl(text, theDefaultUrl, false);
}

// The data pointer can be null, and building a std::string from null is undefined, so "" takes its
// place; this needs the length to be 0 whenever the pointer is null. Passing the length keeps any
// NUL bytes inside the buffer.
std::string Text(const CBuf& buf)
{
    return std::string(buf.GetData() ? buf.GetData() : "", buf.GetLength());
}

// Records and starting addresses reach their pools and tables through the global g_pActiveAddrDb,
// so each test makes its own m_db the active one. The destructor body restores the earlier pointer
// before the members are destroyed, so the global never points at a dead database.
class AddrDbTest : public ::testing::Test
{
protected:
    AddrDbTest() : m_previous(g_pActiveAddrDb) { g_pActiveAddrDb = &m_db; }
    ~AddrDbTest() override { g_pActiveAddrDb = m_previous; }

    // With the default referrer ADDR_NONE the new record is a root. The result is the record's
    // index, whether added or found, or -1 when the address is refused.
    int Add(const char* text, BYTE kind = 1, WORD referrer = ADDR_NONE, bool* isNew = nullptr)
    {
        CUrl url = Url(text);
        return m_db.Add(url, kind, referrer, isNew);
    }
    // The whole database as bytes, so that two calls can be compared to prove that nothing changed
    // between them. ASSERT_TRUE leaves only the lambda, which returns void as the macro needs; a
    // string still comes back after a failure.
    std::string Saved()
    {
        return Stored([&](CArchive& ar) { ASSERT_TRUE(m_db.Serialize(ar, kVersion)); });
    }

    static const DWORD kVersion = 0xBABA1000;
    CAddrDb m_db;
    CAddrDb* m_previous;
};

} // namespace

// A new database is not empty: two file names and five content types are seeded. Their order
// matters, since records hold pool numbers: other tests set type 1 for text/html and 3 for
// image/jpeg.
TEST_F(AddrDbTest, SeededPools)
{
    EXPECT_EQ(m_db.Files().GetCount(), 2);
    // Interning a text that is already there gives its number and adds nothing, so the empty file
    // name stays number 0.
    EXPECT_EQ(m_db.Files().Intern(""), 0);
    EXPECT_EQ(m_db.Files().Find("index.htm"), 1);
    const char* types[] = {"unknown", "text/html", "text/plain", "image/jpeg", "image/gif"};
    ASSERT_EQ(m_db.Types().GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(m_db.Types().Get(i), types[i]);
    EXPECT_EQ(m_db.Hosts().GetCount(), 0);
    EXPECT_EQ(m_db.GetRecordCount(), 0);
    // The pools have different character steps; MoveToTakesEverything checks that the host pool's
    // step survives a move on both sides.
    EXPECT_EQ(m_db.Hosts().GetCharStep(), 2048u);
    EXPECT_EQ(m_db.Paths().GetCharStep(), 32768u);
    EXPECT_EQ(m_db.Files().GetCharStep(), 16384u);
    EXPECT_EQ(m_db.Types().GetCharStep(), 1024u);
}

// The texts differ from the first one in scheme, port, file, directory or server. The first pass
// must add them as records 0 to 6 in order of arrival; the second must find the same indexes
// again.
TEST_F(AddrDbTest, SchemeAndPortMakeDistinctKeys)
{
    const char* texts[] = {"http://example.com/a/b.html", "https://example.com/a/b.html",
                           "ftp://example.com/a/b.html",  "http://example.com:8080/a/b.html",
                           "http://example.com/a/c.html", "http://example.com/b/b.html",
                           "http://example.org/a/b.html"};
    int indices[7];
    for (int i = 0; i < 7; ++i) {
        // isNew starts with the opposite of the expected answer, here and in the second pass, so a
        // call that leaves it untouched fails the test.
        bool isNew = false;
        indices[i] = Add(texts[i], 1, ADDR_NONE, &isNew);
        EXPECT_EQ(indices[i], i) << texts[i];
        EXPECT_TRUE(isNew) << texts[i];
    }
    for (int i = 0; i < 7; ++i) {
        bool isNew = true;
        EXPECT_EQ(Add(texts[i], 1, ADDR_NONE, &isNew), indices[i]) << texts[i];
        EXPECT_FALSE(isNew) << texts[i];
        EXPECT_EQ(m_db.Find(Url(texts[i])), indices[i]) << texts[i];
        EXPECT_EQ(Text(m_db.GetRecord(i)->GetUrlText()), texts[i]);
    }
    EXPECT_EQ(m_db.GetRecordCount(), 7);
    EXPECT_EQ(m_db.Hosts().GetCount(), 2) << "each server name is kept once";
    // Port 81 shares server, directory and file with record 0 and differs in the port alone;
    // example.net is a server name that no record uses.
    EXPECT_EQ(m_db.Find(Url("http://example.com:81/a/b.html")), -1);
    EXPECT_EQ(m_db.Find(Url("http://example.net/a/b.html")), -1);
}

TEST_F(AddrDbTest, FragmentsAreDropped)
{
    // A named object, because the test also looks at what Add leaves in the caller's address.
    CUrl withFragment = Url("http://example.com/doc/page.html#part2");
    bool isNew = false;
    int first = m_db.Add(withFragment, 1, ADDR_NONE, &isNew);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(Text(withFragment.GetFile()), "page.html") << "the caller's address loses its fragment too";
    EXPECT_STREQ(m_db.GetRecord(first)->GetFileName(), "page.html");
    EXPECT_EQ(Add("http://example.com/doc/page.html", 1, ADDR_NONE, &isNew), first);
    EXPECT_FALSE(isNew);
    // The query belongs to the file name and is kept, while "#top" goes. Find must cut fragments
    // in the same way, or "#elsewhere" would not lead back to record 1.
    EXPECT_EQ(Add("https://example.com/doc/q?x=1#top"), 1);
    EXPECT_STREQ(m_db.GetRecord(1)->GetFileName(), "q?x=1");
    EXPECT_EQ(m_db.Find(Url("https://example.com/doc/q?x=1#elsewhere")), 1);
    // Only http and https: an ftp file name may hold "#".
    int ftp = Add("ftp://example.com/pub/a#b.txt");
    EXPECT_STREQ(m_db.GetRecord(ftp)->GetFileName(), "a#b.txt");
}

// Refusal must leave no trace: the counts at the end are those of a new database, with only the
// two seeded file names.
TEST_F(AddrDbTest, RefusedSchemesAddNothing)
{
    const char* refused[] = {"mailto:someone@example.com", "news:comp.lang.c"};
    for (const char* text : refused) {
        CUrl url = Url(text);
        // Makes sure the parser knows the scheme, so that the -1 below comes from the database and
        // not from an address that failed to parse.
        ASSERT_NE(url.GetScheme(), SCHEME_UNKNOWN) << text;
        EXPECT_EQ(m_db.Add(url, 1, ADDR_NONE, nullptr), -1) << text;
        EXPECT_EQ(m_db.Find(url), -1) << text;
    }
    // A default-constructed address covers the remaining case, a scheme that is not known at all.
    CUrl unknown;
    EXPECT_EQ(m_db.Add(unknown, 1, ADDR_NONE, nullptr), -1);
    EXPECT_EQ(m_db.Hosts().GetCount(), 0);
    EXPECT_EQ(m_db.Paths().GetCount(), 0);
    EXPECT_EQ(m_db.Files().GetCount(), 2);
    EXPECT_EQ(m_db.GetRecordCount(), 0);
}

// A placeholder keeps its index but counts as absent. Here records 0, 1 and 2 are root, page and
// hold; adding hold's address again returns 2 with isNew true, and status, referrer and link kind
// are set anew. Keeping the index leaves references to the record valid.
TEST_F(AddrDbTest, PlaceholdersArePromoted)
{
    int root = Add("http://example.com/");
    int page = Add("http://example.com/p.html", 1, static_cast<WORD>(root));
    int hold = Add("http://example.com/later.gif", 1, static_cast<WORD>(root));
    m_db.GetRecord(hold)->SetStatus(STATUS_PLACEHOLDER);
    EXPECT_EQ(m_db.Find(Url("http://example.com/later.gif")), -1) << "Find does not report placeholders";
    EXPECT_FALSE(m_db.GetRecord(hold)->IsRoot());
    // Taken before the promotion, because a newly added record would raise its referrer's count
    // while a promoted one must not.
    WORD childrenBefore = m_db.GetRecord(page)->GetChildren();
    bool isNew = false;
    EXPECT_EQ(Add("http://example.com/later.gif", 2, static_cast<WORD>(page), &isNew), hold);
    EXPECT_TRUE(isNew);
    const CAddrRec* rec = m_db.GetRecord(hold);
    EXPECT_EQ(rec->GetStatus(), 0);
    EXPECT_EQ(rec->GetReferrerIndex(), page);
    EXPECT_EQ(rec->GetLinkKind(), 2);
    EXPECT_EQ(m_db.GetRecord(page)->GetChildren(), childrenBefore) << "a promotion adds no child";
    EXPECT_EQ(m_db.Find(Url("http://example.com/later.gif")), hold);
}

// With root 0, a 1 and b 2, the chain is b -> a -> root. Promoting a with referrer b would give a
// -> b -> a, so the promotion goes through but a keeps referrer 0. Validate then confirms that the
// table is still consistent.
TEST_F(AddrDbTest, PromotionNeverClosesALoop)
{
    int root = Add("http://example.com/");
    int a = Add("http://example.com/a.html", 1, static_cast<WORD>(root));
    int b = Add("http://example.com/b.html", 1, static_cast<WORD>(a));
    m_db.GetRecord(a)->SetStatus(STATUS_PLACEHOLDER);
    bool isNew = false;
    // b lies below a: taking b as a's referrer would make a its own ancestor.
    EXPECT_EQ(Add("http://example.com/a.html", 1, static_cast<WORD>(b), &isNew), a);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(m_db.GetRecord(a)->GetReferrerIndex(), root);
    EXPECT_TRUE(m_db.Validate());
}

// Only an added record counts as a child: the third Add finds 1.html again, so the root has 2
// children after three calls.
TEST_F(AddrDbTest, ChildrenCountAndReferrers)
{
    int root = Add("http://example.com/");
    EXPECT_TRUE(m_db.GetRecord(root)->IsRoot());
    Add("http://example.com/1.html", 1, static_cast<WORD>(root));
    Add("http://example.com/2.html", 1, static_cast<WORD>(root));
    Add("http://example.com/1.html", 1, static_cast<WORD>(root)); // found, not added
    EXPECT_EQ(m_db.GetRecord(root)->GetChildren(), 2);
    // A referrer that is not yet a record would be saved into a file that no longer loads.
    EXPECT_EQ(Add("http://example.com/3.html", 1, 77), -1);
    EXPECT_EQ(m_db.GetRecordCount(), 3);
    // A new record must say "no redirect" with ADDR_NONE, since 0 is a valid index, that of the
    // first record.
    EXPECT_EQ(m_db.GetRecord(1)->GetRedirectIndex(), ADDR_NONE);
}

// Fills the table to its limit and checks that a refusal happens before any pool text or record is
// written, by comparing the saved bytes.
TEST_F(AddrDbTest, NothingChangesAtTheRecordCap)
{
    // Reserving up front spares the loop from growing the table again and again.
    m_db.Records().Reserve(CAddrDb::MAX_RECORDS);
    char text[64];
    for (int i = 0; i < CAddrDb::MAX_RECORDS; ++i) {
        // 50 server names and 700 directories are shared in turn, while the number in the file
        // name makes each address a new key; so record i is always the i-th address.
        std::snprintf(text, sizeof text, "http://h%d.example.com/d%d/f%d", i % 50, i % 700, i);
        ASSERT_EQ(Add(text), i);
    }
    std::string before = Saved();
    bool isNew = true;
    EXPECT_EQ(Add("http://new.example.com/new/new.html", 1, ADDR_NONE, &isNew), -1);
    EXPECT_FALSE(isNew);
    // Server and directory are known here and only the file name is new. This must be refused as
    // well, without its name entering the pool.
    EXPECT_EQ(Add("http://h1.example.com/d1/f-absent"), -1);
    EXPECT_EQ(Saved(), before) << "no pool text, no record";
    // A full table still answers for addresses it holds: i = 3 gave h3, d3 and f3.
    EXPECT_EQ(Add("http://h3.example.com/d3/f3", 1, ADDR_NONE, &isNew), 3);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(m_db.GetRecordCount(), CAddrDb::MAX_RECORDS);
}

// Here a pool is full instead of the record table. An address needs three pool texts, and if one
// cannot be numbered, the other two must not be left behind.
TEST_F(AddrDbTest, FullPoolRefusesWithoutTrace)
{
    char text[32];
    // Stops once the count is MAX_POOL_NUMBER + 1, that is when the numbers 0 to MAX_POOL_NUMBER
    // are all taken.
    for (int i = 0; m_db.Paths().GetCount() <= CAddrDb::MAX_POOL_NUMBER; ++i) {
        std::snprintf(text, sizeof text, "/%d/", i);
        m_db.Paths().Intern(text);
    }
    int hosts = m_db.Hosts().GetCount();
    EXPECT_EQ(Add("http://fresh.example.com/not-there/x"), -1);
    EXPECT_EQ(m_db.Hosts().GetCount(), hosts) << "the server name of a refused address is not kept";
    EXPECT_EQ(m_db.Files().Find("x"), -1);
    // "/7/" was interned by the loop above, so only the server name and file name are new, and
    // their pools have room. It becomes record 0, as the refused address left none.
    EXPECT_EQ(Add("http://fresh.example.com/7/x"), 0) << "a known directory still works";
}

// For link kinds 6 and 23 the dots before the class name turn into directories when the address is
// read. The stored file name keeps its dots, so changing the kind alone switches the same record
// between the two forms.
TEST_F(AddrDbTest, AppletClassNames)
{
    int page = Add("http://example.com/base/page.html");
    CUrl cls = Url("http://example.com/base/pkg1.pkg2.Viewer.class");
    int index = m_db.Add(cls, 6, static_cast<WORD>(page), nullptr);
    ASSERT_GE(index, 0);
    CUrl url = m_db.GetRecord(index)->GetUrl();
    EXPECT_EQ(Text(url.GetPath()), "/base/pkg1/pkg2/");
    EXPECT_EQ(Text(url.GetFile()), "Viewer.class");
    // The same name as an ordinary link stays a file name.
    m_db.GetRecord(index)->SetLinkKind(1);
    EXPECT_EQ(Text(m_db.GetRecord(index)->GetUrl().GetFile()), "pkg1.pkg2.Viewer.class");
    m_db.GetRecord(index)->SetLinkKind(23);
    EXPECT_EQ(Text(m_db.GetRecord(index)->GetUrlText()), "http://example.com/base/pkg1/pkg2/Viewer.class");
}

// The chain is c -> b -> a -> root, with indexes 3, 2, 1 and 0, and record 4 stands apart. The
// referrer walks start at a record and go upwards; a root is its own referrer, yet a record is not
// its own descendant.
TEST_F(AddrDbTest, ChainsOfReferrers)
{
    int root = Add("http://example.com/");
    int a = Add("http://example.com/a.html", 1, static_cast<WORD>(root));
    int b = Add("http://example.com/b.html", 1, static_cast<WORD>(a));
    int c = Add("http://example.com/c.gif", 2, static_cast<WORD>(b));
    int other = Add("http://other.example.com/");
    CAddrRec* rc = m_db.GetRecord(c);
    EXPECT_EQ(rc->GetRoot(), m_db.GetRecord(root));
    EXPECT_EQ(rc->GetReferrer(), m_db.GetRecord(b));
    EXPECT_EQ(m_db.GetRecord(root)->GetReferrer(), m_db.GetRecord(root));
    EXPECT_TRUE(rc->IsDescendantOf(root));
    EXPECT_TRUE(rc->IsDescendantOf(a));
    EXPECT_FALSE(rc->IsDescendantOf(c));
    EXPECT_FALSE(rc->IsDescendantOf(other));
    EXPECT_TRUE(rc->IsEnabled());
    m_db.GetRecord(root)->SetFlag(AF_DISABLED, true);
    EXPECT_FALSE(rc->IsEnabled()) << "disabled three levels up";
    EXPECT_TRUE(m_db.GetRecord(other)->IsEnabled());
    m_db.GetRecord(root)->SetFlag(AF_DISABLED, false);
    // Disabling acts downwards only: c, below b, is off, while a, above it, stays on.
    m_db.GetRecord(b)->SetFlag(AF_DISABLED, true);
    EXPECT_FALSE(rc->IsEnabled());
    EXPECT_TRUE(m_db.GetRecord(a)->IsEnabled());

    // Listing: pages show under their page only as frames or redirects; other files below any
    // chain of non-pages.
    for (int i : {a, b})
        m_db.GetRecord(i)->SetTypeNumber(1);
    EXPECT_TRUE(rc->IsListedUnder(b));
    EXPECT_FALSE(rc->IsListedUnder(a)) << "b is a page of its own";
    EXPECT_FALSE(m_db.GetRecord(b)->IsListedUnder(a));
    // Link kind 4 is what makes the page b show under a; its content type is unchanged.
    m_db.GetRecord(b)->SetLinkKind(4);
    EXPECT_TRUE(m_db.GetRecord(b)->IsListedUnder(a));
    EXPECT_FALSE(m_db.GetRecord(root)->IsListedUnder(root));
    m_db.GetRecord(b)->SetTypeNumber(3); // an image: its own files list under its referrer's node
    EXPECT_TRUE(rc->IsListedUnder(a));

    // The copy lies outside the table and so has no index, while the record it was made from still
    // answers with 3.
    CAddrRec copy = *rc;
    EXPECT_EQ(copy.GetIndex(), ADDR_NONE);
    EXPECT_EQ(rc->GetIndex(), c);
}

TEST_F(AddrDbTest, ContentClasses)
{
    int rec = Add("http://example.com/x");
    CAddrRec* r = m_db.GetRecord(rec);
    // pages is passed to GetContentClass, and disabled sets the record's own flag. The rows show
    // that case is ignored, that application types win over "zip" in the name (7, not 8), and that
    // text/css gets 0.
    struct Case {
        const char* type;
        bool pages;
        bool disabled;
        int expected;
    } cases[] = {
        {"text/html", true, false, 10},
        {"text/html", true, true, 11},
        {"text/html", false, false, 1},
        {"unknown", true, false, 0},
        {"image/gif", false, false, 4},
        {"Audio/x-wav", false, false, 5},
        {"video/mpeg", false, false, 6},
        {"APPLICATION/zip", false, false, 7},
        {"multipart/x-zip-compressed", false, false, 8},
        {"foo/zipped", false, false, 8},
        {"text/css", false, false, 0},
    };
    for (const Case& c : cases) {
        // Intern returns the seeded number for known types and adds the others, so each row works
        // whether or not its type is in the pool already.
        r->SetTypeNumber(static_cast<WORD>(m_db.Types().Intern(c.type)));
        r->SetFlag(AF_DISABLED, c.disabled);
        EXPECT_EQ(r->GetContentClass(c.pages), c.expected) << c.type;
    }
}

// A record finds its starting address through its root: page 1 leads to root 0, which the entry
// names, and so gets its account and password.
TEST_F(AddrDbTest, StartingAddressesGovernTheirRecords)
{
    int root = Add("http://example.com/");
    int page = Add("http://example.com/p.html", 1, static_cast<WORD>(root));
    int stray = Add("http://stray.example.com/");
    m_db.StartAddrs().Add(CStartAddr(0, 2, "user", "secret", "Title", 3, 1, static_cast<DWORD>(root)));
    EXPECT_STREQ(m_db.GetRecord(page)->GetAccount(), "user");
    EXPECT_STREQ(m_db.GetRecord(page)->GetPassword(), "secret");
    EXPECT_EQ(m_db.StartAddrs()[0].GetAddrRec(), m_db.GetRecord(root));
    // A root that no starting address names goes below the first one.
    EXPECT_EQ(m_db.GetRecord(stray)->GetStartAddr(), &m_db.StartAddrs()[0]);
    EXPECT_EQ(m_db.GetRecord(stray)->GetReferrerIndex(), root);
    EXPECT_TRUE(m_db.Validate());

    CStartAddr outside(0, 0, "", "", "", 0, 0, 999);
    // Add stores a copy, so the local object stays outside the list, which the last check of this
    // test relies on.
    m_db.StartAddrs().Add(outside);
    EXPECT_EQ(m_db.StartAddrs()[1].GetAddrRec(), m_db.GetRecord(0)) << "an index outside gives the first record";

    // The pattern set is made on the first call, with the entry's position, 1, as its id. The
    // second call must return the same set, and entry 0, which was never asked, gets none.
    CPatternSet* set = m_db.StartAddrs()[1].GetPatternSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_id, 1u);
    EXPECT_EQ(m_db.StartAddrs()[1].GetPatternSet(), set);
    EXPECT_EQ(m_db.PatternSets().GetCount(), 1);
    EXPECT_EQ(outside.GetPatternSet(), nullptr) << "a copy has no position";
}

// The text fields hold 64, 64 and 128 bytes including the closing NUL, which leaves room for 63,
// 63 and 127 bytes of text.
TEST_F(AddrDbTest, StartAddrTextsAreCut)
{
    std::string longText(300, 'x');
    // 62 letters and a two-byte character make 64 bytes. A plain cut at 63 would keep the first
    // byte of that character, so the cut falls back to 62.
    std::string utf8 = std::string(62, 'a') + "\xC3\xA9"; // the two-byte letter would end at byte 64
    CStartAddr s(0, 7, longText.c_str(), utf8.c_str(), longText.c_str(), 5, 6, 42);
    EXPECT_EQ(std::string(s.GetAccount()), std::string(63, 'x'));
    EXPECT_EQ(std::string(s.GetPassword()), std::string(62, 'a')) << "never half a UTF-8 sequence";
    EXPECT_EQ(std::string(s.GetTitle()), std::string(127, 'x'));
    EXPECT_TRUE(s.IsTerminated());
    // The raw offsets are fixed by the file layout: the index starts at 2, account at 6, password
    // at 70, title at 134, the two depths at 262 and 264, the last run at 266, and 120 reserved
    // bytes fill 270 to 389.
    const BYTE* raw = s.Raw();
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 7);
    EXPECT_EQ(raw[2], 42);
    EXPECT_EQ(raw[262], 5);
    EXPECT_EQ(raw[264], 6);
    for (int i = 270; i < 390; ++i)
        ASSERT_EQ(raw[i], 0) << i;
}

// Records 0, 1 and 2 redirect as a -> b -> c. The target of a is the end of the chain, and a
// record without a redirect is its own target.
TEST_F(AddrDbTest, Redirects)
{
    int a = Add("http://example.com/a");
    int b = Add("http://example.com/b", 1, static_cast<WORD>(a));
    int c = Add("http://example.com/c", 1, static_cast<WORD>(a));
    CAddrRec* ra = m_db.GetRecord(a);
    CAddrRec* rb = m_db.GetRecord(b);
    ra->SetStatus(301);
    ra->SetRedirectIndex(static_cast<WORD>(b));
    rb->SetStatus(302);
    rb->SetRedirectIndex(static_cast<WORD>(c));
    EXPECT_FALSE(ra->IsBadRedirect());
    EXPECT_EQ(Text(ra->GetRedirectTarget().GetText()), "http://example.com/c");
    EXPECT_EQ(Text(m_db.GetRecord(c)->GetRedirectTarget().GetText()), "http://example.com/c");
    rb->SetRedirectIndex(static_cast<WORD>(a)); // a -> b -> a
    // IsBadRedirect also writes: it gives the record it was asked about a loop status. The next
    // record in the loop, b, keeps its 302.
    EXPECT_TRUE(ra->IsBadRedirect());
    EXPECT_EQ(ra->GetStatus(), STATUS_REDIRECT_LOOP) << "the loop returns to the record itself";
    EXPECT_EQ(rb->GetStatus(), 302);
    rb->SetRedirectIndex(ADDR_NONE);
    EXPECT_TRUE(rb->IsBadRedirect()) << "a target outside the table";
    // With no record to lead to, the target is an address of unknown scheme, so callers must test
    // for that before using it.
    EXPECT_EQ(rb->GetRedirectTarget().GetScheme(), SCHEME_UNKNOWN);
}

// The move goes from the argument into the object called. Something is put into the records, the
// starting addresses, the name set and the map texts first, so that losing one of them would show
// in the saved bytes.
TEST_F(AddrDbTest, MoveToTakesEverything)
{
    Add("http://example.com/");
    m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "t", 3, 0, 0));
    m_db.NameSet().Find(5, true);
    m_db.MapTexts().AppendBytes("map\0", 4);
    std::string before = Saved();
    CAddrDb other;
    other.MoveTo(m_db);
    EXPECT_EQ(other.GetRecordCount(), 1);
    EXPECT_EQ(Stored([&](CArchive& ar) { other.Serialize(ar, 0xBABA1000); }), before);
    EXPECT_EQ(m_db.GetRecordCount(), 0);
    EXPECT_EQ(m_db.StartAddrs().GetCount(), 0);
    EXPECT_EQ(m_db.Files().GetCount(), 2) << "the source is seeded again";
    EXPECT_EQ(m_db.Types().GetCount(), 5);
    EXPECT_EQ(m_db.Records().GetGrowStep(), 4096u);
    EXPECT_EQ(m_db.Hosts().GetCharStep(), 2048u);
    EXPECT_EQ(other.Hosts().GetCharStep(), 2048u);
}

TEST(AddrKey, FieldsDecideInOrder)
{
    // Each pair differs in one field, with every later field ordered the other way: the earlier
    // field must decide, and numbers compare unsigned.
    auto make = [](BYTE scheme, WORD host, WORD path, WORD file, WORD port) {
        CAddrRec r;
        r.SetScheme(scheme);
        r.SetHostNumber(host);
        r.SetPathNumber(path);
        r.SetFileNumber(file);
        r.SetPort(port);
        return r;
    };
    struct Case {
        CAddrRec low, high;
    } cases[] = {
        {make(1, 9, 9, 9, 9), make(2, 0, 0, 0, 0)},       {make(1, 1, 9, 9, 9), make(1, 2, 0, 0, 0)},
        {make(1, 1, 1, 9, 9), make(1, 1, 2, 0, 0)},       {make(1, 1, 1, 1, 9), make(1, 1, 1, 2, 0)},
        {make(1, 1, 1, 1, 80), make(1, 1, 1, 1, 0x8000)}, {make(1, 0x7FFF, 0, 0, 0), make(1, 0x8000, 0, 0, 0)},
    };
    // Checking both directions catches a comparison that answers with the same sign whichever way
    // round it is called. In the last two cases 0x8000 would be negative as a signed 16-bit number
    // and sort first.
    for (const Case& c : cases) {
        EXPECT_LT(CompareAddrKey(c.low, c.high), 0);
        EXPECT_GT(CompareAddrKey(c.high, c.low), 0);
    }
    CAddrRec a = make(7, 3, 4, 5, 443);
    CAddrRec b = a;
    b.SetStatus(404); // not part of the key
    b.SetReferrerIndex(2);
    EXPECT_EQ(CompareAddrKey(a, b), 0);
}

// This form of Add takes address and kind from the link itself, and cuts the fragment in
// link.address just as the other form does in its argument.
TEST_F(AddrDbTest, ReportedLinks)
{
    CLinkInfo link;
    link.address = Url("http://example.com/x.html#there");
    link.kind = LINK_SRC;
    bool isNew = false;
    int index = m_db.Add(link, ADDR_NONE, &isNew);
    ASSERT_EQ(index, 0);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(m_db.GetRecord(0)->GetLinkKind(), LINK_SRC);
    EXPECT_EQ(Text(link.address.GetFile()), "x.html");
}

namespace
{

// Adding the index to 1000 makes the answer show which record was asked for: record 1 must give
// 1001, not just some value other than 0.
struct SessionHost : CAddrDbHost {
    WORD GetSessionStatus(int index) override { return static_cast<WORD>(1000 + index); }
};

} // namespace

TEST_F(AddrDbTest, SessionStatusAndServerAddresses)
{
    Add("http://a.example.com/");
    int b = Add("http://b.example.com/");
    EXPECT_EQ(m_db.GetRecord(b)->GetSessionStatus(), 0) << "no host";
    SessionHost host;
    m_db.SetHost(&host);
    EXPECT_EQ(m_db.GetRecord(b)->GetSessionStatus(), 1000 + b);
    CAddrRec copy = *m_db.GetRecord(b);
    // The copy has no index to ask the host about, so it gets 0 although a host is set.
    EXPECT_EQ(copy.GetSessionStatus(), 0);
    // The host is a local object, while m_db belongs to the fixture and outlives it, so the
    // pointer is taken back before the test ends.
    m_db.SetHost(nullptr);
    EXPECT_EQ(m_db.GetRecord(b)->GetServerAddress(), 0u);
    // The table is empty at first, which gives address 0. Record 1 and its server name both have
    // the number 1, so entry 1 is the one expected.
    m_db.ServerAddrs().SetCount(2);
    m_db.ServerAddrs()[0] = 0x0100007F;
    m_db.ServerAddrs()[1] = 0x0200007F;
    EXPECT_EQ(m_db.GetRecord(b)->GetServerAddress(), 0x0200007Fu);
}

// With no active database the accessors must not follow the null pointer. Texts come back empty,
// numbers as 0 or ADDR_NONE, and the record is its own root.
TEST(AddrRecWithoutDatabase, AccessorsAnswerNeutrally)
{
    CAddrDb* previous = g_pActiveAddrDb;
    g_pActiveAddrDb = nullptr;
    CAddrRec r;
    r.SetHostNumber(3);
    r.SetReferrerIndex(ADDR_NONE);
    EXPECT_STREQ(r.GetHost(), "");
    EXPECT_STREQ(r.GetFileName(), "");
    EXPECT_EQ(r.GetIndex(), ADDR_NONE);
    EXPECT_TRUE(r.IsEnabled());
    EXPECT_EQ(r.GetRoot(), &r);
    EXPECT_EQ(r.GetStartAddr(), nullptr);
    EXPECT_STREQ(r.GetAccount(), "");
    EXPECT_EQ(r.GetServerAddress(), 0u);
    EXPECT_EQ(CStartAddr().GetAddrRec(), nullptr);
    // The checks above are EXPECT, not ASSERT, so this line is reached even after a failure;
    // otherwise later tests would run with a null database pointer.
    g_pActiveAddrDb = previous;
}
