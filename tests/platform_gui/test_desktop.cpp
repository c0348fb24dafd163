// The system's desktop where no session bus answers: the file manager's calls fail (and say so),
// programs start detached in the given working folder, and a file name finds its default
// application through the system's MIME database and the test's own association folders.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/gui/desktop.h"
#include "tests/support/gui/guitest.h"
#include "tests/support/testenv.h"

using quarntest::ScopedEnv;
using quarntest::TempDir;

TEST(Desktop, WithoutASessionBusTheFileManagerCallsFail)
{
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarn-test-bus");
    TempDir dir;
    const std::string file = dir.File("page.htm");
    ASSERT_TRUE(quarntest::WriteFile(file, "<html></html>"));
    EXPECT_FALSE(Desktop().ShowProperties(file));
    EXPECT_FALSE(Desktop().OpenFileWith(file));
    EXPECT_FALSE(Desktop().OpenUrl("not a url with spaces ::"));
}

TEST(Desktop, ProgramsStartInTheirWorkingFolder)
{
    TempDir dir;
    const std::string out = dir.File("where.txt");
    ASSERT_EQ(0, Desktop().Run({"/bin/sh", "-c", "pwd > where.txt"}, dir.Path()));
    ASSERT_TRUE(quarntest::WaitUntil([&] { return !quarntest::ReadFile(out).empty(); }));
    EXPECT_EQ(dir.Path() + "\n", quarntest::ReadFile(out));
    EXPECT_EQ(ENOENT, Desktop().Run({"/nonexistent/program"}, dir.Path()));
}

TEST(Desktop, DefaultApplicationOfAFileName)
{
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.File("config"));
    ScopedEnv configDirs("XDG_CONFIG_DIRS", dir.File("etc"));
    ScopedEnv data("XDG_DATA_HOME", dir.File("home"));
    // The system's folders stay behind the test's: they hold the MIME database.
    ScopedEnv dataDirs("XDG_DATA_DIRS", dir.File("sys") + ":/usr/local/share:/usr/share");
    for (const char* f : {"config", "home", "home/applications"})
        mkdir(dir.File(f).c_str(), 0700);
    ASSERT_TRUE(quarntest::WriteFile(dir.File("home/applications/pages.desktop"),
                                     "[Desktop Entry]\nType=Application\nName=Pages\nExec=pages %f\n"
                                     "MimeType=text/html;\n"));
    ASSERT_TRUE(
        quarntest::WriteFile(dir.File("config/mimeapps.list"), "[Default Applications]\ntext/html=pages.desktop;\n"));
    CDesktopEntry entry;
    ASSERT_TRUE(Desktop().DefaultApplicationFor("index.htm", entry));
    EXPECT_EQ("pages.desktop", entry.id);
    EXPECT_FALSE(Desktop().DefaultApplicationFor("data.bin-unknown", entry));
}
