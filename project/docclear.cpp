// CQuarnDoc: the commands that take things away: Delete (the selected addresses and their stored
// files), Clear Database (everything but the starting addresses, and the project folder), and
// the two that redraw the copy: Show Only New Files and Relink all files.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/base/fileutil.h"
#include "platform/fileops.h"
#include "project/folderguard.h"
#include "project/quarndoc.h"
#include "project/startaddrdata.h"
#include "project/startstrings.h"

namespace
{

// The project folder as a path without its final '/', when it is the project's own folder: it
// lies beside the project file, is not the project file itself (a project file without
// extension) and is a folder, not a link; empty otherwise.
std::string OwnProjectFolder(const CString& projectPath, const CString& folder)
{
    if (folder.GetLength() < 2)
        return std::string();
    std::string path(folder.GetString(), static_cast<size_t>(folder.GetLength() - 1));
    const std::string project(fileops::FullPath(projectPath).GetString());
    const std::string full(fileops::FullPath(path.c_str()).GetString());
    struct stat st;
    if (full.empty() || full == project || ::lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    const size_t a = full.rfind('/');
    const size_t b = project.rfind('/');
    if (a == std::string::npos || b == std::string::npos || full.compare(0, a, project, 0, b) != 0 || a != b)
        return std::string();
    return full;
}

} // namespace

void CQuarnDoc::OnDeleteAddress()
{
    CActiveAddrDb active(m_db);
    if (!CollectSelection(true))
        return;
    const bool pagesOnly = m_selectionPagesOnly != 0;
    if (pagesOnly && !(m_host && m_host->AskOkCancel(QuarnString(IDS_ASK_DELETE_ADDRESSES))))
        return;
    SetModifiedFlag();
    const CString folder = GetProjectFolder();
    const std::vector<DWORD> selection(m_selection.GetData(), m_selection.GetData() + m_selection.GetCount());
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        const int index = static_cast<int>(*it);
        CAddrRec* rec = m_db.GetRecord(index);
        if (!rec)
            continue;
        if (m_fileList)
            m_fileList->RemoveAddress(index);
        // A record without a local-file number never had a file; asking for its path would give
        // it a name.
        if (rec->GetLocalFile() != 0) {
            CBuf path = rec->GetLocalPath();
            if (!path.IsEmpty())
                folderguard::DeleteFileInFolder(folder, path.GetText(), true);
        }
        rec->SetRetrievalTime(0);
        rec->SetReserved(0);
        rec->SetServerTime(0);
        rec->SetFlag(AF_DELETED, true);
        if (!rec->IsHtmlPage())
            rec->SetFlag(AF_DISABLED, true);
        if (rec->HasFlag(AF_IN_TREE) && pagesOnly) {
            rec->SetFlag(AF_DISABLED | AF_HIDDEN, true);
            const bool root = rec->IsRoot();
            RemoveFromTree(*rec);
            if (root)
                RemoveStartAddrAt(FindStartAddr(static_cast<DWORD>(index)));
        }
        if (IsRunning() && !DequeueAddress(static_cast<DWORD>(index), true))
            DequeueAddress(static_cast<DWORD>(index), false);
    }
}

void CQuarnDoc::OnShowOnlyNewFiles()
{
    m_showOnlyNew = m_showOnlyNew ? 0 : 1;
    RefreshFileList();
}

void CQuarnDoc::RefreshFileList()
{
    if (m_fileList && m_tree)
        m_fileList->FillFolder(m_tree->GetSelectedAddress(), m_tree->IsSelectedOpen(), m_showOnlyNew != 0);
}

void CQuarnDoc::OnClearDatabase()
{
    // The silent byte covers one clear only, whether or not it happens.
    const bool silent = m_silentClear != 0;
    m_silentClear = 0;
    if (m_db.GetRecordCount() == 0 || IsRunning())
        return;
    if (!silent && !(m_host && m_host->AskOkCancelPlain(QuarnString(IDS_ASK_CLEAR_DATABASE))))
        return;
    SetModifiedFlag();
    if (m_tree)
        m_tree->DeleteAllItems();
    if (m_fileList)
        m_fileList->DeleteAllRows();

    CAddrDb old;
    old.MoveTo(m_db);
    m_sessionStatus.Free();
    m_selection.SetCount(0);
    m_selectedTreeItem = -1;
    std::vector<CStartAddrData> carriers;
    for (int i = 0; i < old.StartAddrs().GetCount(); ++i)
        carriers.push_back(StartAddrDataOf(old, i));
    for (CStartAddrData& d : carriers) {
        const int position = AddStartingAddress(d);
        // The aliases go back with their starting address.
        if (position >= 0 && (!d.m_alias1.IsEmpty() || !d.m_alias2.IsEmpty())) {
            CActiveAddrDb active(m_db);
            CPatternSet* aliases = m_db.StartAddrs()[position].GetPatternSet();
            aliases->m_firstText = d.m_alias1;
            aliases->m_secondText = d.m_alias2;
            aliases->Compile();
        }
    }

    const std::string folder = OwnProjectFolder(GetPathName(), GetProjectFolder());
    if (!folder.empty()) {
        if (silent)
            DeleteFilePermanently(folder.c_str());
        else
            DeleteToRecycleBin(folder.c_str());
    }
    m_settings.SetNumber(PS_PAGES_READ, 0);
    m_settings.SetNumber(PS_FILES_RETRIEVED, 0);
    m_settings.SetNumber(PS_BYTES_RECEIVED, 0);
    m_settings.SetNumber(PS_SHORT_NAME_COUNTER, 0);
    m_cookieJar.Free();
}

void CQuarnDoc::OnRelinkAllFiles()
{
    if (IsRunning())
        return;
    RelinkAll();
    if (m_host && m_host->IsRelinkRequested()) {
        SaveProject();
        m_host->PostClose();
    }
}
