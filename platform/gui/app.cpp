#include "platform/gui/app.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

namespace
{

CWinApp* g_app = nullptr;

} // namespace

int ShowCommandFromEnvironment()
{
    const char* value = std::getenv("QUARN_SHOWCMD");
    if (!value || std::strlen(value) != 1 || value[0] < '0' || value[0] > '3')
        return SW_SHOWNORMAL;
    return value[0] - '0';
}

CWinApp::CWinApp() : m_nCmdShow(ShowCommandFromEnvironment())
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
