#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/buf.h"
#include "core/base/fileutil.h"
#include "platform/fileops.h"
#include "tests/support/testenv.h"

namespace
{

using quarntest::ReadFile;
using quarntest::TempDir;
using quarntest::WriteFile;

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string Text(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

// The NUL-terminated names of a FindFilesRecursive output, in order.
std::vector<std::string> Split(const CBuf& out)
{
    std::vector<std::string> names;
    std::string all = Text(out);
    size_t start = 0;
    while (start < all.size()) {
        size_t nul = all.find('\0', start);
        EXPECT_NE(nul, std::string::npos) << "every name ends with a NUL";
        if (nul == std::string::npos)
            break;
        names.push_back(all.substr(start, nul - start));
        start = nul + 1;
    }
    return names;
}

// Changes the working folder for one scope.
class ScopedCwd
{
public:
    explicit ScopedCwd(const std::string& dir) { EXPECT_EQ(chdir(dir.c_str()), 0); }
    ~ScopedCwd() { EXPECT_EQ(chdir("/"), 0); }
};

TEST(FileUtil, ExistenceAndLength)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("f"), std::string(1234, 'x')));
    ASSERT_TRUE(WriteFile(dir.File("empty"), ""));
    EXPECT_TRUE(FileExists(dir.File("f").c_str()));
    EXPECT_TRUE(FileExists(dir.Path().c_str())); // folders too
    EXPECT_FALSE(FileExists(dir.File("missing").c_str()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(GetFileLength(dir.File("f").c_str()), 1234u);
    EXPECT_EQ(GetFileLength(dir.File("empty").c_str()), 0u);
    EXPECT_EQ(GetFileLength(dir.File("missing").c_str()), 0u);
    EXPECT_EQ(GetFileLength(dir.Path().c_str()), 0u);

    ULONGLONG free = GetFreeDiskSpace(dir.Path().c_str());
    EXPECT_NE(free, FREE_SPACE_UNKNOWN);
    EXPECT_GT(free, 0u);
    EXPECT_EQ(GetFreeDiskSpace(""), FREE_SPACE_UNKNOWN);
}

TEST(FileUtil, DeletingReportsWhetherThePathIsGone)
{
    TempDir dir;
    std::string file = dir.File("page.htm");
    ASSERT_TRUE(WriteFile(file, "<html>"));
    EXPECT_TRUE(DeleteToRecycleBin(file.c_str()));
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(ReadFile(std::string(fileops::TrashFolder()) + "/files/page.htm"), "<html>");
    EXPECT_FALSE(DeleteToRecycleBin(file.c_str())); // missing: nothing asked, false

    std::string folder = dir.File("site");
    ASSERT_TRUE(fileops::MakeFolderPath((folder + "/deep").c_str()));
    ASSERT_TRUE(WriteFile(folder + "/deep/x", "x"));
    EXPECT_TRUE(DeleteToRecycleBin(folder.c_str()));
    EXPECT_FALSE(Exists(folder));

    std::string project = dir.File("project");
    ASSERT_TRUE(fileops::MakeFolderPath((project + "/kvdtmp").c_str()));
    ASSERT_TRUE(WriteFile(project + "/kvdtmp/spill", "x"));
    ASSERT_TRUE(WriteFile(project + "/index.htm", "x"));
    EXPECT_TRUE(DeleteFilePermanently((project + "/index.htm").c_str()));
    EXPECT_TRUE(DeleteFilePermanently(project.c_str())); // a folder goes with its content
    EXPECT_FALSE(Exists(project));
    EXPECT_FALSE(DeleteFilePermanently(project.c_str()));
}

TEST(FileUtil, TrashThatCannotBeMadeIsAFailure)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("blocker"), "a file where the data folder should be"));
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.File("blocker/data").c_str(), 1);
    std::string file = dir.File("keep.htm");
    ASSERT_TRUE(WriteFile(file, "kept"));
    bool result = DeleteToRecycleBin(file.c_str());
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(result);
    EXPECT_EQ(ReadFile(file), "kept");
}

TEST(FileUtil, CreateDirectoriesMakesFoldersButNotTheLastPart)
{
    TempDir dir;
    EXPECT_TRUE(CreateDirectories(dir.File("a/b/file.htm").c_str(), false));
    EXPECT_TRUE(IsFolder(dir.File("a")));
    EXPECT_TRUE(IsFolder(dir.File("a/b")));
    EXPECT_FALSE(Exists(dir.File("a/b/file.htm")));
    EXPECT_TRUE(CreateDirectories(dir.File("c/d/").c_str(), false));
    EXPECT_TRUE(IsFolder(dir.File("c/d")));
    EXPECT_TRUE(CreateDirectories(dir.File("a/b/other.htm").c_str(), false)); // all there already

    ASSERT_TRUE(WriteFile(dir.File("plain"), "x"));
    EXPECT_FALSE(CreateDirectories(dir.File("plain/sub/f.htm").c_str(), false));
    EXPECT_FALSE(Exists(dir.File("plain/sub")));

    // Characters that file systems elsewhere refuse become dashes; separators stay.
    EXPECT_TRUE(CreateDirectories(dir.File("q?s/st*r/a:b/x<y>z|\"/f?.htm").c_str(), true));
    EXPECT_TRUE(IsFolder(dir.File("q-s/st-r/a-b/x-y-z--")));
    EXPECT_FALSE(Exists(dir.File("q?s")));
    EXPECT_TRUE(CreateDirectories(dir.File("raw?/f").c_str(), false));
    EXPECT_TRUE(IsFolder(dir.File("raw?")));

    ScopedCwd cwd(dir.Path());
    EXPECT_TRUE(CreateDirectories("rel/sub/f.htm", false));
    EXPECT_TRUE(IsFolder(dir.File("rel/sub")));
}

TEST(FileUtil, FullPathsAndPathParts)
{
    TempDir dir;
    {
        ScopedCwd cwd(dir.Path());
        char* here = getcwd(nullptr, 0);
        std::string base = here;
        free(here);
        EXPECT_EQ(Text(GetFullPath("x/./y/../z.htm")), base + "/x/z.htm");
        EXPECT_EQ(Text(GetFullPath("")), base);
        EXPECT_EQ(Text(GetFullPath("/abs/../kept")), "/abs/../kept"); // absolute: unchanged
    }
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"/a/b/c.htm", "c.htm", "/a/b/"},
        {"/a/b/", "", "/a/b/"},
        {"c.htm", "c.htm", "c.htm"},
        {"/c", "c", "/"},
        {"", "", ""},
        {"a\\b", "a\\b", "a\\b"}, // a backslash is an ordinary character here
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetFileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(Text(GetDirectoryPart(c.path)), c.folder) << c.path;
    }
    const char* path = "/x/y.z";
    EXPECT_EQ(GetFileNamePart(path), path + 3);
}

TEST(FileUtil, TempFileNames)
{
    TempDir dir;
    CBuf a = MakeTempFileName("kvd", dir.Path().c_str());
    CBuf b = MakeTempFileName("kvd", dir.Path().c_str());
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_NE(Text(a), Text(b));
    EXPECT_EQ(Text(a).rfind(dir.Path() + "/kvd", 0), 0u);
    EXPECT_TRUE(Exists(Text(a)));
    EXPECT_EQ(ReadFile(Text(a)), "");
    EXPECT_TRUE(MakeTempFileName("kvd", dir.File("missing").c_str()).IsEmpty());
}

TEST(FileUtil, WildcardsMatchLikeTheSystem)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "noextension", true},
        {"*.*", ".hidden", true},
        {"*", "anything.x", true},
        {"*.htm", "a.htm", true},
        {"*.htm", "A.HTM", true},
        {"*.htm", "a.html", false},
        {"*.htm", "htm", false},
        {"?.htm", "a.htm", true},
        {"?.htm", "ab.htm", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*a", "banana", true},
        {"**x", "x", true},
        {"", "", true},
        {"", "a", false},
        {"\xE9*", "\xC9t\xE9", false}, // only ASCII letters fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFileWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(FileUtil, FindFilesRecursive)
{
    TempDir dir;
    const std::string root = dir.Path() + "/";
    for (const char* f : {"a.htm", "B.HTM", "c.txt", ".hidden.htm", "sub1/d.htm", "sub1/deeper/e.htm",
                          "sub1/deeper/f.txt", ".dotdir/g.htm", "sub2/h.htm"}) {
        ASSERT_TRUE(CreateDirectories((root + f).c_str(), false));
        ASSERT_TRUE(WriteFile(root + f, "x"));
    }
    ASSERT_EQ(symlink((root + "sub1").c_str(), (root + "link").c_str()), 0);

    CBuf out;
    out.Append("kept|");
    int count = FindFilesRecursive(out, (root + "*.htm").c_str(), true, false);
    ASSERT_EQ(Text(out).substr(0, 5), "kept|"); // appends to what is there
    out.Erase(0, 5);
    std::vector<std::string> names = Split(out);
    EXPECT_EQ(count, static_cast<int>(names.size()));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{root + ".hidden.htm", root + "B.HTM", root + "a.htm",
                                                root + "sub1/d.htm", root + "sub1/deeper/e.htm", root + "sub2/h.htm"}));
    // Files of a folder come before those of its subfolders.
    auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), root + n) - names.begin(); };
    EXPECT_LT(at("a.htm"), at("sub1/d.htm"));
    EXPECT_LT(at("B.HTM"), at("sub2/h.htm"));
    EXPECT_LT(at("sub1/d.htm"), at("sub1/deeper/e.htm"));

    CBuf flat;
    EXPECT_EQ(FindFilesRecursive(flat, (root + "?.txt").c_str(), false, false), 1);
    EXPECT_EQ(Split(flat), std::vector<std::string>{root + "c.txt"});

    CBuf withFolders;
    count = FindFilesRecursive(withFolders, (root + "*.*").c_str(), false, true);
    names = Split(withFolders);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{root + ".hidden.htm", root + "B.HTM", root + "a.htm", root + "c.txt",
                                               root + "link", root + "sub1", root + "sub2"}));
    EXPECT_EQ(count, 7);

    CBuf none;
    EXPECT_EQ(FindFilesRecursive(none, (root + "missing/*.*").c_str(), true, true), 0);
    EXPECT_TRUE(none.IsEmpty());

    ScopedCwd cwd(root + "sub1");
    CBuf relative;
    EXPECT_EQ(FindFilesRecursive(relative, "*.htm", true, false), 2);
    names = Split(relative);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"d.htm", "deeper/e.htm"}));
}

TEST(FileUtil, BufferLoadAndSave)
{
    TempDir dir;
    std::string bytes("bin\0ary\r\n\xFF", 10);
    ASSERT_TRUE(WriteFile(dir.File("in"), bytes));
    CBuf buf("old content");
    EXPECT_TRUE(buf.LoadFile(dir.File("in").c_str()));
    EXPECT_EQ(Text(buf), bytes);

    ASSERT_TRUE(WriteFile(dir.File("empty"), ""));
    EXPECT_TRUE(buf.LoadFile(dir.File("empty").c_str()));
    EXPECT_EQ(buf.GetLength(), 0);
    buf.Assign("again");
    EXPECT_FALSE(buf.LoadFile(dir.File("missing").c_str()));
    EXPECT_EQ(buf.GetLength(), 0);
    EXPECT_FALSE(Exists(dir.File("missing"))); // never created by reading
    EXPECT_FALSE(buf.LoadFile(dir.Path().c_str()));

    CBuf data(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(data.SaveFile(dir.File("out").c_str()));
    EXPECT_EQ(ReadFile(dir.File("out")), bytes);
    ASSERT_TRUE(WriteFile(dir.File("longer"), std::string(100, 'z')));
    EXPECT_TRUE(data.SaveFile(dir.File("longer").c_str()));
    EXPECT_EQ(ReadFile(dir.File("longer")), bytes); // truncated first
    EXPECT_TRUE(CBuf().SaveFile(dir.File("zero").c_str()));
    EXPECT_EQ(ReadFile(dir.File("zero")), "");
    EXPECT_FALSE(data.SaveFile(dir.File("no/such/folder").c_str()));
    EXPECT_FALSE(data.SaveFile(dir.Path().c_str()));
}

TEST(FileUtil, SaveTextFileWritesCrLfUpToTheFirstNul)
{
    TempDir dir;
    CBuf text("line one\nline two\n\nend");
    EXPECT_TRUE(text.SaveTextFile(dir.File("t.rep").c_str()));
    EXPECT_EQ(ReadFile(dir.File("t.rep")), "line one\r\nline two\r\n\r\nend");
    EXPECT_EQ(Text(text), "line one\nline two\n\nend"); // the buffer itself is unchanged

    CBuf withNul(std::string("before\nNUL\0after\n", 17).data(), 17);
    EXPECT_TRUE(withNul.SaveTextFile(dir.File("n.rep").c_str()));
    EXPECT_EQ(ReadFile(dir.File("n.rep")), "before\r\nNUL");

    CBuf empty;
    EXPECT_TRUE(empty.SaveTextFile(dir.File("e.rep").c_str()));
    EXPECT_EQ(ReadFile(dir.File("e.rep")), "");
    EXPECT_FALSE(text.SaveTextFile(dir.File("missing/t.rep").c_str()));
    EXPECT_FALSE(text.SaveTextFile(dir.Path().c_str()));
}

} // namespace
