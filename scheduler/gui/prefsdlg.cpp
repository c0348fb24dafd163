/*
 * Exchanges the conflict mode and the waiting time with the Preferences dialog, and keeps the
 * minutes field usable only while waiting is chosen.
 */
#include "scheduler/gui/prefsdlg.h"

#include "platform/gui/ddx.h"
#include "scheduler/gui/resources.h"
#include "scheduler/maindoc.h"

CPreferencesDlg::CPreferencesDlg(QWidget* parent) : CDialog(IDD_PREFERENCES, parent)
{
}

void CPreferencesDlg::DoDataExchange(CDataExchange& dx)
{
    // Must come first: when saving, the test below looks at the mode just read.
    DDX_Radio(dx, IDC_CONFLICT_WAIT, m_conflictMode);
    // The minutes matter (and are checked) only while waiting is chosen.
    if (!dx.m_bSaveAndValidate || m_conflictMode == CONFLICT_WAIT) {
        DDX_Text(dx, IDC_WAIT_MINUTES, m_waitMinutes);
        DDV_MinMaxUInt(dx, m_waitMinutes, 0, 1000000);
    }
}

bool CPreferencesDlg::OnCommand(uint32_t id, int code)
{
    if ((id == IDC_CONFLICT_WAIT || id == IDC_CONFLICT_LAUNCH) && code == BN_CLICKED) {
        UpdateData(true);
        // Asks the button itself, whatever UpdateData made of the minutes.
        EnableItem(IDC_WAIT_MINUTES, IsDlgButtonChecked(IDC_CONFLICT_WAIT) != 0);
        return true;
    }
    return false;
}

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD_ABOUTBOX, parent)
{
}
