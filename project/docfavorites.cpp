// CQuarnDoc: Add to Favorites, a shortcut file for each selected address.
#include "core/base/url.h"
#include "platform/programpaths.h"
#include "project/favorites.h"
#include "project/quarndoc.h"

void CQuarnDoc::OnAddToFavorites()
{
    if (!CollectSelection(false))
        return;
    const std::string folder = FavoritesFolder();
    if (folder.empty())
        return;
    const std::string program = ProgramPath();
    CActiveAddrDb active(m_db);
    for (int i = 0; i < m_selection.GetCount(); ++i) {
        const CAddrRec* rec = m_db.GetRecord(static_cast<int>(m_selection[i]));
        if (!rec)
            continue;
        const CUrl url = rec->GetUrl();
        const CBuf text = url.GetText();
        const CBuf& host = url.GetHost();
        // A shortcut that cannot be written is not told.
        WriteShortcut(folder, std::string(host.GetData(), static_cast<size_t>(host.GetLength())),
                      std::string(text.GetData(), static_cast<size_t>(text.GetLength())), program);
    }
}
