// Local file names and paths as tables: default names, replaced characters, collision suffixes,
// the numbered short form, redirects sharing their target's path, applet layouts; then hostile
// addresses that must never name a place outside the project folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/checksum.h"
#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "project/localname.h"
#include "project/quarndoc.h"

namespace
{

std::string Text(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

struct Names {
    CAddrDb db;
    CProjectSettings settings;
    CActiveAddrDb active{db};
    int projectPathLength = 30;

    int Add(const char* text, BYTE kind = LINK_HREF, WORD type = 0, int referrer = -1)
    {
        CUrl url(text, theDefaultUrl, false);
        EXPECT_NE(url.GetScheme(), SCHEME_UNKNOWN) << text;
        int index = db.Add(url, kind, referrer < 0 ? ADDR_NONE : static_cast<WORD>(referrer), nullptr);
        if (index < 0)
            std::abort();
        db.GetRecord(index)->SetTypeNumber(type);
        return index;
    }
    CAddrRec& Rec(int i)
    {
        CAddrRec* r = db.GetRecord(i);
        if (!r)
            std::abort();
        return *r;
    }
    std::string Path(int i) { return Text(CLocalNamer(settings, db, projectPathLength).RelativePath(Rec(i))); }
    std::string Name(int i) { return Text(CLocalNamer(settings, db, projectPathLength).LocalName(Rec(i))); }
    LONG Assign(int i) { return CLocalNamer(settings, db, projectPathLength).Assign(Rec(i)); }
    // The path with the number given, as the name set is not consulted.
    std::string PathWith(int i, LONG number)
    {
        Rec(i).SetLocalFile(number);
        return Path(i);
    }
};

uint32_t Crc(const std::string& s)
{
    return Crc32(s.data(), static_cast<int>(s.size()));
}

} // namespace

TEST(LocalName, NamesAndPathsByTheTable)
{
    struct Case {
        const char* address;
        BYTE kind;
        WORD type;
        LONG number;
        bool replicate, fixExtensions;
        const char* expected;
    } cases[] = {
        // Default names for an address that ends in a directory.
        {"http://www.site.com/dir/", LINK_HREF, 1, 1, false, true, "index.htm"},
        {"http://www.site.com/dir/", LINK_HREF, 1, 1, true, true, "www.site.com\\dir\\index.htm"},
        {"ftp://ftp.site.com/pub/", LINK_HREF, 0, 1, false, false, "index.txt"},
        {"ftp://ftp.site.com/pub/", LINK_HREF, 1, 1, false, true, "index.txt.htm"},
        // Escapes decoded; the ten characters replaced.
        {"http://www.site.com/a%20b.htm", LINK_HREF, 1, 1, false, true, "a b.htm"},
        {"http://www.site.com/page.asp?id=3", LINK_HREF, 0, 1, false, false, "page.asp-id=3"},
        {"http://www.site.com/a%3Ab%2Ac%22d%3Ce%3Ef%7Cg%5Ch%2Fi", LINK_HREF, 0, 1, false, false, "a-b-c-d-e-f-g-h-i"},
        // Collision suffixes cut the kept extension at its first dash.
        {"http://www.site.com/page.asp?id=3", LINK_HREF, 0, 2, false, false, "page-1.asp"},
        {"http://www.site.com/page.asp?id=3", LINK_HREF, 0, 3, false, false, "page-2.asp"},
        {"http://www.site.com/readme", LINK_HREF, 0, 2, false, false, "readme-1"},
        {"http://www.site.com/Index.HTM", LINK_HREF, 1, 2, false, true, "Index-1.htm"},
        // Extension fixing.
        {"http://www.site.com/page.asp?id=3", LINK_HREF, 1, 1, false, true, "page.asp-id=3.htm"},
        {"http://www.site.com/img", LINK_IMAGE, 4, 1, false, true, "img.gif"},
        {"http://www.site.com/photo.jpe", LINK_IMAGE, 3, 1, false, true, "photo.jpe.jpg"},
        {"http://www.site.com/photo.JPEG", LINK_IMAGE, 3, 1, false, true, "photo.JPEG"},
        {"http://www.site.com/p.gif", LINK_IMAGE, 1, 1, false, true, "p.gif"},
        // The short form, zero-padded to six digits.
        {"http://www.site.com/dir/page.asp?id=3", LINK_HREF, 0, -1, false, false, "fi000001.asp"},
        {"http://www.site.com/dir/page.asp?id=3", LINK_HREF, 1, -27, false, true, "fi000027.asp.htm"},
        {"http://www.site.com/dir/page.htm", LINK_HREF, 1, -1234567, true, true, "www.site.com\\dir\\fi1234567.htm"},
        {"http://www.site.com/noext", LINK_HREF, 0, -2, false, false, "fi000002."},
        // A local drive's server folder is its letter.
        {"c:/data/x.htm", LINK_HREF, 1, 1, true, true, "c\\data\\x.htm"},
        // Applet layouts: class files, archives and resources, code bases.
        {"http://www.site.com/applets/com.example.Main.class", LINK_APPLET_CODE, 0, 1, false, true,
         "com\\example\\Main.class"},
        {"http://www.site.com/applets/com.example.Main.class", LINK_APPLET_CODE, 0, 1, true, true,
         "www.site.com\\applets\\com\\example\\Main.class"},
        {"http://www.site.com/dir/lib.jar", LINK_ARCHIVE, 0, 1, false, true, "dir\\lib.jar"},
        {"http://www.site.com/dir/lib.jar", LINK_ARCHIVE, 0, 1, true, true, "www.site.com\\dir\\dir\\lib.jar"},
        {"http://www.site.com/dir/r%20x.gif", LINK_RESOURCE, 0, 1, false, true, "dir\\r x.gif"},
        {"http://www.site.com/dir/classes/", LINK_CODEBASE, 0, 1, false, true, ""},
        {"http://www.site.com/dir/classes/", LINK_CODEBASE, 0, 1, true, true, "www.site.com\\dir\\classes\\"},
        // A directory's escapes are decoded once; an escaped separator stays in its component.
        {"http://www.site.com/a%20b/c%2Fd/x.htm", LINK_HREF, 1, 1, true, true, "www.site.com\\a b\\c-d\\x.htm"},
    };
    for (const Case& c : cases) {
        Names n;
        n.settings.SetFlag(PS_REPLICATE_DIRS, c.replicate);
        n.settings.SetFlag(PS_BROWSER_NAMES, c.fixExtensions);
        int i = n.Add(c.address, c.kind, c.type);
        EXPECT_EQ(c.expected, n.PathWith(i, c.number)) << c.address << " #" << c.number;
    }
}

TEST(LocalName, BaseNameIsTheLastComponent)
{
    Names n;
    n.settings.SetFlag(PS_REPLICATE_DIRS, true);
    int i = n.Add("http://www.site.com/dir/page.asp?id=3", LINK_HREF, 1);
    n.Rec(i).SetLocalFile(2);
    EXPECT_EQ("page-1.asp.htm", n.Name(i));
    EXPECT_EQ("www.site.com\\dir\\page-1.asp.htm", n.Path(i));
    int code = n.Add("http://www.site.com/dir/classes/", LINK_CODEBASE);
    EXPECT_EQ("", n.Name(code)) << "a code base has no name";
    EXPECT_EQ("www.site.com", Text(n.Rec(i).GetServerFolder()));
    EXPECT_EQ("/dir/page.asp?id=3", Text(n.Rec(i).GetPathAndFile()));
    // A drive index past z (only a damaged file holds one) names its folder by number.
    int drive = n.Add("c:/x.htm", LINK_HREF, 1);
    n.Rec(drive).SetPort(30);
    EXPECT_EQ("30", Text(n.Rec(drive).GetServerFolder()));
    n.Rec(drive).SetPort(25);
    EXPECT_EQ("z", Text(n.Rec(drive).GetServerFolder()));
}

// A resource of an applet keeps its place relative to the applet's directory; one whose applet is
// elsewhere is named by its file name alone.
TEST(LocalName, AppletResources)
{
    for (bool replicate : {false, true}) {
        Names n;
        n.settings.SetFlag(PS_REPLICATE_DIRS, replicate);
        int applet = n.Add("http://www.site.com/applets/Main.class", LINK_APPLET_CODE);
        int resource = n.Add("http://www.site.com/applets/img/r.gif", LINK_APPLET_RESOURCE);
        n.Rec(resource).SetRedirectIndex(static_cast<WORD>(applet));
        EXPECT_EQ(replicate ? "www.site.com\\applets\\img\\img\\r.gif" : "img\\r.gif", n.PathWith(resource, 1));
        int other = n.Add("http://cdn.site.com/applets/img/r.gif", LINK_APPLET_RESOURCE);
        n.Rec(other).SetRedirectIndex(static_cast<WORD>(applet));
        EXPECT_EQ("r.gif", n.PathWith(other, 1)) << "another server";
        int outside = n.Add("http://www.site.com/res/s.gif", LINK_APPLET_RESOURCE);
        n.Rec(outside).SetRedirectIndex(static_cast<WORD>(applet));
        EXPECT_EQ("s.gif", n.PathWith(outside, 1)) << "not below the applet";
        int orphan = n.Add("http://www.site.com/applets/x%3Ay.gif", LINK_APPLET_RESOURCE);
        EXPECT_EQ("x%3Ay.gif", n.PathWith(orphan, 1)) << "the plain file name is not cleaned";
    }
}

TEST(LocalName, RedirectsShareTheirTargetsPath)
{
    Names n;
    int target = n.Add("http://www.site.com/new/page.htm", LINK_HREF, 1);
    int middle = n.Add("http://www.site.com/mid.htm", LINK_HREF, 0);
    int first = n.Add("http://www.site.com/old.htm", LINK_HREF, 0);
    n.Rec(first).SetStatus(301);
    n.Rec(first).SetRedirectIndex(static_cast<WORD>(middle));
    n.Rec(middle).SetStatus(302);
    n.Rec(middle).SetRedirectIndex(static_cast<WORD>(target));
    EXPECT_EQ("page.htm", n.Path(first));
    EXPECT_EQ(1, n.Rec(target).GetLocalFile()) << "the target got its number on the way";
    // A chain that loops (the record it comes back to is marked 729) or leaves the table.
    n.Rec(target).SetStatus(302);
    n.Rec(target).SetRedirectIndex(static_cast<WORD>(first));
    EXPECT_EQ("err:bad_redirect", n.Path(middle));
    EXPECT_EQ(729, n.Rec(middle).GetStatus());
    n.Rec(middle).SetStatus(302);
    n.Rec(target).SetRedirectIndex(999);
    EXPECT_EQ("err:bad_redirect", n.Path(first));
}

// Two names that differ only in case, or clean to the same text, get two files.
TEST(LocalName, CollisionsGetSuffixes)
{
    Names n;
    int lower = n.Add("http://www.site.com/index.htm", LINK_HREF, 1);
    int upper = n.Add("http://www.site.com/Index.htm", LINK_HREF, 1);
    int ask = n.Add("http://www.site.com/a?b", LINK_HREF, 0);
    int star = n.Add("http://www.site.com/a*b", LINK_HREF, 0);
    int third = n.Add("http://www.site.com/a:b", LINK_HREF, 0);
    EXPECT_EQ(1, n.Assign(lower));
    EXPECT_EQ(2, n.Assign(upper));
    EXPECT_EQ("Index-1.htm", n.Path(upper));
    EXPECT_EQ(1, n.Assign(ask));
    EXPECT_EQ(2, n.Assign(star));
    EXPECT_EQ(3, n.Assign(third));
    EXPECT_EQ("a-b", n.Path(ask));
    EXPECT_EQ("a-b-1", n.Path(star));
    EXPECT_EQ("a-b-2", n.Path(third));
    EXPECT_EQ(2, n.Assign(star)) << "a number is given once";
    // The set holds the checksums of the backslash form in lower case.
    EXPECT_GE(n.db.NameSet().Find(Crc("index-1.htm")), 0);
    EXPECT_EQ(5, n.db.NameSet().GetCount());

    int placeholder = n.Add("http://www.site.com/later.htm");
    n.Rec(placeholder).SetStatus(799);
    EXPECT_EQ(0, n.Assign(placeholder));
    int applet = n.Add("http://www.site.com/Main.class", LINK_APPLET_CODE);
    EXPECT_EQ(1, n.Assign(applet));
    EXPECT_EQ(5, n.db.NameSet().GetCount()) << "applet layouts are not entered";
}

// The checksum does not depend on this platform's separator: the set is over the stored form.
TEST(LocalName, ChecksumOverTheStoredForm)
{
    Names n;
    n.settings.SetFlag(PS_REPLICATE_DIRS, true);
    int i = n.Add("http://WWW.Site.COM/Dir/Page.HTM", LINK_HREF, 1);
    ASSERT_EQ(1, n.Assign(i));
    EXPECT_EQ("www.site.com\\Dir\\Page.HTM", n.Path(i));
    EXPECT_EQ(Crc("www.site.com\\dir\\page.htm"), localname::NameChecksum(CBuf("www.site.com\\Dir\\Page.HTM")));
    EXPECT_GE(n.db.NameSet().Find(Crc("www.site.com\\dir\\page.htm")), 0);
    n.db.RebuildNameSet(n.settings);
    ASSERT_EQ(1, n.db.NameSet().GetCount());
    EXPECT_EQ(Crc("www.site.com\\dir\\page.htm"), n.db.NameSet()[0]);
}

// A path too long for the project's place gets the short form, numbered down the settings'
// counter, which is kept with the project.
TEST(LocalName, ShortFormForLongPaths)
{
    Names n;
    n.projectPathLength = 200; // 56 bytes are left for a plain path
    n.settings.SetFlag(PS_REPLICATE_DIRS, true);
    int fits = n.Add("http://www.site.com/dir/short.htm", LINK_HREF, 1);
    int longer = n.Add("http://www.site.com/dir/a-name-that-is-much-too-long-for-this-place.html", LINK_HREF, 1);
    int next = n.Add("http://www.site.com/dir/another-name-that-is-far-too-long-for-it.gif", LINK_IMAGE, 4);
    EXPECT_EQ(1, n.Assign(fits));
    EXPECT_EQ(-1, n.Assign(longer));
    EXPECT_EQ(-2, n.Assign(next));
    EXPECT_EQ(-2, n.settings.GetSigned(PS_SHORT_NAME_COUNTER));
    EXPECT_EQ("www.site.com\\dir\\fi000001.html", n.Path(longer));
    EXPECT_EQ("www.site.com\\dir\\fi000002.gif", n.Path(next));
}

// Where every candidate number gives the same path, the loop ends at once with the short form.
TEST(LocalName, NumberingAlwaysEnds)
{
    Names n;
    int target = n.Add("http://www.site.com/page.htm", LINK_HREF, 1);
    int redirect = n.Add("http://www.site.com/old.htm");
    n.Rec(redirect).SetStatus(301);
    n.Rec(redirect).SetRedirectIndex(static_cast<WORD>(target));
    EXPECT_EQ(-1, n.Assign(redirect));
    EXPECT_EQ("page.htm", n.Path(redirect)) << "its path is still its target's";
    int bad1 = n.Add("http://www.site.com/b1.htm");
    int bad2 = n.Add("http://www.site.com/b2.htm");
    for (int i : {bad1, bad2}) {
        n.Rec(i).SetStatus(302);
        n.Rec(i).SetRedirectIndex(900);
    }
    EXPECT_EQ(1, n.Assign(bad1)) << "the first error marker is new";
    EXPECT_EQ(-2, n.Assign(bad2));
    EXPECT_EQ("err:bad_redirect", n.Path(bad2));
}

// Read-only naming names a record without a number as the plain name and gives none.
TEST(LocalName, ReadOnlyNamingGivesNoNumber)
{
    Names n;
    int i = n.Add("http://www.site.com/a.htm", LINK_HREF, 1);
    CLocalNamer reader(static_cast<const CProjectSettings&>(n.settings), n.db);
    EXPECT_EQ("a.htm", Text(reader.RelativePath(n.Rec(i))));
    EXPECT_EQ(0, reader.Assign(n.Rec(i)));
    EXPECT_EQ(0, n.Rec(i).GetLocalFile());
    EXPECT_EQ(0, n.db.NameSet().GetCount());
}

// Hostile addresses: whatever the address holds, every component is a plain name, the path lies
// below the folder, and no component passes the file system's limit.
TEST(LocalName, HostileAddressesStayBelowTheFolder)
{
    const std::string longName(300, 'x');
    const std::string longDir = "/" + std::string(400, 'd') + "/" + std::string(300, 'e') + "/";
    std::string deepDir;
    for (int i = 0; i < 20; ++i)
        deepDir += "/" + std::string(250, static_cast<char>('a' + i));
    struct Case {
        std::string address;
        BYTE kind;
        bool replicate;
        const char* expected; // null: only the properties are checked
    } cases[] = {
        {"http://www.site.com/%2e%2e", LINK_HREF, false, "--"},
        {"http://www.site.com/%2e", LINK_HREF, false, "-"},
        {"http://www.site.com/%2e%2e/%2e%2e/x.htm", LINK_HREF, true, "www.site.com\\--\\--\\x.htm"},
        {"http://www.site.com/a%255cb.htm", LINK_HREF, false, "a%5cb.htm"},
        {"http://www.site.com/a%252f..%252f..%252fetc", LINK_HREF, false, "a%2f..%2f..%2fetc"},
        {"http://www.site.com/x%00y%0d%0a.htm", LINK_HREF, false, "x-y--.htm"},
        {"http://www.site.com/%5c..%5c..%5cetc", LINK_HREF, true, "www.site.com\\-..-..-etc"},
        {"http://../x.htm", LINK_HREF, true, "--\\x.htm"},
        {"http://www.site.com/.../x.htm", LINK_HREF, true, "www.site.com\\...\\x.htm"},
        {"http://www.site.com/%2e%2e%2f%2e%2e%2fpasswd/", LINK_HREF, true, "www.site.com\\..-..-passwd\\index.htm"},
        {"http://www.site.com/dir/..%5c..%5cx.jar", LINK_ARCHIVE, false, "dir\\..-..-x.jar"},
        {"http://www.site.com/a/%2e%2e.%2e%2e.x.class", LINK_APPLET_CODE, false, nullptr},
        {"http://www.site.com/" + longName, LINK_HREF, false, "fi000001."},
        {"http://www.site.com" + longDir + longName + ".htm", LINK_HREF, true, nullptr},
        {"http://www.site.com" + deepDir + "/x.htm", LINK_HREF, true, nullptr},
        {"c:/../../etc/passwd", LINK_HREF, true, "c\\etc\\passwd"},
    };
    for (const Case& c : cases) {
        Names n;
        n.settings.SetFlag(PS_REPLICATE_DIRS, c.replicate);
        n.settings.SetFlag(PS_BROWSER_NAMES, false);
        int i = n.Add(c.address.c_str(), c.kind, 0);
        n.Assign(i);
        CBuf path = CLocalNamer(n.settings, n.db, n.projectPathLength).RelativePath(n.Rec(i));
        std::string text = Text(path);
        if (c.expected) {
            EXPECT_EQ(c.expected, text) << c.address;
        }
        EXPECT_TRUE(localname::IsBelowFolder(path)) << c.address << " -> " << text;
        size_t start = 0;
        for (size_t k = 0; k <= text.size(); ++k) {
            if (k < text.size() && text[k] != '\\')
                continue;
            std::string part = text.substr(start, k - start);
            EXPECT_LE(part.size(), 255u) << c.address;
            EXPECT_TRUE(part != "." && part != "..") << c.address;
            for (unsigned char ch : part)
                EXPECT_TRUE(ch >= 0x20 && ch != 0x7F && ch != '/') << c.address;
            start = k + 1;
        }
        CBuf full = localname::LocalPath("/projects/site/", path);
        EXPECT_EQ(0, full.Find("/projects/site/")) << c.address;
        EXPECT_LT(full.GetLength(), 4096) << c.address;
    }
}

// A project file may bring any file-name text, also one with separators, which the address parser
// never gives; the plain name of an applet resource is not cleaned, yet stays one component.
TEST(LocalName, FileNamesFromAProjectFile)
{
    Names n;
    int i = n.Add("http://www.site.com/a/x.gif", LINK_APPLET_RESOURCE);
    for (const char* file : {"..\\..\\x.gif", "../../x.gif", "..", "a\x01b"}) {
        n.Rec(i).SetFileNumber(static_cast<WORD>(n.db.Files().Intern(file)));
        CBuf path = CLocalNamer(n.settings, n.db, 30).RelativePath(n.Rec(i));
        EXPECT_TRUE(localname::IsBelowFolder(path)) << file;
        EXPECT_EQ(-1, path.FindOneOf("/\\")) << file << " -> " << Text(path);
    }
    n.Rec(i).SetFileNumber(static_cast<WORD>(n.db.Files().Intern("..\\..\\x.gif")));
    EXPECT_EQ("..-..-x.gif", n.Path(i));
}

// A component past 255 bytes is cut without leaving part of a UTF-8 sequence; bytes that are no
// UTF-8 are cut at the limit, never to nothing (found by the fuzz target: a run of continuation
// bytes was cut to an empty component).
TEST(LocalName, LongComponentsCutOnSequenceBoundaries)
{
    struct Case {
        std::string folder;
        size_t length;
    } cases[] = {
        {std::string(300, '\xbe'), 255},
        {"a" + std::string(300, '\x98'), 255},
        {[] {
             std::string s;
             for (int i = 0; i < 200; ++i)
                 s += "\xc3\xa9"; // é
             return s;
         }(),
         254},
        {std::string(254, 'x') + "\xe2\x82\xac", 254}, // a euro sign across the limit
    };
    for (const Case& c : cases) {
        Names n;
        n.settings.SetFlag(PS_REPLICATE_DIRS, true);
        n.projectPathLength = 0;
        int i = n.Add(("http://www.site.com/" + c.folder + "/x.htm").c_str(), LINK_HREF, 1);
        n.Rec(i).SetLocalFile(-1);
        const std::string path = n.Path(i);
        const size_t first = path.find('\\'), second = path.find('\\', first + 1);
        ASSERT_NE(std::string::npos, second) << path;
        EXPECT_EQ(c.length, second - first - 1);
        EXPECT_EQ(c.folder.substr(0, c.length), path.substr(first + 1, second - first - 1));
    }
}

TEST(LocalName, LocalPathJoinsBelowTheFolderOnly)
{
    EXPECT_EQ("/p/site/a/b.htm", Text(localname::LocalPath("/p/site/", CBuf("a\\b.htm"))));
    EXPECT_EQ("/p/site/", Text(localname::LocalPath("/p/site/", CBuf(""))));
    EXPECT_EQ("/p/site/www.x.com/dir/", Text(localname::LocalPath("/p/site/", CBuf("www.x.com\\dir\\"))));
    for (const char* bad : {"\\etc\\passwd", "..\\x", "a\\..\\..\\x", "a\\\\b", ".", "a\\.\\b"})
        EXPECT_TRUE(localname::LocalPath("/p/site/", CBuf(bad)).IsEmpty()) << bad;
    EXPECT_TRUE(localname::LocalPath("", CBuf("a.htm")).IsEmpty()) << "no folder: no path";
    EXPECT_TRUE(localname::LocalPath("/p/site", CBuf("a.htm")).IsEmpty()) << "a folder ends with /";
    // The whole path stays within the platform's limit, not the 260 characters of another system.
    const std::string deep(1200, 'f');
    const std::string relative = std::string(255, 'a') + "\\" + std::string(255, 'b') + "\\x.htm";
    EXPECT_EQ(static_cast<int>(deep.size() + 2 + relative.size()),
              localname::LocalPath(("/" + deep + "/").c_str(), CBuf(relative.c_str())).GetLength());
    const std::string tooDeep(3600, 'f');
    EXPECT_TRUE(localname::LocalPath(("/" + tooDeep + "/").c_str(), CBuf(relative.c_str())).IsEmpty());
    CBuf cleaned("/a//b\\..\\c%2e%2e/d%3f");
    EXPECT_EQ("a\\b\\--\\c..\\d-", Text(localname::SanitizeLocalPath(cleaned)));
}

// The record and document members use the document's settings, project path and folder.
TEST(LocalName, DocumentMembers)
{
    CQuarnDoc doc;
    doc.SetPathName("/home/u/Quarn Projects/site.kvd");
    doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    CUrl url("http://www.site.com/dir/a.htm", theDefaultUrl, false);
    int i = doc.m_db.Add(url, LINK_HREF, ADDR_NONE, nullptr);
    CAddrRec& rec = *doc.m_db.GetRecord(i);
    rec.SetTypeNumber(1);
    EXPECT_EQ("a.htm", Text(rec.GetLocalName()));
    EXPECT_EQ(1, rec.GetLocalFile()) << "asking for the name gave the number";
    EXPECT_EQ("www.site.com\\dir\\a.htm", Text(rec.GetRelativePath()));
    EXPECT_EQ("/home/u/Quarn Projects/site/www.site.com/dir/a.htm", Text(rec.GetLocalPath()));
    CUrl other("http://www.site.com/dir/A.htm", theDefaultUrl, false);
    int j = doc.m_db.Add(other, LINK_HREF, ADDR_NONE, nullptr);
    EXPECT_EQ(2, doc.AssignLocalFileNumber(*doc.m_db.GetRecord(j)));

    CQuarnDoc untitled;
    CUrl u("http://www.site.com/x.htm", theDefaultUrl, false);
    int k = untitled.m_db.Add(u, LINK_HREF, ADDR_NONE, nullptr);
    EXPECT_TRUE(untitled.m_db.GetRecord(k)->GetLocalPath().IsEmpty()) << "an unsaved project has no folder";
}
