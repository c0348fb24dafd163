/*
 * Shows the dial-up settings and reads them back. OnInitDialog fills the entry list from the phone
 * book and selects the preset before the base class sets up the dialog, and DoDataExchange then
 * moves the values between controls and members. ApplyEnabling follows each click on the two
 * connection buttons.
 */
#include "ui/connectionsdlg.h"

#include <QComboBox>

#include "platform/gui/ddx.h"
#include "platform/gui/guitext.h"
#include "project/dialup.h"
#include "ui/dialogres.h"

namespace
{

// The controls that belong to a chosen entry.
const uint32_t kEntryControls[] = {IDC_DIAL_ENTRY,   IDC_DIAL_ACCOUNT,        IDC_DIAL_PASSWORD, IDC_DIAL_NUMBER,
                                   IDC_DIAL_RETRIES, IDC_DIAL_HANG_UP_OTHERS, IDC_DIAL_RECONNECT};

} // namespace

CConnectionsDlg::CConnectionsDlg(QWidget* parent) : CDialog(IDD_CONNECTIONS, parent)
{
}

bool CConnectionsDlg::OnInitDialog()
{
    if (auto* entries = Item<QComboBox>(IDC_DIAL_ENTRY)) {
        DialerEnumEntries();
        // Stays -1 until a name matches, so the first of several equal names is kept.
        int chosen = -1;
        for (int i = 0; i < theRasEntries.GetCount(); ++i) {
            const CString name = DialerEntryName(i);
            entries->addItem(BytesToDisplay(name.GetString()));
            if (chosen < 0 && m_presetEntry == name.GetString())
                chosen = i;
        }
        // The preset entry, else the first.
        entries->setCurrentIndex(entries->count() > 0 ? (chosen < 0 ? 0 : chosen) : -1);
    }
    CDialog::OnInitDialog();
    // Must follow the base call: ApplyEnabling reads the controls back into the members, and
    // controls not yet loaded would wipe out the preset values.
    ApplyEnabling();
    return true;
}

void CConnectionsDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_DIAL_ACCOUNT, m_account);
    DDV_MaxChars(dx, m_account, MAX_TEXT);
    DDX_Radio(dx, IDC_DIAL_NEVER, m_disconnectMode);
    // The entry is chosen in the list when the dialog starts; the exchange only reads it, as the
    // phone book's own bytes.
    if (dx.m_bSaveAndValidate && dx.PrepareCtrl(IDC_DIAL_ENTRY)) {
        auto* entries = Item<QComboBox>(IDC_DIAL_ENTRY);
        const int chosen = entries ? entries->currentIndex() : -1;
        // With no row selected, as in an empty phone book, the entry becomes an empty text.
        m_entry = chosen >= 0 ? DialerEntryName(chosen).GetString() : std::string();
    }
    DDX_Text(dx, IDC_DIAL_NUMBER, m_number);
    DDV_MaxChars(dx, m_number, MAX_TEXT);
    DDX_Check(dx, IDC_DIAL_HANG_UP_OTHERS, m_hangUpOthers);
    DDX_Text(dx, IDC_DIAL_PASSWORD, m_password);
    DDV_MaxChars(dx, m_password, MAX_TEXT);
    DDX_Radio(dx, IDC_DIAL_DEFAULT, m_connection);
    DDX_Text(dx, IDC_DIAL_RETRIES, m_retries);
    DDV_MinMaxInt(dx, m_retries, 0, 1000);
    DDX_Check(dx, IDC_DIAL_RECONNECT, m_autoReconnect);
    DDX_Check(dx, IDC_DIAL_CONFIRM, m_confirmDisconnect);
}

void CConnectionsDlg::ApplyEnabling()
{
    UpdateData(true);
    // The choice of when to hang up and the confirmation are not in this list, as they stay
    // available for the default connection too.
    for (uint32_t id : kEntryControls)
        EnableItem(id, m_connection == 1);
}

bool CConnectionsDlg::OnCommand(uint32_t id, int code)
{
    if (code == BN_CLICKED && (id == IDC_DIAL_DEFAULT || id == IDC_DIAL_THIS_ENTRY)) {
        ApplyEnabling();
        return true;
    }
    return false;
}
