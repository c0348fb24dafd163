// CQuarnApp: the main program's application object. It starts the program (profile settings,
// command line, the one project document with its main window), keeps a run going from idle
// processing, answers the commands that concern the program rather than the project, and at exit
// writes the per-user statistics and, for a scheduled run, the run's result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/buf.h"
#include "platform/cstring.h"
#include "platform/gui/app.h"
#include "platform/profile.h"
#include "platform/types.h"
#include "ui/cmdline.h"

class CDocCommands;
class CMainFrame;
class CStartClipboard;
class CStartCommands;
class CQuarnDoc;

// The profile's key: "Software\Corvantis\" and the product's name (project/runstrings.h).
extern const char QUARN_MAKER_KEY[];

struct CProxyFields {
    int32_t use = 0;
    std::string server;
    int32_t port = 80;
    std::string account;
    std::string password;
};

struct CDialerFields {
    int32_t use = 0;
    std::string entry;
    int32_t retries = 0;
    std::string account;
    std::string password;
    std::string number;
    BYTE disconnectAll = 0;
    int32_t autoDisconnect = 0; // 0 never, 1 when a project completes or is stopped, 2 at exit
    BYTE autoReconnect = 0;
    BYTE confirmDisconnect = 0;
};

// The windows of the program's own commands (About, Technical Support, Proxy Server, Connections,
// Free Space Limit: ui/appdialogs.h; the New Project Wizard). A command whose window is missing
// stays disabled.
struct CQuarnDialogs {
    std::function<void()> about;
    std::function<void()> technicalSupport;
    // Modal on the fields; true (fields changed) for OK.
    std::function<bool(CProxyFields&)> proxy;
    std::function<bool(CDialerFields&)> connections;
    std::function<bool(int32_t& freeSpaceMB)> freeSpace;
    // The New Project Wizard on the document, with step 2's depth preset to 3; true when it was
    // finished, with step 2's address text.
    std::function<bool(CQuarnDoc& doc, std::string& address)> wizard;
};

class CQuarnApp : public CWinApp
{
public:
    CQuarnApp();
    ~CQuarnApp() override;
    static CQuarnApp* Get();

    // The command line (argv[0] is the program); call before InitInstance.
    void SetCommandLine(int argc, const char* const* argv);

    bool InitInstance() override;
    bool OnIdle(LONG count) override;
    int ExitInstance() override;

    bool OnCommand(uint32_t id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // ---- Parts of start-up and shutdown ----
    // Step 4: the Proxy, Dialer and User values (plain passwords are written back protected).
    void ReadProfileSettings();
    // Shutdown step 1.
    void WriteUserSettings() const;
    // Step 13: /a and /d.
    void ApplyCommandLineDialer();
    // Step 17: the first start's proxy detection and its message.
    void DetectProxyOnFirstStart();
    // Shutdown step 2.
    void HangUpAtExit();
    // Shutdown step 3 (only with /s): the result key of the slot.
    void WriteScheduleResult() const;

    // ---- The document and its window ----
    CQuarnDoc* GetDocument() const { return m_doc.get(); }
    CMainFrame* GetMainFrame() const;
    // Creates the document and the main window once; false when the window cannot be made.
    bool CreateDocumentAndFrame();
    // The shell command of the command line: the named project or a new one.
    bool ProcessShellCommand();
    // Opens the project (after the save prompt for a modified one); false when it failed.
    bool OpenDocumentFile(const char* path);
    // A new untitled project (after the save prompt); false when refused.
    bool NewDocument();
    // Asks to save a modified project: true to go on (saved, or not wanted), false for Cancel.
    bool SaveModified();
    void OnOpenProject();

    // ---- Fields (Part of the profile, the command line and the run results) ----
    CProxyFields m_proxy;
    CDialerFields m_dialer;
    DWORD m_exploredCount = 0;
    DWORD m_bytesCount = 0;
    DWORD m_retrievedCount = 0;
    int32_t m_freeSpaceMB = 24;
    CString m_lastProject;
    CBuf m_reportPath;
    BYTE m_useTaskbar = 0;
    CBuf m_programFolder; // with its trailing "/"
    std::string m_programPath;
    std::string m_helpFilePath;
    CQuarnCommandLineInfo m_cmdInfo;
    CString m_lastRunProject;
    CString m_lastRunResult;
    int32_t m_lastRunError = 0;
    BYTE m_runMessageShown = 0;
    CBuf m_productName;
    CRecentFileList m_recentFiles{4};

    CQuarnDialogs m_dialogs;
    // The two addresses a run requests to tell a dead server from a lost connection; empty: the
    // document's own (tests point them at the loopback).
    std::string m_probeAddress[2];

    // Ends the message loop once the main window has closed.
    virtual void QuitMessageLoop();

protected:
    // The platform services of steps 1 and 8; this platform always has them (tests may refuse).
    virtual bool InitObjectLinking() { return true; }
    virtual bool StartSockets() { return true; }

private:
    void PostToMainWindow(UINT msg, WPARAM wParam);
    std::unique_ptr<CQuarnDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CDocCommands> m_docCommands;
    std::unique_ptr<CStartCommands> m_startCommands;
    std::unique_ptr<CStartClipboard> m_clipboard;
    bool m_exited = false;
};

// The application's process-wide pointer (null before it is built and after it is gone).
CQuarnApp* QuarnApp();
