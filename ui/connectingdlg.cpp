/*
 * Gives a dial session a window to report to: Run creates the window and hands it to the session,
 * which calls back to set texts, to ask whether the window exists and to close it.
 */
#include "ui/connectingdlg.h"

#include <QApplication>

#include "platform/gui/guitext.h"
#include "ui/dialogres.h"

CConnectingDlg::CConnectingDlg(const CDialRequest& request, QWidget* parent)
    : CDialog(IDD_CONNECTING, parent), m_session(request)
{
}

CConnectingDlg::~CConnectingDlg()
{
    m_exists = false;
}

int CConnectingDlg::Run()
{
    Create();
    m_exists = true;
    return m_session.Run(this);
}

void CConnectingDlg::SetStatusText(const CString& text)
{
    SetDlgItemText(IDC_CONNECTING_STATUS, text.GetString());
}

void CConnectingDlg::SetTitle(const CString& text)
{
    setWindowTitle(BytesToDisplay(text.GetString()));
}

void CConnectingDlg::DestroyWindow()
{
    // Only hides the window, as the session belongs to this object and may still be running.
    m_exists = false;
    hide();
}

void CConnectingDlg::OnCancel()
{
    m_session.Cancel();
}

QWidget* FindWindowByTitle(const QString& text)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowTitle().left(1023).contains(text))
            return window;
    return nullptr;
}
