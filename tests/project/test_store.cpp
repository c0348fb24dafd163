// Storing retrieved files into a temporary project folder: the "<html>" prefix, counters, the run
// and folder limits with their messages once, a full disk (RLIMIT_FSIZE) that leaves the
// counters and the old file as they were, links planted inside the folder, spill files; and the
// reads of local-drive addresses, the Referer and the free-space limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "core/base/fileutil.h"
#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/fileops.h"
#include "project/quarndoc.h"
#include "project/store.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"

using namespace docfake;
using quarntest::ReadFile;
using quarntest::WriteFile;

namespace
{

std::string Text(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

// A saved project in a temporary folder: site.kvd, whose project folder is site/.
struct Store : FakeDoc {
    quarntest::TempDir dir;
    std::string folder;
    Store()
    {
        doc.SetPathName(dir.File("site.kvd").c_str());
        folder = dir.File("site/");
    }
    int Add(const char* text, WORD type = 1, BYTE kind = LINK_HREF, int referrer = -1)
    {
        CUrl url(text, theDefaultUrl, false);
        int index = doc.m_db.Add(url, kind, referrer < 0 ? ADDR_NONE : static_cast<WORD>(referrer), nullptr);
        if (index < 0)
            std::abort();
        Rec(index).SetTypeNumber(type);
        Rec(index).SetStatus(200);
        doc.AssignLocalFileNumber(Rec(index));
        return index;
    }
    CAddrRec& Rec(int i)
    {
        CAddrRec* r = doc.m_db.GetRecord(i);
        if (!r)
            std::abort();
        return *r;
    }
    int StoreText(int i, const std::string& bytes, bool rescan = false)
    {
        CBuf body(bytes.data(), static_cast<int>(bytes.size()));
        return doc.StoreRetrievedFile(body, Rec(i), rescan, nullptr);
    }
};

// Lowers the file-size limit of this process for its lifetime; writes past it fail with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int);
};

int CountEntries(const std::string& folder)
{
    std::vector<fileops::FolderEntry> entries;
    fileops::ListFolder(folder.c_str(), entries);
    return static_cast<int>(entries.size());
}

} // namespace

TEST(Store, WritesTheFileAndCountsIt)
{
    Store s;
    int page = s.Add("http://www.site.com/dir/a.htm");
    EXPECT_EQ(page, s.StoreText(page, "<html>hello</html>"));
    EXPECT_EQ("<html>hello</html>", ReadFile(s.folder + "a.htm"));
    EXPECT_EQ(1u, s.doc.m_newFileCount);
    EXPECT_EQ(18u, s.doc.m_bytesStored);
    EXPECT_EQ(18u, s.doc.m_folderSize);
    // A rescan writes again without a new file; the same size moves no byte counter.
    EXPECT_EQ(page, s.StoreText(page, "<html>HELLO</html>", true));
    EXPECT_EQ("<html>HELLO</html>", ReadFile(s.folder + "a.htm"));
    EXPECT_EQ(1u, s.doc.m_newFileCount);
    EXPECT_EQ(18u, s.doc.m_folderSize);

    // Directories replicated: the server folder and the directories are made.
    s.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    int image = s.Add("http://www.site.com/img/x.gif", 4, LINK_IMAGE);
    EXPECT_EQ(image, s.StoreText(image, "GIF89a"));
    EXPECT_EQ("GIF89a", ReadFile(s.folder + "www.site.com/img/x.gif"));
    EXPECT_EQ(24u, s.doc.m_folderSize);
}

// Paths longer than 260 characters are stored: this platform's limit is PATH_MAX.
TEST(Store, LongPathsAreStored)
{
    Store s;
    s.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    const std::string dir = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
    int page = s.Add(("http://www.site.com" + dir + "page.htm").c_str());
    EXPECT_LT(s.Rec(page).GetLocalFile(), 0) << "too long for the plain form";
    CBuf path = s.Rec(page).GetLocalPath();
    EXPECT_GT(path.GetLength(), 260);
    EXPECT_EQ(page, s.StoreText(page, "<html>deep"));
    EXPECT_EQ("<html>deep", ReadFile(Text(path)));
}

// The project folder's own name is the user's: characters another system reserves are kept, so
// files go into that folder and no other.
TEST(Store, ProjectFolderNameIsKept)
{
    quarntest::TempDir dir;
    ASSERT_TRUE(fileops::MakeFolderPath((dir.Path() + "/my:site?").c_str()));
    FakeDoc d;
    d.doc.SetPathName((dir.Path() + "/my:site?/copy.kvd").c_str());
    CUrl url("http://www.site.com/a.htm", theDefaultUrl, false);
    CAddrRec& rec = *d.doc.m_db.GetRecord(d.doc.m_db.Add(url, LINK_HREF, ADDR_NONE, nullptr));
    rec.SetTypeNumber(1);
    d.doc.AssignLocalFileNumber(rec);
    CBuf body("<html>x");
    EXPECT_GE(d.doc.StoreRetrievedFile(body, rec, false, nullptr), 0);
    EXPECT_EQ("<html>x", ReadFile(dir.Path() + "/my:site?/copy/a.htm"));
    EXPECT_EQ(1, CountEntries(dir.Path())) << "no my-site- beside it";
}

TEST(Store, PagesGetAnHtmlTag)
{
    struct Case {
        const char* address;
        const char* body;
        const char* stored;
    } cases[] = {
        {"http://www.site.com/a.htm", "<!DOCTYPE html><p>x", "<html><!DOCTYPE html><p>x"},
        {"http://www.site.com/b.html", "  <html>", "<html>  <html>"},
        {"http://www.site.com/c.HTML", "<HTML lang=en>", "<HTML lang=en>"},
        {"http://www.site.com/d.txt", "plain", "plain"},
        {"http://www.site.com/e.shtm", "x", "<html>x"},
    };
    for (const Case& c : cases) {
        Store s;
        s.doc.m_settings.SetFlag(PS_BROWSER_NAMES, false);
        int i = s.Add(c.address, 0);
        ASSERT_EQ(i, s.StoreText(i, c.body)) << c.address;
        CBuf path = s.Rec(i).GetLocalPath();
        EXPECT_EQ(c.stored, ReadFile(Text(path))) << c.address;
    }
}

TEST(Store, NothingStoredWithoutANameOrBytes)
{
    Store s;
    int page = s.Add("http://www.site.com/a.htm");
    EXPECT_EQ(-1, s.StoreText(page, "")) << "a 0-byte answer stores no file";
    EXPECT_FALSE(FileExists((s.folder + "a.htm").c_str()));
    s.Rec(page).SetLocalFile(0);
    EXPECT_EQ(-1, s.StoreText(page, "x")) << "no local-file number";
    EXPECT_EQ(0u, s.doc.m_newFileCount);
    // A redirect is stored under its target's name, number or not.
    int target = s.Add("http://www.site.com/new.htm");
    CUrl url("http://www.site.com/old.htm", theDefaultUrl, false);
    int redirect = s.doc.m_db.Add(url, LINK_HREF, ADDR_NONE, nullptr);
    s.Rec(redirect).SetStatus(302);
    s.Rec(redirect).SetRedirectIndex(static_cast<WORD>(target));
    EXPECT_EQ(redirect, s.StoreText(redirect, "<html>moved"));
    EXPECT_EQ("<html>moved", ReadFile(s.folder + "new.htm"));
    // A project that has no folder stores nothing.
    FakeDoc untitled;
    CUrl u("http://www.site.com/x.htm", theDefaultUrl, false);
    int i = untitled.doc.m_db.Add(u, LINK_HREF, ADDR_NONE, nullptr);
    untitled.doc.AssignLocalFileNumber(*untitled.doc.m_db.GetRecord(i));
    CBuf body("<html>x");
    EXPECT_EQ(-1, untitled.doc.StoreRetrievedFile(body, *untitled.doc.m_db.GetRecord(i), false, nullptr));
}

// A replaced file moves the counters by the difference of the sizes, after the write only.
TEST(Store, ReplacingCountsTheDifference)
{
    Store s;
    int page = s.Add("http://www.site.com/a.htm");
    ASSERT_EQ(page, s.StoreText(page, std::string(100, 'a')));
    s.doc.m_folderSize = 1000;
    s.doc.m_bytesStored = 500;
    ASSERT_EQ(page, s.StoreText(page, std::string(40, 'b')));
    EXPECT_EQ(940u, s.doc.m_folderSize);
    EXPECT_EQ(440u, s.doc.m_bytesStored);
    ASSERT_EQ(page, s.StoreText(page, std::string(70, 'c')));
    EXPECT_EQ(970u, s.doc.m_folderSize);
    s.doc.m_bytesStored = 10;
    ASSERT_EQ(page, s.StoreText(page, std::string(5, 'd')));
    EXPECT_EQ(0u, s.doc.m_bytesStored) << "never below 0";
}

TEST(Store, RunLimitAbortsOnceWithItsMessage)
{
    Store s;
    s.doc.m_settings.SetNumber(PS_RUN_SIZE_LIMIT, 1); // 1 Mb (the unit flag is 0)
    int a = s.Add("http://www.site.com/a.bin", 0);
    int b = s.Add("http://www.site.com/b.bin", 0);
    ASSERT_EQ(a, s.StoreText(a, std::string(1048576, 'a')));
    EXPECT_TRUE(s.host.posted.empty()) << "exactly the limit is not past it";
    EXPECT_TRUE(s.host.runMessages.empty());
    // Both limits are passed by the next file: the run limit is the one reported.
    s.doc.m_settings.SetNumber(PS_FOLDER_SIZE_LIMIT, 1000);
    ASSERT_EQ(b, s.StoreText(b, "b"));
    ASSERT_EQ(1u, s.host.runMessages.size());
    EXPECT_EQ("Project Aborted:  The total size of files saved exceeded the project maximum (1 Mb).",
              s.host.runMessages[0].text);
    EXPECT_TRUE(s.host.runMessages[0].counts);
    EXPECT_FALSE(s.host.runMessages[0].force);
    EXPECT_EQ(0, s.host.runMessages[0].error);
    EXPECT_EQ(std::vector<UINT>{32776}, s.host.posted);
    EXPECT_EQ(1, s.doc.m_stoppedByLimit);
    // Further files are still stored, but nothing is said again.
    int c = s.Add("http://www.site.com/c.bin", 0);
    ASSERT_EQ(c, s.StoreText(c, "c"));
    EXPECT_EQ(1u, s.host.runMessages.size());
    EXPECT_EQ(1u, s.host.posted.size());

    Store kb;
    kb.doc.m_settings.SetNumber(PS_RUN_SIZE_LIMIT, 2);
    kb.doc.m_settings.SetFlag(PS_RUN_SIZE_IN_KB, true);
    int k = kb.Add("http://www.site.com/k.bin", 0);
    ASSERT_EQ(k, kb.StoreText(k, std::string(2049, 'k')));
    ASSERT_EQ(1u, kb.host.runMessages.size());
    EXPECT_EQ("Project Aborted:  The total size of files saved exceeded the project maximum (2 kb).",
              kb.host.runMessages[0].text);
}

TEST(Store, FolderLimitAbortsOnceWithItsMessage)
{
    Store s;
    s.doc.m_settings.SetNumber(PS_FOLDER_SIZE_LIMIT, 1000);
    s.doc.m_folderSize = 990;
    int a = s.Add("http://www.site.com/a.bin", 0);
    ASSERT_EQ(a, s.StoreText(a, std::string(10, 'a')));
    EXPECT_TRUE(s.host.runMessages.empty());
    int b = s.Add("http://www.site.com/b.bin", 0);
    ASSERT_EQ(b, s.StoreText(b, "b"));
    ASSERT_EQ(1u, s.host.runMessages.size());
    EXPECT_EQ("Project Aborted:  The total size of files in the project folder exceeded the project maximum "
              "(1000 bytes).",
              s.host.runMessages[0].text);
    EXPECT_EQ(std::vector<UINT>{32776}, s.host.posted);
}

// The limits are computed in 64 bits: 5000 Mb is no limit of 947912704 bytes.
TEST(Store, LimitsInSixtyFourBits)
{
    Store s;
    s.doc.m_settings.SetNumber(PS_RUN_SIZE_LIMIT, 5000);
    EXPECT_EQ(5000ULL * 1048576ULL, store::RunSizeLimit(s.doc.m_settings));
    s.doc.m_bytesStored = (1ULL << 32) + 10;
    int a = s.Add("http://www.site.com/a.bin", 0);
    ASSERT_EQ(a, s.StoreText(a, "x"));
    EXPECT_TRUE(s.host.runMessages.empty());
    EXPECT_EQ((1ULL << 32) + 11, s.doc.m_bytesStored);

    struct Case {
        ULONGLONG freeBytes;
        LONGLONG limitMB;
        bool shortOf;
    } cases[] = {
        {1048575, 1, true},
        {1048576, 1, false},
        {0, 0, false},
        {0, -5, false},
        {1ULL << 40, 5000000, true}, // 5,000,000 Mb: past 32 bits
        {5000000ULL << 20, 5000000, false},
        {FREE_SPACE_UNKNOWN, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shortOf, store::FreeSpaceBelowLimit(c.freeBytes, c.limitMB)) << c.freeBytes << " " << c.limitMB;
    EXPECT_FALSE(s.doc.IsFreeSpaceShort(0));
    EXPECT_FALSE(s.doc.IsFreeSpaceShort(-1));
    EXPECT_TRUE(s.doc.IsFreeSpaceShort(1LL << 42)) << "no disk holds 4 Eb";
}

// A full file system: the write fails, the old file and every counter stay as they were, and no
// temporary file is left behind.
TEST(Store, FullDiskChangesNothing)
{
    Store s;
    int page = s.Add("http://www.site.com/a.htm");
    ASSERT_EQ(page, s.StoreText(page, "<html>" + std::string(94, 'o')));
    const ULONGLONG stored = s.doc.m_bytesStored, folderSize = s.doc.m_folderSize;
    const DWORD files = s.doc.m_newFileCount;
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(-1, s.StoreText(page, "<html>" + std::string(10000, 'n')));
    }
    EXPECT_EQ("<html>" + std::string(94, 'o'), ReadFile(s.folder + "a.htm"));
    EXPECT_EQ(stored, s.doc.m_bytesStored);
    EXPECT_EQ(folderSize, s.doc.m_folderSize);
    EXPECT_EQ(files, s.doc.m_newFileCount);
    EXPECT_EQ(1, CountEntries(s.folder)) << "the temporary file is gone";
    EXPECT_TRUE(s.host.runMessages.empty());
    // With room again the same store succeeds.
    EXPECT_EQ(page, s.StoreText(page, "<html>after"));
}

// Links planted inside the project folder carry no write outside it.
TEST(Store, PlantedLinksAreNotFollowed)
{
    Store s;
    quarntest::TempDir outside;
    s.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    ASSERT_TRUE(fileops::MakeFolderPath(s.folder.c_str()));
    // The server folder is a link to a folder outside.
    ASSERT_EQ(0, symlink(outside.Path().c_str(), (s.folder + "www.site.com").c_str()));
    int page = s.Add("http://www.site.com/dir/a.htm");
    EXPECT_EQ(-1, s.StoreText(page, "<html>x"));
    EXPECT_EQ(0, CountEntries(outside.Path()));
    EXPECT_EQ(0u, s.doc.m_newFileCount);

    // The file's own place is a link to a file outside: the link is replaced, the file untouched.
    ASSERT_TRUE(WriteFile(outside.File("victim"), "keep"));
    ASSERT_TRUE(fileops::MakeFolderPath((s.folder + "other.org/").c_str()));
    ASSERT_EQ(0, symlink(outside.File("victim").c_str(), (s.folder + "other.org/v.htm").c_str()));
    int victim = s.Add("http://other.org/v.htm");
    EXPECT_EQ(victim, s.StoreText(victim, "<html>new"));
    EXPECT_EQ("keep", ReadFile(outside.File("victim")));
    struct stat st {
    };
    ASSERT_EQ(0, lstat((s.folder + "other.org/v.htm").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ("<html>new", ReadFile(s.folder + "other.org/v.htm"));

    // A folder where the file belongs is not replaced.
    ASSERT_TRUE(fileops::MakeFolderPath((s.folder + "other.org/d.htm/").c_str()));
    int dirPage = s.Add("http://other.org/d.htm");
    EXPECT_EQ(-1, s.StoreText(dirPage, "<html>x"));
}

// Hostile addresses are stored below the project folder and nowhere else.
TEST(Store, HostileNamesWriteOnlyBelowTheFolder)
{
    Store s;
    s.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    std::string deep = "http://www.site.com";
    for (int i = 0; i < 20; ++i)
        deep += "/" + std::string(250, static_cast<char>('a' + i));
    deep += "/x.htm";
    const std::string addresses[] = {
        "http://www.site.com/%2e%2e/%2e%2e/%2e%2e/escape.htm",
        "http://../x.htm",
        "http://www.site.com/%2e%2e%2f%2e%2e%2fup/",
        "http://www.site.com/a%252f..%252f..%252fb.htm",
        "http://www.site.com/..%5c..%5cwin.htm",
        "http://www.site.com/x%00y.htm",
        deep,
    };
    int stored = 0;
    for (const std::string& address : addresses) {
        int i = s.Add(address.c_str());
        CBuf path = s.Rec(i).GetLocalPath();
        EXPECT_EQ(0, path.Find(s.folder.c_str())) << address;
        if (s.StoreText(i, "<html>x") == i)
            ++stored;
    }
    EXPECT_EQ(7, stored);
    EXPECT_EQ(1, CountEntries(s.dir.Path())) << "only the project folder beside the project file";
    EXPECT_EQ(2, CountEntries(s.folder)) << "www.site.com and \"--\" (the host \"..\")";
}

TEST(Store, SpillFilesAreMovedIntoPlace)
{
    Store s;
    int file = s.Add("http://www.site.com/big.zip", 0);
    ASSERT_TRUE(fileops::MakeFolderPath((s.folder + "kvdtmp/").c_str()));
    std::string spill = s.folder + "kvdtmp/spill1";
    ASSERT_TRUE(WriteFile(spill, std::string(5000, 'z')));
    CBuf empty;
    EXPECT_EQ(file, s.doc.StoreRetrievedFile(empty, s.Rec(file), false, spill.c_str()));
    EXPECT_EQ(std::string(5000, 'z'), ReadFile(s.folder + "big.zip"));
    EXPECT_FALSE(FileExists(spill.c_str()));
    EXPECT_EQ(5000u, s.doc.m_bytesStored);
    // A spilled page gets no "<html>": the prefix concerns the buffer only.
    int page = s.Add("http://www.site.com/p.htm");
    ASSERT_TRUE(WriteFile(spill, "<!DOCTYPE html>"));
    EXPECT_EQ(page, s.doc.StoreRetrievedFile(empty, s.Rec(page), false, spill.c_str()));
    EXPECT_EQ("<!DOCTYPE html>", ReadFile(s.folder + "p.htm"));
    // An empty or missing spill file stores nothing.
    ASSERT_TRUE(WriteFile(spill, ""));
    EXPECT_EQ(-1, s.doc.StoreRetrievedFile(empty, s.Rec(file), false, spill.c_str()));
    EXPECT_EQ(-1, s.doc.StoreRetrievedFile(empty, s.Rec(file), false, (s.folder + "kvdtmp/none").c_str()));
    EXPECT_EQ(std::string(5000, 'z'), ReadFile(s.folder + "big.zip"));
}

// Local files: only regular files are read, without blocking on a FIFO or a device; the request
// time and the file's time come back with the body.
TEST(Store, LocalReads)
{
    quarntest::TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("page.htm"), "<html>local"));
    ASSERT_TRUE(WriteFile(dir.File("empty.htm"), ""));
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, dir.File("page.htm").c_str(), times, 0));
    ASSERT_EQ(0, mkfifo(dir.File("fifo").c_str(), 0600));
    const CTime before = CTime::GetCurrentTime();

    CLocalRead page = store::ReadLocalFile(dir.File("page.htm").c_str());
    EXPECT_EQ(200, page.status);
    EXPECT_EQ("<html>local", Text(page.body));
    EXPECT_EQ(1000000000, page.lastModified.GetTime());
    EXPECT_GE(page.requestTime.GetTime(), before.GetTime());

    auto start = std::chrono::steady_clock::now();
    for (const std::string& path : {dir.File("fifo"), dir.File("empty.htm"), dir.Path(), std::string("/dev/zero"),
                                    dir.File("missing"), std::string("")}) {
        CLocalRead r = store::ReadLocalFile(path.c_str());
        EXPECT_EQ(404, r.status) << path;
        EXPECT_TRUE(r.body.IsEmpty()) << path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "nothing blocked";

    CUrl url("d:/x/y z.htm", theDefaultUrl, false);
    EXPECT_EQ("/x/y z.htm", Text(store::LocalDrivePath(url))) << "every drive letter stands for /";
}

TEST(Store, LocalReadsOnlyBelowALocalStart)
{
    quarntest::TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("a.htm"), "<html>a"));
    std::string address = "c:" + dir.File("a.htm");
    Store web;
    int start = web.Add("http://www.site.com/");
    web.doc.m_db.StartAddrs().Add(CStartAddr(0, 4, "", "", "", 9, 9, static_cast<DWORD>(start)));
    int file = web.Add(address.c_str(), 1, LINK_HREF, start);
    CLocalRead refused = web.doc.ReadLocalDriveAddress(web.Rec(file));
    EXPECT_EQ(709, refused.status);
    EXPECT_TRUE(refused.body.IsEmpty());

    Store local;
    std::string root = "c:" + dir.Path() + "/";
    start = local.Add(root.c_str());
    local.doc.m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "", 3, 0, static_cast<DWORD>(start)));
    file = local.Add(address.c_str(), 1, LINK_HREF, start);
    CLocalRead read = local.doc.ReadLocalDriveAddress(local.Rec(file));
    EXPECT_EQ(200, read.status);
    EXPECT_EQ("<html>a", Text(read.body));
}

TEST(Store, RefererNeverCarriesALocalPathOrAnAccount)
{
    Store s;
    int start = s.Add("http://user:secret@www.site.com/dir/");
    int page = s.Add("http://www.site.com/dir/a.htm", 1, LINK_HREF, start);
    int below = s.Add("http://www.site.com/dir/b.htm", 1, LINK_HREF, page);
    int local = s.Add("c:/pages/index.htm", 1, LINK_HREF, page);
    int fromLocal = s.Add("http://www.site.com/c.htm", 1, LINK_HREF, local);
    EXPECT_EQ("", Text(s.doc.GetRequestReferer(s.Rec(start)))) << "a starting address has none";
    EXPECT_EQ("http://www.site.com/dir/", Text(s.doc.GetRequestReferer(s.Rec(page))));
    EXPECT_EQ("http://www.site.com/dir/a.htm", Text(s.doc.GetRequestReferer(s.Rec(below))));
    EXPECT_EQ("", Text(s.doc.GetRequestReferer(s.Rec(fromLocal))));
    s.doc.m_settings.SetText(PS_REFERER, "http://referer.example/");
    EXPECT_EQ("http://referer.example/", Text(s.doc.GetRequestReferer(s.Rec(fromLocal))));
}
