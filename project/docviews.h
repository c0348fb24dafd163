// The narrow faces through which the project document reaches the address tree, the file list,
// the application and the user (message boxes, status text, progress windows, file dialogs). The
// main window implements them; the document links no widget library and works without any of
// them: a missing view or host is simply not told.
#pragma once

#include <memory>
#include <vector>

#include "core/base/buf.h"
#include "platform/cstring.h"
#include "platform/exception.h"
#include "platform/types.h"

class CConnection;
class CStartAddrData;

// The address tree, keyed by address index.
class CDocTree
{
public:
    virtual ~CDocTree() = default;
    virtual void DeleteAllItems() = 0;
    // Inserts an item for the record under the item of parentIndex (-1: at the top level).
    virtual void InsertAddress(int index, int parentIndex, bool disabled, bool sorted) = 0;
    virtual void DeleteAddress(int index) = 0;
    virtual bool HasItems() = 0;
    // Address index of the selected item, -1 when nothing is selected.
    virtual int GetSelectedAddress() = 0;
    // Whether the selected item is expanded.
    virtual bool IsSelectedOpen() = 0;
    virtual void SelectFirst() = 0;
    // The item's image: 0 enabled, 2 disabled (one more while it is expanded). False when the
    // record has no item.
    virtual bool SetAddressImage(int index, int image)
    {
        (void)index, (void)image;
        return false;
    }
    // Draws every item again (a starting address's title, which roots show, changed).
    virtual void Redraw() {}
};

// The file list, keyed by address index.
class CDocFileList
{
public:
    struct Row {
        int index; // address index (item data)
        int image; // 10 and 11 are page images
    };
    virtual ~CDocFileList() = default;
    virtual void DeleteAllRows() = 0;
    virtual void AddOrRedrawAddress(int index, int contentClass) = 0;
    virtual bool HasFocus() = 0;
    virtual void GetSelectedRows(std::vector<Row>& rows) = 0;
    // The row's image: 10 enabled page, 11 disabled page. False when the record has no row.
    virtual bool SetAddressImage(int index, int image)
    {
        (void)index, (void)image;
        return false;
    }
    // Removes the record's row, when it has one.
    virtual void RemoveAddress(int index) { (void)index; }
    // Fills the list for tree node index: with open, the records listed under it; otherwise
    // everything below it, pages shown as pages. onlyNew keeps to the records retrieved since the
    // project was opened.
    virtual void FillFolder(int index, bool open, bool onlyNew) { (void)index, (void)open, (void)onlyNew; }
};

// The clipboard as Copy Url and Paste New Starting Address use it: the addresses as text and,
// beside it, one starting-address block in the program's own format.
class CDocClipboard
{
public:
    virtual ~CDocClipboard() = default;
    // Replaces the clipboard's content with the text and, when block is not empty, the block.
    // False when the clipboard could not be written.
    virtual bool Put(const CBuf& text, const CBuf& block) = 0;
    virtual bool HasText() = 0;
    // The text, and the block when the clipboard holds one in the program's format (else
    // empty). False when the clipboard holds no text.
    virtual bool Get(CBuf& text, CBuf& block) = 0;
};

// One progress window of a long operation: shown after its delay, polled for Cancel.
class CDocProgress
{
public:
    virtual ~CDocProgress() = default; // closes the window
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
    // True once per press of Cancel.
    virtual bool CheckCancel() = 0;
};

// The application's dial-up settings (its Dialer section).
struct CDialupSettings {
    int use = 0; // 1: dial the entry below; 0: the default connection
    CString entry;
    int autoDisconnect = 0; // 1: hang up when a project completes or is stopped
    bool autoReconnect = false;
    bool confirmDisconnect = false;
};

// The application and the user as the document sees them. Every hook has a neutral default, so a
// document without a host (tests, tools) shows nothing and asks nothing.
class CDocHost
{
public:
    virtual ~CDocHost() = default;

    // Messages to the user (string texts already composed).
    virtual void ShowInfoMessage(const CString& text) { (void)text; }
    virtual void ShowRunMessage(const CString& text, bool appendCounts, bool forceBox, int error)
    {
        (void)text, (void)appendCounts, (void)forceBox, (void)error;
    }
    virtual void SetStatusText(const CString& text) { (void)text; }
    // A failed file or archive operation of a command, reported as the platform reports it.
    virtual void ReportException(const CException& e) { (void)e; }
    // Question box with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const CString& text)
    {
        (void)text;
        return false;
    }
    // The same with no icon.
    virtual bool AskOkCancelPlain(const CString& text) { return AskOkCancel(text); }
    // File dialog (save or open) with title, filter ("Name (*.x)|*.x||") and default extension;
    // true with the chosen path when the user confirms.
    virtual bool AskFileName(bool save, const CString& title, const CString& filter, const char* defaultExt,
                             CString& path)
    {
        (void)save, (void)title, (void)filter, (void)defaultExt, (void)path;
        return false;
    }
    // A progress window; null when there is no window to show (the operation runs without one).
    virtual std::unique_ptr<CDocProgress> CreateProgress(const CString& caption, bool showBar, bool showPercent,
                                                         int delayMs)
    {
        (void)caption, (void)showBar, (void)showPercent, (void)delayMs;
        return nullptr;
    }
    // Posts a command to the main window, handled later on its thread (Abort, 32776, from a limit).
    virtual void PostCommand(UINT command) { (void)command; }
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    virtual void ResetStatusPanes() {}

    // The application's remembered projects: the last one opened, and the project of a
    // scheduled run's result.
    virtual void SetLastProject(const CString& path) { (void)path; }
    virtual void SetLastRunProject(const CString& path) { (void)path; }

    // The command line's run requests (0 none, 1 /r, 2 /u, 3 /c, 4 /n), time limit in minutes
    // (0 none) and exit-when-done flag.
    virtual int GetRunMode() { return 0; }
    virtual void SetRunMode(int mode) { (void)mode; }
    virtual DWORD GetTimeLimit() { return 0; }
    virtual void SetTimeLimit(DWORD minutes) { (void)minutes; }
    virtual bool GetExitWhenDone() { return false; }
    // Closes the program at the next chance (an unattended program whose project cannot run).
    virtual void RequestExit() {}

    // ---- The run's share of the main window and the application ----
    // Posts WM_CLOSE to the main window.
    virtual void PostClose() {}
    // The tool bar's Start, Pause, Abort and Stop buttons back to plain enabled.
    virtual void ResetRunButtons() {}
    // Text of status-bar pane 1 to 4 (1: the run state).
    virtual void SetPaneText(int pane, const CString& text) { (void)pane, (void)text; }
    // The main window's restart timer: posts Start once after ms; false when it cannot be set.
    virtual bool SetRestartTimer(UINT ms)
    {
        (void)ms;
        return false;
    }
    virtual void KillRestartTimer() {}
    // Question box with Yes and No and the question icon; true for Yes.
    virtual bool AskYesNo(const CString& text)
    {
        (void)text;
        return false;
    }
    // A message that closes itself after the seconds (shown only to a watching user).
    virtual void ShowTimedMessage(const CString& text, int seconds) { (void)text, (void)seconds; }
    // Lets the next final run message through (the guard that lets one through per run).
    virtual void ClearRunMessageShown() {}
    // A connection of the run changed its state (the thread bar and the status panes).
    virtual void OnConnectionState(const CConnection& conn, int state) { (void)conn, (void)state; }
    // The text of thread button slot ("Idle" while the slot is idle), and the pop-up menu of
    // that button with the text as its first item.
    virtual CString GetSlotText(int slot)
    {
        (void)slot;
        return "Idle";
    }
    virtual void TrackThreadMenu(int slot, const CString& text) { (void)slot, (void)text; }
    // Dial-up through the main window's Connecting dialog; true when connected.
    virtual bool ConnectDialup() { return false; }
    virtual bool Reconnect() { return false; }
    virtual CDialupSettings GetDialupSettings() { return CDialupSettings(); }
    // The application's free-space limit of a run in megabytes; 0 or less: none.
    virtual LONG GetFreeSpaceMB() { return 0; }
    // One more file received, for the application's lifetime count.
    virtual void CountRetrievedFile() {}
    // The two addresses that the connectivity test requests (which: 0 first, 1 second).
    virtual CString GetProbeAddress(int which) { return which == 0 ? kProbeAddress1 : kProbeAddress2; }
    // The run report's path; empty until a report was written in this process.
    virtual CString GetReportPath() { return CString(); }
    virtual void SetReportPath(const CString& path) { (void)path; }

    // ---- Starting addresses ----
    // The Starting Address Properties dialog, preset from data (the address read-only unless
    // addressEditable); on OK data takes what the user chose and the answer is true.
    virtual bool EditStartAddress(CStartAddrData& data, bool addressEditable)
    {
        (void)data, (void)addressEditable;
        return false;
    }
    // The command line asked for relinking (/l): after Relink all files the project is saved and
    // the main window closed.
    virtual bool IsRelinkRequested() { return false; }

    static constexpr const char* kProbeAddress1 = "http://www.wikipedia.org/";
    static constexpr const char* kProbeAddress2 = "http://www.debian.org/";
};
