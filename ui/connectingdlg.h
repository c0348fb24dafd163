// CConnectingDlg: the modeless "Connecting..." window (template 152) that dials a dial-up entry,
// with redials, and shows the service's progress in its status text; Cancel hangs up. The dialling
// itself is the session's (project/dialsession.h); the window shows what it is told.
#pragma once

#include <QString>

#include "platform/gui/dialog.h"
#include "project/dialsession.h"

class CConnectingDlg : public CDialog, public CDialWindow
{
public:
    explicit CConnectingDlg(const CDialRequest& request, QWidget* parent = nullptr);
    ~CConnectingDlg() override;

    // Shows the window, dials and waits; 1 connected, 2 not.
    int Run();
    CDialSession& Session() { return m_session; }

    // ---- CDialWindow ----
    void SetStatusText(const CString& text) override;
    void SetTitle(const CString& text) override;
    void DestroyWindow() override;
    bool WindowExists() override { return m_exists; }

protected:
    // Cancel (also Esc and closing the window): the session hangs up; the window stays until the
    // object goes.
    void OnCancel() override;

private:
    CDialSession m_session;
    bool m_exists = false;
};

// The first top-level window of the program whose title (its first 1023 characters) contains the
// text; null when none.
QWidget* FindWindowByTitle(const QString& text);
