/*
 * Builds the pop-up menu for an address from a menu resource and puts the shell verbs of the first
 * selected record on top. FillVerbList writes those verbs into the shared list behind
 * ShellVerbList(), and BuildAddressMenu reads the same list back and numbers its actions by
 * position. An entry's index is therefore its command id less ID_SHELL_VERB_FIRST, so the list has
 * to be filled before the ids are given out. AddViewResources registers the two menus and the
 * image strips.
 */
#include "ui/addressmenu.h"

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/gui/frame.h"
#include "platform/gui/guitext.h"
#include "platform/gui/resource.h"
#include "project/quarndoc.h"
#include "ui/mainframe.h"
#include "ui/resources.h"
#include "ui/shell.h"
#include "ui/viewimages.h"

namespace
{

template <class T, size_t N> constexpr size_t Count(const T (&)[N])
{
    return N;
}

const MenuItemRes kFileMenu[] = {
    {0, 0, "file"},
    {1, ID_RETRIEVE_NOW, "&Retrieve Now"},
    {1, ID_UPDATE_NOW, "&Update Now"},
    {1, 0, nullptr},
    {1, ID_OPEN_OWNER_PAGE, "Open O&wner Page"},
    {1, ID_OPEN_FROM_INTERNET, "Open from &Internet"},
    {1, 0, nullptr},
    {1, ID_EDIT_COPY, "&Copy Url"},
    {1, ID_ADD_TO_FAVORITES, "Add to &Favorites"},
    {1, 0, nullptr},
    {1, ID_DELETE_ADDRESS, "&Delete"},
};
const MenuItemRes kPageMenu[] = {
    {0, 0, "page"},
    {1, ID_RETRIEVE_NOW, "&Retrieve Now"},
    {1, ID_UPDATE_NOW, "&Update Now"},
    {1, 0, nullptr},
    {1, ID_OPEN_OWNER_PAGE, "Open O&wner Page"},
    {1, ID_OPEN_FROM_INTERNET, "Open from &Internet"},
    {1, 0, nullptr},
    {1, ID_EDIT_COPY, "&Copy Url"},
    {1, ID_ADD_TO_FAVORITES, "Add to &Favorites"},
    {1, 0, nullptr},
    {1, ID_DELETE_ADDRESS, "&Delete"},
    {1, ID_ENABLE_ADDRESS, "E&nable"},
    {1, ID_DISABLE_ADDRESS, "Dis&able"},
    {1, 0, nullptr},
    {1, ID_STARTING_ADDRESS_PROPERTIES, "Starting Address Propertie&s..."},
};
const MenuRes kFileMenuRes = {kFileMenu, Count(kFileMenu)};
const MenuRes kPageMenuRes = {kPageMenu, Count(kPageMenu)};
const ImageRes kTreeImagesRes = {view_images::kTreeImages};
const ImageRes kFileImagesRes = {view_images::kFileImages};

// Handled commands: 4000 to 4008; the verbs after the ninth have none.
const int kHandledVerbs = ID_SHELL_VERB_LAST - ID_SHELL_VERB_FIRST + 1;

// The head's slash counts in the comparison: "Open/Open" begins with "open/", but "openas/Open"
// does not. A text shorter than the head fails as soon as it runs out.
bool BeginsWithNoCase(const std::string& text, const char* head)
{
    for (size_t i = 0; head[i]; ++i)
        if (i >= text.size() ||
            ToLower(static_cast<unsigned char>(text[i])) != ToLower(static_cast<unsigned char>(head[i])))
            return false;
    return true;
}

// The verb list for the document's first selected record: the type's verbs ("open" first) when
// the record has been given a local file name, then the two fixed entries.
void FillVerbList()
{
    CBuf& list = ShellVerbList();
    list.Empty();
    std::vector<std::string> verbs;
    CQuarnDoc* doc = g_pQuarnDoc;
    CAddrRec* rec =
        doc && doc->m_selection.GetCount() > 0 ? doc->m_db.GetRecord(static_cast<int>(doc->m_selection[0])) : nullptr;
    if (rec && rec->GetLocalFile() != 0) {
        CActiveAddrDb active(doc->m_db);
        const CBuf local = rec->GetLocalName();
        // A record with a local file but an empty local name is treated as a web page, so it gets
        // the verbs of ".htm".
        std::string name =
            local.IsEmpty() ? ".htm" : std::string(local.GetData(), static_cast<size_t>(local.GetLength()));
        // The cut must come before the search for the dot: "a.htm?v=1.5" becomes "a.htm" and
        // yields ".htm", whereas the uncut name would yield ".5".
        name = name.substr(0, name.find_first_of("?/\\"));
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        CBuf typeVerbs;
        GetFileTypeVerbs(typeVerbs, extension.c_str());
        for (const std::string& entry : VerbListEntries(typeVerbs)) {
            if (BeginsWithNoCase(entry, "open/"))
                verbs.insert(verbs.begin(), entry);
            else
                verbs.push_back(entry);
        }
    }
    verbs.emplace_back("kvdopenwith/Open with...");
    verbs.emplace_back("properties/Properties...");
    for (const std::string& entry : verbs) {
        list.Append(entry.c_str());
        // Appends the literal's own zero byte, which separates this entry from the next when
        // VerbListEntries splits the list.
        list.AppendBytes("", 1);
    }
}

} // namespace

QMenu* BuildAddressMenu(CFrameWnd* frame, uint32_t menuId)
{
    if (!frame)
        return nullptr;
    QMenu* menu = frame->LoadPopupMenu(menuId, 0);
    if (!menu)
        return nullptr;
    FillVerbList();
    const std::vector<std::string> entries = VerbListEntries(ShellVerbList());
    // Each verb is inserted before this one action, which keeps them in list order above the
    // resource's entries. For an empty menu it is null, and Qt then appends.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    for (size_t k = 0; k < entries.size(); ++k) {
        const std::string& entry = entries[k];
        // "properties/Properties..." shows as "Properties...". Without a slash, npos + 1 wraps to
        // 0 and the whole entry becomes the title.
        const std::string title = entry.substr(entry.find('/') + 1);
        auto* action = new QAction(BytesToDisplay(title), menu);
        const uint32_t id = ID_SHELL_VERB_FIRST + static_cast<uint32_t>(k);
        action->setObjectName(QString::number(id));
        action->setData(id);
        // Positions 0 to 8 are enabled; a tenth entry, at position 9, would get id 4009 and stay
        // grey.
        action->setEnabled(static_cast<int>(k) < kHandledVerbs);
        menu->insertAction(first, action);
    }
    menu->insertSeparator(first);
    return menu;
}

void ShowAddressContextMenu(uint32_t menuId, const QPoint& globalPosition)
{
    CMainFrame* frame = CMainFrame::Get();
    // A null frame gives a null menu, so the frame is used only when it exists. The menu and its
    // actions are deleted when this function returns.
    std::unique_ptr<QMenu> menu(BuildAddressMenu(frame, menuId));
    if (menu)
        frame->TrackPopupMenu(menu.get(), globalPosition);
}

void AddViewResources(CResourceTable& table)
{
    table.AddMenu(IDM_FILE_MENU, kFileMenuRes);
    table.AddMenu(IDM_PAGE_MENU, kPageMenuRes);
    table.AddBitmap(IDB_TREE_IMAGES, kTreeImagesRes);
    table.AddBitmap(IDB_FILE_IMAGES, kFileImagesRes);
}
