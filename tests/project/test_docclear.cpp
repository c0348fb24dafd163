// Delete, Clear Database, Show Only New Files and Relink all files over a database built by hand
// in a temporary project folder; deleted files go to a private trash.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/fileops.h"
#include "project/startstrings.h"
#include "tests/project/startfakes.h"

using namespace starttest;

namespace
{

std::string Trashed(const std::string& name)
{
    return std::string(fileops::TrashFolder().GetString()) + "/files/" + name;
}

// A root page with an image and a page; the page has an image and a file of its own. Every one of
// them is stored.
struct StoredSite : StartDoc {
    int root, image, page, pageImage, pageFile;
    std::string rootPath, imagePath, pagePath, pageImagePath, pageFilePath;
    StoredSite()
    {
        // The test's own trash (the test main gives every program private folders) starts empty.
        fileops::DeletePermanently(fileops::TrashFolder(), true);
        root = AddRoot("http://site.test/", 1, "Site");
        image = Add("http://site.test/logo.gif", root, 200, 4, 2);
        page = Add("http://site.test/page.html", root);
        pageImage = Add("http://site.test/photo.jpg", page, 200, 3, 2);
        pageFile = Add("http://site.test/data.zip", page, 200, 0, 1);
        rootPath = Store(root, "<html>root</html>");
        imagePath = Store(image, "GIF89a");
        pagePath = Store(page, "<html>page</html>");
        pageImagePath = Store(pageImage, "JFIF");
        pageFilePath = Store(pageFile, "PK");
        for (int i = 0; i < doc.m_db.GetRecordCount(); ++i) {
            Rec(i).SetRetrievalTime(1000);
            Rec(i).SetServerTime(900);
            Rec(i).SetReserved(5);
        }
        ShowAll();
    }
};

} // namespace

// From the file list (not pages only): nothing is asked, the files go to the trash, the records
// are marked deleted (files also disabled) and stay in the tree.
TEST(DeleteAddress, FromTheFileListAsksNothingAndKeepsTheTree)
{
    StoredSite p;
    p.list.focus = true;
    p.list.selectedRows = {{p.image, 4}, {p.page, 10}};
    p.doc.OnDeleteAddress();
    EXPECT_TRUE(p.host.questions.empty());
    // The page's listed records (its image and file) went with it, from the last index down.
    EXPECT_EQ((std::vector<int>{p.pageFile, p.pageImage, p.page, p.image}), p.list.removed);
    for (const std::string& path : {p.imagePath, p.pagePath, p.pageImagePath, p.pageFilePath}) {
        EXPECT_FALSE(Exists(path)) << path;
        EXPECT_TRUE(Exists(Trashed(path.substr(path.rfind('/') + 1)))) << path;
    }
    EXPECT_TRUE(Exists(p.rootPath));
    for (int i : {p.image, p.page, p.pageImage, p.pageFile}) {
        const CAddrRec& rec = p.Rec(i);
        EXPECT_TRUE(rec.HasFlag(AF_DELETED)) << i;
        EXPECT_EQ(0u, rec.GetRetrievalTime()) << i;
        EXPECT_EQ(0u, rec.GetServerTime()) << i;
        EXPECT_EQ(0u, rec.GetReserved()) << i;
        EXPECT_EQ(i != p.page, rec.HasFlag(AF_DISABLED)) << i; // a page stays enabled
        EXPECT_FALSE(rec.HasFlag(AF_HIDDEN)) << i;
    }
    EXPECT_NE(nullptr, p.tree.Find(p.page));
    EXPECT_FALSE(p.Rec(p.root).HasFlag(AF_DELETED));
    EXPECT_EQ(1, p.Starts().GetCount());
    EXPECT_TRUE(p.doc.IsModified());
}

// From the tree (pages only): asked first; OK deletes, disables and hides the page and takes it
// out of the tree.
TEST(DeleteAddress, FromTheTreeAsksAndHidesThePage)
{
    StoredSite p;
    p.tree.selected = p.page;
    p.host.answerOk = false;
    p.doc.OnDeleteAddress();
    ASSERT_EQ(1u, p.host.questions.size());
    EXPECT_EQ(QuarnString(IDS_ASK_DELETE_ADDRESSES), p.host.questions[0]);
    EXPECT_TRUE(Exists(p.pagePath));
    EXPECT_FALSE(p.Rec(p.page).HasFlag(AF_DELETED));
    EXPECT_TRUE(p.list.removed.empty());

    p.host.answerOk = true;
    p.doc.OnDeleteAddress();
    EXPECT_FALSE(Exists(p.pagePath));
    EXPECT_FALSE(Exists(p.pageImagePath));
    EXPECT_TRUE(Exists(p.imagePath));
    const CAddrRec& page = p.Rec(p.page);
    EXPECT_TRUE(page.HasFlag(AF_DELETED) && page.HasFlag(AF_DISABLED) && page.HasFlag(AF_HIDDEN));
    EXPECT_FALSE(page.HasFlag(AF_IN_TREE));
    EXPECT_EQ(nullptr, p.tree.Find(p.page));
    // Files listed under it are not in the tree: deleted and disabled, not hidden.
    EXPECT_TRUE(p.Rec(p.pageImage).HasFlag(AF_DELETED | AF_DISABLED));
    EXPECT_FALSE(p.Rec(p.pageImage).HasFlag(AF_HIDDEN));
    // A later load does not bring it back into the tree.
    p.doc.ShowInTree(p.Rec(p.page), false, false);
    EXPECT_EQ(nullptr, p.tree.Find(p.page));
}

// Deleting a root from the tree removes its starting address; the pattern sets after it keep
// belonging to their own starting addresses.
TEST(DeleteAddress, ARootLosesItsStartingAddressAndTheSetsFollow)
{
    StartDoc p;
    const int a = p.AddRoot("http://a.test/");
    const int b = p.AddRoot("http://b.test/");
    const int c = p.AddRoot("http://c.test/");
    {
        CActiveAddrDb active(p.doc.m_db);
        const char* names[] = {"alias-a", "alias-b", "alias-c"};
        for (int i = 0; i < 3; ++i)
            p.Starts()[i].GetPatternSet()->m_firstText = names[i];
    }
    p.ShowAll();
    p.doc.m_lastStartAddr = 2;
    p.tree.selected = b;
    p.doc.OnDeleteAddress();
    ASSERT_EQ(2, p.Starts().GetCount());
    EXPECT_EQ(static_cast<DWORD>(a), p.Starts()[0].GetAddressIndex());
    EXPECT_EQ(static_cast<DWORD>(c), p.Starts()[1].GetAddressIndex());
    CActiveAddrDb active(p.doc.m_db);
    EXPECT_STREQ("alias-a", p.Starts()[0].GetPatternSet()->m_firstText);
    EXPECT_STREQ("alias-c", p.Starts()[1].GetPatternSet()->m_firstText);
    EXPECT_EQ(2, p.doc.m_db.PatternSets().GetCount());
    EXPECT_EQ(1, p.doc.m_lastStartAddr);
    EXPECT_TRUE(p.Rec(b).HasFlag(AF_HIDDEN));
}

// Only files inside the project folder are deleted, not through a link to a folder elsewhere.
TEST(DeleteAddress, NothingOutsideTheProjectFolderIsDeleted)
{
    StartDoc p;
    p.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    const int root = p.AddRoot("http://site.test/");
    const int file = p.Add("http://site.test/keep.txt", root, 200, 2, 1);
    std::string path;
    {
        CActiveAddrDb active(p.doc.m_db);
        p.doc.AssignLocalFileNumber(p.Rec(file));
        path = p.Rec(file).GetLocalPath().GetText();
    }
    // The server's folder is a link to a folder outside the project.
    quarntest::TempDir outside("quarn-outside");
    const std::string serverFolder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(p.Folder() + "site.test", serverFolder);
    fileops::MakeFolderPath(p.Folder().c_str());
    ASSERT_EQ(0, ::symlink(outside.Path().c_str(), serverFolder.c_str()));
    const std::string victim = outside.File(path.substr(path.rfind('/') + 1));
    ASSERT_TRUE(quarntest::WriteFile(victim, "not the project's"));
    ASSERT_TRUE(Exists(path));

    p.list.focus = true;
    p.list.selectedRows = {{file, 2}};
    p.doc.OnDeleteAddress();
    EXPECT_EQ("not the project's", quarntest::ReadFile(victim));
    EXPECT_TRUE(p.Rec(file).HasFlag(AF_DELETED)); // marked all the same
}

// A record that was never given a local name has no file: none is named for it, and a file of
// the user at that name stays.
TEST(DeleteAddress, ARecordWithoutALocalNameDeletesNothing)
{
    StartDoc p;
    const int root = p.AddRoot("http://site.test/");
    const int never = p.Add("http://site.test/never.txt", root, 0, 0, 1);
    fileops::MakeFolderPath(p.Folder().c_str());
    ASSERT_TRUE(quarntest::WriteFile(p.Folder() + "never.txt", "a file of the user"));
    p.list.focus = true;
    p.list.selectedRows = {{never, 0}};
    p.doc.OnDeleteAddress();
    EXPECT_EQ("a file of the user", quarntest::ReadFile(p.Folder() + "never.txt"));
    EXPECT_EQ(0, p.Rec(never).GetLocalFile());
    EXPECT_EQ(0, p.doc.m_db.NameSet().GetCount());
    EXPECT_TRUE(p.Rec(never).HasFlag(AF_DELETED | AF_DISABLED));
}

// A path past the 258 characters of other systems is deleted all the same: this one's limit is
// its own.
TEST(DeleteAddress, ALongPathIsDeleted)
{
    StartDoc p;
    p.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    const int root = p.AddRoot("http://site.test/");
    const std::string dirs = std::string(120, 'a') + "/" + std::string(120, 'b') + "/";
    const int file = p.Add(("http://site.test/" + dirs + "long.txt").c_str(), root, 200, 2, 1);
    const std::string path = p.Store(file, "long");
    ASSERT_GT(path.size(), 258u);
    ASSERT_TRUE(Exists(path));
    p.list.focus = true;
    p.list.selectedRows = {{file, 2}};
    p.doc.OnDeleteAddress();
    EXPECT_FALSE(Exists(path));
}

TEST(DeleteAddress, ARunningProjectDequeuesTheAddresses)
{
    StoredSite p;
    p.doc.MoveRun(RunEvent::Start);
    p.doc.m_primaryQueue.PushBack(static_cast<DWORD>(p.pageImage), 0);
    p.doc.m_secondaryQueue.PushBack(static_cast<DWORD>(p.pageFile), 0);
    p.Rec(p.pageImage).SetFlag(AF_QUEUED, true);
    p.Rec(p.pageFile).SetFlag(AF_QUEUED, true);
    p.list.focus = true;
    p.list.selectedRows = {{p.pageImage, 3}, {p.pageFile, 0}};
    p.doc.OnDeleteAddress();
    EXPECT_TRUE(p.doc.m_primaryQueue.IsEmpty());
    EXPECT_TRUE(p.doc.m_secondaryQueue.IsEmpty());
    p.doc.MoveRun(RunEvent::End);
    p.doc.MoveRun(RunEvent::Finish);
}

// Clear Database keeps the starting addresses with their settings and aliases, empties the
// rest, sends the project folder to the trash and zeroes the counters; the last run's time stays.
TEST(ClearDatabase, KeepsTheStartingAddressesAndEmptiesTheRest)
{
    StoredSite p;
    const int second = p.AddRoot("http://second.test/", 2, "Second", "pw2");
    p.Add("http://second.test/x.html", second);
    {
        CActiveAddrDb active(p.doc.m_db);
        CPatternSet* set = p.Starts()[1].GetPatternSet();
        set->m_firstText = "www.second.test";
        set->m_secondText = "mirror.second.test";
    }
    p.ShowAll();
    p.doc.m_settings.SetNumber(PS_LAST_START, 4242);
    p.doc.m_settings.SetNumber(PS_PAGES_READ, 10);
    p.doc.m_settings.SetNumber(PS_FILES_RETRIEVED, 20);
    p.doc.m_settings.SetNumber(PS_BYTES_RECEIVED, 30);
    p.doc.m_settings.SetNumber(PS_SHORT_NAME_COUNTER, static_cast<DWORD>(-4));
    p.doc.m_cookieJar.Add(CCookie());
    {
        CActiveAddrDb active(p.doc.m_db);
        p.doc.SetSessionStatus(p.Rec(p.page), 404); // indexes of the old records
    }

    p.host.answerOk = false;
    p.doc.OnClearDatabase();
    ASSERT_EQ(1u, p.host.plainQuestions.size());
    EXPECT_EQ(QuarnString(IDS_ASK_CLEAR_DATABASE), p.host.plainQuestions[0]);
    EXPECT_EQ(7, p.doc.m_db.GetRecordCount());
    EXPECT_TRUE(Exists(p.Folder()));

    p.host.answerOk = true;
    p.doc.OnClearDatabase();
    ASSERT_EQ(2, p.doc.m_db.GetRecordCount());
    ASSERT_EQ(2, p.Starts().GetCount());
    const CStartAddr& a = p.Starts()[0];
    const CStartAddr& b = p.Starts()[1];
    EXPECT_EQ(0, p.Find("http://site.test/"));
    EXPECT_EQ(1, p.Find("http://second.test/"));
    EXPECT_EQ(0u, a.GetAddressIndex());
    EXPECT_STREQ("Site", a.GetTitle());
    EXPECT_STREQ("user", a.GetAccount());
    EXPECT_EQ(1, a.GetBoundary());
    EXPECT_EQ(4, a.GetDepth());
    EXPECT_EQ(1, a.GetExternalDepth());
    EXPECT_EQ(1u, b.GetAddressIndex());
    EXPECT_STREQ("pw2", b.GetPassword());
    EXPECT_EQ(2, b.GetBoundary());
    ASSERT_EQ(1, p.doc.m_db.PatternSets().GetCount());
    EXPECT_EQ(1u, p.doc.m_db.PatternSets()[0].m_id);
    EXPECT_STREQ("www.second.test", p.doc.m_db.PatternSets()[0].m_firstText);
    EXPECT_STREQ("mirror.second.test", p.doc.m_db.PatternSets()[0].m_secondText);
    EXPECT_EQ(0, p.Rec(0).GetLocalFile());
    EXPECT_EQ(0, p.Rec(0).GetStatus());
    EXPECT_EQ(0, p.doc.m_db.NameSet().GetCount());

    EXPECT_FALSE(Exists(p.Folder()));
    EXPECT_TRUE(Exists(Trashed("site")));
    EXPECT_EQ(4242u, p.doc.m_settings.GetNumber(PS_LAST_START));
    EXPECT_EQ(0u, p.doc.m_settings.GetNumber(PS_PAGES_READ));
    EXPECT_EQ(0u, p.doc.m_settings.GetNumber(PS_FILES_RETRIEVED));
    EXPECT_EQ(0u, p.doc.m_settings.GetNumber(PS_BYTES_RECEIVED));
    EXPECT_EQ(0, p.doc.m_settings.GetSigned(PS_SHORT_NAME_COUNTER));
    EXPECT_EQ(0, p.doc.m_cookieJar.GetCount());
    EXPECT_EQ(0, p.doc.m_sessionStatus.GetCount());
    EXPECT_EQ(2u, p.tree.items.size());
    EXPECT_GE(p.list.clears, 1);
    EXPECT_TRUE(p.doc.IsModified());
    EXPECT_TRUE(p.host.infos.empty());
}

// Silent: nothing asked, the folder deleted outright. The project file is never deleted, also when
// it has no extension and so names the folder itself, and a link in the folder's place stays.
TEST(ClearDatabase, SilentDeletesOutrightButNeverTheProjectFile)
{
    {
        StoredSite p;
        p.doc.m_silentClear = 1;
        p.doc.OnClearDatabase();
        EXPECT_TRUE(p.host.plainQuestions.empty());
        EXPECT_FALSE(Exists(p.Folder()));
        EXPECT_FALSE(Exists(Trashed("site")));
        EXPECT_EQ(0, p.doc.m_silentClear);
        EXPECT_EQ(1, p.doc.m_db.GetRecordCount());
    }
    {
        StartDoc p;
        const std::string project = p.dir.File("noext");
        ASSERT_TRUE(quarntest::WriteFile(project, "project bytes"));
        p.doc.SetPathName(project.c_str());
        EXPECT_EQ(project + "/", std::string(p.doc.GetProjectFolder().GetString()));
        p.AddRoot("http://site.test/");
        p.doc.m_silentClear = 1;
        p.doc.OnClearDatabase();
        EXPECT_EQ("project bytes", quarntest::ReadFile(project));
        EXPECT_EQ(1, p.doc.m_db.GetRecordCount());
    }
    {
        StartDoc p;
        quarntest::TempDir elsewhere("quarn-elsewhere");
        ASSERT_TRUE(quarntest::WriteFile(elsewhere.File("precious"), "x"));
        ASSERT_EQ(0, ::symlink(elsewhere.Path().c_str(), (p.dir.Path() + "/site").c_str()));
        p.AddRoot("http://site.test/");
        p.doc.m_silentClear = 1;
        p.doc.OnClearDatabase();
        EXPECT_EQ("x", quarntest::ReadFile(elsewhere.File("precious")));
    }
}

TEST(ClearDatabase, RefusedWhenEmptyOrRunningAndTheSilentByteGoesAnyway)
{
    StartDoc p;
    p.doc.OnClearDatabase();
    EXPECT_TRUE(p.host.plainQuestions.empty());
    p.AddRoot("http://site.test/");
    p.Add("http://site.test/a.html", 0);
    p.doc.MoveRun(RunEvent::Start);
    p.doc.m_silentClear = 1;
    p.doc.OnClearDatabase();
    EXPECT_EQ(2, p.doc.m_db.GetRecordCount());
    EXPECT_EQ(0, p.doc.m_silentClear);
    p.doc.MoveRun(RunEvent::End);
    p.doc.MoveRun(RunEvent::Finish);
    // The next clear the user asks for asks first.
    p.host.answerOk = false;
    p.doc.OnClearDatabase();
    EXPECT_EQ(1u, p.host.plainQuestions.size());
    EXPECT_EQ(2, p.doc.m_db.GetRecordCount());
}

TEST(ShowOnlyNewFiles, TogglesTheFilterAndRefillsTheList)
{
    StoredSite p;
    p.tree.selected = p.page;
    p.tree.open = true;
    p.doc.OnShowOnlyNewFiles();
    EXPECT_EQ(1, p.doc.m_showOnlyNew);
    p.tree.open = false;
    p.doc.OnShowOnlyNewFiles();
    EXPECT_EQ(0, p.doc.m_showOnlyNew);
    ASSERT_EQ(2u, p.list.fills.size());
    EXPECT_EQ(p.page, p.list.fills[0].index);
    EXPECT_TRUE(p.list.fills[0].open);
    EXPECT_TRUE(p.list.fills[0].onlyNew);
    EXPECT_FALSE(p.list.fills[1].open);
    EXPECT_FALSE(p.list.fills[1].onlyNew);
}

// Relink all files with no stored page only shows and closes its window; asked for by the command
// line, it then saves the project and closes the program.
TEST(RelinkAllFiles, ShowsItsWindowAndClosesWhenTheCommandLineAskedForIt)
{
    StartDoc p;
    p.AddRoot("http://site.test/");
    p.doc.OnRelinkAllFiles();
    ASSERT_EQ(1u, p.host.progress.size());
    EXPECT_EQ("Relinking all HTML files in the project...", p.host.progress[0]->caption);
    EXPECT_TRUE(p.host.progress[0]->bar);
    EXPECT_FALSE(p.host.progress[0]->percent);
    EXPECT_TRUE(p.host.progress[0]->closed);
    EXPECT_EQ(0, p.host.closes);
    EXPECT_FALSE(Exists(p.dir.File("site.kvd")));

    p.host.relinkRequested = true;
    p.doc.OnRelinkAllFiles();
    EXPECT_EQ(1, p.host.closes);
    EXPECT_TRUE(Exists(p.dir.File("site.kvd")));

    p.doc.MoveRun(RunEvent::Start);
    p.doc.OnRelinkAllFiles();
    EXPECT_EQ(2u, p.host.progress.size());
    p.doc.MoveRun(RunEvent::End);
    p.doc.MoveRun(RunEvent::Finish);
}
