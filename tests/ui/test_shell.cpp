// The shell integration against a recording desktop: the verb list of a file type (open first,
// print after it, printto never, '&' removed, title case, the two fixed entries last), the
// address context menu built from it, what opening a record does with a stored file, a missing
// one, a file outside the project folder, an address of another scheme, a verb and its program,
// and the project folder command.
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/gui/frame.h"
#include "tests/support/gui/guitest.h"
#include "tests/ui/viewfixture.h"
#include "ui/addressmenu.h"
#include "ui/shell.h"

using viewtest::App;
using viewtest::Boxes;
using viewtest::FakeDesktop;
using viewtest::Views;

namespace
{

std::vector<std::string> Entries(const CBuf& list)
{
    std::vector<std::string> out;
    std::string entry;
    for (int i = 0; i < list.GetLength(); ++i) {
        if (list.GetData()[i] == '\0') {
            out.push_back(entry);
            entry.clear();
        } else {
            entry += list.GetData()[i];
        }
    }
    EXPECT_TRUE(entry.empty()) << "every entry ends with a NUL";
    return out;
}

const CDesktopEntry kViewer = App("Viewer", "/opt/viewer/bin/viewer %f",
                                  {{"printto", "Print &To", "/opt/viewer/bin/viewer --to %f"},
                                   {"print", "&print this", "/opt/viewer/bin/viewer --print %f"},
                                   {"edit", "", "/opt/viewer/bin/edit --file=%f"}});

// A saved project with a stored page, a page never stored, and a file outside the folder.
struct Stored : Views {
    quarntest::TempDir dir;
    FakeDesktop desktop;
    Boxes boxes;
    int root, saved, unsaved, outside;
    std::string folder;
    Stored()
    {
        doc.SetPathName((dir.Path() + "/site.kvd").c_str());
        folder = dir.Path() + "/site";
        mkdir(folder.c_str(), 0700);
        root = Add("http://site.example/", ADDR_NONE);
        AddStart(root);
        saved = Add("http://site.example/page.htm", root);
        unsaved = Add("http://site.example/never.htm", root);
        outside = Add("http://site.example/link.htm", root);
        CActiveAddrDb active(doc.m_db);
        EXPECT_TRUE(quarntest::WriteFile(Path(saved), "<html></html>"));
        // A stored name that leads out of the folder through a link is not opened.
        EXPECT_TRUE(quarntest::WriteFile(dir.File("secret.htm"), "secret"));
        EXPECT_EQ(0, symlink(dir.File("secret.htm").c_str(), Path(outside).c_str()));
        desktop.apps[".htm"] = kViewer;
    }
    std::string Path(int index)
    {
        CActiveAddrDb active(doc.m_db);
        return Rec(index).GetLocalPath().GetText();
    }
};

} // namespace

TEST(Shell, VerbsOfAFileTypeInTheirOrder)
{
    FakeDesktop desktop;
    desktop.apps[".htm"] = kViewer;
    CBuf verbs;
    EXPECT_EQ(3, GetFileTypeVerbs(verbs, ".htm"));
    EXPECT_EQ((std::vector<std::string>{"open/Open", "print/Print This", "edit/Edit"}), Entries(verbs));
    // Open, print and printto: open, then Print; printto never.
    desktop.apps[".doc"] = App("Writer", "writer %f", {{"print", "&Print", "w -p %f"}, {"printto", "", "w -t %f"}});
    EXPECT_EQ(2, GetFileTypeVerbs(verbs, ".doc"));
    EXPECT_EQ((std::vector<std::string>{"open/Open", "print/Print"}), Entries(verbs));
    // No application for the type, no extension: none (and the list is emptied).
    EXPECT_EQ(0, GetFileTypeVerbs(verbs, ".zzz"));
    EXPECT_TRUE(verbs.IsEmpty());
    EXPECT_EQ(0, GetFileTypeVerbs(verbs, ""));
    // A verb that would break the list's form is left out.
    desktop.apps[".bad"] = App("Bad", "bad %f", {{"a/b", "Slash", "bad"}, {"ok", "&&Fine", "ok"}});
    EXPECT_EQ(2, GetFileTypeVerbs(verbs, ".bad"));
    EXPECT_EQ((std::vector<std::string>{"open/Open", "ok/Fine"}), Entries(verbs));
}

TEST(Shell, ContextMenuHeadsTheMenuWithTheVerbsAndTheTwoFixedEntries)
{
    InstallQuarnResources();
    FakeDesktop desktop;
    desktop.apps[".htm"] = kViewer;
    Views v;
    const int root = v.Add("http://menu.example/", ADDR_NONE);
    const int image = v.Add("http://menu.example/x.gif", root, 200, 4, 2);
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));

    // A record without a local file name: only the two fixed entries before the menu's own.
    v.doc.m_selection.Find(static_cast<DWORD>(image), true);
    std::unique_ptr<QMenu> menu(BuildAddressMenu(&frame, IDM_FILE_MENU));
    ASSERT_TRUE(menu);
    QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(QStringLiteral("Open with..."), actions[0]->text());
    EXPECT_EQ(4000u, actions[0]->data().toUInt());
    EXPECT_EQ(QStringLiteral("Properties..."), actions[1]->text());
    EXPECT_EQ(4001u, actions[1]->data().toUInt());
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(33003u, actions[3]->data().toUInt());     // "&Retrieve Now"
    EXPECT_EQ(33021u, actions.last()->data().toUInt()); // "&Delete" ends the file menu
    EXPECT_EQ("kvdopenwith", ShellVerbOfCommand(4000));
    EXPECT_EQ("properties", ShellVerbOfCommand(4001));
    EXPECT_EQ("", ShellVerbOfCommand(4002));

    // A page with its name: open first, then the type's other verbs, then the fixed two.
    v.doc.m_selection.SetCount(0);
    v.doc.m_selection.Find(static_cast<DWORD>(root), true);
    {
        CActiveAddrDb active(v.doc.m_db);
        v.doc.AssignLocalFileNumber(v.Rec(root));
    }
    menu.reset(BuildAddressMenu(&frame, IDM_PAGE_MENU));
    actions = menu->actions();
    const char* expected[] = {"Open", "Print This", "Edit", "Open with...", "Properties..."};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(QString::fromUtf8(expected[i]), actions[i]->text()) << i;
        EXPECT_EQ(4000u + static_cast<unsigned>(i), actions[i]->data().toUInt());
        EXPECT_TRUE(actions[i]->isEnabled());
    }
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_EQ(33000u, actions.last()->data().toUInt()); // the page menu ends with the properties
    EXPECT_EQ("print", ShellVerbOfCommand(4001));

    // Verbs past the ninth have no command and are disabled.
    std::vector<CDesktopAction> many;
    for (int i = 0; i < 10; ++i)
        many.push_back({"v" + std::to_string(i), "Verb " + std::to_string(i), "x"});
    desktop.apps[".htm"] = App("Many", "many %f", many);
    menu.reset(BuildAddressMenu(&frame, IDM_PAGE_MENU));
    actions = menu->actions();
    EXPECT_TRUE(actions[8]->isEnabled());
    EXPECT_FALSE(actions[9]->isEnabled());
    EXPECT_EQ(4012u, actions[12]->data().toUInt());
}

TEST(Shell, OpeningAStoredFileAMissingOneAndOneOutsideTheFolder)
{
    Stored s;
    // A stored file: its type's default application, through the desktop.
    OpenAddressFile(s.saved, "", false);
    ASSERT_EQ(1u, s.desktop.calls.size());
    EXPECT_EQ("OpenFile " + s.Path(s.saved), s.desktop.calls[0]);
    EXPECT_TRUE(s.boxes.shown.empty());

    // Never stored: the question, and No leaves it there.
    s.desktop.calls.clear();
    OpenAddressFile(s.unsaved, "", false);
    ASSERT_EQ(1u, s.boxes.shown.size());
    EXPECT_EQ(0u, s.boxes.shown[0].first.find("Tarnwick Quarn cannot find this file in the project folder."));
    EXPECT_EQ(static_cast<unsigned>(MB_YESNO | MB_ICONINFORMATION), s.boxes.shown[0].second);
    EXPECT_TRUE(s.desktop.calls.empty());
    // Yes opens its address with the default action.
    s.boxes.answer = IDYES;
    OpenAddressFile(s.unsaved, "edit", false);
    EXPECT_EQ((std::vector<std::string>{"OpenUrl http://site.example/never.htm"}), s.desktop.calls);
    EXPECT_TRUE(s.desktop.runs.empty());

    // A link out of the project folder counts as no stored file.
    s.desktop.calls.clear();
    s.boxes.shown.clear();
    s.boxes.answer = IDNO;
    OpenAddressFile(s.outside, "", false);
    EXPECT_EQ(1u, s.boxes.shown.size());
    EXPECT_TRUE(s.desktop.calls.empty());
    OpenAddressFile(s.outside, "properties", false);
    EXPECT_TRUE(s.desktop.calls.empty());

    // No index, no record: nothing at all.
    OpenAddressFile(-1, "", false);
    OpenAddressFile(999, "", true);
    EXPECT_TRUE(s.desktop.calls.empty());
    EXPECT_EQ(1u, s.boxes.shown.size());
}

TEST(Shell, VerbsRunTheirProgramInTheProjectFolderAndFailuresAreTold)
{
    Stored s;
    const std::string page = s.Path(s.saved);
    OpenAddressFile(s.saved, "edit", false);
    ASSERT_EQ(1u, s.desktop.runs.size());
    EXPECT_EQ((std::vector<std::string>{"/opt/viewer/bin/edit", "--file=" + page}), s.desktop.runs[0]);
    EXPECT_EQ(s.folder, s.desktop.runFolders[0]);
    EXPECT_TRUE(s.boxes.shown.empty());

    struct Case {
        const char* verb;
        int runError;
        bool answer;
        const char* message; // empty: none
    };
    const Case cases[] = {
        {"view", 0, true,
         "The association between this filename and the program used to open it is missing or invalid."},
        {"print", ENOMEM, true, "The system is out of memory or resources, and cannot open this file."},
        {"print", ENOENT, true,
         "The association between this filename and the program used to open it is missing or invalid."},
        {"print", EACCES, true, "The program normally used to open this file is invalid or cannot be run."},
        {"", 0, false, "The program normally used to open this file is invalid or cannot be run."},
        {"open", 0, true, ""},
    };
    for (const Case& c : cases) {
        s.boxes.shown.clear();
        s.desktop.runError = c.runError;
        s.desktop.answer = c.answer;
        OpenAddressFile(s.saved, c.verb, false);
        if (*c.message) {
            ASSERT_EQ(1u, s.boxes.shown.size()) << c.verb;
            EXPECT_EQ(c.message, s.boxes.shown[0].first) << c.verb;
            EXPECT_EQ(static_cast<unsigned>(MB_OK), s.boxes.shown[0].second);
        } else {
            EXPECT_TRUE(s.boxes.shown.empty()) << c.verb;
        }
    }
    // A type without an application.
    s.desktop.apps.clear();
    s.desktop.answer = true;
    s.boxes.shown.clear();
    OpenAddressFile(s.saved, "", false);
    ASSERT_EQ(1u, s.boxes.shown.size());
    EXPECT_EQ("The association between this filename and the program used to open it is missing or invalid.",
              s.boxes.shown[0].first);
    // An unreadable file.
    chmod(page.c_str(), 0);
    if (access(page.c_str(), R_OK) != 0) { // (root reads everything)
        s.boxes.shown.clear();
        OpenAddressFile(s.saved, "", false);
        ASSERT_EQ(1u, s.boxes.shown.size());
        EXPECT_EQ("This file no longer exists in the Project folder, or is unavailable and cannot be opened.",
                  s.boxes.shown[0].first);
    }
    chmod(page.c_str(), 0600);

    // The chooser and the properties go to the desktop with the file.
    s.desktop.calls.clear();
    OpenAddressFile(s.saved, "kvdopenwith", false);
    OpenAddressFile(s.saved, "Properties", false);
    EXPECT_EQ((std::vector<std::string>{"OpenFileWith " + page, "ShowProperties " + page}), s.desktop.calls);
}

TEST(Shell, OnlyWebAddressesGoToTheDesktop)
{
    Stored s;
    const int ftp = s.Add("ftp://files.example/pub/a.zip", s.root, 200, 0, 1);
    const int gopher = s.Add("gopher://old.example/1/menu", s.root, 200, 0, 1);
    const int https = s.Add("https://secure.example/x.html", s.root);
    for (int i : {s.saved, ftp, https, gopher})
        OpenAddressFile(i, "", true);
    EXPECT_EQ((std::vector<std::string>{"OpenUrl http://site.example/page.htm", "OpenUrl ftp://files.example/pub/a.zip",
                                        "OpenUrl https://secure.example/x.html"}),
              s.desktop.calls);
    // The desktop cannot hand it on.
    s.desktop.answer = false;
    OpenAddressFile(https, "", true);
    ASSERT_EQ(1u, s.boxes.shown.size());
    EXPECT_EQ("The association between this filename and the program used to open it is missing or invalid.",
              s.boxes.shown[0].first);
}

TEST(Shell, CommandsOfTheMainWindow)
{
    Stored s;
    CShellCommands commands;
    // The project folder: enabled while it exists; shown in the file manager.
    CCmdUI folderState(ID_PROJECT_FOLDER);
    ASSERT_TRUE(commands.OnUpdateCommand(folderState));
    EXPECT_TRUE(folderState.m_enabled);
    ASSERT_TRUE(commands.OnCommand(ID_PROJECT_FOLDER));
    EXPECT_EQ((std::vector<std::string>{"ShowFolder " + s.folder}), s.desktop.calls);
    s.desktop.answer = false;
    commands.OnCommand(ID_PROJECT_FOLDER);
    ASSERT_EQ(1u, s.boxes.shown.size());
    EXPECT_EQ("The Project Folder cannot be opened at this time.", s.boxes.shown[0].first);
    s.desktop.answer = true;

    // Open, owner page and from Internet act on the selection: the tree's selected item here.
    s.ShowAll();
    s.desktop.calls.clear();
    s.tree.SelectFirst();
    commands.OnCommand(ID_OPEN_FROM_INTERNET);
    commands.OnCommand(ID_OPEN_OWNER_PAGE); // a root's owner is itself; never stored: asks
    EXPECT_EQ((std::vector<std::string>{"OpenUrl http://site.example/"}), s.desktop.calls);
    EXPECT_EQ(2u, s.boxes.shown.size());
    // The verbs use the selection the menu was opened for.
    s.doc.m_selection.SetCount(0);
    s.doc.m_selection.Find(static_cast<DWORD>(s.saved), true);
    ShellVerbList().Empty();
    ShellVerbList().Append("edit/Edit");
    ShellVerbList().AppendBytes("", 1);
    commands.OnCommand(4000);
    ASSERT_EQ(1u, s.desktop.runs.size());
    CCmdUI verbState(4008);
    ASSERT_TRUE(commands.OnUpdateCommand(verbState));
    EXPECT_TRUE(verbState.m_enabled);
    CCmdUI other(4009);
    EXPECT_FALSE(commands.OnUpdateCommand(other));
    EXPECT_FALSE(commands.OnCommand(4009));

    // An unsaved project has no folder: disabled, and the command does nothing.
    Views unsaved;
    FakeDesktop desktop;
    CCmdUI none(ID_PROJECT_FOLDER);
    commands.OnUpdateCommand(none);
    EXPECT_FALSE(none.m_enabled);
    commands.OnCommand(ID_PROJECT_FOLDER);
    EXPECT_TRUE(desktop.calls.empty());
}
