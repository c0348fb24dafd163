// The desktop's applications from folders of the test's own: desktop entries with their actions,
// the default application by mimeapps.list (defaults, added and removed associations, the
// desktop's own list first, the entries that list a type), parent types, and Exec lines turned
// into argument vectors by the desktop entry format's quoting and field codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/desktopapps.h"
#include "tests/support/testenv.h"

using quarntest::ScopedEnv;
using quarntest::TempDir;
using quarntest::WriteFile;

namespace
{

std::string Entry(const std::string& name, const std::string& exec, const std::string& types,
                  const std::string& extra = std::string())
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nMimeType=" + types + "\n" + extra;
}

// XDG folders below a temporary folder: config (mimeapps.list), a user data folder and a
// system data folder, each with applications/.
struct Xdg {
    TempDir dir{"quarn-xdg"};
    ScopedEnv config{"XDG_CONFIG_HOME", dir.File("config")};
    ScopedEnv configDirs{"XDG_CONFIG_DIRS", dir.File("etc")};
    ScopedEnv data{"XDG_DATA_HOME", dir.File("home")};
    ScopedEnv dataDirs{"XDG_DATA_DIRS", dir.File("sys")};
    ScopedEnv desktop{"XDG_CURRENT_DESKTOP", "Test:Other"};
    Xdg()
    {
        for (const char* f :
             {"config", "etc", "home", "home/applications", "sys", "sys/applications", "sys/applications/kde"})
            mkdir(dir.File(f).c_str(), 0700);
    }
    void Put(const std::string& rel, const std::string& text) { ASSERT_TRUE(WriteFile(dir.File(rel), text)); }
    std::string Default(const std::vector<std::string>& types)
    {
        CDesktopEntry entry;
        return CDesktopApps().DefaultApplicationFor(types, entry) ? entry.id : std::string("none");
    }
};

} // namespace

TEST(DesktopApps, EntryWithActionsAndTheKeysThatMakeItNoApplication)
{
    CDesktopEntry e;
    ASSERT_TRUE(ParseDesktopEntry("# comment\n[Desktop Entry]\nType=Application\nName=Viewer\nName[de]=Betrachter\n"
                                  "Exec=viewer %f\nIcon=viewer\nMimeType=text/html;image/png;\n"
                                  "Actions=print;missing;printto;\n"
                                  "[Desktop Action print]\nName=&Print\nExec=viewer --print %f\n"
                                  "[Desktop Action printto]\nName=Print &To\nExec=viewer --to %f\n",
                                  e));
    EXPECT_EQ("Viewer", e.name); // the plain key, not the localised one
    EXPECT_EQ("viewer %f", e.exec);
    EXPECT_EQ((std::vector<std::string>{"text/html", "image/png"}), e.mimeTypes);
    ASSERT_EQ(2u, e.actions.size()); // an action without its group is left out
    EXPECT_EQ("print", e.actions[0].id);
    EXPECT_EQ("&Print", e.actions[0].name);
    EXPECT_EQ("viewer --print %f", e.actions[0].exec);
    EXPECT_EQ("printto", e.actions[1].id);

    EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nType=Link\nName=x\nExec=x\n", e));
    EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nType=Application\nName=x\nExec=x\nHidden=true\n", e));
    EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nType=Application\nName=x\n", e));
    EXPECT_FALSE(ParseDesktopEntry("Type=Application\nExec=x\n", e));
}

TEST(DesktopApps, ExecLinesBecomeArgumentVectors)
{
    TempDir dir;
    const std::string program = dir.File("viewer");
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\n"));
    chmod(program.c_str(), 0755);
    ScopedEnv path("PATH", dir.Path() + ":/nonexistent");
    CDesktopEntry entry;
    entry.name = "My Viewer";
    entry.icon = "viewer-icon";
    entry.path = "/apps/viewer.desktop";
    const std::string file = "/p/a b;$(rm -rf ~)\".html";
    struct Case {
        const char* exec;
        std::vector<std::string> argv;
    };
    const std::string url = "file:///p/a%20b;$(rm%20-rf%20~)%22.html";
    const Case cases[] = {
        {"viewer %f", {program, file}},
        {"viewer --new %U", {program, "--new", url}},
        {"viewer %i --title=%c %%done %k",
         {program, "--icon", "viewer-icon", "--title=My Viewer", "%done", "/apps/viewer.desktop"}},
        {"\"viewer\" \"a \\\"quoted\\\" \\$arg\" %d %m last", {program, "a \"quoted\" $arg", "last"}},
        {"viewer", {program}},
        {"/bin/true --x=%f", {"/bin/true", "--x=" + file}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv;
        ASSERT_TRUE(ExpandExecLine(c.exec, file, entry, argv)) << c.exec;
        EXPECT_EQ(c.argv, argv) << c.exec;
    }
    std::vector<std::string> argv;
    EXPECT_FALSE(ExpandExecLine("viewer \"open", file, entry, argv));      // unterminated quote
    EXPECT_FALSE(ExpandExecLine("viewer \"bad \\x\"", file, entry, argv)); // escape not allowed in quotes
    EXPECT_FALSE(ExpandExecLine("not-installed-anywhere %f", file, entry, argv));
    EXPECT_FALSE(ExpandExecLine("  ", file, entry, argv));
}

TEST(DesktopApps, DefaultApplicationByTheAssociationLists)
{
    Xdg x;
    x.Put("sys/applications/browser.desktop", Entry("Browser", "browser %u", "text/html;"));
    x.Put("sys/applications/editor.desktop", Entry("Editor", "editor %f", "text/html;text/plain;"));
    x.Put("sys/applications/kde/viewer.desktop", Entry("Viewer", "viewer %f", "image/png;"));
    x.Put("home/applications/browser.desktop", Entry("User Browser", "ubrowser %u", "text/html;"));
    x.Put("sys/applications/gone.desktop",
          "[Desktop Entry]\nType=Application\nName=Gone\nExec=g\nHidden=true\nMimeType=text/csv;\n");

    // No lists: the entries that list the type, in file-name order; the user's folder first.
    EXPECT_EQ("browser.desktop", x.Default({"text/html"}));
    EXPECT_EQ("kde-viewer.desktop", x.Default({"image/png"}));
    EXPECT_EQ("none", x.Default({"text/csv"})); // a hidden entry is none
    // Parent types are asked after the type itself.
    EXPECT_EQ("editor.desktop", x.Default({"text/x-log", "text/plain"}));
    CDesktopEntry user;
    ASSERT_TRUE(CDesktopApps().FindEntry("browser.desktop", user));
    EXPECT_EQ("User Browser", user.name);

    // A removed association hides the entry that lists the type.
    x.Put("home/applications/mimeapps.list", "[Removed Associations]\ntext/html=browser.desktop;\n");
    EXPECT_EQ("editor.desktop", x.Default({"text/html"}));
    // An added association comes before the entries that list the type.
    x.Put("etc/mimeapps.list", "[Added Associations]\nimage/png=editor.desktop;\n");
    EXPECT_EQ("editor.desktop", x.Default({"image/png"}));
    // The first installed default of the most important file wins; the desktop's own list
    // comes before the plain one in the same folder.
    x.Put("config/mimeapps.list", "[Default Applications]\ntext/html=missing.desktop;kde-viewer.desktop;\n");
    EXPECT_EQ("kde-viewer.desktop", x.Default({"text/html"}));
    x.Put("config/test-mimeapps.list", "[Default Applications]\ntext/html=browser.desktop\n");
    EXPECT_EQ("browser.desktop", x.Default({"text/html"})); // a default is not hidden by a removal
    CDesktopApps apps;
    ASSERT_GE(apps.ListFiles().size(), 3u);
    EXPECT_EQ(x.dir.File("config") + "/test-mimeapps.list", apps.ListFiles()[0]);
    EXPECT_EQ(x.dir.File("config") + "/other-mimeapps.list", apps.ListFiles()[1]);
    EXPECT_EQ(x.dir.File("config") + "/mimeapps.list", apps.ListFiles()[2]);
}

TEST(DesktopApps, SharedMimeDatabaseKnowsWebPagesByName)
{
    const std::vector<std::string> html = CMimeDatabase().TypesForFileName("x.htm");
    ASSERT_FALSE(html.empty());
    EXPECT_EQ("text/html", html[0]);
    EXPECT_TRUE(CMimeDatabase().TypesForFileName("x.no-such-extension-here").empty());
}
