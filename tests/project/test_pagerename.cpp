// Moving stored files to the names a changed browser-compatible option gives them, on a temporary
// project folder: which files move, names already taken, files never stored, the Cancel polls of
// the progress window and the Cancel that puts every moved file back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "project/pagerename.h"
#include "project/quarndoc.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"

using namespace docfake;
using quarntest::ReadFile;
using quarntest::WriteFile;

namespace
{

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

struct Project : FakeDoc {
    quarntest::TempDir dir;
    std::string folder;
    Project()
    {
        doc.SetPathName(dir.File("site.kvd").c_str());
        folder = dir.File("site/");
    }
    // A retrieved record of the type (1 page, 3 JPEG, 4 GIF, 0 other), stored with the bytes
    // (pages get "<html>" in front unless they begin with it).
    int Stored(const std::string& address, WORD type, BYTE kind = LINK_HREF, const std::string& bytes = "x")
    {
        int i = Added(address, type, kind);
        const std::string text = type == 1 ? "<html>" + bytes : bytes;
        CBuf body(text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(i, doc.StoreRetrievedFile(body, Rec(i), false, nullptr)) << address;
        return i;
    }
    int Added(const std::string& address, WORD type, BYTE kind = LINK_HREF)
    {
        CUrl url(address.c_str(), theDefaultUrl, false);
        int i = doc.m_db.Add(url, kind, ADDR_NONE, nullptr);
        EXPECT_GE(i, 0);
        Rec(i).SetTypeNumber(type);
        Rec(i).SetStatus(200);
        doc.AssignLocalFileNumber(Rec(i));
        return i;
    }
    // The bytes of a stored file, without the "<html>" of a page.
    std::string Read(const std::string& name) const
    {
        std::string bytes = ReadFile(At(name));
        return bytes.rfind("<html>", 0) == 0 ? bytes.substr(6) : bytes;
    }
    CAddrRec& Rec(int i)
    {
        CAddrRec* r = doc.m_db.GetRecord(i);
        if (!r)
            std::abort();
        return *r;
    }
    std::string At(const std::string& name) const { return folder + name; }
};

} // namespace

TEST(PageRename, PagesAndImagesWhoseNamesChangeMoveAndNothingElse)
{
    Project p;
    ASSERT_TRUE(p.doc.m_settings.GetFlag(PS_BROWSER_NAMES)); // a new project's default
    p.Stored("http://www.site.com/page.asp", 1, LINK_HREF, "asp page");
    p.Stored("http://www.site.com/about", 1, LINK_HREF, "no extension");
    p.Stored("http://www.site.com/a.htm", 1, LINK_HREF, "htm page");
    p.Stored("http://www.site.com/b.HTML", 1, LINK_HREF, "HTML page");
    p.Stored("http://www.site.com/doc.pdf", 0, LINK_HREF, "pdf");
    p.Stored("http://www.site.com/data.asp", 0, LINK_HREF, "not a page");
    p.Stored("http://www.site.com/img", 4, LINK_IMAGE, "gif");
    p.Stored("http://www.site.com/photo", 3, LINK_IMAGE, "jpeg");
    ASSERT_EQ("asp page", p.Read("page.asp.htm"));
    ASSERT_EQ("gif", p.Read("img.gif"));

    EXPECT_TRUE(RenameForBrowserNames(p.doc, false));
    EXPECT_FALSE(p.doc.m_settings.GetFlag(PS_BROWSER_NAMES));
    const std::vector<std::pair<std::string, std::string>> after = {
        {"page.asp", "asp page"}, {"about", "no extension"},  {"a.htm", "htm page"}, {"b.HTML", "HTML page"},
        {"doc.pdf", "pdf"},       {"data.asp", "not a page"}, {"img", "gif"},        {"photo", "jpeg"},
    };
    for (const auto& [name, bytes] : after)
        EXPECT_EQ(bytes, p.Read(name)) << name;
    for (const char* gone : {"page.asp.htm", "about.htm", "img.gif", "photo.jpg"})
        EXPECT_FALSE(Exists(p.At(gone))) << gone;
    // The links of a relink would now name exactly these files.
    for (int i = 0; i < p.doc.m_db.GetRecordCount(); ++i)
        EXPECT_TRUE(Exists(p.Rec(i).GetLocalPath().GetText())) << i;

    // And back again.
    EXPECT_TRUE(RenameForBrowserNames(p.doc, true));
    EXPECT_EQ("asp page", p.Read("page.asp.htm"));
    EXPECT_EQ("no extension", p.Read("about.htm"));
    EXPECT_EQ("htm page", p.Read("a.htm"));
    EXPECT_EQ("gif", p.Read("img.gif"));
    EXPECT_EQ("jpeg", p.Read("photo.jpg"));
    EXPECT_FALSE(Exists(p.At("page.asp")));

    // One progress window per renaming, as the sheet shows it.
    ASSERT_EQ(2u, p.host.progress.size());
    EXPECT_EQ("Filename settings have changed; renaming project files...", p.host.progress[0]->caption);
    EXPECT_TRUE(p.host.progress[0]->bar);
    EXPECT_FALSE(p.host.progress[0]->percent);
    EXPECT_EQ(500, p.host.progress[0]->delay);
    EXPECT_EQ(0, p.host.progress[0]->lower);
    EXPECT_EQ(8, p.host.progress[0]->upper);
    EXPECT_EQ(32, p.host.progress[0]->step);
    EXPECT_TRUE(p.host.progress[0]->closed);
}

TEST(PageRename, AnExistingTargetIsNeverReplacedAndMissingFilesAreSkipped)
{
    Project p;
    p.Stored("http://www.site.com/page.asp", 1, LINK_HREF, "stored page");
    p.Stored("http://www.site.com/other.asp", 1, LINK_HREF, "other page");
    p.Added("http://www.site.com/never.asp", 1); // named, never stored
    // A file that a user put where a page would go.
    ASSERT_TRUE(WriteFile(p.At("page.asp"), "the user's file"));

    EXPECT_TRUE(RenameForBrowserNames(p.doc, false));
    EXPECT_EQ("the user's file", p.Read("page.asp"));
    EXPECT_EQ("stored page", p.Read("page.asp.htm"));
    EXPECT_EQ("other page", p.Read("other.asp"));
    EXPECT_FALSE(Exists(p.At("never.asp")));
    EXPECT_FALSE(p.doc.m_settings.GetFlag(PS_BROWSER_NAMES));
}

TEST(PageRename, RecordsWithoutALocalFileNumberAreLeftOut)
{
    Project p;
    p.Stored("http://www.site.com/data", 0, LINK_HREF, "a stored file");
    // A page that shares the plain name but was never given a number: its read-only name is the
    // file of the other record, which must not move.
    CUrl url("http://www.site.com/data?x", theDefaultUrl, false);
    int page = p.doc.m_db.Add(url, LINK_HREF, ADDR_NONE, nullptr);
    ASSERT_GE(page, 0);
    p.Rec(page).SetTypeNumber(1);
    p.Rec(page).SetFileNumber(p.Rec(0).GetFileNumber());
    ASSERT_EQ(0, p.Rec(page).GetLocalFile());
    EXPECT_TRUE(RenameForBrowserNames(p.doc, false));
    EXPECT_EQ("a stored file", p.Read("data"));
    EXPECT_FALSE(Exists(p.At("data.htm")));
}

TEST(PageRename, CancelIsPolledEveryThirtyTwoRecordsFromTheFirst)
{
    struct Case {
        int records;
        int polls;
    };
    for (const Case c : {Case{31, 0}, Case{32, 1}, Case{64, 2}, Case{65, 2}, Case{96, 3}}) {
        Project p;
        for (int i = 0; i < c.records; ++i)
            p.Added("http://www.site.com/p" + std::to_string(i) + ".asp", 1);
        EXPECT_TRUE(RenameForBrowserNames(p.doc, false));
        ASSERT_EQ(1u, p.host.progress.size());
        EXPECT_EQ(c.polls, p.host.progress[0]->polls) << c.records;
        EXPECT_EQ(c.polls, p.host.progress[0]->steps) << c.records;
    }
}

TEST(PageRename, CancelPartWayPutsEveryMovedFileBack)
{
    Project p;
    for (int i = 0; i < 70; ++i)
        p.Stored("http://www.site.com/p" + std::to_string(i) + ".asp", 1, LINK_HREF, "page " + std::to_string(i));
    p.Stored("http://www.site.com/x.gif", 4, LINK_IMAGE, "image");
    // The second poll comes at the 33rd record: 33 pages have moved by then.
    p.host.cancelAtPoll = 2;
    EXPECT_FALSE(RenameForBrowserNames(p.doc, false));
    EXPECT_TRUE(p.doc.m_settings.GetFlag(PS_BROWSER_NAMES));
    for (int i = 0; i < 70; ++i) {
        const std::string name = "p" + std::to_string(i) + ".asp";
        EXPECT_EQ("page " + std::to_string(i), p.Read(name + ".htm")) << name;
        EXPECT_FALSE(Exists(p.At(name))) << name;
    }
    EXPECT_EQ(2, p.host.progress[0]->polls);
    EXPECT_EQ(1, p.host.progress[0]->steps);
    EXPECT_TRUE(p.host.progress[0]->closed);
}

TEST(PageRename, WithoutAHostOrAFolder)
{
    // No host: no window and no Cancel, the files still move.
    Project p;
    p.doc.SetHost(nullptr);
    p.Stored("http://www.site.com/page.asp", 1);
    EXPECT_TRUE(RenameForBrowserNames(p.doc, false));
    EXPECT_TRUE(Exists(p.At("page.asp")));
    // The same value again moves nothing and shows nothing.
    p.doc.SetHost(&p.host);
    EXPECT_TRUE(RenameForBrowserNames(p.doc, false));
    EXPECT_TRUE(p.host.progress.empty());

    // An unsaved project has no folder: only the option changes.
    FakeDoc unsaved;
    EXPECT_TRUE(RenameForBrowserNames(unsaved.doc, false));
    EXPECT_FALSE(unsaved.doc.m_settings.GetFlag(PS_BROWSER_NAMES));
}
