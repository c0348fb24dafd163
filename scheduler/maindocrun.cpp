// Running items: the due test of every tick, the conflict rules, slots, the run threads and
// the collection of each run's outcome from the result key.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/thread.h"
#include "scheduler/maindoc.h"
#include "scheduler/regpath.h"
#include "scheduler/runcontext.h"
#include "scheduler/runprocess.h"
#include "scheduler/tempstring.h"

namespace
{

bool SameText(const CStrRef& a, const CStrRef& b)
{
    return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

// Everything a run thread touches: its own copy of the item, the program and the environment
// as they were when the run started, and the window to report to.
struct RunJob {
    CScheduleItem item;
    CDynString program;
    std::vector<std::string> environment;
    HWND window = 0;
};

void ScheduledRunThread(RunJob* raw)
{
    std::unique_ptr<RunJob> job(raw);
    CDynArray<CDynString> arguments;
    int how = RUN_END_NOT_STARTED;
    try {
        if (job->item.BuildArguments(arguments))
            how = RunProgramAndWait(job->program, arguments, job->environment, SW_SHOWMINIMIZED);
    } catch (const std::bad_alloc&) {
        how = RUN_END_NOT_STARTED; // the end is still reported, or the item would stay running
    }
    // Sent, not posted: the item is finished before this copy goes.
    SendMessage(job->window, WM_RUN_FINISHED, job->item.m_slot, how);
}

} // namespace

CDynString RunMessageText(uint32_t id)
{
    const CStrRef loaded = CStrRef::LoadString(id);
    if (!loaded.IsEmpty())
        return CDynString(loaded);
    switch (id) {
    case IDS_CONNECTION_IN_USE:
        return CDynString("Connection was in use by another project; could not run.");
    case IDS_SYSTEM_ERROR:
        return CDynString("A system error prevented the project from running.");
    case IDS_RUN_ANYWAY:
        return CDynString("This project's connection would conflicts with an already running project; do you want to "
                          "run it anyway? ");
    default:
        return CDynString();
    }
}

CDynString ScheduleResultKey(uint32_t slot)
{
    char text[96];
    const int n = std::snprintf(text, sizeof text, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule%d\\",
                                static_cast<int32_t>(slot));
    return CDynString(text, n > 0 ? static_cast<uint32_t>(n) : 0);
}

bool CMainDoc::IsItemDue(uint32_t index, CTimeValue now) const
{
    if (index >= m_items.GetCount())
        return false;
    const CScheduleItem& item = m_items[index];
    return !item.m_disabled && !item.m_running && !(now < CTimeValue(item.m_nextRun));
}

void CMainDoc::RunDueItems(CTimeValue now)
{
    // The count is read again at every step: a run's end may change the list.
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        if (IsItemDue(i, now))
            RunItem(i, now, false);
    }
}

bool CMainDoc::IsConnectionBusy(const CStrRef& name) const
{
    for (uint32_t i = 0; i < m_liveRuns.GetCount(); ++i) {
        if (SameText(m_liveRuns[i].connection, name))
            return true;
    }
    return false;
}

bool CMainDoc::IsProjectBusy(const CStrRef& projectPath) const
{
    for (uint32_t i = 0; i < m_liveRuns.GetCount(); ++i) {
        if (SameText(m_liveRuns[i].projectPath, projectPath))
            return true;
    }
    return false;
}

bool CMainDoc::RunItem(uint32_t index, CTimeValue now, bool forced)
{
    if (index >= m_items.GetCount() || m_items[index].m_running)
        return false;
    CScheduleItem& item = m_items[index];
    // Two runs never work on one project file, whatever the mode and even when forced.
    const bool projectBusy = IsProjectBusy(item.m_projectPath);
    const bool connectionBusy = !forced && m_conflictMode == CONFLICT_WAIT && IsConnectionBusy(item.m_connection);
    if (projectBusy || connectionBusy) {
        if (item.m_waitStart == 0) {
            item.m_waitStart = now.GetTime();
        } else if (connectionBusy) {
            const int64_t waited = now.Difference(CTimeValue(item.m_waitStart)) / 60;
            if (waited > static_cast<int64_t>(m_waitMinutes)) {
                AssignSlot(index, now);
                FinishRun(index, now, RunMessageText(IDS_CONNECTION_IN_USE), 0);
                return false;
            }
        }
        Redraw();
        return false;
    }
    AssignSlot(index, now);
    if (!StartRunThread(index)) {
        FinishRun(index, now, RunMessageText(IDS_SYSTEM_ERROR), 1);
        return false;
    }
    Redraw();
    return true;
}

void CMainDoc::AssignSlot(uint32_t index, CTimeValue now)
{
    if (index >= m_items.GetCount())
        return;
    // From the runs live now (those of removed or reloaded items included), never 255.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < m_liveRuns.GetCount(); ++i) {
        if (m_liveRuns[i].slot > largest)
            largest = m_liveRuns[i].slot;
    }
    uint32_t slot = largest + 1;
    if (slot == NEW_PROJECT_SLOT)
        ++slot;
    CScheduleItem& item = m_items[index];
    item.m_slot = slot;
    item.m_running = 1;
    item.m_runStart = now.GetTime();
    LiveRun run;
    run.slot = slot;
    run.projectPath = item.m_projectPath;
    run.connection = item.m_connection;
    m_liveRuns.InsertAt(static_cast<int>(m_liveRuns.GetCount()), run);
}

bool CMainDoc::StartRunThread(uint32_t index)
{
    RunJob* job = new (std::nothrow) RunJob;
    if (!job)
        return false;
    job->item = m_items[index];
    job->program = GetMainProgramPath();
    try {
        job->environment = CurrentEnvironment();
    } catch (const std::bad_alloc&) {
        delete job;
        return false;
    }
    job->window = GetMainWindow();
    // The thread runs at idle priority; the main program it starts runs at normal priority
    // (SpawnProcess has a thread at normal priority start it).
    if (!StartWorkerThread([job] { ScheduledRunThread(job); }, ThreadPriority::Idle)) {
        delete job;
        return false;
    }
    return true;
}

void CMainDoc::DropLiveRun(uint32_t slot)
{
    for (uint32_t i = 0; i < m_liveRuns.GetCount(); ++i) {
        if (m_liveRuns[i].slot == slot) {
            m_liveRuns.RemoveAt(static_cast<int>(i), 1);
            return;
        }
    }
}

bool CMainDoc::OnRunFinished(uint32_t slot, intptr_t how)
{
    const CDynString key = ScheduleResultKey(slot);
    const std::string keyName(key.Data(), key.Length() - 1);
    const bool reported = RegStoreKeyExists(HKEY_LOCAL_MACHINE, keyName);
    CDynString text = RegReadPathString(HKEY_LOCAL_MACHINE, Concat(key, CStrRef("Result")));
    uint32_t error = RegReadPathDword(HKEY_LOCAL_MACHINE, Concat(key, CStrRef("Error")), 0);
    RegDeletePathKey(HKEY_LOCAL_MACHINE, key);
    DropLiveRun(slot);
    // The main program writes a single blank for an empty text.
    if (text.Length() == 1 && text[0] == ' ')
        text.Empty();
    // A run that did not end by itself, or left no outcome, failed.
    if (how != RUN_END_EXITED || !reported) {
        if (error == 0)
            error = 1;
        if (text.IsEmpty())
            text = RunMessageText(IDS_SYSTEM_ERROR);
    }
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        if (m_items[i].m_running && m_items[i].m_slot == slot) {
            FinishRun(i, CTimeValue::GetCurrentTime(), text, error);
            return true;
        }
    }
    return false;
}

void CMainDoc::FinishRun(uint32_t index, CTimeValue now, const CStrRef& text, uint32_t error)
{
    if (index >= m_items.GetCount())
        return;
    CScheduleItem& item = m_items[index];
    if (item.m_running)
        DropLiveRun(item.m_slot);
    item.m_lastRun = item.m_runStart;
    item.m_running = 0;
    item.m_waitStart = 0;
    item.m_lastResult = text;
    if (error != 0 && item.m_retriesDone < item.m_retryLimit) {
        const int64_t interval = item.m_retryInterval < 0 ? 0 : item.m_retryInterval;
        item.m_nextRun = now.AddSeconds(MinutesToSeconds(interval) + 5).GetTime();
        ++item.m_retriesDone;
    } else {
        item.m_retriesDone = 0;
        CTimeValue next = ComputeNextRun(item, now);
        // A run that ended within the second it started must not be due again for the very
        // time it has just served.
        if (!next.IsNever() && next.GetTime() != 0 && next <= CTimeValue(item.m_runStart))
            next = ComputeNextRun(item, now.AddSeconds(1));
        item.m_nextRun = next.GetTime();
        for (uint32_t j = 0; j < m_items.GetCount(); ++j) {
            CScheduleItem& follower = m_items[j];
            // An item that follows itself does not start itself again.
            if (j != index && follower.m_kind == SCHEDULE_AFTER_PROJECT && follower.m_followedItem == index) {
                const int64_t delay = follower.m_delayOrMinute < 0 ? 0 : follower.m_delayOrMinute;
                follower.m_nextRun = now.AddSeconds(MinutesToSeconds(delay)).GetTime();
            }
        }
    }
    Redraw();
    SaveOrReport();
}
