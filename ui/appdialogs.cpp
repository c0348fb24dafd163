/*
 * Connects the application's dialog commands to the dialog classes that carry them out. RunOn
 * builds a dialog on the stack, and an Exchange overload, picked by the types of the fields and
 * the dialog, names each pair of values once for both directions. InstallQuarnDialogs fills the
 * hooks of the table that the caller supplies.
 */
#include "ui/appdialogs.h"

#include "ui/app.h"
#include "ui/connectionsdlg.h"
#include "ui/proxydlg.h"
#include "ui/smalldlgs.h"

namespace
{

// One value between the application's field and the dialog's: into the dialog, or back.
template <class Field, class Value> void Move(bool intoDialog, Field& field, Value& value)
{
    if (intoDialog)
        value = static_cast<Value>(field);
    else
        field = static_cast<Field>(value);
}

void Exchange(bool intoDialog, CProxyFields& fields, CProxyDlg& dialog)
{
    Move(intoDialog, fields.use, dialog.m_useProxy);
    Move(intoDialog, fields.server, dialog.m_address);
    Move(intoDialog, fields.port, dialog.m_port);
    Move(intoDialog, fields.account, dialog.m_account);
    Move(intoDialog, fields.password, dialog.m_password);
}

void Exchange(bool intoDialog, CDialerFields& fields, CConnectionsDlg& dialog)
{
    // Any other use than 0 dials the entry.
    if (intoDialog)
        dialog.m_connection = fields.use != 0 ? 1 : 0;
    else
        fields.use = dialog.m_connection;
    // The two directions use different members: the stored name goes in as m_presetEntry, which
    // only picks the row, and the row selected at OK comes back from m_entry. A stored name that
    // the phone book lacks is thus replaced by the first entry if the user just presses OK.
    Move(intoDialog, fields.entry, intoDialog ? dialog.m_presetEntry : dialog.m_entry);
    Move(intoDialog, fields.retries, dialog.m_retries);
    Move(intoDialog, fields.account, dialog.m_account);
    Move(intoDialog, fields.password, dialog.m_password);
    Move(intoDialog, fields.number, dialog.m_number);
    Move(intoDialog, fields.disconnectAll, dialog.m_hangUpOthers);
    Move(intoDialog, fields.autoDisconnect, dialog.m_disconnectMode);
    Move(intoDialog, fields.autoReconnect, dialog.m_autoReconnect);
    Move(intoDialog, fields.confirmDisconnect, dialog.m_confirmDisconnect);
}

void Exchange(bool intoDialog, int32_t& freeSpaceMB, CFreeSpaceDlg& dialog)
{
    Move(intoDialog, freeSpaceMB, dialog.m_freeSpaceMB);
}

// Runs the dialog preset from the fields; on OK the fields take its values.
template <class Dialog, class Fields> bool RunOn(Fields& fields)
{
    Dialog dialog;
    Exchange(true, fields, dialog);
    // Any result but OK leaves before the second exchange, so cancelled edits never reach the
    // fields.
    if (dialog.DoModal() != IDOK)
        return false;
    Exchange(false, fields, dialog);
    return true;
}

} // namespace

void InstallQuarnDialogs(CQuarnDialogs& dialogs)
{
    dialogs.about = [] { CAboutDlg().DoModal(); };
    dialogs.technicalSupport = [] { CTechSupportDlg().DoModal(); };
    dialogs.proxy = RunOn<CProxyDlg, CProxyFields>;
    dialogs.connections = RunOn<CConnectionsDlg, CDialerFields>;
    dialogs.freeSpace = RunOn<CFreeSpaceDlg, int32_t>;
}
