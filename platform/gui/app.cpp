#include "platform/gui/app.h"

#include <QApplication>

namespace
{

CWinApp* g_app = nullptr;

} // namespace

CWinApp::CWinApp() : m_nCmdShow(GetStartupShowCommand())
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    SetIdleHook(IdleHook());
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* CWinApp::Get()
{
    return g_app;
}

bool CWinApp::OnIdle(LONG count)
{
    if (count == 0 && m_pMainWnd)
        m_pMainWnd->UpdateCommandUI();
    return PlatformOnIdle(count);
}

int CWinApp::Run()
{
    SetIdleHook([this](LONG count) { return OnIdle(count); });
    QApplication::exec();
    SetIdleHook(IdleHook());
    return ExitInstance();
}
