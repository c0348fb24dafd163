// The narrow faces through which the project document reaches the address tree, the file list,
// the application and the user (message boxes, status text, progress windows, file dialogs). The
// main window implements them; the document links no widget library and works without any of
// them: a missing view or host is simply not told.
#pragma once

#include <memory>
#include <vector>

#include "platform/cstring.h"
#include "platform/exception.h"
#include "platform/types.h"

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
};
