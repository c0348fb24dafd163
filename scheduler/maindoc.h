// CMainDoc: the schedule: its items, the two preferences, the schedule file, the next-run
// computation and the running of items. Everything here runs on the user interface thread;
// each run has a worker thread of its own that touches only its own copy of the item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"
#include "scheduler/dynarray.h"
#include "scheduler/dynstring.h"
#include "scheduler/scheduleitem.h"
#include "scheduler/textlist.h"
#include "scheduler/timevalue.h"

class CArchive;
class CByteStream;
struct CScheduleSheetValues;

enum ConflictMode : int32_t {
    CONFLICT_WAIT = 0,
    CONFLICT_LAUNCH = 1,
};

// Sent by a run thread to the main window: wParam the slot, lParam how the main program ended
// (RunEnd). The handler calls CMainDoc::OnRunFinished and returns 1 when an item was finished.
constexpr UINT WM_RUN_FINISHED = WM_USER + 1;

enum RunEnd : int32_t {
    RUN_END_EXITED = 0,      // the main program ran and exited by itself
    RUN_END_NOT_STARTED = 1, // it could not be started
    RUN_END_KILLED = 2,      // it died by a signal
};

// The slot of the new-project flow; runs are never given it.
constexpr uint32_t NEW_PROJECT_SLOT = 255;

// Message texts of the run machinery.
constexpr uint32_t IDS_CONNECTION_IN_USE = 7017;
constexpr uint32_t IDS_SYSTEM_ERROR = 7018;
constexpr uint32_t IDS_RUN_ANYWAY = 7019;
// The text of one of the ids above: the string table's when it has one, else the built-in text.
CDynString RunMessageText(uint32_t id);

// The result key of a slot under HKEY_LOCAL_MACHINE, with its trailing backslash.
CDynString ScheduleResultKey(uint32_t slot);

// What the document asks of its window. Without a host nothing is drawn and every question is
// answered No.
class CMainDocHost
{
public:
    virtual ~CMainDocHost() = default;
    virtual void RedrawList() {}
    // Yes/No with the question icon; true for Yes.
    virtual bool AskYesNo(const CStrRef& question)
    {
        (void)question;
        return false;
    }
    // A save failed (the file on disk is untouched).
    virtual void ReportSaveFailure(const CStrRef& path) { (void)path; }
    // The item index of the schedule list's first selected row, or -1.
    virtual int GetSelectedItem() { return -1; }
    // The "Project Schedule" sheet, modal, on the item's values (leftOut: the edited item's
    // index, -1 when adding); writes the pages back into the item on OK and returns true.
    virtual bool ShowScheduleSheet(CScheduleItem& item, int leftOut)
    {
        (void)item;
        (void)leftOut;
        return false;
    }
    // The preferences dialog; writes both values back on OK and returns true.
    virtual bool ShowPreferences(int32_t& conflictMode, uint32_t& waitMinutes)
    {
        (void)conflictMode;
        (void)waitMinutes;
        return false;
    }
};

class CMainDoc
{
public:
    // Publishes the process-wide pointer (Get); the destructor clears it.
    CMainDoc();
    ~CMainDoc();
    CMainDoc(const CMainDoc&) = delete;
    CMainDoc& operator=(const CMainDoc&) = delete;
    static CMainDoc* Get();

    void SetHost(CMainDocHost* host) { m_host = host; }
    // The schedule file that Save writes.
    void SetPathName(const CStrRef& path) { m_pathName = path; }
    const CDynString& GetPathName() const { return m_pathName; }

    // ---- The schedule file ----
    // Stores or loads by the archive's direction. Loading empties the schedule on any failure;
    // LoadFromBytes tells whether the data was damaged.
    void Serialize(CArchive& ar);
    // Writes the whole file at once (temporary file, fsync, rename); false leaves the old file.
    bool Save();
    bool SaveTo(const CStrRef& path) const;
    // The file's bytes in the current format.
    bool StoreToBytes(CDynString& bytes) const;
    // Loads the file of GetPathName. A missing file gives an empty schedule; a damaged one is
    // first copied aside to "<path>.bad", or "<path>.bad.1", ".bad.2", ... when that is taken
    // (moved there when no copy can be written, as is an unreadable one), so that neither the
    // next save nor a later damaged file can lose it, and then loads as empty. False when the
    // file was damaged or unreadable.
    bool Load(CTimeValue now);
    // Loads from memory; false when the data was damaged (the schedule is then empty, or holds
    // the complete records of a short file of the older format).
    bool LoadFromBytes(const void* data, size_t size, CTimeValue now);
    // The older fixed-record list, read from the stream's position; appends the converted items.
    bool ImportOldSchedule(CByteStream& stream);

    // ---- Next runs ----
    CTimeValue ComputeNextRun(const CScheduleItem& item, CTimeValue now) const;
    // Every item that is not running gets ComputeNextRun at now.
    void RecomputeNextRuns(CTimeValue now);

    // ---- Running ----
    bool IsItemDue(uint32_t index, CTimeValue now) const;
    void RunDueItems(CTimeValue now);
    // True when a run under way uses a connection of exactly that name.
    bool IsConnectionBusy(const CStrRef& name) const;
    // True when a run under way works on that project file.
    bool IsProjectBusy(const CStrRef& projectPath) const;
    // Starts a run or keeps the item waiting. A running item is refused (false).
    bool RunItem(uint32_t index, CTimeValue now, bool forced);
    void AssignSlot(uint32_t index, CTimeValue now);
    // Collects the outcome of the run with that slot; true when an item was finished.
    bool OnRunFinished(uint32_t slot, intptr_t how = RUN_END_EXITED);
    void FinishRun(uint32_t index, CTimeValue now, const CStrRef& text, uint32_t error);
    // Runs under way (their threads have not yet reported), those of removed items included.
    uint32_t GetLiveRunCount() const { return m_liveRuns.GetCount(); }

    // ---- Commands (menu, tool bar and list context menu) ----
    // True when the selected item names an item (Edit, Delete and Run Now).
    bool OnUpdateNeedSelection() const;
    // Add Project: a preset item through the sheet; appended on OK. Saved on OK and Cancel.
    void OnAddProject();
    // Edit Project: the selected item through the sheet; its settings (never its run state)
    // written back on OK and its next run recomputed. Saved on OK and Cancel.
    void OnEditProject();
    void OnDeleteProject() { DeleteItem(static_cast<uint32_t>(SelectedItem())); }
    void OnRunNow() { RunNow(static_cast<uint32_t>(SelectedItem())); }
    // Preferences: the conflict mode and wait minutes through the dialog. Saved either way.
    void OnPreferences();
    // The titles of every item but the left-out one (-1: none), in item order, for the
    // sheet's list of projects to follow.
    void FillOtherProjects(CTextList& titles, int leftOut) const;
    // ---- The property sheet's values (schedulesheet.h) ----
    // Add Project's presets: after the last item (at start-up when there is none), daily and
    // monthly time now, the once time a minute later.
    void PresetNewItemSheet(CScheduleSheetValues& sheet, CTimeValue now) const;
    // The sheet's leftOut must be set first. Only the delay or minute of the item's own kind is
    // filled from it; entryNames: the phone-book entries, NUL-separated.
    void ItemToSheet(CScheduleSheetValues& sheet, const CScheduleItem& item, CTimeValue now,
                     const CStrRef& entryNames) const;
    // Writes the sheet's values into the item's settings; its run state is left alone.
    void ItemFromSheet(CScheduleItem& item, const CScheduleSheetValues& sheet, const CStrRef& entryNames) const;
    // Delete Project: removes the item and re-points its followers; then redraws and saves.
    void DeleteItem(uint32_t index);
    // Run Now: runs the item, asking whether to run anyway when the conflict rule holds it back.
    void RunNow(uint32_t index);

    CScheduleItemArray m_items;
    uint32_t m_waitMinutes = 0;
    int32_t m_conflictMode = CONFLICT_WAIT;

private:
    struct LiveRun {
        uint32_t slot = 0;
        CDynString projectPath;
        CDynString connection;
    };

    // False when the data was damaged.
    bool LoadStream(CByteStream& stream, CTimeValue now);
    bool StoreStream(CByteStream& stream) const;
    void AfterLoad(CTimeValue now, uint32_t alreadyShown);
    bool StartRunThread(uint32_t index);
    void DropLiveRun(uint32_t slot);
    int SelectedItem() const { return m_host ? m_host->GetSelectedItem() : -1; }
    void Redraw();
    void SaveOrReport();

    CMainDocHost* m_host = nullptr;
    CDynString m_pathName;
    CDynArray<LiveRun> m_liveRuns;
};
