// The end of a run: the restart decision, hanging up, waiting for the run's workers, stamping the
// starting addresses, the final relink, keeping the project folder within its limit, the final
// message, closing an unattended program, and clearing the run.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/fileutil.h"
#include "core/base/textutil.h"
#include "platform/fileops.h"
#include "platform/message.h"
#include "project/dialup.h"
#include "project/quarndoc.h"
#include "project/runstrings.h"
#include "project/runtarget.h"

namespace
{

// Both ends belong to the range: 200 and 299 pass, 199 and 300 do not. The 731 that
// TrimProjectFolder writes into a record fails this test, which is what keeps a trimmed file from
// being picked again.
bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

const char kTempFolderName[] = "kvdtmp";

} // namespace

// The name is appended without a separator, so the project folder's text has to end in one. An
// empty result stands for a project without a folder, and CleanTempFolder does nothing on it.
CBuf CQuarnDoc::GetTempFolder() const
{
    CString folder = GetProjectFolder();
    if (folder.IsEmpty())
        return CBuf();
    CBuf path(folder.GetString());
    path.Append(kTempFolderName);
    return path;
}

void CQuarnDoc::EndRun()
{
    // The waits further down dispatch messages, and one of these can lead back here. The flag
    // turns such a nested call into nothing, so the run is not taken apart twice.
    if (m_inEndRun)
        return;
    m_inEndRun = true;
    // Both answers are taken before MoveRun changes the state, so they describe the run as it was
    // when its end began.
    const bool underWay = IsRunning();
    const bool stopRequested = IsStopRequested();
    MoveRun(RunEvent::End);
    if (m_host)
        m_host->ResetRunButtons();

    // An abort by the user cancels the restart, and the member is written back to agree. This must
    // be decided here, since m_abortedByUser is cleared further down.
    const bool restart = m_restartWhenDone && !m_abortedByUser;
    m_restartWhenDone = restart ? 1 : 0;
    const DWORD delay = m_settings.GetNumber(PS_RESTART_DELAY);
    if (restart) {
        if (m_host) {
            const CBuf text = FormatBuf(QuarnString(IDS_RESTARTING), ULongToText(delay));
            m_host->ShowTimedMessage(CBuf(text).ToCString(), static_cast<int>(delay));
        }
    } else if (g_bDialerAvailable && m_host) {
        // Hanging up is considered only when no restart follows, because the next run needs the
        // line. The question is put only if confirmDisconnect is set; otherwise autoDisconnect
        // alone decides.
        const CDialupSettings dial = m_host->GetDialupSettings();
        if (dial.autoDisconnect == 1 &&
            (!dial.confirmDisconnect || m_host->AskYesNo(QuarnString(IDS_ASK_DISCONNECT)))) {
            if (dial.use)
                DialerHangUpByName(dial.entry);
            else
                DialerHangUpAll();
        }
    }

    // With no run under way, the relink, the report, the trimming and the message are skipped,
    // while the clearing, cleaning and saving below still take place.
    if (underWay) {
        KickIdle();
        // Every worker of the run reports before the run is taken apart: the answers still
        // coming are processed, and no scan or transfer outlives the folder it writes into.
        WaitForRunWorkers(m_workerWaitMs);
        CleanTempFolder();

        // Every start address gets the same stored start number, not the time at which the run
        // ended.
        const DWORD started = m_settings.GetNumber(PS_LAST_START);
        for (CStartAddr& start : m_db.StartAddrs())
            start.SetLastRun(started);

        // A run without a single success skips this relink, whatever the settings say.
        if (!m_settings.GetFlag(PS_NAMES_ONLY) && m_settings.GetFlag(PS_LOCALIZE_ALL) &&
            m_settings.GetNumber(PS_UNRETRIEVED_LINKS) != 2 && m_successCount > 0)
            UpdateLinks();

        // The report is written before each trim and once more after the last one that deleted
        // something, so it reflects the deletions. The loop ends because a true result means that
        // at least one record lost its success status, and such a record is not chosen again.
        for (;;) {
            if (m_host && (m_settings.GetFlag(PS_WRITE_REPORT) || !m_host->GetReportPath().IsEmpty()))
                WriteReport();
            if (!TrimProjectFolder())
                break;
        }

        // The message has to come before the clearing below, which zeroes the abort and
        // first-response flags it reads.
        if (!restart)
            ShowFinalMessage(stopRequested);

        // An aborted run still closes the program if a limit stopped it. The modified flag is
        // cleared after the optional save, so the close meets an unmodified document.
        if (!restart && m_exitWhenDone && (!m_abortedByUser || m_stoppedByLimit)) {
            if (m_settings.GetFlag(PS_AUTOSAVE))
                SaveProject();
            SetModifiedFlag(false);
            if (m_host)
                m_host->PostClose();
        }
    }

    // The run's working state goes only now, after the relink, the report and the message have had
    // their use of it.
    m_linkPairs.Clear();
    m_changedPages.SetCount(0);
    m_rescanPages.SetCount(0);
    DropQueue(m_primaryQueue);
    DropQueue(m_secondaryQueue);
    EndProbing();
    m_stoppedByLimit = 0;
    m_secondPass = 0;
    m_waitingFirstResponse = 0;
    m_selectionOnlyRun = 0;
    m_updateVariant = 0;
    m_startPending = 0;
    m_abortedByUser = 0;
    m_runSequentially = 0;
    MoveRun(restart ? RunEvent::FinishToWait : RunEvent::Finish);
    m_runStart = CTime();
    Net().Reset();
    m_runTarget.reset();
    m_scannedInRun.clear();
    m_scanning.clear();
    m_robotsPending.clear();
    m_stores.Clear();
    m_startSigs.clear();
    m_linkSigs.clear();
    ShowRunState();
    if (m_host)
        m_host->ClearRunMessageShown();

    // Dead files are removed before the autosave, so the saved project already includes what that
    // removal changed. The second cleaning of the temporary folder also serves an end with no run
    // under way.
    if (m_settings.GetFlag(PS_REMOVE_DEAD_FILES))
        RemoveDeadFiles();

    CleanTempFolder();
    if (m_settings.GetFlag(PS_AUTOSAVE))
        SaveProject();
    // For a restart, a delay of 30 asks for a timer of 30000. If the timer cannot be set, the
    // start command is posted without the delay.
    m_inEndRun = false;
    // The restart is set last: the waits above dispatch messages, and a Start that came meanwhile
    // would find the end still running and be lost.
    if (restart && m_host && !m_host->SetRestartTimer(delay * 1000u))
        m_host->PostCommand(ID_PROJECT_START);
}

// The first case that applies wins, so the order of the tests is the order of importance. An id of
// 0 means that the text is already formatted; any other id is loaded at the end.
void CQuarnDoc::ShowFinalMessage(bool stopRequested)
{
    if (!m_host)
        return;
    UINT id;
    bool counts = true;
    int error = 0;
    CString text;
    if (m_abortedByUser) {
        id = IDS_ABORTED_BY_USER;
    } else if (stopRequested) {
        id = IDS_STOPPED_BY_USER;
    } else if (m_waitingFirstResponse) {
        id = IDS_CANNOT_CONNECT;
        counts = false;
        error = 1;
    } else if (m_db.GetRecordCount() >= CAddrDb::MAX_RECORDS) {
        text = FormatBuf(QuarnString(IDS_DATABASE_FULL), "65530").ToCString();
        id = 0;
    } else if (m_requestCount != 0) {
        // No success outranks the reason for stopping: 12 requests without one success give the
        // "nothing new" text with 12, even if the time limit ended the run.
        if (m_successCount == 0) {
            text = FormatBuf(QuarnString(IDS_NOTHING_NEW), ULongToText(m_requestCount)).ToCString();
            id = 0;
            counts = false;
        } else if (m_stopTimeLimit) {
            text = FormatBuf(QuarnString(IDS_TIME_LIMIT), ULongToText(m_timeLimitMinutes)).ToCString();
            id = 0;
        } else if (m_stopDialup) {
            id = IDS_CONNECTION_SEVERED;
            error = 1;
        } else if (m_stopDiskSpace) {
            const LONG freeMB = m_host->GetFreeSpaceMB();
            text = FormatBuf(QuarnString(IDS_FREE_SPACE), ULongToText(static_cast<DWORD>(freeMB))).ToCString();
            id = 0;
        } else {
            id = IDS_COMPLETED;
        }
    } else {
        id = m_settings.GetNumber(PS_PAGES_READ) != 0 ? IDS_NOTHING_READ_BEFORE : IDS_NOTHING_READ;
        counts = false;
        error = 1;
    }
    if (id != 0)
        text = QuarnString(id);
    m_host->ShowRunMessage(text, counts, false, error);
}

// Deletes stored files of one kind until the folder is below its limit, then relinks. True asks
// the caller to call again and measure anew; false means no limit, no folder, a size within the
// limit, or nothing that could be deleted.
bool CQuarnDoc::TrimProjectFolder()
{
    const ULONGLONG limit = m_settings.GetNumber(PS_FOLDER_SIZE_LIMIT);
    if (limit == 0 || GetProjectFolder().IsEmpty())
        return false;
    if (ComputeFolderSize() <= limit)
        return false;
    const int count = m_db.GetRecordCount();
    bool deleted = false;
    // Pass 1 takes files that are neither pages nor embedded, pass 2 embedded files that are not
    // pages, pass 3 pages, and pass 4 whatever success is left. Within a pass the records added
    // last go first.
    for (int pass = 1; pass <= 4; ++pass) {
        for (int i = count - 1; i >= 0; --i) {
            CAddrRec& rec = *m_db.GetRecord(i);
            if (!IsSuccess(rec.GetStatus()))
                continue;
            const bool page = rec.IsHtmlPage();
            const bool embedded = rec.IsEmbedded();
            if ((pass == 1 && (page || embedded)) || (pass == 2 && (page || !embedded)) || (pass == 3 && !page))
                continue;
            CBuf path = LocalPathOf(rec);
            if (path.IsEmpty())
                continue;
            // A length of 0 is passed over, since deleting the file would free nothing.
            const DWORD length = GetFileLength(path.GetText());
            if (length == 0 || !DeleteFilePermanently(path.GetText()))
                continue;
            // The size stops at 0 instead of wrapping. With a limit of 1000 and a size of 1300,
            // deleting 300 leaves 1000, which is not below the limit, so the pass goes on.
            m_folderSize = m_folderSize > length ? m_folderSize - length : 0;
            rec.SetFlag(AF_IN_TREE, false);
            rec.SetLinkModeCache(0);
            rec.SetStatus(731);
            deleted = true;
            if (m_folderSize < limit)
                break;
        }
        // One pass that deleted something is enough for this call. The next kind is touched only
        // if a new measurement still finds the folder too large.
        if (deleted || m_folderSize < limit)
            break;
    }
    if (!deleted)
        return false;
    // The links to the deleted files are written again; then the report and the measure repeat.
    const bool underWay = IsRunning();
    // The same saved answer guards both events, so a suspended run is always resumed and an idle
    // one receives neither.
    if (underWay)
        MoveRun(RunEvent::SuspendRun);
    RelinkAll();
    if (underWay)
        MoveRun(RunEvent::ResumeRun);
    return true;
}

// Unlinks leftover temporary files that no record claims, then tries to remove the folder. rmdir
// fails on a folder that is not empty, so anything spared here also keeps the folder.
void CQuarnDoc::CleanTempFolder()
{
    CBuf folder = GetTempFolder();
    struct stat st;
    // Only the folder this program makes: a stored file or a link of that name is left alone.
    if (folder.IsEmpty() || ::lstat(folder.GetText(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    std::vector<fileops::FolderEntry> entries;
    if (!fileops::ListFolder(folder.GetText(), entries))
        return;
    std::unordered_set<std::string> stored;
    bool storedKnown = false;
    for (const fileops::FolderEntry& e : entries) {
        // Temporary files are made as "kvd" and six characters; anything else here is no spill.
        const CString& name = e.name;
        if (e.isFolder || e.isLink || name.GetLength() != 9 || name.Left(3) != "kvd")
            continue;
        // The path must be spelled exactly as LocalPathOf spells it, because the set below
        // compares whole strings.
        std::string path =
            std::string(folder.GetData(), static_cast<size_t>(folder.GetLength())) + "/" + name.GetString();
        // The database is walked once, and only when a first candidate turns up. The prefix test
        // may also admit a path in a sibling such as "kvdtmp2", which does no harm as it equals no
        // candidate.
        if (!storedKnown) {
            // A server folder of this name (directories replicated) may hold stored files.
            storedKnown = true;
            for (int i = 0; i < m_db.GetRecordCount(); ++i) {
                CAddrRec& rec = *m_db.GetRecord(i);
                if (rec.GetLocalFile() != 0 && IsSuccess(rec.GetStatus())) {
                    CBuf local = LocalPathOf(rec);
                    if (local.StartsWith(folder.GetText()))
                        stored.insert(std::string(local.GetData(), static_cast<size_t>(local.GetLength())));
                }
            }
        }
        if (!stored.count(path))
            ::unlink(path.c_str());
    }
    ::rmdir(folder.GetText());
}
