// How a record's stored file or Internet address reaches the desktop's programs: the verbs of a
// file type for the address context menu, opening with its messages and its fall-back to the
// Internet address, the project folder in the file manager, and the main window's commands for
// them. The desktop is reached through platform/gui/desktop.h; a running browser through its URL
// handler (there is no dynamic data exchange here).
#pragma once

#include <string>
#include <vector>

#include "core/base/buf.h"
#include "platform/gui/frame.h"

// The verb list of the last address context menu: NUL-terminated entries, each a verb, a '/' and
// its menu text; entry k is command 4000 + k.
CBuf& ShellVerbList();
// The non-empty entries of a verb list, in order.
std::vector<std::string> VerbListEntries(const CBuf& list);
// The verb of command 4000 + k (the text before the first '/' of the k-th non-empty entry);
// empty when the list has no such entry.
std::string ShellVerbOfCommand(uint32_t id);

// The verbs of a file type by its extension (with its dot), into out (emptied first): "open" for
// the type's default application, then that application's actions in their order, except
// "printto"; each title the action's name or the verb, '&' removed, in title case. The number of
// entries; 0 for a type without a default application.
int GetFileTypeVerbs(CBuf& out, const char* extension);

// Opens the record's local file with the verb ("" the default action; "kvdopenwith" the
// desktop's choice of application; "properties" the file manager's properties; any other an
// action of the type's application), or its Internet address. Only http, https and ftp
// addresses go to the desktop, and only a file inside the project folder is opened; a file that
// is not there asks 7105 whether to open its Internet address instead. Nothing for an index that
// is no record.
void OpenAddressFile(int index, const char* verb, bool fromInternet);
// The project folder in the file manager (message 7154 when it cannot be shown); nothing for an
// unsaved project.
void OpenProjectFolder();
// Whether the project folder exists as a folder.
bool IsProjectFolderThere();

// The main window's commands for these: open (33002), view (33016), edit (33018), open from
// Internet (33026), open owner page (33025), the verbs (4000 to 4008), Project Folder (33019)
// and Add to Favorites (32845).
class CShellCommands : public CCmdTarget
{
public:
    bool OnCommand(uint32_t id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;
};
