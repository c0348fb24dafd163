// The main program's resources: the string table holds the texts as they stand (a sample checked
// byte for byte, every id found by its own lookup), each command's prompt and tip, and the menus,
// keys, tool bars, dialog templates and images the windows are built from.
#include <QPixmap>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/gui/resource.h"
#include "platform/process.h"
#include "project/stringtable.h"
#include "tests/support/testenv.h"
#include "ui/resources.h"

namespace
{

// Texts are compared before any formatting: the %s and %%, the double spaces and the \r\n pairs
// must come back exactly as stored.
TEST(StringTable, TextsAsTheyStand)
{
    // Entry 128 is one text of seven fields parted by \n. The second field is empty, so the two
    // newlines in a row hold its place; dropping one would shift every later field.
    const std::pair<UINT, const char*> samples[] = {
        {7024, "Version %s"},
        {7039, "The project file you have specified is corrupted or invalid and cannot be loaded."},
        {7047, "Tarnwick Quarn would like to disconnect your computer from the Internet.  Is this OK?"},
        {7058, "Tarnwick Quarn was unable to save your project file; this project cannot be run.  Make sure that you "
               "have write access on the drive where you've saved this project."},
        {7073, "Tarnwick Quarn has detected that your computer connects to the Internet through the following proxy "
               "server:\n\n%s:%s\n\nYou may wish to verify the proxy server setup using the File menu, Proxy Server... "
               "command."},
        {7079, "Idle"},
        {7104, "Tarnwick Quarn was unable to allocate a system timer.  Some timeout functions may not work properly.  "
               "You may want to wait  until other applications are closed, and then try running this project again."},
        {7111, "  %s files were requested, %s were received, and %s were saved to disk"},
        {7112, "  No files were read or saved to disk."},
        {7125, "Thread Bar"},
        {7130, "Thread %s: %s"},
        {7140, "Updating %s: %s bytes (%s%%)"},
        {7206, "  The first response from %s said:\r\n\r\n"},
        {7226, "OLE initialization failed"},
        {7227, "  No newer versions of any files were found."},
        {57344, "Tarnwick Quarn"},
        {128, "Tarnwick Quarn\n\nquarn\nTarnwick Quarn Project (*.kvd)\n.kvd\nquarn.Document\nTarnwick Quarn Project"},
    };
    for (const auto& [id, text] : samples)
        EXPECT_STREQ(QuarnString(id), text) << id;
    // EXPECT_STREQ tells a null pointer from "", so this also requires an unknown id to give an
    // empty string and not null. The checks below that read the first character or build a
    // std::string depend on that.
    EXPECT_STREQ(QuarnString(7001), ""); // no such text
}

TEST(StringTable, EveryEntryIsFoundAndTheMessagesAreThere)
{
    const std::vector<UINT> ids = QuarnStringIds();
    std::set<UINT> seen;
    // The order check is strict, so a repeated id fails as well as a misplaced one: 7024 after
    // 7024 is not less. The first entry has no neighbour before it and is left out.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(ids[i - 1], ids[i]) << "table not sorted at " << ids[i];
        }
        // An unknown id gives "", so a first character of zero means that the lookup missed a
        // listed id or that its text is empty.
        EXPECT_NE(QuarnString(ids[i])[0], '\0') << ids[i];
        seen.insert(ids[i]);
    }
    // Counts the ids from 7000 to 7230, both ends included; each comparison adds 1 or 0. At least
    // 151 must be there, which catches a block of messages lost from the table even when the rest
    // is still sorted.
    int messages = 0;
    for (UINT id : seen)
        messages += id >= 7000 && id <= 7230;
    EXPECT_GT(messages, 150);
}

// Texts a user can meet speak of this system; none sends them to another operating system's
// components or menus. 7193 is kept as it stands because it is never shown here (it is for one
// other family of systems only).
TEST(StringTable, NoShownTextNamesAnotherOperatingSystem)
{
    for (UINT id : QuarnStringIds()) {
        if (id == 7193)
            continue;
        const std::string text = QuarnString(id);
        // The search is by substring and respects case, which is why winsock is listed in both
        // spellings. A new text fails even when the word is only part of a longer one.
        for (const char* word : {"Windows", "winsock", "Winsock", "Start menu", "NT 3", "Control Panel"})
            EXPECT_EQ(text.find(word), std::string::npos) << id << ": " << text;
    }
    EXPECT_EQ(std::string(QuarnString(7098)), "Network sockets initialization failed.");
}

TEST(StringTable, PromptsAndTips)
{
    // One id leads to two texts: the prompt is a full sentence, the tip a short label.
    EXPECT_STREQ(QuarnCommandPrompt(32778).GetString(), "Adds a new starting address to the project");
    EXPECT_STREQ(QuarnCommandTip(32778).GetString(), "Add Starting Address");
    EXPECT_STREQ(QuarnCommandTip(33022).GetString(), "Relink all files");
    // Every menu and tool-bar command has its prompt and tip.
    const CResourceTable& table = QuarnResources();
    const MenuRes* menu = table.Menu(IDR_MAINFRAME);
    // ASSERT leaves the test here, where EXPECT would go on and read through a null pointer.
    ASSERT_NE(menu, nullptr);
    for (size_t i = 0; i < menu->count; ++i) {
        const MenuItemRes& item = menu->items[i];
        // Passed over are the top-level menu titles (depth 0), entries without text, and the first
        // recent-file entry.
        if (item.depth == 0 || !item.text || item.id == ID_FILE_MRU_FILE1)
            continue;
        EXPECT_FALSE(QuarnCommandPrompt(item.id).IsEmpty()) << item.id;
        EXPECT_FALSE(QuarnCommandTip(item.id).IsEmpty()) << item.id;
    }
}

TEST(Resources, MenusKeysAndBars)
{
    const CResourceTable& table = QuarnResources();
    // LoadIconPixmap further down takes only an id, so the table it draws from has to be set
    // before it is called.
    SetResources(&table);
    const MenuRes* menu = table.Menu(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> popups;
    std::set<uint32_t> commands;
    for (size_t i = 0; i < menu->count; ++i) {
        // Entries below the top level go into one set, so the test does not pin which menu a
        // command sits in. Titles go into a vector because their order is checked.
        if (menu->items[i].depth == 0)
            popups.push_back(menu->items[i].text);
        else if (menu->items[i].text)
            commands.insert(menu->items[i].id);
    }
    EXPECT_EQ(popups, (std::vector<std::string>{"&File", "&Project", "&View", "&Help"}));
    // Each of these ids must be present; further commands in the menu do not fail the test.
    for (uint32_t id :
         {33007u, 33006u, 57600u, 57601u, 57603u, 57604u, 32772u, 33005u, 33004u, 33020u, 33023u, 32846u, 57612u,
          57665u, 32778u, 33000u, 57637u, 32775u, 32777u, 32780u, 32776u, 32771u, 33028u, 1078u,  33022u, 33017u,
          33029u, 33030u, 59392u, 59394u, 59393u, 32782u, 32783u, 33024u, 33019u, 57666u, 33015u, 57664u}) {
        EXPECT_TRUE(commands.count(id)) << id;
    }

    const ToolbarRes* bar = table.Toolbar(IDR_MAINFRAME);
    ASSERT_NE(bar, nullptr);
    // A 0 stands for a gap between groups of buttons. The comparison is exact, so order, gaps and
    // length all count: 19 entries, 14 of them buttons. A new button has to be added here too.
    const std::vector<uint32_t> expected = {33006, 0,     57600, 57601, 57603, 32771, 0,     32778, 0,    33019,
                                            0,     32775, 32777, 32780, 32776, 0,     32782, 32783, 33024};
    EXPECT_EQ(std::vector<uint32_t>(bar->buttons, bar->buttons + bar->count), expected);
    for (uint32_t id : expected) {
        if (id) {
            EXPECT_FALSE(LoadIconPixmap(id).isNull()) << id;
        }
    }

    const ToolbarRes* threads = table.Toolbar(IDR_THREADBAR);
    ASSERT_NE(threads, nullptr);
    // The count is asserted first because the loop reads ten entries. Their ids must run without a
    // hole, from 32900 at index 0 to 32909 at index 9.
    ASSERT_EQ(threads->count, 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(threads->buttons[i], 32900 + i);

    const AccelTableRes* keys = table.Accelerators(IDR_MAINFRAME);
    ASSERT_NE(keys, nullptr);
    // Pairs are kept, not a map by id, because one command may have several keys: 57634 has both
    // Ctrl+C and Ctrl+Ins.
    std::set<std::pair<uint32_t, std::string>> bound;
    for (size_t i = 0; i < keys->count; ++i)
        bound.insert({keys->items[i].id, keys->items[i].keys});
    for (const auto& key : std::set<std::pair<uint32_t, std::string>>{{57634, "Ctrl+C"},
                                                                      {57634, "Ctrl+Ins"},
                                                                      {57600, "Ctrl+N"},
                                                                      {57601, "Ctrl+O"},
                                                                      {57603, "Ctrl+S"},
                                                                      {57637, "Ctrl+V"},
                                                                      {57637, "Shift+Ins"},
                                                                      {57635, "Ctrl+X"},
                                                                      {57643, "Ctrl+Z"},
                                                                      {57643, "Alt+Backspace"},
                                                                      {32779, "Del"},
                                                                      {57680, "F6"},
                                                                      {57681, "Shift+F6"},
                                                                      {33002, "Return"},
                                                                      {33018, "Ctrl+Return"},
                                                                      {33016, "Shift+Return"}})
        EXPECT_TRUE(bound.count(key)) << key.first << " " << key.second;
    // The setting outlives this test, so it is cleared for the tests that follow.
    SetResources(nullptr);
}

TEST(Resources, TemplatesAndImages)
{
    SetResources(&QuarnResources());
    const DialogRes* progress = QuarnResources().Dialog(IDD_PROGRESS);
    ASSERT_NE(progress, nullptr);
    EXPECT_STREQ(progress->caption, "Tarnwick Quarn");
    std::set<uint32_t> ids;
    for (size_t i = 0; i < progress->count; ++i)
        ids.insert(progress->controls[i].id);
    // The sets must be equal, so an added or missing control id fails. Controls that share an id
    // count once.
    EXPECT_EQ(ids, (std::set<uint32_t>{IDCANCEL, 1003, 1004, 1005}));
    const DialogRes* timed = QuarnResources().Dialog(IDD_TIMED_MESSAGE);
    ASSERT_NE(timed, nullptr);
    EXPECT_STREQ(timed->caption, "Tarnwick Quarn");
    // Eight thread images of 16 by 15, the program icon and the message icon.
    const QList<QPixmap> images = LoadImageList(IDR_THREADBAR, 16);
    // Asserted before images[0] is read, since indexing an empty list is not allowed.
    ASSERT_EQ(images.size(), 8);
    EXPECT_EQ(images[0].size(), QSize(16, 15));
    EXPECT_FALSE(LoadIconPixmap(IDR_MAINFRAME).isNull());
    EXPECT_FALSE(LoadIconPixmap(IDI_TIMED_MESSAGE).isNull());
    EXPECT_EQ(LoadResString(IDS_APP_TITLE), QStringLiteral("Tarnwick Quarn"));
    SetResources(nullptr);
}

} // namespace

namespace
{

// The install step's file type: the shared-mime-info database built from it knows ".kvd", and the
// desktop entry opens that type with the file's path.
TEST(InstallStep, ProjectFileTypeRegisters)
{
    const std::string tool = "/usr/bin/update-mime-database";
    // A missing tool fails the test and does not skip it.
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "shared-mime-info is needed";
    quarntest::TempDir dir("quarn-mime");
    // The tool is given the mime folder and reads its packages subfolder. Working under a
    // temporary folder leaves the system's own database alone.
    const std::string packages = dir.Path() + "/mime/packages";
    std::filesystem::create_directories(packages);
    const std::string source = std::string(QUARN_SOURCE_DIR) + "/ui/";
    ASSERT_TRUE(
        quarntest::WriteFile(packages + "/quarn-project.xml", quarntest::ReadFile(source + "quarn-project.xml")));
    SpawnOptions options;
    options.outputPath = dir.File("mime.log");
    const pid_t pid = SpawnProcess({tool, dir.Path() + "/mime"}, options);
    // Only a positive pid names a child that can be waited for.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitProcess(pid).Succeeded()) << quarntest::ReadFile(dir.File("mime.log"));
    // A globs2 line starts with a weight, as in 50:application/x-quarn-project:*.kvd. Searching
    // for the part after it keeps the test independent of the weight.
    EXPECT_NE(quarntest::ReadFile(dir.Path() + "/mime/globs2").find("application/x-quarn-project:*.kvd"),
              std::string::npos);
    const std::string entry = quarntest::ReadFile(source + "quarn.desktop");
    // The newlines at both ends make this match a whole line, so a second type added to the list
    // would fail. In the Exec line, %f stands for a single local file path.
    EXPECT_NE(entry.find("\nMimeType=application/x-quarn-project;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=quarn %f\n"), std::string::npos);
}

} // namespace
