/*
 * Exercises the fileops functions against real files in temporary folders: free space, trash,
 * deletion, folder creation, path cleaning, temporary files, moves, listings and atomic writes.
 * Each test looks at the disk afterwards through small helpers for existence, permissions, names
 * and content, since a return value alone would not show a lost or left-over file. Some tests
 * change the working directory, the umask or environment variables, which belong to the whole
 * process and need to be put back. The size-limit check runs in a child process because its limit
 * could not simply be lifted again.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/fileops.h"
#include "tests/support/testenv.h"

namespace
{

using quarntest::ReadFile;
using quarntest::TempDir;
using quarntest::WriteFile;

// Uses lstat so that a symbolic link counts as existing even when its target is gone; stat would
// report a dangling link as missing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Follows links, unlike Exists, and keeps the permission bits together with setuid, setgid and
// sticky. The result is -1 when the path cannot be read, which no real mode can equal.
int ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Names in a folder, sorted, "." and ".." left out.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<fileops::FolderEntry> entries;
    fileops::ListFolder(folder.c_str(), entries);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name.GetString());
    // A folder is read in no particular order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

using quarntest::ScopedEnv;

TEST(FileOps, FreeSpaceCountsWhatAUserMayUse)
{
    TempDir dir;
    struct statvfs vfs;
    ASSERT_EQ(statvfs(dir.Path().c_str(), &vfs), 0);
    // f_bavail leaves out blocks reserved for the superuser, while f_bfree, used as the upper
    // bound below, includes them. The cast comes before the multiplication so that the product is
    // computed in 64 bits.
    ULONGLONG expected = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
    ULONGLONG bytes = 0;
    ASSERT_TRUE(fileops::FreeSpace(dir.Path().c_str(), bytes));
    ULONGLONG slack = 64ull << 20; // other programs write meanwhile
    // The values are unsigned, so the smaller is taken from the larger; the other way round would
    // wrap to a huge number. The slack is 64 MiB.
    EXPECT_LT(bytes > expected ? bytes - expected : expected - bytes, slack);
    EXPECT_LE(bytes, static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize);
    // A project folder that does not exist yet is measured where it will be made.
    ULONGLONG later = 0;
    ASSERT_TRUE(fileops::FreeSpace(dir.File("not/yet/made/file.htm").c_str(), later));
    EXPECT_LT(later > expected ? later - expected : expected - later, slack);
    EXPECT_FALSE(fileops::FreeSpace("", bytes));
}

TEST(FileOps, TrashMakesTheDataFolderFirst)
{
    TempDir dir;
    std::string data = dir.File("fresh/data"); // does not exist yet
    ScopedEnv env("XDG_DATA_HOME", data);
    // An empty folder of its own serves as working directory, so anything dropped there by mistake
    // shows up in the name list at the end.
    TempDir work;
    ASSERT_EQ(chdir(work.Path().c_str()), 0); // where Qt would wrongly drop the file
    std::string file = dir.File("doomed.txt");
    ASSERT_TRUE(WriteFile(file, "bytes"));

    EXPECT_TRUE(fileops::MoveToTrash(file.c_str()));
    EXPECT_FALSE(Exists(file));
    EXPECT_STREQ(fileops::TrashFolder(), (data + "/Trash").c_str());
    EXPECT_EQ(ReadFile(data + "/Trash/files/doomed.txt"), "bytes");
    EXPECT_TRUE(Exists(data + "/Trash/info/doomed.txt.trashinfo"));
    // Both levels that had to be created, "fresh" and "data", must be closed to other users.
    EXPECT_EQ(ModeOf(data), 0700);
    EXPECT_EQ(ModeOf(dir.File("fresh")), 0700);
    EXPECT_TRUE(Names(work.Path()).empty());
    // The working directory is shared by the whole process, so it is moved out of this test's
    // folder before the test ends.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(FileOps, TrashOfFoldersMissingPathsAndUndecodableNames)
{
    TempDir dir;
    std::string folder = dir.File("site");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(folder + "/index.htm", "<p>"));
    EXPECT_TRUE(fileops::MoveToTrash(folder.c_str()));
    EXPECT_FALSE(Exists(folder));
    // A folder goes to the trash as one item with its content still inside.
    EXPECT_EQ(ReadFile(std::string(fileops::TrashFolder()) + "/files/site/index.htm"), "<p>");

    EXPECT_FALSE(fileops::MoveToTrash(dir.File("never-was").c_str()));
    EXPECT_FALSE(fileops::MoveToTrash(""));

    // A name that is not UTF-8 cannot pass through Qt; the file must stay where it is.
    std::string latin1 = dir.File("caf\xE9.htm");
    ASSERT_TRUE(WriteFile(latin1, "x"));
    // Either outcome is accepted, but the result must match the disk: after a refusal the file is
    // still there with its content, after a success its old name is gone.
    if (!fileops::MoveToTrash(latin1.c_str()))
        EXPECT_EQ(ReadFile(latin1), "x");
    else
        EXPECT_FALSE(Exists(latin1));
}

TEST(FileOps, DeletePermanently)
{
    TempDir dir;
    std::string file = dir.File("f");
    ASSERT_TRUE(WriteFile(file, "x"));
    EXPECT_TRUE(fileops::DeletePermanently(file.c_str()));
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(fileops::DeletePermanently(file.c_str())); // nothing was there

    std::string tree = dir.File("tree");
    ASSERT_TRUE(fileops::MakeFolderPath((tree + "/a/b").c_str()));
    ASSERT_TRUE(WriteFile(tree + "/a/b/leaf", "x"));
    std::string outside = dir.File("outside");
    ASSERT_TRUE(fileops::MakeFolderPath(outside.c_str()));
    ASSERT_TRUE(WriteFile(outside + "/keep", "k"));
    // The link sits inside the tree and points to a folder outside it, so a recursive delete that
    // followed links would destroy "keep".
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/a/link").c_str()), 0);

    // A refusal must come before anything is removed, which is why the leaf is checked next.
    EXPECT_FALSE(fileops::DeletePermanently(tree.c_str())); // not empty, not asked to recurse
    EXPECT_TRUE(Exists(tree + "/a/b/leaf"));
    EXPECT_TRUE(fileops::DeletePermanently(tree.c_str(), true));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(ReadFile(outside + "/keep"), "k"); // the link was removed, not followed

    std::string empty = dir.File("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    // An empty folder needs no recursive flag.
    EXPECT_TRUE(fileops::DeletePermanently(empty.c_str()));
}

TEST(FileOps, MakeFolderPath)
{
    TempDir dir;
    EXPECT_TRUE(fileops::MakeFolderPath(dir.File("a/b/c/").c_str(), 0750));
    // Looks at the owner's bits alone, because the umask may take group bits away from the
    // requested 0750.
    EXPECT_EQ(ModeOf(dir.File("a/b/c")) & 0700, 0700);
    EXPECT_TRUE(fileops::MakeFolderPath(dir.File("a/b").c_str())); // exists already
    ASSERT_TRUE(WriteFile(dir.File("file"), "x"));
    // A path that exists succeeds just when it is a folder; a plain file in the last or a middle
    // position makes the call fail.
    EXPECT_FALSE(fileops::MakeFolderPath(dir.File("file").c_str()));
    EXPECT_FALSE(fileops::MakeFolderPath(dir.File("file/sub").c_str()));
    EXPECT_FALSE(fileops::MakeFolderPath(""));
}

TEST(FileOps, FullPathIsAbsoluteAndClean)
{
    TempDir dir;
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // With a null buffer getcwd allocates the result, which has to be freed. Its answer has
    // symbolic links resolved, so the expected paths are built from it and not from dir.Path().
    char* cwd = getcwd(nullptr, 0);
    std::string here = cwd;
    free(cwd);
    struct Case {
        const char* in;
        std::string out;
    };
    // A trailing slash in the input is kept, and ".." at the root stays at the root.
    // "/a/./b//c/../d/" loses ".", the doubled slash and "c/..", leaving "/a/b/d/".
    const Case cases[] = {
        {"/a/b/c", "/a/b/c"},
        {"/a/./b//c/../d/", "/a/b/d/"},
        {"/a/b/..", "/a"},
        {"/..", "/"},
        {"/../../x", "/x"},
        {"/", "/"},
        {"//", "/"},
        {"rel/file.htm", here + "/rel/file.htm"},
        {"./rel/", here + "/rel/"},
        {"..", here.substr(0, here.rfind('/'))},
        {".", here},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(fileops::FullPath(c.in), c.out.c_str()) << c.in;
    EXPECT_TRUE(fileops::FullPath("").IsEmpty());
    EXPECT_TRUE(fileops::FullPath(nullptr).IsEmpty());
    ASSERT_EQ(chdir("/"), 0);
}

TEST(FileOps, TempFilesAreUniqueAndPrivate)
{
    TempDir dir;
    CString a = fileops::MakeTempFile(dir.Path().c_str(), "qrn");
    CString b = fileops::MakeTempFile(dir.Path().c_str(), "qrn");
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Find((dir.Path() + "/qrn").c_str()), 0);
    // The name is the folder, then "/qrn" with 4 characters, then 6 characters that make it
    // unique.
    EXPECT_EQ(a.GetLength(), static_cast<int>(dir.Path().size()) + 4 + 6);
    // The file is created, not just named, so another caller cannot be given the same name in
    // between.
    EXPECT_TRUE(Exists(a.GetString()));
    EXPECT_EQ(ReadFile(a.GetString()), "");
    EXPECT_EQ(ModeOf(a.GetString()), 0600);
    EXPECT_TRUE(fileops::MakeTempFile(dir.File("missing").c_str(), "q").IsEmpty());

    // The trailing slash must not appear in the reported folder, or joined names would contain two
    // slashes.
    ScopedEnv env("TMPDIR", dir.Path() + "/");
    EXPECT_STREQ(fileops::TempFolder(), dir.Path().c_str());
    // A null folder stands for the temporary folder, here the one TMPDIR names.
    CString c = fileops::MakeTempFile(nullptr, "t");
    EXPECT_EQ(c.Find((dir.Path() + "/t").c_str()), 0);
    // This second setting of the variable is destroyed before the first one, as locals go in
    // reverse order. A folder that does not exist is passed over in favour of /tmp.
    ScopedEnv bad("TMPDIR", dir.File("no-such-folder"));
    EXPECT_STREQ(fileops::TempFolder(), "/tmp");
}

TEST(FileOps, MoveNoReplaceNeverOverwrites)
{
    TempDir dir;
    // The two files differ in content, so the checks can tell an untouched target from an
    // overwritten one.
    ASSERT_TRUE(WriteFile(dir.File("a"), "first"));
    ASSERT_TRUE(WriteFile(dir.File("b"), "second"));
    // An existing target stays as it was, and so does the source.
    EXPECT_FALSE(fileops::MoveNoReplace(dir.File("a").c_str(), dir.File("b").c_str()));
    EXPECT_EQ(ReadFile(dir.File("a")), "first");
    EXPECT_EQ(ReadFile(dir.File("b")), "second");
    // A free name takes the file; the old name is gone.
    EXPECT_TRUE(fileops::MoveNoReplace(dir.File("a").c_str(), dir.File("c").c_str()));
    EXPECT_FALSE(Exists(dir.File("a")));
    EXPECT_EQ(ReadFile(dir.File("c")), "first");
    // A missing source, a missing target folder and empty names move nothing.
    EXPECT_FALSE(fileops::MoveNoReplace(dir.File("a").c_str(), dir.File("d").c_str()));
    EXPECT_FALSE(fileops::MoveNoReplace(dir.File("c").c_str(), dir.File("none/c").c_str()));
    EXPECT_EQ(ReadFile(dir.File("c")), "first");
    EXPECT_FALSE(fileops::MoveNoReplace("", dir.File("e").c_str()));
    EXPECT_FALSE(fileops::MoveNoReplace(dir.File("c").c_str(), ""));
    // A dangling link at the target is a name in use too.
    ASSERT_EQ(symlink(dir.File("gone").c_str(), dir.File("link").c_str()), 0);
    EXPECT_FALSE(fileops::MoveNoReplace(dir.File("c").c_str(), dir.File("link").c_str()));
    EXPECT_EQ(ReadFile(dir.File("c")), "first");
}

TEST(FileOps, ListFolder)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("file.txt"), "12345"));
    ASSERT_TRUE(fileops::MakeFolderPath(dir.File("sub").c_str()));
    // Two links cover both cases: "linked" leads to a folder and "dangling" to nothing.
    ASSERT_EQ(symlink(dir.File("sub").c_str(), dir.File("linked").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("gone").c_str(), dir.File("dangling").c_str()), 0);
    std::vector<fileops::FolderEntry> entries;
    ASSERT_TRUE(fileops::ListFolder(dir.Path().c_str(), entries));
    ASSERT_EQ(entries.size(), 4u);
    for (const auto& e : entries) {
        std::string name = e.name.GetString();
        if (name == "file.txt") {
            EXPECT_FALSE(e.isFolder);
            EXPECT_FALSE(e.isLink);
            EXPECT_EQ(e.size, 5u);
            EXPECT_GT(e.mtime.GetTime(), 0);
        } else if (name == "sub") {
            EXPECT_TRUE(e.isFolder);
            EXPECT_FALSE(e.isLink);
        } else if (name == "linked") {
            // isFolder describes what the link leads to, while isLink describes the entry itself,
            // so both are true here. A dangling link leads nowhere and is no folder, yet it is
            // still listed.
            EXPECT_TRUE(e.isFolder);
            EXPECT_TRUE(e.isLink);
        } else {
            EXPECT_EQ(name, "dangling");
            EXPECT_FALSE(e.isFolder);
            EXPECT_TRUE(e.isLink);
        }
    }
    // The vector still holds the four entries from above, so a failing call has to empty it and
    // not leave old names behind.
    EXPECT_FALSE(fileops::ListFolder(dir.File("file.txt").c_str(), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(fileops::ListFolder(dir.File("none").c_str(), entries));
}

TEST(FileOps, WriteFileAtomicReplacesWholeFiles)
{
    TempDir dir;
    std::string path = dir.File("project.kvd");
    // The length is given because the first byte is a NUL; without it the string would be empty.
    std::string bytes("\x00\x01zz\xFF", 5);
    // 0666 without the bits of 027 is 0640, the mode expected below. The umask is put back before
    // the checks, as it applies to the whole process.
    mode_t old = umask(027);
    EXPECT_TRUE(fileops::WriteFileAtomic(path.c_str(), bytes.data(), bytes.size()));
    umask(old);
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(ModeOf(path), 0640);

    // 0604 is a mode that the umask would hardly produce by chance, so finding it again shows that
    // it was carried over from the old file.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    EXPECT_TRUE(fileops::WriteFileAtomic(path.c_str(), CString("second")));
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(ModeOf(path), 0604); // an existing file keeps its permissions
    // A mode passed explicitly wins over the file's present 0604, and a size of 0 leaves an empty
    // file, not a missing one.
    EXPECT_TRUE(fileops::WriteFileAtomic(path.c_str(), "", 0, 0600));
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(ModeOf(path), 0600);

    // Through a link the target changes and the link stays.
    std::string link = dir.File("link.kvd");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_TRUE(fileops::WriteFileAtomic(link.c_str(), CString("via link")));
    EXPECT_EQ(ReadFile(path), "via link");
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not show whether the link had
    // been replaced by a plain file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    EXPECT_FALSE(fileops::WriteFileAtomic(dir.File("missing/x").c_str(), CString("x")));
    ASSERT_TRUE(fileops::MakeFolderPath(dir.File("folder").c_str()));
    EXPECT_FALSE(fileops::WriteFileAtomic(dir.File("folder").c_str(), CString("x")));
    // The exact list also proves that neither the successful nor the failed writes left a
    // temporary file behind.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder", "link.kvd", "project.kvd"}));
}

// In a child that may write files of at most 4 KB, a larger write must fail, leave the old
// content and remove its temporary file.
[[noreturn]] void WriteBeyondSizeLimit(const std::string& folder)
{
    std::string path = folder + "/settings.cfg";
    // Each step leaves with its own exit code, 3 to 7, so a failing run tells which one went
    // wrong; 0 means that all of them held.
    if (!WriteFile(path, "old content"))
        _exit(3);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // return an error that WriteFileAtomic has to handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    // Lowering the hard limit too cannot be undone by an ordinary process, so this must not run in
    // the test program itself.
    lim.rlim_cur = lim.rlim_max = 4096;
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
        _exit(4);
    // 100000 bytes are well above the limit of 4096, so the write fails part way and not at the
    // opening of the file.
    std::string big(100000, 'b');
    if (fileops::WriteFileAtomic(path.c_str(), big.data(), big.size()))
        _exit(5);
    if (ReadFile(path) != "old content")
        _exit(6);
    if (Names(folder) != std::vector<std::string>{"settings.cfg"})
        _exit(7);
    // Ends at once, without running destructors or exit handlers in the child.
    _exit(0);
}

TEST(FileOpsDeathTest, FailedAtomicWriteKeepsTheOldFile)
{
    // In this style the child starts the test program afresh and runs this test up to the
    // EXPECT_EXIT statement, instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    EXPECT_EXIT(WriteBeyondSizeLimit(dir.Path()), testing::ExitedWithCode(0), "");
}

} // namespace
