// CProgressDlg: the small modeless window of a long operation on the user interface thread. It
// shows itself only once the operation has lasted its delay, keeps the program responsive by
// handling pending messages whenever the operation reports progress (never running idle
// processing meanwhile), disables its owner while it exists, and lets the operation poll for
// Cancel.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/cstring.h"
#include "project/docviews.h"

class CDialog;
class QWidget;
class CProgressWindow;

class CProgressDlg
{
public:
    CProgressDlg(const CString& caption, bool showBar, bool showPercent, int delayMs);
    ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Creates the window (hidden until the delay has passed) for the owner's top-level window;
    // true on success.
    bool Create(QWidget* owner);
    void SetRange(int lower, int upper);
    void SetStep(int step);
    // Handles pending messages, advances by one step and shows the new percentage.
    void StepIt();
    // Handles pending messages; true once for the presses of Cancel since the last call.
    bool CheckCancel();
    // Gives the owner back its enabled state and closes the window.
    void DestroyWindow();

    // For tests and pictures.
    CDialog* Window() const;
    int Position() const { return m_position; }
    bool OwnerDisabled() const { return m_ownerDisabled; }

private:
    void HandlePendingMessages();
    void Show();

    std::unique_ptr<CProgressWindow> m_window;
    CString m_caption;
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    bool m_cancel = false;
    bool m_ownerDisabled = false;
    bool m_showBar;
    bool m_showPercent;
    int m_delayMs;
    int m_position = 0;
    QWidget* m_owner = nullptr;
    friend class CProgressWindow;
};

// The percent text for position P in lower..upper: "%d%%" of (P - lower) * 100 / (upper - lower),
// taken modulo 100 except for exactly 100; empty (leave the text as it is) for an empty or
// reversed range or a position below it.
QString ProgressPercentText(int lower, int upper, int position);

// The document's progress window face over CProgressDlg.
std::unique_ptr<CDocProgress> CreateDocProgress(QWidget* owner, const CString& caption, bool showBar, bool showPercent,
                                                int delayMs);
