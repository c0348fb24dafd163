// CQuarnplanApp: the scheduler's application object. Start-up (one running copy, the result
// keys of earlier runs dropped, the main program looked for, the command line, the schedule
// file opened), Activate and Suspend with the one-second timer, the tray icon and the autostart
// entry, and the window side of the document (its sheet, preferences and questions).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/app.h"
#include "platform/gui/tray.h"
#include "scheduler/dynstring.h"
#include "scheduler/maindoc.h"

class CMainFrame;

// The product name: window title, tray tip, autostart entry.
constexpr char kProductName[] = "Tarnwick Quarn Scheduler";
// The name of the single-instance lock and socket, and of the autostart entry.
constexpr char kInstanceName[] = "quarnplan";

class CSingleInstance;

class CQuarnplanApp : public CWinApp
{
public:
    CQuarnplanApp();
    ~CQuarnplanApp() override;
    static CQuarnplanApp* Get();

    // Start-up with the program's arguments (without argv[0]); false ends the program, with
    // ExitCode: 0 when another copy runs (and was asked to show itself), else 1.
    bool InitInstance(const std::vector<std::string>& arguments);
    int ExitCode() const { return m_exitCode; }
    int ExitInstance() override;

    // Toggles.
    void OnActivate();
    void OnSuspend();
    void OnAppAbout();
    bool IsActivated() const { return m_activated; }
    bool IsSuspended() const { return m_suspended; }
    // The scheduler's own full path in double quotes, then " /a" when activated, " /s" when
    // suspended.
    CDynString GetAutostartCommandLine() const;
    // The same as the argument vector of the autostart entry, with "-" flags.
    std::vector<std::string> GetAutostartArguments() const;

    CMainDoc* Document() const { return m_document.get(); }
    CMainFrame* Frame() const { return m_frame.get(); }
    CTrayIcon& Tray() { return m_tray; }
    // The phone-book entry names, NUL-separated (none on this platform; tests set some).
    const CDynString& EntryNames() const { return m_entryNames; }
    void SetEntryNames(const CStrRef& names) { m_entryNames = names; }

    // A save failure met while a modal window was open is told once it has closed.
    void ReportSaveFailure(const CStrRef& path);
    void ShowPendingReports();

    bool OnCommand(uint32_t id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    CDynString m_programFolder;
    CDynString m_mainProgramPath;
    CDynString m_projectsFolder;
    CDynString m_helpFile;

private:
    class Host;
    class DocCommands;
    void OnFileOpen();
    void OnFileSave();
    void Redraw();
    void WriteAutostart();

    int m_exitCode = 1;
    bool m_activated = false;
    bool m_suspended = false;
    CDynString m_entryNames;
    CDynString m_pendingSaveFailure;
    CTrayIcon m_tray;
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CMainDoc> m_document;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<DocCommands> m_commands;
    std::unique_ptr<CMainFrame> m_frame;
};
