#include "platform/gui/app.h"

#include <QApplication>
#include <QEvent>

namespace
{

CWinApp* g_app = nullptr;

// User input does not pass through the message layer: it starts idle processing again here, so
// that the command states follow a click or a key at once.
class InputKick : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            KickIdle();
            break;
        default:
            break;
        }
        return false;
    }
};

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
    InputKick kick;
    if (QCoreApplication* qt = QCoreApplication::instance())
        qt->installEventFilter(&kick);
    QApplication::exec();
    if (QCoreApplication* qt = QCoreApplication::instance())
        qt->removeEventFilter(&kick);
    SetIdleHook(IdleHook());
    return ExitInstance();
}
