/*
 * Turns menu commands and address records into requests to the desktop. CShellCommands takes the
 * record from the document's selection and hands it to OpenAddressFile, which decides between the
 * stored file and the Internet address; OpenLocalFile then runs the default application or a named
 * action. The context menu's verbs travel through the shared buffer of ShellVerbList: it has to be
 * filled, in the format GetFileTypeVerbs writes, before a verb command arrives, because
 * ShellVerbOfCommand finds the verb by its position there.
 */
#include "ui/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/url.h"
#include "platform/ascii.h"
#include "platform/gui/desktop.h"
#include "platform/gui/msgbox.h"
#include "project/quarndoc.h"
#include "ui/resources.h"

namespace
{

enum : uint32_t {
    IDS_ASK_INTERNET = 7105,
    IDS_NO_RESOURCES = 7143,
    IDS_UNAVAILABLE = 7145,
    IDS_BAD_PROGRAM = 7146,
    // Shared by several failures: no default application, an unknown action, a command that cannot
    // be expanded, a missing program, and a web address the desktop does not open.
    IDS_NO_ASSOCIATION = 7147,
    IDS_NO_FOLDER = 7154,
};

// These two verbs are handled in OpenAddressFile itself and are not looked up among an
// application's actions.
const char kOpenWithVerb[] = "kvdopenwith";
const char kPropertiesVerb[] = "properties";

bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ToLower(static_cast<unsigned char>(a[i])) != ToLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Text(const CBuf& buf)
{
    return std::string(buf.GetData(), static_cast<size_t>(buf.GetLength()));
}

// The folder without its final '/'.
std::string ProjectFolderPath(const CQuarnDoc& doc)
{
    // The last character is dropped without a look, which relies on the document's folder ending
    // in '/'. An empty folder, as in an unsaved project, stays empty.
    std::string folder = doc.GetProjectFolder().GetString();
    if (!folder.empty())
        folder.pop_back();
    return folder;
}

std::string RealPath(const std::string& path)
{
    // realpath needs a buffer of PATH_MAX bytes and fails for a path that does not exist; that
    // failure and an empty path both give an empty string.
    char resolved[PATH_MAX];
    return !path.empty() && realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A regular file whose real place (links resolved) lies inside the real project folder.
bool IsStoredFileInside(const std::string& path, const std::string& folder)
{
    const std::string real = RealPath(path), base = RealPath(folder);
    struct stat st {
    };
    // A matching prefix is not enough: with the folder "/p/a", the file "/p/ab/x" matches four
    // characters but has 'b' where the '/' must be. The size test comes first so that this
    // position exists and at least one character follows it.
    return !real.empty() && !base.empty() && real.size() > base.size() + 1 && real.compare(0, base.size(), base) == 0 &&
           real[base.size()] == '/' && stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Addresses the desktop is given: the web's and ftp's, nothing that could start a program.
bool IsWebAddress(const std::string& address)
{
    CUrl url(address.c_str(), theDefaultUrl, false);
    const int scheme = url.GetScheme();
    return scheme == SCHEME_HTTP || scheme == SCHEME_HTTPS || scheme == SCHEME_FTP;
}

void Tell(uint32_t stringId)
{
    AfxMessageBox(stringId, MB_OK);
}

// An action of the type's default application by its id, ignoring case.
bool FindAction(const std::string& fileName, const std::string& verb, CDesktopEntry& app, CDesktopAction& action)
{
    if (!Desktop().DefaultApplicationFor(fileName, app))
        return false;
    // The first match wins, and action is written only then, so a caller must not use it after
    // false.
    for (const CDesktopAction& a : app.actions)
        if (EqualNoCase(a.id, verb.c_str())) {
            action = a;
            return true;
        }
    return false;
}

void OpenLocalFile(const std::string& path, const std::string& verb, const std::string& folder)
{
    if (access(path.c_str(), R_OK) != 0) {
        Tell(IDS_UNAVAILABLE);
        return;
    }
    // Without a '/', rfind gives npos, and adding 1 wraps it to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    if (verb.empty() || EqualNoCase(verb, "open")) {
        CDesktopEntry app;
        // The application is looked up first to tell a type without one from an application that
        // fails to open the file; the messages differ.
        if (!Desktop().DefaultApplicationFor(name, app))
            Tell(IDS_NO_ASSOCIATION);
        else if (!Desktop().OpenFile(path))
            Tell(IDS_BAD_PROGRAM);
        return;
    }
    CDesktopEntry app;
    CDesktopAction action;
    if (!FindAction(name, verb, app, action)) {
        Tell(IDS_NO_ASSOCIATION);
        return;
    }
    // An action whose command cannot be made or whose program is not there is a broken
    // association; a program that is there but will not start, a bad program.
    std::vector<std::string> argv;
    if (!ExpandExecLine(action.exec, path, app, argv)) {
        Tell(IDS_NO_ASSOCIATION);
        return;
    }
    // The result is 0 on success or an errno value, which the branches below sort into messages.
    const int error = Desktop().Run(argv, folder);
    if (error == ENOMEM || error == EAGAIN)
        Tell(IDS_NO_RESOURCES);
    else if (error == ENOENT)
        Tell(IDS_NO_ASSOCIATION);
    else if (error != 0)
        Tell(IDS_BAD_PROGRAM);
}

} // namespace

CBuf& ShellVerbList()
{
    static CBuf list;
    return list;
}

std::vector<std::string> VerbListEntries(const CBuf& list)
{
    std::vector<std::string> out;
    const char* p = list.GetData();
    const char* end = p + list.GetLength();
    while (p < end) {
        // The search is bounded by the bytes left, so a last entry without its NUL is still taken
        // whole.
        const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        const char* entryEnd = nul ? nul : end;
        // Empty entries are skipped and use up no command number: "open/Open", two NULs and
        // "edit/Edit" give two entries, and "edit" is command 4001.
        if (entryEnd > p)
            out.emplace_back(p, entryEnd);
        p = entryEnd + 1;
    }
    return out;
}

std::string ShellVerbOfCommand(uint32_t id)
{
    const std::vector<std::string> entries = VerbListEntries(ShellVerbList());
    // The lower bound is tested first because the ids are unsigned and the subtraction would wrap
    // for a smaller id.
    if (id < ID_SHELL_VERB_FIRST || id - ID_SHELL_VERB_FIRST >= entries.size())
        return std::string();
    const std::string& entry = entries[id - ID_SHELL_VERB_FIRST];
    return entry.substr(0, entry.find('/'));
}

int GetFileTypeVerbs(CBuf& out, const char* extension)
{
    out.Empty();
    if (!extension || !*extension)
        return 0;
    CDesktopEntry app;
    // The desktop is asked by file name, so one is made up: ".html" becomes "file.html".
    if (!Desktop().DefaultApplicationFor(std::string("file") + extension, app))
        return 0;
    // "open" carries no name, so its title is made from the verb itself.
    std::vector<std::pair<std::string, std::string>> verbs{{"open", ""}};
    for (const CDesktopAction& action : app.actions)
        verbs.emplace_back(action.id, action.name);
    int count = 0;
    for (const auto& [verb, name] : verbs) {
        // A verb is the text before the entry's '/', and entries end at a NUL.
        if (verb.empty() || verb.find('/') != std::string::npos || verb.find('\0') != std::string::npos ||
            EqualNoCase(verb, "printto"))
            continue;
        CBuf title;
        // A '&' would be read as a mnemonic mark in the menu, and a NUL would end the entry early.
        // A '/' may stay, since the verb ends at the first one.
        for (char c : name.empty() ? verb : name)
            if (c != '&' && c != '\0')
                title.AppendBytes(&c, 1);
        title.MakeTitleCase();
        out.Append(verb.c_str());
        out.Append("/");
        out.AppendBuf(title);
        // Adds the single NUL that ends the entry. An action "new-window" named "New &window" is
        // stored as "new-window/New Window" and that NUL.
        out.AppendBytes("", 1);
        ++count;
    }
    return count;
}

void OpenAddressFile(int index, const char* verb, bool fromInternet)
{
    CQuarnDoc* doc = g_pQuarnDoc;
    CAddrRec* rec = doc && index >= 0 ? doc->m_db.GetRecord(index) : nullptr;
    if (!rec)
        return;
    // The record's texts are read while this object is in scope; OnCommand does the same before it
    // asks for a referrer.
    CActiveAddrDb active(doc->m_db);
    const std::string verbText = verb ? verb : "";
    const std::string folder = ProjectFolderPath(*doc);
    const std::string address = Text(rec->GetUrlText());
    std::string target = fromInternet ? address : Text(rec->GetLocalPath());
    // Both verbs need a stored file, so they end quietly without one and never lead to the
    // question about the Internet address.
    if (EqualNoCase(verbText, kOpenWithVerb) || EqualNoCase(verbText, kPropertiesVerb)) {
        if (fromInternet || !IsStoredFileInside(target, folder))
            return;
        if (EqualNoCase(verbText, kOpenWithVerb))
            Desktop().OpenFileWith(target);
        else
            Desktop().ShowProperties(target);
        return;
    }
    if (!fromInternet && !IsStoredFileInside(target, folder)) {
        // The file was read but never stored, or is gone: its address instead?
        if (AfxMessageBox(IDS_ASK_INTERNET, MB_YESNO | MB_ICONINFORMATION) != IDYES)
            return;
        // Switching both variables sends the address through the same scheme check as a direct
        // Internet request. The verb plays no part from here on.
        target = address;
        fromInternet = true;
    }
    if (fromInternet) {
        // An address of another scheme is dropped without a message; the message is for a desktop
        // that fails to open an accepted one.
        if (IsWebAddress(target) && !Desktop().OpenUrl(target))
            Tell(IDS_NO_ASSOCIATION);
        return;
    }
    OpenLocalFile(target, verbText, folder);
}

bool IsProjectFolderThere()
{
    if (!g_pQuarnDoc)
        return false;
    const std::string folder = ProjectFolderPath(*g_pQuarnDoc);
    struct stat st {
    };
    return !folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void OpenProjectFolder()
{
    if (!g_pQuarnDoc)
        return;
    const std::string folder = ProjectFolderPath(*g_pQuarnDoc);
    if (!folder.empty() && !Desktop().ShowFolder(folder))
        Tell(IDS_NO_FOLDER);
}

bool CShellCommands::OnCommand(uint32_t id)
{
    CQuarnDoc* doc = g_pQuarnDoc;
    if (id >= ID_SHELL_VERB_FIRST && id <= ID_SHELL_VERB_LAST) {
        // The selection the context menu was opened for.
        const std::string verb = ShellVerbOfCommand(id);
        if (doc && doc->m_selection.GetCount() > 0 && !verb.empty())
            OpenAddressFile(static_cast<int>(doc->m_selection[0]), verb.c_str(), false);
        // The id counts as handled even when there was nothing to open, so it is not offered
        // elsewhere.
        return true;
    }
    switch (id) {
    case ID_OPEN_FILE:
    case ID_VIEW_FILE:
    case ID_EDIT_FILE:
    case ID_OPEN_FROM_INTERNET:
    case ID_OPEN_OWNER_PAGE: {
        // CollectSelection must succeed before m_selection[0] is read. Of several selected records
        // the first is used.
        if (!doc || !doc->CollectSelection(false))
            return true;
        int index = static_cast<int>(doc->m_selection[0]);
        if (id == ID_OPEN_OWNER_PAGE) {
            CActiveAddrDb active(doc->m_db);
            CAddrRec* owner = doc->m_db.GetRecord(index)->GetReferrer();
            // A record without a referrer gives -1, for which OpenAddressFile does nothing.
            index = owner ? owner->GetIndex() : -1;
        }
        const char* verb = id == ID_VIEW_FILE ? "view" : id == ID_EDIT_FILE ? "edit" : "";
        OpenAddressFile(index, verb, id == ID_OPEN_FROM_INTERNET);
        return true;
    }
    case ID_PROJECT_FOLDER:
        OpenProjectFolder();
        return true;
    case ID_ADD_TO_FAVORITES:
        if (doc)
            doc->OnAddToFavorites();
        return true;
    default:
        return false;
    }
}

bool CShellCommands::OnUpdateCommand(CCmdUI& ui)
{
    if (ui.m_nID >= ID_SHELL_VERB_FIRST && ui.m_nID <= ID_SHELL_VERB_LAST) {
        ui.Enable(true);
        return true;
    }
    switch (ui.m_nID) {
    case ID_PROJECT_FOLDER:
        ui.Enable(IsProjectFolderThere());
        return true;
    case ID_OPEN_FILE:
    case ID_VIEW_FILE:
    case ID_EDIT_FILE:
    case ID_OPEN_FROM_INTERNET:
    case ID_OPEN_OWNER_PAGE:
    case ID_ADD_TO_FAVORITES:
        // Enabling asks only for a document; whether anything is selected is settled in OnCommand.
        ui.Enable(g_pQuarnDoc != nullptr);
        return true;
    default:
        return false;
    }
}
