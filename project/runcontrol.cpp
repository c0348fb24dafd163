// Run control: Start, the database scan, the idle tick, Pause, Stop, Abort, running the starting
// addresses one after the other, retrieving the selection, the run-state text and the thread
// menu. Everything runs on the user interface thread.
#include <cstdio>

#include "core/base/textutil.h"
#include "core/net/connmgr.h"
#include "platform/message.h"
#include "project/dialup.h"
#include "project/quarndoc.h"
#include "project/runstrings.h"
#include "project/runtarget.h"

namespace
{

// Flag bits that a scan of the database clears on every record: queued, explore only, requested,
// file name only, the cached link mode, the retry count, update only and rescanned.
const DWORD kScanClearedFlags = 0xF0 | AF_LINK_MODE_MASK | AF_RETRY_MASK | AF_UPDATE_ONLY | AF_RESCANNED;

bool IsNetworkScheme(BYTE scheme)
{
    return scheme == SCHEME_HTTP || scheme == SCHEME_FTP || scheme == SCHEME_HTTPS;
}

} // namespace

HWND CQuarnDoc::GetRunWindow() const
{
    return m_runTarget ? m_runTarget->GetSafeHwnd() : 0;
}

void CQuarnDoc::PumpMessages()
{
    ::PumpMessages();
}

void CQuarnDoc::DropQueue(CRunQueue& queue)
{
    // A record leaves the queue with none of the marks that only a queued record may carry; its
    // links were written as if it would come, so their mode is worked out again.
    const DWORD marks = AF_QUEUED | AF_REFUSED_TYPE | AF_REQUESTED | AF_NAME_ONLY | AF_UPDATE_ONLY | AF_LINK_MODE_MASK;
    for (int i = 0; i < queue.GetCount(); ++i)
        if (CAddrRec* rec = m_db.GetRecord(static_cast<int>(queue[i])))
            rec->SetFlags(rec->GetFlags() & ~marks);
    queue.Clear();
}

void CQuarnDoc::EndProbing()
{
    // A map whose probing ends before its cells are all answered is queued no more.
    if (CAddrRec* map = m_probeCellsLeft > 0 ? m_db.GetRecord(m_probeMap) : nullptr)
        map->SetFlag(AF_QUEUED, false);
    m_probeMap = -1;
    m_probeX = 0;
    m_probeY = 0;
    m_probeCellsLeft = 0;
    m_probeRecord = -1;
}

void CQuarnDoc::WaitForRunWorkers(int maxMs)
{
    const DWORD start = TheRunClock().TickMs();
    while ((m_runTarget && m_runTarget->GetOutstanding() > 0) || m_activeScanCount > 0 || !m_stores.IsIdle()) {
        if (static_cast<int>(TheRunClock().TickMs() - start) > maxMs)
            break;
        WaitAndPumpMessages(20);
    }
}

// ---- Start ----

void CQuarnDoc::OnProjectStart()
{
    if (IsRunning() || m_inStart || m_inEndRun)
        return;
    // Saving, the scan's progress window and dialling all dispatch messages; a Start posted
    // meanwhile must not begin a second run inside this one.
    m_inStart = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_inStart};

    if (m_host)
        m_host->KillRestartTimer();
    m_runWasStarted = 1;
    m_startPending = 0;
    if (m_host)
        m_host->ClearRunMessageShown();
    m_lastRequestHost.Empty();
    m_firstResponseAddr.Empty();
    m_firstResponseText.Empty();
    m_firstResponseStatus = 0;

    if (m_host)
        m_host->ResetStatusPanes();
    m_secondPass = 0;
    Net().Reset();
    EndProbing();
    m_activeScanCount = 0;
    m_lastAutosave = Clock().Now();
    m_lastPeriodicCheck = m_lastAutosave;
    m_stopDiskSpace = m_stopTimeLimit = m_stopDialup = 0;

    // A Start that does not begin a run leaves nothing queued: its records keep no queue marks.
    auto fail = [this]() {
        DropQueue(m_primaryQueue);
        DropQueue(m_secondaryQueue);
        m_selectionOnlyRun = 0;
        MoveRun(RunEvent::Cancel);
    };

    if (!SaveProject()) {
        if (m_host)
            m_host->ShowRunMessage(QuarnString(IDS_CANNOT_SAVE), true, true, 0);
        fail();
        if (m_exitWhenDone)
            EndRun();
        return;
    }

    // Started from the command line to run after clearing: the database is cleared first,
    // without asking.
    if (m_host && m_host->GetRunMode() == 3) {
        m_silentClear = 1;
        OnClearDatabase();
        m_silentClear = 0;
        m_host->SetRunMode(0);
    }

    m_settings.SetNumber(PS_LAST_START, static_cast<DWORD>(Clock().Now().GetTime()));
    m_bytesReceived = m_bytesStored = m_requestCount = m_successCount = m_newFileCount = 0;
    // The statuses of this run only: dead files are judged by them at its end.
    m_sessionStatus.SetCount(0);
    BuildPatternLists();
    m_linkPairs.Clear();
    m_changedPages.SetCount(0);
    m_rescanPages.SetCount(0);
    m_recordsChanged = false;
    m_scannedInRun.clear();
    m_linkSigs.clear();
    // What every link of the stored pages reads now, to tell at the end whether any changed.
    m_startSigs.resize(static_cast<size_t>(m_db.GetRecordCount()));
    for (int i = 0; i < m_db.GetRecordCount(); ++i)
        m_startSigs[static_cast<size_t>(i)] = LinkSignature(*m_db.GetRecord(i));

    if (!m_selectionOnlyRun && !ScanDatabase()) {
        fail();
        return;
    }

    if (m_primaryQueue.IsEmpty() && m_secondaryQueue.IsEmpty()) {
        if (m_host)
            m_host->ShowRunMessage(QuarnString(IDS_NOT_STARTED), false, false, 0);
        fail();
        if (m_exitWhenDone)
            EndRun();
        return;
    }

    if (m_settings.GetNumber(PS_FOLDER_SIZE_LIMIT) != 0)
        ComputeFolderSize();

    if (g_bDialerAvailable && m_host && m_host->GetDialupSettings().use && m_scanQueuedNetwork &&
        !m_host->ConnectDialup()) {
        m_host->ShowRunMessage(QuarnString(IDS_DIAL_FAILED), false, false, 1);
        fail();
        if (m_exitWhenDone)
            EndRun();
        ShowRunState();
        return;
    }

    SetModifiedFlag();
    const CTime now = Clock().Now();
    m_transferStart = now;
    if (m_runStart.GetTime() == 0)
        m_runStart = now;
    m_waitingFirstResponse = 0;
    m_restartWhenDone = m_settings.GetFlag(PS_RUN_CONTINUOUSLY) ? 1 : 0;
    m_lastRequestTick = 0;
    m_runTarget.reset(new CRunTarget(*this, ++m_runNumber));
    MoveRun(RunEvent::Start);
    m_abortedByUser = 0;
    m_stoppedByLimit = 0;
    ShowRunState();
}

bool CQuarnDoc::ScanDatabase()
{
    m_scanQueuedNetwork = false;
    DropQueue(m_primaryQueue);
    DropQueue(m_secondaryQueue);
    const int count = m_db.GetRecordCount();
    std::unique_ptr<CDocProgress> progress = Progress(QuarnString(IDS_SCANNING_DATABASE), true, false, 500);
    if (progress) {
        progress->SetRange(0, count);
        progress->SetStep(32);
    }
    for (int i = 0; i < count; ++i) {
        CAddrRec& rec = *m_db.GetRecord(i);
        rec.SetFlags(rec.GetFlags() & ~kScanClearedFlags);
        if (EvaluateAddress(rec, m_updateVariant != 0)) {
            if (IsNetworkScheme(rec.GetScheme()))
                m_scanQueuedNetwork = true;
            if (!rec.IsRoot() && rec.GetReferrerIndex() < count)
                AddLinkPair(rec.GetReferrerIndex(), static_cast<DWORD>(i));
        }
        if ((i + 1) % 32 == 0 && progress) {
            if (progress->CheckCancel())
                return false;
            progress->StepIt();
        }
    }
    return true;
}

// ---- The idle tick ----

void CQuarnDoc::OnIdleTick()
{
    if (!IsRunning() || IsPaused() || m_run.IsEnding())
        return;

    if (Net().CountActive(false) == 0) {
        if (m_activeScanCount > 0) {
            char text[128];
            std::snprintf(text, sizeof text, QuarnString(IDS_PARSING_COUNT), static_cast<int>(m_activeScanCount));
            if (m_host)
                m_host->SetStatusText(text);
        } else if (m_primaryQueue.IsEmpty() && !IsProbing()) {
            if (!m_secondaryQueue.IsEmpty()) {
                m_primaryQueue.TakeOver(m_secondaryQueue);
                m_secondPass = 1;
                ShowRunState();
            } else if (!m_runSequentially) {
                EndRun();
                return;
            } else {
                AdvanceSequence();
            }
        }
    }

    const CTime now = Clock().Now();
    const DWORD autosaveSeconds = m_settings.GetNumber(PS_AUTOSAVE_INTERVAL);
    if (m_settings.GetFlag(PS_AUTOSAVE) && autosaveSeconds != 0 &&
        (now - m_lastAutosave).GetTotalSeconds() > static_cast<int64_t>(autosaveSeconds)) {
        m_lastAutosave = now;
        SaveProject();
    }

    if (IsWindingDown())
        return;

    if (m_activeScanCount < 4 && !m_primaryQueue.IsEmpty() && !m_rescanPages.IsEmpty())
        RescanNext(true);

    if ((now - m_lastPeriodicCheck).GetTotalSeconds() > 60) {
        m_lastPeriodicCheck = now;
        Net().CheckTimeouts(now, static_cast<int>(m_settings.GetNumber(PS_INACTIVITY_SECONDS)), true);
        if (m_host && IsFreeSpaceShort(m_host->GetFreeSpaceMB())) {
            m_stopDiskSpace = 1;
            m_stoppedByLimit = 1;
            PostAbort();
        }
    }

    if (m_timeLimitOn && m_timeLimitMinutes != 0 &&
        (now - m_runStart).GetTotalSeconds() / 60 >= static_cast<int64_t>(m_timeLimitMinutes)) {
        m_stoppedByLimit = 1;
        m_stopTimeLimit = 1;
        PostAbort();
        return;
    }

    if (IsProbing() || !m_primaryQueue.IsEmpty()) {
        DWORD limit = m_settings.GetNumber(PS_CONNECTIONS);
        limit = limit < 1 ? 1 : (limit > 10 ? 10 : limit);
        if (Net().CountActive(m_settings.GetFlag(PS_OVERLOAD_PROTECTION)) < static_cast<int>(limit) &&
            m_activeScanCount < 8)
            StartNextRequest();
    }
}

void CQuarnDoc::PostAbort()
{
    if (m_host)
        m_host->PostCommand(ID_PROJECT_ABORT);
}

void CQuarnDoc::AdvanceSequence()
{
    CGrowArray<CStartAddr>& starts = m_db.StartAddrs();
    for (int k = 0; k < starts.GetCount(); ++k) {
        CAddrRec* rec = m_db.GetRecord(static_cast<int>(starts[k].GetAddressIndex()));
        if (!rec || rec->HasFlag(AF_DISABLED))
            continue;
        if (k + 1 < starts.GetCount()) {
            SetEnabled(static_cast<int>(starts[k].GetAddressIndex()), false);
            SetEnabled(static_cast<int>(starts[k + 1].GetAddressIndex()), true);
            ScanDatabase();
        } else {
            m_runSequentially = 0;
        }
        return;
    }
}

// ---- Pause, Stop, Abort ----

void CQuarnDoc::OnProjectPause()
{
    if (!IsRunning())
        return;
    MoveRun(RunEvent::Pause);
    ShowRunState();
}

void CQuarnDoc::OnProjectStop()
{
    if (!IsRunning() || m_abortedByUser)
        return;
    if (IsPaused())
        OnProjectPause();
    if (!MoveRun(RunEvent::Stop))
        return;
    DropQueue(m_primaryQueue);
    DropQueue(m_secondaryQueue);
    EndProbing();
    m_runSequentially = 0;
    m_restartWhenDone = 0;
    ShowRunState();
}

void CQuarnDoc::OnProjectAbort()
{
    if (!IsRunning() || IsAborting() || m_inAbort || m_run.IsEnding())
        return;
    m_inAbort = true;
    if (IsPaused())
        OnProjectPause();
    DropQueue(m_primaryQueue);
    DropQueue(m_secondaryQueue);
    EndProbing();
    Net().StopAll();
    m_runSequentially = 0;
    // A run ended by a limit still restarts when the project runs continuously; only the user's
    // Abort ends that.
    if (!m_stoppedByLimit)
        m_restartWhenDone = 0;
    MoveRun(RunEvent::Abort);
    ShowRunState();
    if (!m_stoppedByLimit)
        m_abortedByUser = 1;
    // The stopped workers still report; their answers are taken now, before the run can end.
    WaitForRunWorkers(m_workerWaitMs);
    m_inAbort = false;
}

void CQuarnDoc::OnProjectRunSequentially()
{
    if (IsRunning())
        return;
    CGrowArray<CStartAddr>& starts = m_db.StartAddrs();
    if (starts.IsEmpty())
        return;
    for (const CStartAddr& start : starts)
        SetEnabled(static_cast<int>(start.GetAddressIndex()), false);
    m_runSequentially = 1;
    SetEnabled(static_cast<int>(starts[0].GetAddressIndex()), true);
    OnProjectStart();
    if (!IsRunning())
        m_runSequentially = 0;
}

void CQuarnDoc::RetrieveSelection(bool updateOnly)
{
    if (!CollectSelection(false))
        return;
    for (int i = 0; i < m_selection.GetCount(); ++i) {
        const DWORD index = m_selection[i];
        CAddrRec* rec = m_db.GetRecord(static_cast<int>(index));
        if (!rec)
            continue;
        // Taken out of the primary queue to be queued again as forced; without its queue mark,
        // or QueueAddress would take it for queued and leave it out of every queue.
        int position = m_primaryQueue.Find(index);
        if (position >= 0) {
            m_primaryQueue.RemoveAt(position);
            rec->SetFlag(AF_QUEUED, false);
        }
        QueueAddress(*rec, true);
        rec->SetFlag(AF_REQUESTED, true);
        rec->SetFlag(AF_UPDATE_ONLY, updateOnly);
    }
    if (IsRunning())
        return;
    m_selectionOnlyRun = 1;
    OnProjectStart();
}

// ---- The run state, the update handlers and the thread menu ----

void CQuarnDoc::ShowRunState()
{
    UINT id = IDS_STATE_RUNNING;
    if (!IsRunning())
        id = IDS_STATE_IDLE;
    else if (IsAborting())
        id = IDS_STATE_ABORTING;
    else if (IsStopRequested())
        id = IDS_STATE_STOPPING;
    else if (IsPaused())
        id = IDS_STATE_PAUSED;
    else if (m_secondPass)
        id = IDS_STATE_UPDATING;
    if (m_host)
        m_host->SetPaneText(1, QuarnString(id));
}

bool CQuarnDoc::IsCommandEnabled(UINT command) const
{
    const bool running = IsRunning();
    switch (command) {
    case ID_PROJECT_START:
    case ID_PROJECT_RUN_SEQUENTIALLY:
        return !running && !const_cast<CAddrDb&>(m_db).StartAddrs().IsEmpty();
    case ID_PROJECT_STOP:
    case ID_PROJECT_PAUSE:
        return running && !IsAborting() && !IsStopRequested();
    case ID_PROJECT_ABORT:
        return running && !IsAborting();
    default:
        return false;
    }
}

bool CQuarnDoc::IsCommandChecked(UINT command) const
{
    switch (command) {
    case ID_PROJECT_START:
    case ID_PROJECT_RUN_SEQUENTIALLY:
        return IsRunning();
    case ID_PROJECT_STOP:
        return IsStopRequested() && !m_abortedByUser;
    case ID_PROJECT_PAUSE:
        return IsPaused();
    case ID_PROJECT_ABORT:
        return m_abortedByUser != 0;
    default:
        return false;
    }
}

void CQuarnDoc::ShowThreadMenu(int slot)
{
    if (slot < 0 || slot > 9 || !m_host)
        return;
    CString text = m_host->GetSlotText(slot);
    if (text == QuarnString(IDS_STATE_IDLE))
        return;
    m_threadMenuSlot = static_cast<DWORD>(slot);
    m_host->TrackThreadMenu(slot, text);
}

void CQuarnDoc::OnAbortRetrieval()
{
    Net().CloseSlot(static_cast<int>(m_threadMenuSlot));
}
