// The admission rules as tables over a small database: the boundary modes against http, ftp and
// local-drive referrers, the rules before them, local-drive addresses, IP literals as servers and
// domains, robots lines, the status precedence, ShouldRetrieve, and the document's evaluation and
// queueing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "project/admission.h"
#include "project/quarndoc.h"

namespace
{

// Turns the pointer that GetRecord returns into a reference, so that calls can be chained on it. A
// null ends the whole test program, not just the running case, since the caller has nothing valid
// to go on with.
CAddrRec& Deref(CAddrRec* rec)
{
    if (!rec)
        std::abort(); // a test that reaches past the table is wrong
    return *rec;
}

// A project's database with its settings and the lists Start would compile.
struct Project {
    CAddrDb db;
    CProjectSettings settings;
    CPatternList categories, types, addresses;
    // The member before it that matters is db: this one is bound to it, and members are
    // constructed in the order of declaration, so db has to stay declared above.
    CActiveAddrDb active{db};

    // Gives every project a fixed start time for its last run. A record whose retrieval time
    // equals this number counts as retrieved in this run; records made by Add get no retrieval
    // time and so can be requested again.
    Project() { settings.SetNumber(PS_LAST_START, 1000000); }

    // Built anew for each call, so a setting or list that a test changes between two checks is
    // seen by the next check.
    CAdmissionRules Rules() { return CAdmissionRules{settings, categories, types, addresses}; }

    // Adds one record and returns its index, with -1 as referrer for a root. Status and type are
    // written straight into the record, past the precedence of StoreStatus, so a test can start
    // from any state. Failures are reported with EXPECT because the ASSERT macros of gtest return
    // without a value and cannot be used in a method that returns one.
    int Add(const char* text, int referrer, BYTE kind = LINK_HREF, WORD status = 0, WORD type = 0)
    {
        CUrl url(text, theDefaultUrl, false);
        EXPECT_NE(url.GetScheme(), SCHEME_UNKNOWN) << text;
        int index = db.Add(url, kind, referrer < 0 ? ADDR_NONE : static_cast<WORD>(referrer), nullptr);
        EXPECT_GE(index, 0) << text;
        // EXPECT_GE reports a refused address but does not leave the method, so the index has to
        // be tested again before it is used to reach a record.
        if (index >= 0) {
            Rec(index).SetStatus(status);
            Rec(index).SetTypeNumber(type);
        }
        return index;
    }
    // A starting address: a root page with a result, and its starting-address record.
    int AddStart(const char* text, BYTE mode, WORD depth = 3, WORD externalDepth = 1)
    {
        // Status 200 with type 1 (text/html, see the ContentTypes test) makes the root a page
        // already retrieved, which is what its links need as a referrer.
        int index = Add(text, -1, LINK_HREF, 200, 1);
        // The starting address names its root by index, so the record has to exist first. The two
        // limits are the depth within the boundary and the depth beyond it.
        db.StartAddrs().Add(CStartAddr(0, mode, "", "", "", depth, externalDepth, static_cast<DWORD>(index)));
        return index;
    }
    // Changes the mode of every starting address in place, so a set of records can be built once
    // and then judged under another mode.
    void SetMode(BYTE mode)
    {
        for (CStartAddr& s : db.StartAddrs())
            s.SetBoundary(mode);
    }
    CAddrRec& Rec(int i) { return Deref(db.GetRecord(i)); }
    WORD Check(int i) { return admission::CheckAdmission(Rules(), db, Rec(i)); }

    // Name patterns as Start compiles them: "*" is any printable run, matched as whole names.
    static void CompileNames(CPatternList& list, const char* text, uint32_t minSize = 0, uint32_t maxSize = 0)
    {
        // Sizes are in bytes and belong to this group of patterns only. Because the list is
        // appended to, two calls leave two groups with separate size windows side by side, which
        // TypeAndSizeWindows relies on.
        CPatternOptions o;
        o.itemBreaks = ";";
        o.runText = "[ -~]*";
        o.minSize = minSize;
        o.maxSize = maxSize;
        list.Append(text, o);
    }
    static void CompileAddresses(CPatternList& list, const char* text)
    {
        CPatternOptions o;
        o.itemBreaks = "";
        o.runText = "[ -~]*";
        o.anchor = PATTERN_ANCHOR_START;
        list.Compile(text, o);
    }
};

// The web site of the boundary table: a starting page in /dir/, a page beside it, an external
// page reached from it (and one below that), and an ftp listing on the site's domain.
struct BoundarySite : Project {
    int start, page, external, external2, listing;
    // A vector and not a map, because the expected texts list the verdicts in the order in which
    // the targets were added.
    std::vector<std::pair<std::string, int>> targets; // name, record
    BoundarySite()
    {
        // The mode given here is only a placeholder for SetMode. The external depth of 1 matters:
        // it is what separates e from m below.
        start = AddStart("http://www.site.com/dir/index.htm", 0, 3, 1);
        page = Add("http://www.site.com/dir/page.htm", start, LINK_HREF, 200, 1);
        external = Add("http://www.other.com/x/page.htm", start, LINK_HREF, 200, 1);
        // One step below the external page. Depth beyond the boundary counts from the first
        // external page, so e is at depth 1 and m, linked from here, at depth 2, over the limit of
        // 1. That is the 708 of modes 3 and 7.
        external2 = Add("http://www.other.com/x/deeper.htm", external, LINK_HREF, 200, 1);
        listing = Add("ftp://ftp.site.com/pub/list.txt", start, LINK_HREF, 200, 2);
        // Each target stands one step further off than the one before: below the starting
        // directory, elsewhere on the server, on another server of the domain, and on a foreign
        // domain.
        Target("a", "http://www.site.com/dir/sub/a.htm", page);
        Target("b", "http://www.site.com/other/b.htm", page);
        Target("c", "http://img.site.com/c.htm", page);
        Target("d", "http://www.else.org/d.htm", page);
        // The same ladder seen from the external page: below its directory, elsewhere on its
        // server, on a third site, and finally h, which leads back to the domain of the starting
        // address.
        Target("e", "http://www.other.com/x/y/e.htm", external);
        Target("f", "http://www.other.com/z/f.htm", external);
        Target("g", "http://www.third.net/g.htm", external);
        Target("h", "http://img.site.com/h.htm", external);
        Target("m", "http://www.other.com/x/m.htm", external2);
        // From the ftp listing: below its directory, beside it, on the web server's host name by
        // ftp, and on a foreign ftp server. The address of k has the same host and directory as
        // the starting page, only the scheme differs.
        Target("i", "ftp://ftp.site.com/pub/sub/i.txt", listing);
        Target("j", "ftp://ftp.site.com/pub/j.txt", listing);
        Target("k", "ftp://www.site.com/dir/k.txt", listing);
        Target("l", "ftp://other.org/l.txt", listing);
    }
    void Target(const char* name, const char* text, int referrer) { targets.emplace_back(name, Add(text, referrer)); }
    // The verdicts on the targets in order, as a text ("a0 b709 ...").
    std::string Verdicts()
    {
        std::string out;
        for (auto& t : targets) {
            CAddrRec& r = Rec(t.second);
            // A status already in the record can decide the answer by itself (a 404 is answered
            // with 404), so it is cleared to leave the verdict to the boundary and to let this
            // method be called again after SetMode.
            r.SetStatus(0);
            out += (out.empty() ? "" : " ") + t.first + std::to_string(Check(t.second));
        }
        return out;
    }
};

} // namespace

// Every boundary mode against http and ftp referrers. From the site's own page (gateway: the
// root), from an external page (gateway: that page, external depth 1) and from an ftp listing.
TEST(Admission, BoundaryModesOverHttpAndFtpReferrers)
{
    // The index is the mode. Mode 0 keeps to the starting directory (a, and k by ftp), mode 1 to
    // the server (b too), mode 5 to the domain (c, h, i and j as well); these three refuse with
    // 709 alone. Modes 2, 3, 4, 6 and 7 admit the foreign page d and differ in how far links from
    // an external page may lead, refusing with 708, 710 or 714. In mode 4 m is still admitted: it
    // is 3 hops from the root, with a limit of 3.
    const char* expected[8] = {
        // a b c d (from the site's page) / e f g h m (from the external page) / i j k l (ftp)
        "a0 b709 c709 d709 e709 f709 g709 h709 m709 i709 j709 k0 l709",
        "a0 b0 c709 d709 e709 f709 g709 h709 m709 i709 j709 k0 l709",
        "a0 b0 c0 d0 e0 f710 g710 h710 m0 i0 j0 k710 l710",
        "a0 b0 c0 d0 e0 f0 g714 h714 m708 i0 j0 k710 l710",
        "a0 b0 c0 d0 e0 f0 g0 h0 m0 i0 j0 k710 l710",
        "a0 b0 c0 d709 e709 f709 g709 h0 m709 i0 j0 k0 l709",
        "a0 b0 c0 d0 e710 f710 g710 h0 m710 i0 j0 k0 l710",
        "a0 b0 c0 d0 e714 f714 g714 h0 m708 i0 j0 k710 l710",
    };
    for (BYTE mode = 0; mode < 8; ++mode) {
        // A new site for each mode, so that no status or flag left by one mode reaches the next.
        BoundarySite site;
        site.SetMode(mode);
        EXPECT_EQ(expected[mode], site.Verdicts()) << "mode " << int(mode);
    }
}

// The local-drive column: a starting page on drive c:, a page below it, and targets on the same
// drive, on another drive and on the web.
TEST(Admission, BoundaryModesOverLocalDriveReferrers)
{
    // Mode 5 is the row to look at: another drive (s) is admitted as if it shared the domain of
    // drive c:, but the web address (t) is not. Mode 0 again stays below /data/, and mode 1 on the
    // one drive.
    const char* expected[8] = {
        "q0 r709 s709 t709", "q0 r0 s709 t709", "q0 r0 s0 t0", "q0 r0 s0 t0",
        "q0 r0 s0 t0",       "q0 r0 s0 t709",   "q0 r0 s0 t0", "q0 r0 s0 t0",
    };
    for (BYTE mode = 0; mode < 8; ++mode) {
        Project p;
        int start = p.AddStart("c:/data/index.htm", mode);
        int page = p.Add("c:/data/sub/page.htm", start, LINK_HREF, 200, 1);
        std::vector<std::pair<std::string, int>> targets = {
            {"q", p.Add("c:/data/sub/x.htm", page)},
            {"r", p.Add("c:/other/y.htm", page)},
            {"s", p.Add("d:/data/z.htm", page)},
            {"t", p.Add("http://www.site.com/t.htm", page)},
        };
        std::string got;
        for (auto& t : targets)
            got += (got.empty() ? "" : " ") + t.first + std::to_string(p.Check(t.second));
        EXPECT_EQ(expected[mode], got) << "mode " << int(mode);
    }
}

// A mode that no dialog stores (a damaged file) has nothing within it.
TEST(Admission, UnknownBoundaryModeAdmitsNothing)
{
    BoundarySite site;
    // One past the last row of the tables above. Even a, which lies below the starting directory
    // and is admitted by all eight modes, has to be refused.
    site.SetMode(8);
    EXPECT_EQ("a709 b709 c709 d709 e709 f709 g709 h709 m709 i709 j709 k709 l709", site.Verdicts());
}

// In the boundary table mode 0 refuses b, a page in another directory of the same server. When the
// starting address is the root directory, that page lies below it and is admitted, while another
// server of the domain stays outside.
TEST(Admission, RootDirectoryTurnsModeZeroIntoModeOne)
{
    Project p;
    int start = p.AddStart("http://www.site.com/", 0);
    int other = p.Add("http://www.site.com/other/b.htm", start);
    int away = p.Add("http://img.site.com/c.htm", start);
    EXPECT_EQ(0, p.Check(other)) << "mode 0 in / behaves as mode 1";
    EXPECT_EQ(709, p.Check(away));
}

// 127.0.0.1 and 127.1.0.1 end in the same two labels but are neither one server nor one domain.
TEST(Admission, DottedAddressesAreTheirOwnDomain)
{
    EXPECT_STREQ("127.0.0.1", admission::GetDomain("127.0.0.1"));
    EXPECT_STREQ("127.1.0.1", admission::GetDomain("u:p@127.1.0.1"));
    EXPECT_STREQ("example.com", admission::GetDomain("www.cdn.example.com"));
    EXPECT_STREQ("example.com", admission::GetDomain("example.com"));
    EXPECT_STREQ("localhost", admission::GetDomain("localhost"));
    EXPECT_STREQ("0.1", admission::GetDomain("1.2.3.4.0.1")) << "not an IPv4 address: six labels";
    EXPECT_STREQ("0.256", admission::GetDomain("10.0.0.256")) << "not an IPv4 address: 256";

    // One mode that compares servers, one that compares domains, and one that lets a link lead out
    // of the site, so that both comparisons are tried on the same pair of addresses.
    for (BYTE mode : {BYTE(1), BYTE(5), BYTE(6)}) {
        Project p;
        int start = p.AddStart("http://127.0.0.1/", mode);
        int otherHost = p.Add("http://127.1.0.1/x.htm", start);
        // Only the port differs from the starting address, and it is admitted even in mode 1: the
        // port does not make it another server.
        int otherPort = p.Add("http://127.0.0.1:8080/y.htm", start);
        int page = p.Add("http://127.0.0.1/p.htm", start, LINK_HREF, 200, 1);
        int fromPage = p.Add("http://127.1.0.1/z.htm", page);
        EXPECT_EQ(0, p.Check(otherPort)) << "mode " << int(mode);
        EXPECT_TRUE(admission::IsExternal(p.db, p.Rec(otherHost))) << "mode " << int(mode);
        // Mode 6 admits a foreign page linked from the site, like d in the boundary table. The
        // other address is therefore admitted here although IsExternal has just confirmed that it
        // lies outside.
        if (mode == 6) {
            EXPECT_EQ(0, p.Check(otherHost)) << "the gateway is the root";
            EXPECT_EQ(0, p.Check(fromPage));
        } else {
            EXPECT_EQ(709, p.Check(otherHost)) << "mode " << int(mode);
            EXPECT_EQ(709, p.Check(fromPage)) << "mode " << int(mode);
        }
    }
}

// Local files only below a local-drive starting address, before every other rule.
TEST(Admission, LocalDriveOnlyBelowALocalDriveStart)
{
    for (BYTE mode = 0; mode < 8; ++mode) {
        Project p;
        // Limits of 10 keep the depth rules out of the way, so the 709 below cannot come from a
        // link being too deep.
        int start = p.AddStart("http://www.site.com/", mode, 10, 10);
        int passwd = p.Add("c:/etc/passwd", start);
        EXPECT_EQ(709, p.Check(passwd)) << "mode " << int(mode);
        // Even a record that arrived with a result is refused and never requested.
        p.Rec(passwd).SetStatus(200);
        // For other records a stored result is answered as it stands. Getting 709 in spite of the
        // 200 shows that the local-drive rule is asked before the rule that keeps results.
        EXPECT_EQ(709, p.Check(passwd));
        EXPECT_FALSE(admission::ShouldRetrieve(p.Rules(), p.db, p.Rec(passwd), false, false));
        EXPECT_FALSE(admission::IsLocalDriveAllowed(p.db, p.Rec(passwd)));
    }
    // Where the starting address redirects to is admitted (rule 17), but not a local file.
    Project p;
    int start = p.AddStart("http://www.site.com/", 1);
    p.Rec(start).SetStatus(302);
    int target = p.Add("c:/secret.txt", start);
    p.Rec(start).SetRedirectIndex(static_cast<WORD>(target));
    // The redirect index names the other record, not this one. That the referrer is a starting
    // address with status 302 is enough to admit it, though mode 1 would otherwise refuse a
    // foreign server.
    int webTarget = p.Add("http://elsewhere.org/", start);
    EXPECT_EQ(709, p.Check(target));
    EXPECT_EQ(0, p.Check(webTarget)) << "rule 17";
    // Without any starting address nothing lies within a boundary.
    Project none;
    // A record without a referrer does not make a starting address. The boundary comes from the
    // list of starting addresses, which is empty here, so even a link on the same server gets 709.
    int root = none.Add("http://www.site.com/", -1, LINK_HREF, 200, 1);
    int link = none.Add("http://www.site.com/a.htm", root);
    int file = none.Add("c:/a.htm", root);
    EXPECT_EQ(709, none.Check(link));
    EXPECT_EQ(709, none.Check(file));
}

// Rules 1 to 17 in order, each against a record that only that rule refuses.
TEST(Admission, RulesBeforeTheBoundary)
{
    struct Case {
        const char* name;
        const char* address;
        BYTE kind;
        WORD status, type;
        // A plain function pointer, so the lambdas in the table must not capture anything; what
        // they need comes in through the project and the record.
        void (*setup)(Project&, CAddrRec&);
        WORD expected;
        // Last and with a default, so that most rows can leave it out. Null stores no lines at
        // all, which is a different case from a row that stores blank lines.
        const char* robots = nullptr; // the robots lines of the record's server
    };
    auto none = [](Project&, CAddrRec&) {};
    auto ignoreRobots = [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_OBEY_ROBOTS, false); };
    const Case cases[] = {
        {"code base", "http://www.site.com/dir/classes/", LINK_CODEBASE, 0, 0, none, 730},
        {"excluded type", "http://www.site.com/dir/a.zip", LINK_HREF, 0, 0,
         [](Project& p, CAddrRec&) { Project::CompileNames(p.types, "*.zip"); }, 711},
        {"excluded type wins over a result", "http://www.site.com/dir/a.zip", LINK_HREF, 200, 0,
         [](Project& p, CAddrRec&) { Project::CompileNames(p.types, "*.zip"); }, 711},
        {"excluded address", "http://www.site.com/dir/private/a.htm", LINK_HREF, 0, 0,
         [](Project& p, CAddrRec&) { Project::CompileAddresses(p.addresses, "*/private/*"); }, 712},
        {"a result stays", "http://www.site.com/dir/gone.htm", LINK_HREF, 404, 1, none, 404},
        {"a page explored, not kept, stays", "http://www.site.com/dir/p.htm", LINK_HREF, 724, 1, none, 724},
        {"a placeholder stays", "http://www.site.com/dir/p.htm", LINK_HREF, 799, 0, none, 799},
        {"robots status kept", "http://www.site.com/dir/r.htm", LINK_HREF, 715, 0, none, 715},
        {"robots status ignored", "http://www.site.com/dir/r.htm", LINK_HREF, 715, 0, ignoreRobots, 0},
        {"gopher", "gopher://www.site.com/dir/x", LINK_HREF, 0, 0, none, 700},
        {"https", "https://www.site.com/dir/x.htm", LINK_HREF, 0, 0, none, 700},
        {"category refuses a file", "http://www.site.com/dir/a.zip", LINK_HREF, 0, 0,
         [](Project& p, CAddrRec&) {
             // The retrieval mode makes the categories count. A .zip matches neither "*.htm" nor
             // "*.html", so the file is refused with 701.
             p.settings.SetFlag(PS_RETRIEVAL_MODE, true);
             Project::CompileNames(p.categories, "*.htm;*.html");
         },
         701},
        {"category only marks a page", "http://www.site.com/dir/page.php", LINK_HREF, 0, 1,
         [](Project& p, CAddrRec&) {
             // The name does not match here either, but type 1 says the record is a page. It is
             // admitted so that its links can be explored; ShouldRetrieve then marks it with
             // AF_REFUSED_TYPE.
             p.settings.SetFlag(PS_RETRIEVAL_MODE, true);
             Project::CompileNames(p.categories, "*.zip");
         },
         0},
        {"category skips applet code", "http://www.site.com/dir/Main.class", LINK_APPLET_CODE, 0, 0,
         [](Project& p, CAddrRec&) {
             p.settings.SetFlag(PS_RETRIEVAL_MODE, true);
             Project::CompileNames(p.categories, "*.zip");
         },
         0},
        {"size at the limit", "http://www.site.com/dir/big.jpg", LINK_HREF, 0, 3,
         [](Project& p, CAddrRec& r) {
             // The limit is in units of 1024 bytes and is itself too large: 10 * 1024 = 10240 is
             // refused with 716, and 10239 in the next row is admitted.
             p.settings.SetNumber(PS_SIZE_LIMIT_KB, 10);
             r.SetSize(10240);
         },
         716},
        {"size below the limit", "http://www.site.com/dir/big.jpg", LINK_HREF, 0, 3,
         [](Project& p, CAddrRec& r) {
             p.settings.SetNumber(PS_SIZE_LIMIT_KB, 10);
             r.SetSize(10239);
         },
         0},
        {"too small for its category", "http://www.site.com/dir/a.zip", LINK_HREF, 0, 0,
         [](Project& p, CAddrRec& r) {
             // The window is 5120 to 10240 bytes, so a size of 1000 falls below the minimum and
             // gives 717 rather than the 716 of the general limit.
             p.settings.SetFlag(PS_RETRIEVAL_MODE, true);
             Project::CompileNames(p.categories, "*.zip", 5 * 1024, 10 * 1024);
             r.SetSize(1000);
         },
         717},
        {"category maximum itself admitted", "http://www.site.com/dir/a.zip", LINK_HREF, 0, 0,
         [](Project& p, CAddrRec& r) {
             // Unlike the general size limit, the maximum of a category is inclusive: with a
             // maximum of 10240 a file of 10240 bytes is still admitted.
             p.settings.SetFlag(PS_RETRIEVAL_MODE, true);
             Project::CompileNames(p.categories, "*.zip", 0, 10 * 1024);
             r.SetSize(10 * 1024);
         },
         0},
        {"robots lines", "http://www.site.com/dir/private/x.htm", LINK_HREF, 0, 0, none, 715, "/cgi/\n/dir/private\n"},
        {"robots lines spare a frame", "http://www.site.com/dir/private/x.htm", LINK_SRC, 0, 0, none, 0,
         "/dir/private\n"},
        {"robots lines spare an image", "http://www.site.com/dir/private/x.gif", LINK_IMAGE, 0, 0, none, 0,
         "/dir/private\n"},
        {"robots lines ignored", "http://www.site.com/dir/private/x.htm", LINK_HREF, 0, 0, ignoreRobots, 0,
         "/dir/private\n"},
        {"an empty robots line excludes nothing", "http://www.site.com/dir/x.htm", LINK_HREF, 0, 0, none, 0, "\n\n"},
        {"robots lines compare with case", "http://www.site.com/dir/Private/x.htm", LINK_HREF, 0, 0, none, 0,
         "/dir/private\n"},
        {"frames off", "http://www.site.com/dir/f.htm", LINK_SRC, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_EXPLORE_FRAMES, false); }, 703},
        {"forms off", "http://www.site.com/dir/f.cgi", LINK_SIMPLE_FORM, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_EXPLORE_FORMS, false); }, 704},
        {"no keywords", "http://www.site.com/dir/k.htm", LINK_HREF, 0, 0,
         [](Project& p, CAddrRec& r) {
             // The rule needs both the keywords in the settings and the flag in the record. The
             // next row sets the flag alone and is admitted.
             p.settings.SetKeywords("car");
             r.SetFlag(AF_NO_KEYWORDS, true);
         },
         718},
        {"no keywords without keywords set", "http://www.site.com/dir/k.htm", LINK_HREF, 0, 0,
         [](Project&, CAddrRec& r) { r.SetFlag(AF_NO_KEYWORDS, true); }, 0},
        {"applets off", "http://www.site.com/dir/a.jar", LINK_ARCHIVE, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_APPLETS, false); }, 702},
        {"objects are applet kinds", "http://www.site.com/dir/o.bin", LINK_OBJECT, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_APPLETS, false); }, 702},
        {"applet resource beyond the boundary", "http://far.org/r.gif", LINK_APPLET_RESOURCE, 0, 0, none, 0},
        {"style address with embedded off", "http://www.site.com/dir/s.gif", LINK_STYLE_URL, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_EMBEDDED, false); }, 0},
        {"script with embedded off", "http://www.site.com/dir/s.js", LINK_SCRIPT_SRC, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_EMBEDDED, false); }, 0},
        {"embedded off", "http://www.site.com/dir/i.gif", LINK_IMAGE, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_EMBEDDED, false); }, 705},
        {"an image beyond the boundary", "http://cdn.far.org/i.gif", LINK_IMAGE, 0, 0, none, 0},
        {"backgrounds off", "http://www.site.com/dir/b.gif", LINK_BACKGROUND, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_BACKGROUNDS, false); }, 706},
        {"maps off by default", "http://www.site.com/dir/map", LINK_SERVER_MAP, 0, 0, none, 713},
        {"maps on", "http://www.site.com/dir/map", LINK_SERVER_MAP, 0, 0,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, true); }, 0},
    };
    for (const Case& c : cases) {
        Project p;
        // Mode 0 in /dir/ is the narrowest boundary, and most rows lie inside it, so a refusal
        // there comes from the rule under test. The rows on far.org lie outside on purpose and
        // show which kinds of link are admitted without asking the boundary.
        int start = p.AddStart("http://www.site.com/dir/", 0);
        int index = p.Add(c.address, start, c.kind, c.status, c.type);
        // Runs after Add, because the setup may change the record, and before the check.
        c.setup(p, p.Rec(index));
        if (c.robots) {
            // The robots texts are indexed by host number, so the array has to be grown to that
            // number plus one before the entry can be assigned. Each line is a path prefix:
            // "/dir/private" refuses "/dir/private/x.htm".
            p.db.RobotsTexts().SetCount(p.Rec(index).GetHostNumber() + 1);
            p.db.RobotsTexts()[p.Rec(index).GetHostNumber()].Assign(c.robots);
        }
        EXPECT_EQ(c.expected, p.Check(index)) << c.name;
    }
}

TEST(Admission, StartingAddressesAndTheirRedirectTargets)
{
    Project p;
    int start = p.AddStart("http://www.site.com/dir/", 0);
    Project::CompileAddresses(p.addresses, "http://www.site.com/*");
    // The pattern just compiled matches the root as well, and another record would get 712 for
    // that. A root is answered with its own status first, here 200 and then 0.
    EXPECT_EQ(200, p.Check(start)) << "a root keeps its status, excluded address or not";
    p.Rec(start).SetStatus(0);
    EXPECT_EQ(0, p.Check(start));
    // The pattern has to go before the second half: it also matches the address of "old" below,
    // which would then be refused as an excluded address (712) and not by the boundary (709).
    p.addresses.Free();

    // A starting address that redirects: its target is admitted wherever it lies, and the boundary
    // is then taken from the target (S of the table).
    p.Rec(start).SetStatus(301);
    int target = p.Add("http://www.new-site.org/en/", start, LINK_HREF, 0, 0);
    p.Rec(start).SetRedirectIndex(static_cast<WORD>(target));
    EXPECT_EQ(0, p.Check(target));
    // The target becomes a retrieved page, so that it can serve as the referrer of the three links
    // that follow.
    p.Rec(target).SetStatus(200);
    p.Rec(target).SetTypeNumber(1);
    int within = p.Add("http://www.new-site.org/en/a.htm", target);
    int outside = p.Add("http://www.new-site.org/fr/a.htm", target);
    // This page lies below the original starting directory. Its 709 shows that the boundary has
    // moved to /en/ on the new server and is not the sum of both places.
    int old = p.Add("http://www.site.com/dir/b.htm", target);
    EXPECT_EQ(0, p.Check(within));
    EXPECT_EQ(709, p.Check(outside));
    EXPECT_EQ(709, p.Check(old));
    // The start record found by following the referrers is the redirect target, not the root that
    // redirected to it.
    EXPECT_EQ(target, p.Rec(within).GetStartRecord()->GetIndex());
    // A redirect is as deep as its target; a page below counts from there.
    EXPECT_EQ(1, admission::GetDepth(p.db, p.Rec(within)));
}

// Frames and meta refreshes add no depth, nor does a step from a redirect; the hop count of mode 4
// skips frames and redirects only. External records stop the depth count.
TEST(Admission, DepthAndHopCounts)
{
    Project p;
    int start = p.AddStart("http://www.site.com/", 1, 2);
    int p1 = p.Add("http://www.site.com/1.htm", start, LINK_HREF, 200, 1);
    int frame = p.Add("http://www.site.com/f.htm", p1, LINK_SRC, 200, 1);
    // Traced along the chain, the depth is 1 for the first page, still 1 for the frame and the
    // refresh, 1 again for the page after the 302, and 2 for the last one. The hops are 1, 1, 2, 2
    // and 3: the frame and the step from the 302 are free, but the refresh counts.
    int refresh = p.Add("http://www.site.com/r.htm", frame, LINK_REFRESH, 302, 1);
    int p2 = p.Add("http://www.site.com/2.htm", refresh, LINK_HREF, 200, 1);
    int p3 = p.Add("http://www.site.com/3.htm", p2, LINK_HREF, 0, 0);
    EXPECT_EQ(1, admission::GetDepth(p.db, p.Rec(p1)));
    EXPECT_EQ(1, admission::GetDepth(p.db, p.Rec(frame)));
    EXPECT_EQ(1, admission::GetDepth(p.db, p.Rec(refresh)));
    EXPECT_EQ(1, admission::GetDepth(p.db, p.Rec(p2))) << "the step from the 302 is free";
    EXPECT_EQ(2, admission::GetDepth(p.db, p.Rec(p3)));
    EXPECT_EQ(2, admission::GetHopCount(p.db, p.Rec(refresh))) << "a meta refresh counts as a hop";
    EXPECT_EQ(3, admission::GetHopCount(p.db, p.Rec(p3)));
    EXPECT_EQ(0, p.Check(p3)) << "depth 2 within a limit of 2";
    // One link below a page at depth 2 makes depth 3, over the limit of 2, hence the 707 below.
    int p4 = p.Add("http://www.site.com/4.htm", p3);
    p.Rec(p3).SetStatus(200);
    EXPECT_EQ(707, p.Check(p4));

    // Mode 4 counts hops from the root, whatever the server.
    p.SetMode(4);
    // The referrer is at 2 hops, so this link makes 3 and is too far. The same server linked from
    // the first page, at 1 hop, makes 2 and is admitted below.
    int away = p.Add("http://away.org/x.htm", p2);
    EXPECT_EQ(3, admission::GetHopCount(p.db, p.Rec(away)));
    EXPECT_EQ(707, p.Check(away)) << "3 hops over a limit of 2";
    int near = p.Add("http://away.org/y.htm", p1);
    EXPECT_EQ(0, p.Check(near));

    // An external record ends the depth count; it is its own start of counting.
    EXPECT_TRUE(admission::IsExternal(p.db, p.Rec(away)));
    EXPECT_EQ(0, admission::GetDepth(p.db, p.Rec(away)));
    // The gateway is the record the counting starts from: the external record for what is reached
    // through it, otherwise the root, which is its own gateway. That is why this page is at depth
    // 1 although it is four hops from the root.
    int below = p.Add("http://away.org/z.htm", away);
    EXPECT_EQ(1, admission::GetDepth(p.db, p.Rec(below)));
    EXPECT_EQ(away, admission::GetGateway(p.db, p.Rec(below))->GetIndex());
    EXPECT_EQ(start, admission::GetGateway(p.db, p.Rec(p3))->GetIndex());
    EXPECT_EQ(start, admission::GetGateway(p.db, p.Rec(start))->GetIndex());
}

TEST(Admission, TypeAndSizeWindows)
{
    Project p;
    int start = p.AddStart("http://www.site.com/", 1);
    int file = p.Add("http://www.site.com/archive", start, LINK_HREF, 0, 0);
    // Both start at 1, a value that none of the checks below expects, so the checks prove that the
    // call writes them.
    DWORD minSize = 1, maxSize = 1;
    // Multiplied by 1024 in 32 bits, this limit would become 4294966272, which is less than the
    // size of 4294967295, and the file would be refused. The maximum handed back is capped at
    // 0xFFFFFFFF.
    p.settings.SetNumber(PS_SIZE_LIMIT_KB, 0xFFFFFFFF);
    p.Rec(file).SetSize(-1); // 4 GiB - 1 bytes as the record holds it
    EXPECT_EQ(0, admission::CheckTypeAndSize(p.Rules(), p.db, p.Rec(file), minSize, maxSize))
        << "a limit of 4 TiB is not wrapped to 4 GiB - 1024";
    EXPECT_EQ(0u, minSize);
    EXPECT_EQ(0xFFFFFFFFu, maxSize);
    p.settings.SetNumber(PS_SIZE_LIMIT_KB, 4);
    EXPECT_EQ(716, admission::CheckTypeAndSize(p.Rules(), p.db, p.Rec(file), minSize, maxSize))
        << "a size past 2 GiB is large, not negative";
    EXPECT_EQ(4096u, maxSize);

    // A name without a dot is tried with one: "archive." matches "archive.*".
    p.settings.SetFlag(PS_RETRIEVAL_MODE, true);
    Project::CompileNames(p.categories, "*.gif", 0, 100);
    // The window handed back is that of the group whose pattern matched: 7 and 0, neither the 100
    // of the "*.gif" group nor the 4096 of the general limit.
    Project::CompileNames(p.categories, "archive.*", 7, 0);
    // A size of 0 is not held against the minimum of 7: the record is admitted and the caller gets
    // the window.
    p.Rec(file).SetSize(0);
    EXPECT_EQ(0, admission::CheckTypeAndSize(p.Rules(), p.db, p.Rec(file), minSize, maxSize));
    EXPECT_EQ(7u, minSize);
    EXPECT_EQ(0u, maxSize);
    p.Rec(file).SetStatus(799);
    EXPECT_EQ(0, admission::CheckTypeAndSize(p.Rules(), p.db, p.Rec(file), minSize, maxSize));
    EXPECT_EQ(0u, minSize) << "a placeholder has no window";
}

TEST(Admission, StatusPrecedence)
{
    // A stored status from 100 to 299 stays against a later code, with 724 as the exception that
    // replaces it. Other statuses give way, even a 404 to a 200 or a 709 back to 0.
    struct Case {
        WORD current, code, stored;
    } cases[] = {
        {0, 709, 709}, {200, 709, 200}, {299, 404, 299}, {100, 715, 100}, {300, 404, 404}, {404, 200, 200}, {709, 0, 0},
        {0, 724, 724}, {200, 724, 724}, {204, 724, 724}, {724, 200, 200}, {301, 302, 302}, {715, 715, 715},
    };
    for (const Case& c : cases) {
        CAddrRec rec;
        rec.SetStatus(c.current);
        // The return value is the code passed in, whether or not it was stored, so a caller learns
        // the new verdict even when the record keeps its older result.
        EXPECT_EQ(c.code, admission::StoreStatus(rec, c.code));
        EXPECT_EQ(c.stored, rec.GetStatus()) << c.current << " then " << c.code;
        // The flag belongs to a 715 that is newly stored. In these rows the 715 is either kept out
        // by the 100 or was there before, so the flag stays clear.
        EXPECT_EQ(c.stored == 715 && c.current != 715, rec.HasFlag(AF_ROBOTS)) << c.current << " then " << c.code;
    }
}

TEST(Admission, ShouldRetrieveNow)
{
    struct Case {
        const char* name;
        WORD status, type;
        BYTE kind;
        void (*setup)(Project&, CAddrRec&);
        // With update set, only records that already have a result are requested; with stopping
        // set, a link that would otherwise be requested is turned down.
        bool update, stopping, expected;
    };
    auto none = [](Project&, CAddrRec&) {};
    // For a second retrieval the settings depend on what the record is: pages follow
    // PS_UPDATE_HTML, images PS_UPDATE_EMBEDDED, server maps PS_UPDATE_IMAGE_MAPS and other files
    // PS_UPDATE_OTHER. PS_RECHECK then narrows this down, to successes with 0 and to failures with
    // 1.
    const Case cases[] = {
        {"new link", 0, 0, LINK_HREF, none, false, false, true},
        {"while stopping", 0, 0, LINK_HREF, none, false, true, false},
        {"excluded type", 711, 0, LINK_HREF, none, false, false, false},
        {"excluded address", 712, 0, LINK_HREF, none, false, false, false},
        {"outside", 709, 0, LINK_HREF, none, false, false, false},
        {"not saved as HTML", 721, 0, LINK_HREF, none, false, false, true},
        {"explored, not kept", 724, 1, LINK_HREF, none, false, false, true},
        {"queued", 0, 0, LINK_HREF, [](Project&, CAddrRec& r) { r.SetFlag(AF_QUEUED, true); }, false, false, false},
        {"deleted", 0, 0, LINK_HREF, [](Project&, CAddrRec& r) { r.SetFlag(AF_DELETED, true); }, false, false, false},
        {"below a disabled page", 0, 0, LINK_HREF,
         [](Project& p, CAddrRec& r) { p.Rec(r.GetReferrerIndex()).SetFlag(AF_DISABLED, true); }, false, false, false},
        {"retrieved in this run", 200, 1, LINK_HREF,
         [](Project& p, CAddrRec& r) { r.SetRetrievalTime(p.settings.GetNumber(PS_LAST_START)); }, false, false, false},
        {"page again", 200, 1, LINK_HREF, none, false, false, true},
        {"page again, pages not updated", 200, 1, LINK_HREF,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_UPDATE_HTML, false); }, false, false, false},
        {"failure, only successes checked", 404, 1, LINK_HREF,
         [](Project& p, CAddrRec&) { p.settings.SetNumber(PS_RECHECK, 0); }, false, false, false},
        {"success, only failures checked", 200, 1, LINK_HREF,
         [](Project& p, CAddrRec&) { p.settings.SetNumber(PS_RECHECK, 1); }, false, false, false},
        {"failure, only failures checked", 404, 1, LINK_HREF,
         [](Project& p, CAddrRec&) { p.settings.SetNumber(PS_RECHECK, 1); }, false, false, true},
        {"image again, embedded not updated", 200, 4, LINK_IMAGE, none, false, false, false},
        {"image again, embedded updated", 200, 4, LINK_IMAGE,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_UPDATE_EMBEDDED, true); }, false, false, true},
        {"map again, maps not updated", 200, 0, LINK_SERVER_MAP,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_UPDATE_EMBEDDED, true); }, false, false, false},
        {"map again, maps updated", 200, 0, LINK_SERVER_MAP,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_UPDATE_IMAGE_MAPS, true); }, false, false, true},
        {"other file again, not updated", 200, 2, LINK_HREF, none, false, false, false},
        {"other file again, updated", 200, 2, LINK_HREF,
         [](Project& p, CAddrRec&) { p.settings.SetFlag(PS_UPDATE_OTHER, true); }, false, false, true},
        {"update variant, no result", 0, 0, LINK_HREF, none, true, false, false},
        {"update variant, result", 200, 1, LINK_HREF, none, true, false, true},
    };
    for (const Case& c : cases) {
        Project p;
        int start = p.AddStart("http://www.site.com/", 1);
        // The address lies within the boundary in every row, so a refusal comes from the stored
        // status, the flags or the settings of that row.
        int index = p.Add("http://www.site.com/x", start, c.kind, c.status, c.type);
        c.setup(p, p.Rec(index));
        EXPECT_EQ(c.expected, admission::ShouldRetrieve(p.Rules(), p.db, p.Rec(index), c.update, c.stopping)) << c.name;
    }
    // A root that failed is checked again even when only successes are.
    Project p;
    // The row "failure, only successes checked" turns down an ordinary page with the same 404 and
    // the same setting; the root is exempt.
    int start = p.AddStart("http://www.site.com/", 1);
    p.Rec(start).SetStatus(404);
    p.settings.SetNumber(PS_RECHECK, 0);
    EXPECT_TRUE(admission::ShouldRetrieve(p.Rules(), p.db, p.Rec(start), false, false));
    p.Rec(start).SetStatus(808);
    EXPECT_TRUE(admission::ShouldRetrieve(p.Rules(), p.db, p.Rec(start), false, false)) << "a root past 600";
}

TEST(Admission, ShouldRetrieveMarksExploreOnlyAndNamesOnly)
{
    Project p;
    int start = p.AddStart("http://www.site.com/", 1);
    p.settings.SetFlag(PS_RETRIEVAL_MODE, true);
    Project::CompileNames(p.categories, "*.zip");
    // Type 1 and a name outside the only category: it is worth requesting for its links but not
    // for keeping. ShouldRetrieve records that in the flags as a side effect, so the flags are
    // read only after the call.
    int page = p.Add("http://www.site.com/page.php", start, LINK_HREF, 0, 1);
    int image = p.Add("http://www.site.com/i.gif", start, LINK_IMAGE, 0, 0);
    ASSERT_TRUE(admission::ShouldRetrieve(p.Rules(), p.db, p.Rec(page), false, false));
    EXPECT_TRUE(p.Rec(page).HasFlag(AF_REFUSED_TYPE)) << "requested as a page only";
    ASSERT_TRUE(admission::ShouldRetrieve(p.Rules(), p.db, p.Rec(image), false, false));
    EXPECT_FALSE(p.Rec(image).HasFlag(AF_REFUSED_TYPE)) << "embedded files are not marked";
    EXPECT_FALSE(p.Rec(page).HasFlag(AF_NAME_ONLY));
    p.settings.SetFlag(PS_NAMES_ONLY, true);
    // Removes what the first call left behind, so that the flag checked next can only come from
    // the second call.
    p.Rec(page).SetFlags(0);
    ASSERT_TRUE(admission::ShouldRetrieve(p.Rules(), p.db, p.Rec(page), false, false));
    EXPECT_TRUE(p.Rec(page).HasFlag(AF_NAME_ONLY));
}

TEST(Admission, NonPagesAndResults)
{
    Project p;
    int start = p.AddStart("http://www.site.com/", 1);
    // A known type decides against the name: "d.htm" with type 2 is no page, "e.gif" with type 1
    // is one. With type 0 the suffix decides, without regard to case or to the query, and an
    // unknown or missing suffix is taken for a page. An image link or an ftp address is no page
    // whatever its suffix.
    struct Case {
        const char* address;
        BYTE kind;
        WORD type;
        bool nonPage;
    } cases[] = {
        {"http://www.site.com/a.php", LINK_HREF, 0, false},    {"http://www.site.com/a.GIF", LINK_HREF, 0, true},
        {"http://www.site.com/b.zip?x=1", LINK_HREF, 0, true}, {"http://www.site.com/c", LINK_HREF, 0, false},
        {"http://www.site.com/d.htm", LINK_HREF, 2, true},     {"http://www.site.com/e.gif", LINK_HREF, 1, false},
        {"http://www.site.com/f.php", LINK_IMAGE, 0, true},    {"ftp://www.site.com/g.php", LINK_HREF, 0, true},
    };
    for (const Case& c : cases) {
        int i = p.Add(c.address, start, c.kind, 0, c.type);
        EXPECT_EQ(c.nonPage, admission::IsNonPage(p.db, p.Rec(i))) << c.address;
        // The record answers the same question itself, and the two answers must not drift apart.
        EXPECT_EQ(c.nonPage, p.Rec(i).IsNonPage()) << c.address;
    }
    for (WORD s : {199, 200, 599, 600, 724, 0, 799}) {
        CAddrRec r;
        r.SetStatus(s);
        // A failure such as 404 is a result too, as the range runs to 599. Of the internal codes
        // only 724 is one here; the placeholder 799 is not.
        EXPECT_EQ((s >= 200 && s <= 599) || s == 724, admission::HasResult(r)) << s;
    }
}

// ---- The document: evaluation and queueing ----

namespace
{

// The counterpart of Project for a whole document, whose own database, settings and queues are
// used. This lets a test see what evaluation stores in a record and where it queues it.
struct Doc {
    CQuarnDoc doc;
    Doc() { doc.m_settings.SetNumber(PS_LAST_START, 1000000); }
    int Add(const char* text, int referrer, BYTE kind = LINK_HREF, WORD status = 0, WORD type = 0)
    {
        CUrl url(text, theDefaultUrl, false);
        int index = doc.m_db.Add(url, kind, referrer < 0 ? ADDR_NONE : static_cast<WORD>(referrer), nullptr);
        EXPECT_GE(index, 0) << text;
        Rec(index).SetStatus(status);
        Rec(index).SetTypeNumber(type);
        return index;
    }
    // Unlike the root of Project, this one has no result yet, so it is itself due for a request
    // and is queued like its links.
    int AddStart(const char* text, BYTE mode)
    {
        int index = Add(text, -1, LINK_HREF, 0, 0);
        doc.m_db.StartAddrs().Add(CStartAddr(0, mode, "", "", "", 3, 0, static_cast<DWORD>(index)));
        return index;
    }
    CAddrRec& Rec(int i) { return Deref(doc.m_db.GetRecord(i)); }
    // Copies a queue from front to back, so that a whole order can be compared at once. The run
    // takes its requests from the other end, the last element.
    static std::vector<DWORD> Entries(const CRunQueue& queue)
    {
        std::vector<DWORD> out;
        for (int i = 0; i < queue.GetCount(); ++i)
            out.push_back(queue[i]);
        return out;
    }
    std::vector<DWORD> Primary() { return Entries(doc.m_primaryQueue); }
    std::vector<DWORD> Secondary() { return Entries(doc.m_secondaryQueue); }
};

} // namespace

TEST(AdmissionDoc, EvaluateQueuesPagesInFrontAndFilesAtTheEnd)
{
    Doc d;
    int start = d.AddStart("http://www.site.com/", 1);
    int page1 = d.Add("http://www.site.com/a.htm", start);
    int image = d.Add("http://www.site.com/i.gif", start, LINK_IMAGE);
    int page2 = d.Add("http://www.site.com/b.htm", start);
    int away = d.Add("http://away.org/", start);
    int file = d.Add("http://www.site.com/f.zip", start);
    // The queue grows in these steps: start; page1 in front of it; the image at the end; page2 in
    // front of all; the refused address nowhere; the zip file at the end. The evaluation order
    // matters to the expected list below.
    for (int i : {start, page1, image, page2, away, file})
        d.doc.EvaluateAddress(d.Rec(i), false);
    EXPECT_EQ(709, d.Rec(away).GetStatus());
    EXPECT_FALSE(d.Rec(away).HasFlag(AF_QUEUED));
    // The next request is taken from the end: the files first (latest first), then the pages in
    // their order.
    std::vector<DWORD> expected = {DWORD(page2), DWORD(page1), DWORD(start), DWORD(image), DWORD(file)};
    EXPECT_EQ(expected, d.Primary());
    EXPECT_TRUE(d.Secondary().empty());
    for (int i : {start, page1, image, page2, file}) {
        EXPECT_TRUE(d.Rec(i).HasFlag(AF_QUEUED));
        EXPECT_NE(0, d.Rec(i).GetLocalFile()) << "a queued record has its local name";
    }
    EXPECT_TRUE(d.doc.EvaluateAddress(d.Rec(page1), false)) << "a queued record answers true";
    EXPECT_EQ(5u, d.Primary().size()) << "and is not queued twice";

    // Records with a result go to the second pass, or during a run with an empty second queue to
    // the first one.
    int done = d.Add("http://www.site.com/done.htm", start, LINK_HREF, 200, 1);
    d.doc.EvaluateAddress(d.Rec(done), false);
    EXPECT_EQ(std::vector<DWORD>{DWORD(done)}, d.Secondary());
    int done2 = d.Add("http://www.site.com/done2.htm", start, LINK_HREF, 200, 1);
    d.doc.MoveRun(RunEvent::Start);
    // The record "done" still waits in the second queue, and the first queue is chosen only when
    // the second is empty. Without this line the next record would not show that case.
    d.doc.m_secondaryQueue.Free();
    d.doc.EvaluateAddress(d.Rec(done2), false);
    EXPECT_EQ(DWORD(done2), d.Primary().front());
    // Ends the run completely, so that the Start event below begins from an idle document again.
    d.doc.MoveRun(RunEvent::End), d.doc.MoveRun(RunEvent::Finish);

    // Nothing is queued while the run stops.
    int late = d.Add("http://www.site.com/late.htm", start);
    d.doc.MoveRun(RunEvent::Start), d.doc.MoveRun(RunEvent::Stop);
    EXPECT_FALSE(d.doc.EvaluateAddress(d.Rec(late), false));
    // Queueing directly, past the evaluation, has to be refused as well while the run stops.
    d.doc.QueueAddress(d.Rec(late), true);
    EXPECT_FALSE(d.Rec(late).HasFlag(AF_QUEUED));
}

TEST(AdmissionDoc, ReevaluationKeepsTheStoredResult)
{
    Doc d;
    int start = d.AddStart("http://www.site.com/dir/", 1);
    int page = d.Add("http://other.org/x.htm", start, LINK_HREF, 200, 1);
    d.doc.m_settings.SetFlag(PS_UPDATE_HTML, true);
    // Without re-evaluation a result stays and the page is checked again.
    EXPECT_TRUE(d.doc.EvaluateAddress(d.Rec(page), false));
    EXPECT_EQ(200, d.Rec(page).GetStatus());

    // A second document is needed: the page of the first one is queued by now, and a queued record
    // answers true without being judged again.
    Doc r;
    start = r.AddStart("http://www.site.com/dir/", 1);
    page = r.Add("http://other.org/x.htm", start, LINK_HREF, 200, 1);
    int within = r.Add("http://www.site.com/y.htm", start, LINK_HREF, 200, 1);
    // Makes the current rules apply to records that already have a result. The page on the other
    // server is then refused with 709, but a stored 200 does not give way to that code, as
    // StatusPrecedence shows, so only the return value tells of the refusal.
    r.doc.m_settings.SetFlag(PS_REEVALUATE, true);
    EXPECT_FALSE(r.doc.EvaluateAddress(r.Rec(page), false)) << "the current rules refuse it now";
    EXPECT_EQ(200, r.Rec(page).GetStatus()) << "but its stored result stays";
    EXPECT_TRUE(r.doc.EvaluateAddress(r.Rec(within), false));
    EXPECT_EQ(200, r.Rec(within).GetStatus());
}

TEST(AdmissionDoc, ContentTypes)
{
    Doc d;
    int start = d.AddStart("http://www.site.com/", 1);
    // The numbers are what the records hold as their type. 1 stands for text/html, which is why
    // the other tests give it to their pages.
    EXPECT_EQ(1, d.doc.SetContentType(d.Rec(start), "text/html"));
    EXPECT_EQ(5, d.doc.SetContentType(d.Rec(start), "application/pdf"));
    EXPECT_EQ(5, d.Rec(start).GetTypeNumber());
    EXPECT_EQ(5, d.doc.SetContentType(d.Rec(start), "application/pdf")) << "interned once";
    // For a placeholder the call answers 0 and leaves the record alone, so the 5 from before is
    // still there.
    d.Rec(start).SetStatus(799);
    EXPECT_EQ(0, d.doc.SetContentType(d.Rec(start), "image/gif"));
    EXPECT_EQ(5, d.Rec(start).GetTypeNumber()) << "a placeholder keeps its type";
}
