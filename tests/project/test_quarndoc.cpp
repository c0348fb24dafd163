// The project document: emptying, titles and the project folder, the folder size, and the glue
// between records, the tree, the file list and the selection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/base/url.h"
#include "platform/fileops.h"
#include "project/quarndoc.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"

using namespace docfake;

namespace
{

struct Doc : FakeDoc {
    // Adds an address; the record gets status and content type.
    int Add(const char* text, int referrer, WORD status = 200, WORD type = 1, BYTE kind = 1)
    {
        CUrl url(text, theDefaultUrl, false);
        bool isNew = false;
        int index = doc.m_db.Add(url, kind, static_cast<WORD>(referrer), &isNew);
        EXPECT_GE(index, 0) << text;
        if (index >= 0) {
            doc.m_db.GetRecord(index)->SetStatus(status);
            doc.m_db.GetRecord(index)->SetTypeNumber(type);
        }
        return index;
    }
    void AddStart(int index, BYTE boundary = 0)
    {
        doc.m_db.StartAddrs().Add(CStartAddr(0, boundary, "", "", "", 3, 0, static_cast<DWORD>(index)));
    }
    CAddrRec& Rec(int i) { return *doc.m_db.GetRecord(i); }
};

// A starting page with an image and a page below it, and an image on that page.
struct SmallSite : Doc {
    int root, image, page, pageImage;
    SmallSite()
    {
        root = Add("http://site.example/", ADDR_NONE);
        AddStart(root);
        image = Add("http://site.example/a.gif", root, 200, 4, 2);
        page = Add("http://site.example/p.html", root);
        pageImage = Add("http://site.example/b.gif", page, 200, 4, 2);
    }
};

} // namespace

TEST(QuarnDoc, ConstructionPublishesDocumentAndDatabase)
{
    {
        CQuarnDoc doc;
        EXPECT_EQ(&doc, g_pQuarnDoc);
        EXPECT_EQ(&doc.m_db, g_pActiveAddrDb);
        EXPECT_EQ(-1, doc.m_lastStartAddr);
        EXPECT_EQ(3, doc.m_lastDepth);
        EXPECT_EQ(-1, doc.m_probeRecord);
        EXPECT_EQ(600u, doc.m_settings.GetNumber(PS_AUTOSAVE_INTERVAL));
        EXPECT_STREQ("Untitled", doc.GetTitle());
        EXPECT_NE(0, doc.m_lastAutosave.GetTime());
    }
    EXPECT_EQ(nullptr, g_pQuarnDoc);
    EXPECT_EQ(nullptr, g_pActiveAddrDb);
}

TEST(QuarnDoc, DeleteContentsEmptiesEverythingANewProjectMustNotInherit)
{
    Doc d;
    int root = d.Add("http://a.example/", ADDR_NONE);
    d.AddStart(root);
    d.doc.ShowInTree(d.Rec(root), false, false);
    d.doc.m_settings.SetNumber(PS_CONNECTIONS, 3);
    d.doc.m_primaryQueue.PushBack(0, 0);
    d.doc.m_secondaryQueue.PushBack(0, 0);
    d.doc.m_changedPages.Find(1, true);
    d.doc.m_rescanPages.Find(1, true);
    d.doc.m_linkPairs.Add(1, 2);
    d.doc.m_keywordList.Compile("car");
    d.doc.m_sessionStatus.Add(404);
    d.doc.m_cookieJar.SetCount(1);
    d.doc.m_folderSize = 1ULL << 33;
    d.doc.m_requestCount = d.doc.m_successCount = d.doc.m_newFileCount = 5;
    d.doc.m_restartWhenDone = d.doc.m_startPending = d.doc.m_updateVariant = 1;
    d.doc.m_timeLimitOn = 1;
    d.doc.m_timeLimitMinutes = 30;
    d.doc.m_exitWhenDone = 1;
    d.doc.m_lastStartAddr = 0;
    d.doc.m_runStart = CTime(1000);

    ASSERT_TRUE(d.doc.OnNewDocument());
    EXPECT_TRUE(d.tree.items.empty());
    EXPECT_EQ(1, d.list.clears);
    EXPECT_EQ(0, d.doc.m_db.GetRecordCount());
    EXPECT_EQ(0, d.doc.m_db.StartAddrs().GetCount());
    EXPECT_EQ(2, d.doc.m_db.Files().GetCount()); // seeded again
    EXPECT_EQ(10u, d.doc.m_settings.GetNumber(PS_CONNECTIONS));
    EXPECT_EQ(0, d.doc.m_primaryQueue.GetCount());
    EXPECT_EQ(0, d.doc.m_secondaryQueue.GetCount());
    EXPECT_EQ(0, d.doc.m_changedPages.GetCount());
    EXPECT_EQ(0, d.doc.m_rescanPages.GetCount());
    EXPECT_EQ(0, d.doc.m_linkPairs.GetCount());
    EXPECT_EQ(0, d.doc.m_keywordList.GetCount());
    EXPECT_EQ(0, d.doc.m_sessionStatus.GetCount());
    EXPECT_EQ(0, d.doc.m_cookieJar.GetCount());
    EXPECT_EQ(0u, d.doc.GetSessionStatus(0));
    EXPECT_EQ(0u, d.doc.m_folderSize);
    EXPECT_EQ(0u, d.doc.m_requestCount + d.doc.m_successCount + d.doc.m_newFileCount);
    EXPECT_EQ(0, d.doc.m_restartWhenDone + d.doc.m_startPending + d.doc.m_updateVariant);
    EXPECT_EQ(0, d.doc.m_timeLimitOn);
    EXPECT_EQ(0u, d.doc.m_timeLimitMinutes);
    EXPECT_EQ(0, d.doc.m_exitWhenDone);
    EXPECT_EQ(-1, d.doc.m_lastStartAddr);
    EXPECT_EQ(0, d.doc.m_runStart.GetTime());
    EXPECT_STREQ("Untitled", d.doc.GetTitle());
    EXPECT_TRUE(d.doc.GetPathName().IsEmpty());
}

TEST(QuarnDoc, SessionStatusByIndex)
{
    Doc d;
    d.doc.m_sessionStatus.SetCount(3);
    d.doc.m_sessionStatus[2] = 404;
    EXPECT_EQ(404u, d.doc.GetSessionStatus(2));
    EXPECT_EQ(0u, d.doc.GetSessionStatus(3));
    EXPECT_EQ(0u, d.doc.GetSessionStatus(-1));
}

TEST(QuarnDoc, ProjectFolderAndTitle)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* title;
        const char* titleNoExt;
    } cases[] = {
        {"/home/u/site.kvd", "/home/u/site/", "site.kvd", "site"},
        {"/home/u.d/site", "/home/u.d/site/", "site", "site"},
        {"/p/a.b.kvd", "/p/a.b/", "a.b.kvd", "a.b"},
    };
    CQuarnDoc doc;
    EXPECT_STREQ("", doc.GetProjectFolder());
    EXPECT_STREQ("Untitled", doc.GetTitleNoExt());
    for (const Case& c : cases) {
        doc.SetPathName(c.path);
        EXPECT_STREQ(c.folder, doc.GetProjectFolder()) << c.path;
        EXPECT_STREQ(c.title, doc.GetTitle()) << c.path;
        EXPECT_STREQ(c.titleNoExt, doc.GetTitleNoExt()) << c.path;
    }
    // A name relative to the working folder is kept by its full path, so the project folder does
    // not move when the working folder does.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    const std::string here(cwd);
    std::free(cwd);
    doc.SetPathName("./sub/../rel.kvd");
    EXPECT_EQ(here + "/rel.kvd", doc.GetPathName().GetString());
    EXPECT_EQ(here + "/rel/", doc.GetProjectFolder().GetString());
    EXPECT_STREQ("rel", doc.GetTitleNoExt());
    doc.SetTitleString("Plain");
    EXPECT_STREQ("Plain", doc.GetTitleNoExt());
}

TEST(QuarnDoc, FolderSizeSumsInSixtyFourBits)
{
    quarntest::TempDir dir;
    std::string folder = dir.File("site");
    ASSERT_TRUE(fileops::MakeFolderPath((folder + "/sub/deeper").c_str()));
    ASSERT_TRUE(quarntest::WriteFile(folder + "/a.html", std::string(100, 'a')));
    ASSERT_TRUE(quarntest::WriteFile(folder + "/sub/deeper/b.gif", std::string(23, 'b')));
    // A sparse file past 4 GiB: a 32-bit sum would wrap.
    int fd = ::open((folder + "/sub/big.zip").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(5ULL << 30)));
    ::close(fd);
    ASSERT_EQ(0, symlink("/usr", (folder + "/link").c_str())); // not followed

    Doc d;
    d.doc.SetPathName(dir.File("site.kvd").c_str());
    EXPECT_EQ((5ULL << 30) + 123, d.doc.ComputeFolderSize());
    EXPECT_EQ((5ULL << 30) + 123, d.doc.m_folderSize);
    ASSERT_EQ(1u, d.host.progress.size());
    EXPECT_EQ("Calculating total size of files in the project folder; please wait...", d.host.progress[0]->caption);
    EXPECT_EQ(0, d.host.progress[0]->delay);
    EXPECT_FALSE(d.host.progress[0]->bar);
    EXPECT_TRUE(d.host.progress[0]->closed);

    d.doc.SetPathName(dir.File("missing.kvd").c_str());
    EXPECT_EQ(0u, d.doc.ComputeFolderSize());
}

TEST(QuarnDoc, TreeAdmitsRootsPagesAndExternalFailures)
{
    Doc d;
    int root = d.Add("http://site.example/", ADDR_NONE);
    d.AddStart(root);
    int page = d.Add("http://site.example/page.html", root);
    int failed = d.Add("http://site.example/gone.html", root, 404);
    int externalFailed = d.Add("http://elsewhere.example/gone.html", root, 404);
    int image = d.Add("http://site.example/pic.gif", root, 200, 4, 2);
    int redirect = d.Add("http://site.example/moved", root, 301);
    int below = d.Add("http://site.example/deeper.html", page);
    int underExternal = d.Add("http://elsewhere.example/more.html", externalFailed);
    d.Rec(page).SetFlag(AF_DISABLED, true);

    for (int i = 0; i < d.doc.m_db.GetRecordCount(); ++i)
        d.doc.ShowInTree(d.Rec(i), true, true);
    ASSERT_EQ(5u, d.tree.items.size());
    EXPECT_EQ(-1, d.tree.Find(root)->parent);
    EXPECT_EQ(root, d.tree.Find(page)->parent);
    EXPECT_TRUE(d.tree.Find(page)->disabled);
    EXPECT_TRUE(d.tree.Find(page)->sorted);
    EXPECT_EQ(root, d.tree.Find(externalFailed)->parent);
    EXPECT_EQ(root, d.tree.Find(below)->parent);                   // its gateway is the root
    EXPECT_EQ(externalFailed, d.tree.Find(underExternal)->parent); // the external page is a gateway
    EXPECT_EQ(nullptr, d.tree.Find(failed));
    EXPECT_EQ(nullptr, d.tree.Find(image));
    EXPECT_EQ(nullptr, d.tree.Find(redirect));
    EXPECT_EQ(root, d.tree.selected);
    EXPECT_EQ(1, d.tree.selectFirstCalls); // only while nothing was selected

    // Not inserted twice; removal only of what is in the tree.
    d.doc.ShowInTree(d.Rec(page), false, false);
    EXPECT_EQ(5u, d.tree.items.size());
    d.doc.RemoveFromTree(d.Rec(failed));
    EXPECT_EQ(5u, d.tree.items.size());
    d.doc.RemoveFromTree(d.Rec(page));
    EXPECT_EQ(nullptr, d.tree.Find(page));
    EXPECT_FALSE(d.Rec(page).HasFlag(AF_IN_TREE));
    d.Rec(page).SetFlag(AF_HIDDEN, true);
    d.doc.ShowInTree(d.Rec(page), false, false);
    EXPECT_EQ(nullptr, d.tree.Find(page));
}

// A site thousands of links deep (a long run of "next page" links): every page goes under the
// root, and putting them all into the tree takes walks linear in the depth. A starting-address
// lookup at every step of every walk made this cubic: minutes here instead of milliseconds.
TEST(QuarnDoc, DeepChainGoesIntoTheTreeQuickly)
{
    Doc d;
    int prev = d.Add("http://deep.example/", ADDR_NONE);
    d.AddStart(prev);
    const int depth = 3000;
    for (int i = 1; i < depth; ++i)
        prev = d.Add(("http://deep.example/p" + std::to_string(i) + ".html").c_str(), prev);
    ASSERT_EQ(depth, d.doc.m_db.GetRecordCount());
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < depth; ++i)
        d.doc.ShowInTree(d.Rec(i), false, false);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(static_cast<size_t>(depth), d.tree.items.size());
    for (int i = 1; i < depth; ++i)
        ASSERT_EQ(0, d.tree.items[static_cast<size_t>(i)].parent) << i;
    EXPECT_LT(seconds, 10.0);
}

TEST(QuarnDoc, DomainBoundaryDecidesExternalForWideModes)
{
    Doc d;
    int root = d.Add("http://www.site.example/", ADDR_NONE);
    d.AddStart(root, 5); // boundary by domain
    int sameDomain = d.Add("http://shop.site.example/x.html", root, 404);
    int otherDomain = d.Add("http://www.other.example/x.html", root, 404);
    d.doc.ShowInTree(d.Rec(root), false, false);
    d.doc.ShowInTree(d.Rec(sameDomain), false, false);
    d.doc.ShowInTree(d.Rec(otherDomain), false, false);
    EXPECT_EQ(nullptr, d.tree.Find(sameDomain));
    EXPECT_NE(nullptr, d.tree.Find(otherDomain));
}

TEST(QuarnDoc, GlueWithoutViewsStillMarksRecords)
{
    CQuarnDoc doc;
    CUrl url("http://alone.example/", theDefaultUrl, false);
    bool isNew = false;
    int root = doc.m_db.Add(url, 1, ADDR_NONE, &isNew);
    doc.ShowInTree(*doc.m_db.GetRecord(root), true, false);
    EXPECT_TRUE(doc.m_db.GetRecord(root)->HasFlag(AF_IN_TREE));
    doc.ShowInFileList(*doc.m_db.GetRecord(root));
    EXPECT_TRUE(doc.m_db.GetRecord(root)->HasFlag(AF_NEW));
    EXPECT_FALSE(doc.CollectSelection(true));
    doc.DeleteContents();
    EXPECT_EQ(0, doc.m_db.GetRecordCount());
}

TEST(QuarnDoc, FileListShowsWhatTheSelectedNodeLists)
{
    SmallSite d;
    int root = d.root, image = d.image, page = d.page, deepImage = d.pageImage;
    int placeholder = d.Add("http://site.example/later.gif", root, 799, 0, 2);

    // Nothing selected: marked, not shown.
    d.doc.ShowInFileList(d.Rec(image));
    EXPECT_TRUE(d.Rec(image).HasFlag(AF_NEW));
    EXPECT_TRUE(d.list.shown.empty());

    d.tree.selected = root;
    d.tree.open = true;
    d.doc.ShowInFileList(d.Rec(image));     // listed under the root
    d.doc.ShowInFileList(d.Rec(deepImage)); // listed under the page, not the root
    d.doc.ShowInFileList(d.Rec(root));      // the node itself
    d.doc.ShowInFileList(d.Rec(placeholder));
    ASSERT_EQ(2u, d.list.shown.size());
    EXPECT_EQ(std::make_pair(image, 4), d.list.shown[0]);
    EXPECT_EQ(std::make_pair(root, 1), d.list.shown[1]); // class for files
    EXPECT_FALSE(d.Rec(placeholder).HasFlag(AF_NEW));

    // A closed node shows all its descendants, pages as pages.
    d.list.shown.clear();
    d.tree.open = false;
    d.doc.ShowInFileList(d.Rec(deepImage));
    d.doc.ShowInFileList(d.Rec(page));
    ASSERT_EQ(2u, d.list.shown.size());
    EXPECT_EQ(std::make_pair(deepImage, 4), d.list.shown[0]);
    EXPECT_EQ(std::make_pair(page, 10), d.list.shown[1]);
}

TEST(QuarnDoc, SelectionFromTreeAndFileList)
{
    SmallSite d;
    int root = d.root, image = d.image, page = d.page, pageImage = d.pageImage;
    int frame = d.Add("http://site.example/f.html", page, 200, 1, 4);
    int external = d.Add("http://other.example/x.html", page);
    int belowExternal = d.Add("http://other.example/y.html", external);
    int subPage = d.Add("http://site.example/q.html", page);
    // The walk under a gateway ends at its last direct child, so give the root one after the rest.
    int lastImage = d.Add("http://site.example/z.gif", root, 200, 4, 2);

    // Nothing selected anywhere.
    EXPECT_FALSE(d.doc.CollectSelection(true));

    // The tree's node with what it lists: the root lists its images; the root, being a
    // gateway, also collects every record whose gateway it is.
    d.tree.selected = root;
    ASSERT_TRUE(d.doc.CollectSelection(true));
    EXPECT_EQ(root, d.doc.m_selectedTreeItem);
    EXPECT_EQ(1, d.doc.m_selectionPagesOnly);
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(root)));
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(image)));
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(page)));
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(subPage)));
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(lastImage)));
    EXPECT_GT(0, d.doc.m_selection.Find(static_cast<DWORD>(belowExternal))); // behind another gateway
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(pageImage)));     // its gateway is the root

    // A page node that is no gateway lists its files and frames.
    d.tree.selected = page;
    ASSERT_TRUE(d.doc.CollectSelection(true));
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(pageImage)));
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(frame)));
    EXPECT_GT(0, d.doc.m_selection.Find(static_cast<DWORD>(subPage)));
    EXPECT_GT(0, d.doc.m_selection.Find(static_cast<DWORD>(image)));

    // Without listed records only the node.
    ASSERT_TRUE(d.doc.CollectSelection(false));
    EXPECT_EQ(1, d.doc.m_selection.GetCount());

    // From the file list: one non-page row clears pages-only.
    d.list.focus = true;
    d.list.selectedRows = {{page, 10}, {subPage, 11}};
    ASSERT_TRUE(d.doc.CollectSelection(false));
    EXPECT_EQ(-1, d.doc.m_selectedTreeItem);
    EXPECT_EQ(1, d.doc.m_selectionPagesOnly);
    EXPECT_EQ(2, d.doc.m_selection.GetCount());
    d.list.selectedRows = {{page, 10}, {image, 4}, {subPage, 10}};
    ASSERT_TRUE(d.doc.CollectSelection(true));
    EXPECT_EQ(0, d.doc.m_selectionPagesOnly);
    EXPECT_LE(0, d.doc.m_selection.Find(static_cast<DWORD>(pageImage))); // listed under a page row
    d.list.selectedRows = {{999, 10}};                                   // not a record
    EXPECT_FALSE(d.doc.CollectSelection(true));
}
