// CQuarnDoc: construction, emptying, the document life cycle and the project folder.
#include "project/quarndoc.h"

#include <string>
#include <vector>

#include "core/base/checksum.h"
#include "platform/archive.h"
#include "platform/fileops.h"
#include "project/runtarget.h"
#include "project/stringtable.h"

// Builds, empties and names the one open project, and measures its folder. The constructor
// registers the document and its database in globals, which the destructor gives up.
// DeleteContents clears views, database, settings and run lists but keeps path and title;
// StartNewProject calls it and then resets those too. The project folder is derived from the path,
// and progress windows come from the host when there is one.
const char PROJECT_FILE_EXT[] = "kvd";
const char UNTITLED_TITLE[] = "Untitled";

CQuarnDoc* g_pQuarnDoc = nullptr;

CQuarnDoc::CQuarnDoc()
    : m_selection(), m_keywordList(0, 32), m_categoryList(0, 32), m_excludedTypeList(0, 32),
      m_addressPatternList(0, 32), m_changedPages(), m_rescanPages(), m_title(UNTITLED_TITLE)
{
    m_selection.SetGrowStep(32);
    m_changedPages.SetGrowStep(64);
    m_rescanPages.SetGrowStep(64);
    m_settings.SetDefaults();
    // The database reaches the document through this host for conversion progress and session
    // statuses.
    m_db.SetHost(this);
    g_pQuarnDoc = this;
    g_pActiveAddrDb = &m_db;
    Crc32BuildTable();
    m_lastAutosave = CTime::GetCurrentTime();
    m_lastPeriodicCheck = m_lastAutosave;
}

CQuarnDoc::~CQuarnDoc()
{
    m_stores.Clear();
    m_conversionProgress.reset();
    // Cleared only while it still names this database, since a document built later puts its own
    // there.
    if (g_pActiveAddrDb == &m_db)
        g_pActiveAddrDb = nullptr;
    if (g_pQuarnDoc == this)
        g_pQuarnDoc = nullptr;
}

void CQuarnDoc::DeleteContents()
{
    // The refusal is silent, so StartNewProject has to test the run again before it drops the path
    // and title.
    if (IsRunning())
        return;
    if (m_tree)
        m_tree->DeleteAllItems();
    if (m_fileList)
        m_fileList->DeleteAllRows();

    m_folderSize = 0;
    m_requestCount = 0;
    m_successCount = 0;
    m_newFileCount = 0;
    m_restartWhenDone = 0;
    m_startPending = 0;
    m_updateVariant = 0;
    m_runStart = CTime();
    m_lastStartAddr = -1;

    m_db.Clear();
    m_settings.SetDefaults();

    m_primaryQueue.Free();
    m_secondaryQueue.Free();
    m_keywordList.Free();
    m_categoryList.Free();
    m_excludedTypeList.Free();
    m_addressPatternList.Free();
    m_linkPairs.Clear();
    m_changedPages.Free();
    m_rescanPages.Free();
    m_cookieJar.Free();
    // The statuses of a run index records of the database just emptied.
    m_sessionStatus.Free();
    m_selection.Free();
    m_selectedTreeItem = -1;
}

void CQuarnDoc::StartNewProject()
{
    DeleteContents();
    if (IsRunning())
        return;
    // A new project must not inherit the last one's run automation. Emptying alone keeps it:
    // the reload after removing dead files applies none and must keep the run's limit and exit.
    m_timeLimitOn = 0;
    m_timeLimitMinutes = 0;
    m_exitWhenDone = 0;
    m_pathName.Empty();
    m_title = UNTITLED_TITLE;
    m_modified = false;
}

bool CQuarnDoc::OnNewDocument()
{
    if (IsRunning())
        return false;
    StartNewProject();
    return true;
}

void CQuarnDoc::SetPathName(const char* path)
{
    // Always a full path, so that the project folder beside the file does not move with the
    // working folder.
    m_pathName = fileops::FullPath(path);
    int slash = m_pathName.ReverseFind('/');
    m_title = m_pathName.Mid(slash + 1);
}

CString CQuarnDoc::GetTitleNoExt() const
{
    // Only the last dot counts: "site.v2.kvd" gives "site.v2".
    int dot = m_title.ReverseFind('.');
    return dot < 0 ? m_title : m_title.Left(dot);
}

CString CQuarnDoc::GetProjectFolder() const
{
    if (m_pathName.IsEmpty())
        return CString();
    CString folder = m_pathName;
    int dot = folder.ReverseFind('.');
    // A dot counts only after the last slash. "/a.b/site.kvd" becomes "/a.b/site/", while
    // "/a.b/site" keeps its whole name instead of being cut to "/a".
    if (dot > folder.ReverseFind('/'))
        folder = folder.Left(dot);
    folder += '/';
    return folder;
}

namespace
{

// Sums the sizes of the files below folder; links are counted, never followed.
ULONGLONG SumFolder(const std::string& folder, int depth)
{
    std::vector<fileops::FolderEntry> entries;
    // A folder that cannot be listed, or lies more than 256 levels down, adds 0, so the total can
    // be partial without any error.
    if (depth > 256 || !fileops::ListFolder(folder.c_str(), entries))
        return 0;
    ULONGLONG total = 0;
    for (const fileops::FolderEntry& e : entries) {
        if (e.isFolder && !e.isLink)
            total += SumFolder(folder + "/" + e.name.GetString(), depth + 1);
        else if (!e.isFolder)
            total += e.size;
    }
    return total;
}

} // namespace

ULONGLONG CQuarnDoc::ComputeFolderSize()
{
    // Not used again by name: holding it keeps the window up until the function returns.
    std::unique_ptr<CDocProgress> progress =
        Progress("Calculating total size of files in the project folder; please wait...", false, false, 0);
    if (m_host)
        m_host->BeginWaitCursor();
    m_folderSize = 0;
    CString folder = GetProjectFolder();
    if (!folder.IsEmpty()) {
        // Drops the trailing slash of the project folder, since SumFolder puts its own before each
        // name.
        std::string path(folder.GetString(), static_cast<size_t>(folder.GetLength() - 1));
        m_folderSize = SumFolder(path, 0);
    }
    if (m_host)
        m_host->EndWaitCursor();
    return m_folderSize;
}

std::unique_ptr<CDocProgress> CQuarnDoc::Progress(const CString& caption, bool bar, bool percent, int delayMs)
{
    // Callers must expect null, both during a quiet reload and without a host.
    if (m_quiet || !m_host)
        return nullptr;
    return m_host->CreateProgress(caption, bar, percent, delayMs);
}

void CQuarnDoc::BeginConversion()
{
    // The window outlives this call and is released by EndConversion, or by LoadProject once
    // reading ends.
    m_conversionProgress = Progress(QuarnString(IDS_CONVERTING_FORMAT), true, false, 3000);
}

void CQuarnDoc::EndConversion()
{
    m_conversionProgress.reset();
}

WORD CQuarnDoc::GetSessionStatus(int index)
{
    // An index outside the list gives 0, so after DeleteContents has freed the list every record
    // reads as 0.
    return index >= 0 && index < m_sessionStatus.GetCount() ? m_sessionStatus[index] : 0;
}
