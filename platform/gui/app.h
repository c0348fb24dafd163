// CWinApp: the application object of a windowed program: start-up and exit, the show command
// it was started with (QUARN_SHOWCMD: hidden 0, normal 1, minimised 2, maximised 3; normal when
// unset), idle processing in the outermost loop (never inside modal windows) and the main
// window. It is the last command target of its frame.
#pragma once

#include "platform/gui/frame.h"
#include "platform/message.h"

class CWinApp : public CCmdTarget
{
public:
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    static CWinApp* Get();

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }
    // Count 0 brings the main window's command states up to date; true while more is to do.
    virtual bool OnIdle(LONG count);
    // Installs the idle processing (which user input starts again) and runs the event loop;
    // ExitInstance's result after it.
    int Run();

    int m_nCmdShow = SW_SHOWNORMAL;
    CFrameWnd* m_pMainWnd = nullptr;
};
