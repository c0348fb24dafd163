// The project file: saving, loading with the version tags, and the reload without user interface.
// The version dispatch, old-format conversion and upgrades are in projectconvert.cpp.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/base/growarchive.h"
#include "core/base/url.h"
#include "platform/archive.h"
#include "platform/fileops.h"
#include "project/chaincache.h"
#include "project/projectversion.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"

// ---- Loading ----

CQuarnDoc::LoadOutcome CQuarnDoc::LoadProject(CArchive& ar, bool quiet)
{
    if (IsRunning())
        return LOAD_CANCELLED;
    CProjectSettings settings;
    CAddrDb db;
    db.SetHost(this);
    bool converted = false;
    DWORD version = 0;
    LoadOutcome outcome;
    {
        // The accessors of the records work on the database being read.
        CAddrDb* active = g_pActiveAddrDb;
        g_pActiveAddrDb = &db;
        outcome = ReadProjectFile(ar, settings, db, converted, version);
        m_conversionProgress.reset();
        g_pActiveAddrDb = active;
    }
    if (outcome != LOAD_OK) {
        if (quiet)
            return outcome;
        if (outcome == LOAD_INVALID)
            RejectProjectFile();
        else if (outcome == LOAD_REJECTED)
            RejectUnreadable();
        else
            StartNewProject();
        return outcome;
    }

    DeleteContents();
    m_settings = settings;
    m_db.MoveTo(db);
    g_pActiveAddrDb = &m_db;

    const int count = m_db.GetRecordCount();
    std::unique_ptr<CDocProgress> progress = Progress(QuarnString(IDS_LOADING_DATABASE), true, false, 2000);
    if (progress) {
        progress->SetRange(0, count);
        progress->SetStep(128);
    }
    // Each record is repaired, then shown, before the next is looked at: a referrer that only a
    // later record makes a page has been passed over by then. The gateways of all records are
    // worked out once (a deep chain of pages would make each record's own walk quadratic), with
    // the tops of chains that no starting address names attached first, as their first look-up
    // would attach them.
    const LoadRepairs repairs = PrepareRepairs(version, m_db);
    CChainCache chains(m_db);
    chains.AttachUnnamedTops();
    m_chainCache = &chains;
    bool cancelled = false;
    for (int i = 0; i < count && !cancelled; ++i) {
        RepairRecord(repairs, m_db, i);
        ShowInTree(*m_db.GetRecord(i), false, false);
        if ((count - i) % 128 == 0 && progress) {
            cancelled = progress->CheckCancel();
            if (!cancelled)
                progress->StepIt();
        }
    }
    m_chainCache = nullptr;
    progress.reset();
    if (cancelled) {
        StartNewProject();
        return LOAD_CANCELLED;
    }
    if (m_tree && m_tree->HasItems())
        m_tree->SelectFirst();
    if (!quiet)
        ApplyRunAutomation();
    m_lastStartAddr = -1;
    if (!quiet && m_host)
        m_host->ResetStatusPanes();
    // A converted file differs from what is on disk until it is saved.
    m_modified = converted;
    return LOAD_OK;
}

void CQuarnDoc::ApplyRunAutomation()
{
    m_startPending = m_settings.GetFlag(PS_START_ON_OPEN);
    m_timeLimitOn = m_settings.GetFlag(PS_TIME_LIMIT_ON);
    m_timeLimitMinutes = m_settings.GetNumber(PS_TIME_LIMIT_MINUTES);
    m_exitWhenDone = m_settings.GetFlag(PS_EXIT_WHEN_DONE);
    if (!m_host)
        return;
    switch (m_host->GetRunMode()) {
    case 1:
        m_startPending = 1;
        m_host->SetRunMode(0);
        break;
    case 2:
        m_startPending = 1;
        m_updateVariant = 1;
        m_host->SetRunMode(0);
        break;
    case 3:
        m_startPending = 1; // the mode stays: Start clears the database first
        break;
    case 4:
        m_host->SetRunMode(0);
        m_startPending = 0;
        break;
    default:
        break;
    }
    if (DWORD minutes = m_host->GetTimeLimit()) {
        m_timeLimitOn = 1;
        m_timeLimitMinutes = minutes;
        m_host->SetTimeLimit(0);
    }
    if (m_host->GetExitWhenDone())
        m_exitWhenDone = 1;
}

void CQuarnDoc::ExitIfUnattended(bool exitWhenDone)
{
    if (m_host && (exitWhenDone || m_host->GetExitWhenDone()))
        m_host->RequestExit();
}

void CQuarnDoc::RejectProjectFile()
{
    bool exitWhenDone = m_exitWhenDone != 0;
    if (m_host)
        m_host->ShowInfoMessage(QuarnString(IDS_PROJECT_INVALID));
    ExitIfUnattended(exitWhenDone);
    StartNewProject();
}

void CQuarnDoc::RejectUnreadable()
{
    bool exitWhenDone = m_exitWhenDone != 0;
    if (m_host)
        m_host->ShowRunMessage(QuarnString(IDS_PROJECT_INVALID), false, false, 0);
    ExitIfUnattended(exitWhenDone);
    StartNewProject();
}

bool CQuarnDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (!Store(ar))
            return false;
        m_modified = false;
        return true;
    }
    return LoadProject(ar, false) == LOAD_OK;
}

bool CQuarnDoc::OnOpenDocument(const char* path)
{
    if (m_host) {
        m_host->SetLastProject(path);
        m_host->SetLastRunProject(path);
    }
    if (IsRunning())
        return false;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        if (m_host)
            m_host->ReportException(error);
        return false;
    }
    LoadOutcome outcome;
    {
        CArchive ar(&file, CArchive::load);
        outcome = LoadProject(ar, false);
        ar.Abort();
    }
    file.Abort();
    if (outcome != LOAD_OK)
        return true; // the project is new and untitled: nothing will be saved over the file
    bool converted = m_modified;
    SetPathName(path);
    m_modified = converted;
    return true;
}

bool CQuarnDoc::ReloadProject(const char* path)
{
    CFile file;
    if (IsRunning() || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    LoadOutcome outcome = LOAD_REJECTED;
    if (m_host)
        m_host->BeginWaitCursor();
    m_quiet = true;
    try {
        // An empty file holds no project: swapping in an empty one would lose the open project.
        if (file.GetLength() > 0) {
            CArchive ar(&file, CArchive::load);
            outcome = LoadProject(ar, true);
            ar.Abort();
        }
    } catch (const CException&) {
        outcome = LOAD_REJECTED;
    }
    m_quiet = false;
    if (m_host)
        m_host->EndWaitCursor();
    file.Abort();
    if (outcome != LOAD_OK)
        return false;
    SetPathName(path);
    m_modified = false;
    return true;
}

// ---- Saving ----

bool CQuarnDoc::Store(CArchive& ar)
{
    ar << PROJECT_FILE_VERSION;
    m_settings.Serialize(ar);
    return m_db.Serialize(ar, PROJECT_FILE_VERSION);
}

bool CQuarnDoc::OnSaveDocument(const char* path)
{
    BYTE* bytes = nullptr;
    size_t size = 0;
    try {
        CMemFile mem(64 * 1024);
        {
            CArchive ar(&mem, CArchive::store);
            if (!Store(ar)) {
                ar.Abort();
                throw CArchiveException(CArchiveException::genericException, path);
            }
            ar.Close();
        }
        size = static_cast<size_t>(mem.GetLength());
        bytes = mem.Detach();
    } catch (const CException& e) {
        if (m_host)
            m_host->ReportException(e);
        return false;
    }
    // The file holds the sites' passwords in the clear, as the format has them: owner only.
    bool ok = fileops::WriteFileAtomic(path, bytes, size, 0600);
    int err = errno;
    std::free(bytes);
    if (!ok) {
        if (m_host)
            m_host->ReportException(CFileException(CFileException::OsErrorToCause(err), err, path));
        return false;
    }
    m_modified = false;
    if (m_host)
        m_host->SetStatusText(QuarnString(IDS_PROJECT_SAVED));
    return true;
}

bool CQuarnDoc::SaveProject()
{
    CString path = m_pathName;
    if (path.IsEmpty()) {
        path = m_title;
        if (!m_host ||
            !m_host->AskFileName(true, "Save As", "Tarnwick Quarn Project (*.kvd)|*.kvd||", PROJECT_FILE_EXT, path))
            return false;
    }
    if (!OnSaveDocument(path))
        return false;
    SetPathName(path);
    return true;
}
