// Shortcut files of Add to Favorites, byte for byte in a folder of the test's own: the same
// address twice rewrites its file, two addresses on one host make "host.url" and "host-1.url",
// an older shortcut of the address is found ignoring case, file names keep only safe bytes, an
// address cannot add lines, and the command writes one file per selected address.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/base/url.h"
#include "platform/programpaths.h"
#include "project/favorites.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"

using quarntest::ReadFile;
using quarntest::TempDir;

namespace
{

std::string Expected(const std::string& address, const std::string& program)
{
    return "[DEFAULT]\r\nBASEURL=" + address + "\r\n[InternetShortcut]\r\nURL=" + address + "\r\nIconFile=" + program +
           "\r\nIconIndex=0";
}

bool Exists(const std::string& path)
{
    struct stat st {
    };
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

TEST(Favorites, ShortcutFilesByteForByte)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    const std::string program = "/usr/bin/quarn";
    EXPECT_EQ(folder + "www.site.example.url",
              WriteShortcut(folder, "www.site.example", "http://www.site.example/a.html", program));
    EXPECT_EQ(Expected("http://www.site.example/a.html", program), ReadFile(folder + "www.site.example.url"));
    // The same address again: the same file, written again.
    EXPECT_EQ(folder + "www.site.example.url",
              WriteShortcut(folder, "www.site.example", "http://www.site.example/a.html", "/other/quarn"));
    EXPECT_EQ(Expected("http://www.site.example/a.html", "/other/quarn"), ReadFile(folder + "www.site.example.url"));
    EXPECT_FALSE(Exists(folder + "www.site.example-1.url"));
    // Another address on the host: the next name.
    EXPECT_EQ(folder + "www.site.example-1.url",
              WriteShortcut(folder, "www.site.example", "http://www.site.example/b.html", program));
    EXPECT_EQ(Expected("http://www.site.example/b.html", program), ReadFile(folder + "www.site.example-1.url"));
    EXPECT_EQ(Expected("http://www.site.example/a.html", "/other/quarn"), ReadFile(folder + "www.site.example.url"));
    // An older shortcut of the address written in other case is the address's own.
    ASSERT_TRUE(quarntest::WriteFile(folder + "case.example.url", "[default]\r\nbaseurl=HTTP://CASE.EXAMPLE/\r\n"
                                                                  "[internetshortcut]\r\nurl=HTTP://CASE.EXAMPLE/\r\n"
                                                                  "IconFile=x\r\nIconIndex=0"));
    EXPECT_EQ(folder + "case.example.url", WriteShortcut(folder, "case.example", "http://case.example/", program));
    // A folder in the way, or a link, is never written through.
    mkdir((folder + "in.example.url").c_str(), 0700);
    ASSERT_EQ(0, symlink("/etc/passwd", (folder + "in.example-1.url").c_str()));
    EXPECT_EQ(folder + "in.example-2.url", WriteShortcut(folder, "in.example", "http://in.example/", program));
    // No folder to write into: nothing.
    EXPECT_EQ("", WriteShortcut(folder + "missing/", "x.example", "http://x.example/", program));
}

TEST(Favorites, NamesAndAddressesCannotLeaveTheirPlace)
{
    struct Case {
        const char* host;
        const char* name;
    };
    const Case cases[] = {
        {"www.example.com", "www.example.com"},
        {"", "favorite"},
        {".", "favorite"},
        {"..", "favorite"},
        {"../../etc", "..-..-etc"},
        {"a b\\c:d*e", "a-b-c-d-e"},
        {"xn--bcher-kva.example", "xn--bcher-kva.example"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, ShortcutBaseName(c.host)) << c.host;
    const char hostile[] = "http://a.example/x\r\nURL=http://evil.example/\0";
    EXPECT_EQ("http://a.example/x%0D%0AURL=http://evil.example/%00",
              ShortcutAddress(std::string(hostile, sizeof hostile - 1)));
    EXPECT_EQ("[DEFAULT]\r\nBASEURL=http://a.example/%0A\r\n[InternetShortcut]\r\nURL=http://a.example/%0A",
              ShortcutHead("http://a.example/\n"));
    TempDir dir;
    const std::string path = WriteShortcut(dir.Path() + "/", "..", "http://a.example/\r\n[x]", "/q");
    EXPECT_EQ(dir.Path() + "/favorite.url", path);
    EXPECT_EQ(Expected("http://a.example/%0D%0A[x]", "/q"), ReadFile(path));
}

TEST(Favorites, TheCommandWritesOneShortcutPerSelectedAddress)
{
    docfake::FakeDoc d;
    CUrl page("http://shop.example/item.html", theDefaultUrl, false);
    bool isNew = false;
    const int index = d.doc.m_db.Add(page, 1, ADDR_NONE, &isNew);
    ASSERT_GE(index, 0);
    d.doc.OnAddToFavorites(); // nothing selected: nothing written
    const std::string folder = FavoritesFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(Exists(folder + "shop.example.url"));
    d.tree.selected = index;
    d.doc.OnAddToFavorites();
    EXPECT_EQ(Expected("http://shop.example/item.html", ProgramPath()), ReadFile(folder + "shop.example.url"));
    struct stat st {
    };
    ASSERT_EQ(0, stat(folder.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(std::string(data) + "/quarn/favorites/", folder);
}
