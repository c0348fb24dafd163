// CStartAddrDlg: the captions that follow the typed address, the data exchange and OK.
#include "ui/startaddrdlg.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPalette>

#include "core/base/buf.h"
#include "core/base/url.h"
#include "platform/gui/ddx.h"
#include "platform/gui/msgbox.h"
#include "project/stringtable.h"

namespace
{

// The ids stand in mode order, so kRadios[n] is the radio for boundary mode n.
const uint32_t kRadios[] = {IDC_SA_BOUNDARY_FIRST, IDC_SA_BOUNDARY_1, IDC_SA_BOUNDARY_2, IDC_SA_BOUNDARY_3};

std::string Bytes(const CString& s)
{
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// The length is passed along, so a zero byte inside the text does not cut the copy short.
std::string Bytes(const CBuf& b)
{
    return std::string(b.GetData(), static_cast<size_t>(b.GetLength()));
}

// A caption shows every '&' of an address as itself.
std::string Literal(std::string text)
{
    // The inserted '&' pushes the original one place on, so the search resumes two places later;
    // from one place later it would find the same '&' again and never end. "a&b" has its '&' at 1,
    // becomes "a&&b", and the search goes on from 3.
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 2))
        text.insert(at, 1, '&');
    return text;
}

// Tells for which schemes the captions put "//" and the host between the scheme name and the path.
// For the others the path follows the scheme name directly.
bool HasHost(int scheme)
{
    return scheme == SCHEME_HTTP || scheme == SCHEME_HTTPS || scheme == SCHEME_FTP;
}

} // namespace

CStartAddrDlg::CStartAddrDlg(QWidget* parent) : CDialog(IDD_START_ADDRESS, parent)
{
}

// Runs in both directions: members to controls, and back with m_bSaveAndValidate set. Each DDV
// check follows the transfer of its own field, so on saving it judges the value just read.
void CStartAddrDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_SA_ACCOUNT, m_account);
    DDV_MaxChars(dx, m_account, ACCOUNT_MAX);
    // A mode the radios do not show (a project file may bring modes up to 7) stays as it was
    // while no radio is chosen.
    const int32_t boundary = m_boundary;
    DDX_Radio(dx, IDC_SA_BOUNDARY_FIRST, m_boundary);
    // With mode 5 from a project and no radio chosen, saving leaves a negative number in
    // m_boundary, and the copy taken above brings the 5 back.
    if (dx.m_bSaveAndValidate && m_boundary < 0)
        m_boundary = boundary;
    DDX_Text(dx, IDC_SA_PASSWORD, m_password);
    DDV_MaxChars(dx, m_password, PASSWORD_MAX);
    DDX_Text(dx, IDC_SA_ADDRESS, m_address);
    DDX_Text(dx, IDC_SA_DEPTH, m_depth);
    DDV_MinMaxInt(dx, m_depth, 0, DEPTH_MAX);
    DDX_Text(dx, IDC_SA_EXT_DEPTH, m_extDepth);
    DDV_MinMaxInt(dx, m_extDepth, 0, DEPTH_MAX);
    DDX_Text(dx, IDC_SA_TITLE, m_title);
    DDV_MaxChars(dx, m_title, TITLE_MAX);
}

bool CStartAddrDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* edit = Item<QLineEdit>(IDC_SA_ADDRESS)) {
        if (m_addressEditable) {
            edit->setReadOnly(false);
        } else {
            // Read-only looks it, and the first field to change is the title.
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            edit->setPalette(palette);
            if (QWidget* title = GetDlgItem(IDC_SA_TITLE))
                title->setFocus();
        }
    }
    // Both are reset here as well as in the class, so that showing the same object a second time
    // works out the enable states and the placeholder afresh.
    m_lastScheme = INT32_MAX;
    m_placeholderShown = false;
    UpdateCaptions();
    return true;
}

bool CStartAddrDlg::OnCommand(uint32_t id, int code)
{
    if (id == IDC_SA_ADDRESS && code == EN_CHANGE) {
        UpdateCaptions();
        return true;
    }
    // The range test needs the four radio ids to stay consecutive, 1003 to 1006, with no other
    // control's id between them.
    if (id >= IDC_SA_BOUNDARY_FIRST && id <= IDC_SA_BOUNDARY_3 && code == BN_CLICKED) {
        UpdateBoundaryMode();
        return true;
    }
    return false;
}

void CStartAddrDlg::OnCredentialsTaken()
{
    // The object may serve as a mere data carrier that is never shown. Then there are no fields to
    // fill, and the members alone hold the account and password.
    if (!IsInitialized())
        return;
    // Only what set-address changed: the other fields keep what the user typed meanwhile.
    SetDlgItemText(IDC_SA_ACCOUNT, Bytes(m_account));
    SetDlgItemText(IDC_SA_PASSWORD, Bytes(m_password));
}

// Works in two passes: the enable states are set when the scheme changes, and the captions on each
// call. UpdateBoundaryMode comes last because it depends on which radios ended up checked and
// enabled.
void CStartAddrDlg::UpdateCaptions()
{
    CString typed = GetDlgItemText(IDC_SA_ADDRESS).c_str();
    typed.Trim();
    // The completion works on a copy, so the field keeps what the user has typed so far. The
    // completed address is written back in OnOK.
    CString completed = typed;
    SetAddress(completed);
    const CUrl url(completed, theDefaultUrl, true);
    const int scheme = url.GetScheme();
    // Typing on within the same scheme skips this block and leaves the enable states alone.
    if (scheme != m_lastScheme) {
        m_lastScheme = scheme;
        switch (scheme) {
        // Radio 1004 is missing from this list and from the default one because its state depends
        // on more than the scheme; the caption switch below sets it.
        case SCHEME_FTP:
            for (uint32_t id : {IDC_SA_BOUNDARY_FIRST, IDC_SA_BOUNDARY_2, IDC_SA_DEPTH})
                EnableItem(id, true);
            EnableItem(IDC_SA_BOUNDARY_3, false);
            EnableItem(IDC_SA_EXT_DEPTH, false);
            break;
        // News allows no choice of boundary: the first radio is checked by code and the others are
        // cleared, so UpdateBoundaryMode at the end stores mode 0, even if the user had picked
        // mode 2 before.
        case SCHEME_NEWS:
            CheckDlgButton(IDC_SA_BOUNDARY_FIRST, 1);
            for (uint32_t id : kRadios) {
                EnableItem(id, false);
                if (id != IDC_SA_BOUNDARY_FIRST)
                    CheckDlgButton(id, 0);
            }
            EnableItem(IDC_SA_DEPTH, false);
            EnableItem(IDC_SA_EXT_DEPTH, false);
            break;
        case SCHEME_MAILTO:
        case SCHEME_GOPHER:
            AfxMessageBox(IDS_CANNOT_RETRIEVE_PROTOCOL, MB_OK);
            m_address.Empty();
            m_lastScheme = 0;
            // The emptied field is an address of its own, as its change notification would say.
            SetDlgItemText(IDC_SA_ADDRESS, std::string());
            // The nested call does the whole work for the emptied field. The return after it
            // matters: the local url still describes the refused address, and going on would write
            // captions from it.
            UpdateCaptions();
            return;
        default: // none, http, https, a local drive
            for (uint32_t id :
                 {IDC_SA_BOUNDARY_FIRST, IDC_SA_BOUNDARY_2, IDC_SA_BOUNDARY_3, IDC_SA_DEPTH, IDC_SA_EXT_DEPTH})
                EnableItem(id, true);
            break;
        }
    }

    // With an unknown scheme both texts stay "..."; being equal, they also lead to the placeholder
    // caption below.
    std::string host = "...";
    std::string path = "...";
    if (scheme != SCHEME_UNKNOWN) {
        host = path = Bytes(url.GetSchemeName());
        if (HasHost(scheme)) {
            host += "//" + Bytes(url.GetHost());
            path += "//" + Bytes(url.GetHost());
        }
        host += "/";
        path += Bytes(url.GetPath());
    }
    host = Literal(host);
    path = Literal(path);
    // Only the tail has its '&' doubled, by Literal above; an '&' in the string table's own text
    // still marks a mnemonic.
    auto caption = [this](uint32_t id, UINT text, const std::string& tail) {
        SetDlgItemText(id, std::string(QuarnString(text)) + tail);
    };
    switch (scheme) {
    case SCHEME_UNKNOWN:
    case SCHEME_HTTP:
    case SCHEME_HTTPS:
        caption(IDC_SA_BOUNDARY_FIRST, IDS_BOUNDARY_PATH, path);
        // For an address whose path is just "/" both texts come out the same, so the server mode
        // would add nothing to the path mode. Radio 1004 is then disabled under its placeholder
        // caption; m_placeholderShown spares writing that again at each keystroke, and the
        // branches that enable the radio clear it.
        if (path != host) {
            caption(IDC_SA_BOUNDARY_1, IDS_BOUNDARY_SERVER, host);
            EnableItem(IDC_SA_BOUNDARY_1, true);
            m_placeholderShown = false;
        } else if (!m_placeholderShown) {
            caption(IDC_SA_BOUNDARY_1, IDS_BOUNDARY_SERVER_NONE, std::string());
            EnableItem(IDC_SA_BOUNDARY_1, false);
            m_placeholderShown = true;
        }
        caption(IDC_SA_BOUNDARY_2, IDS_BOUNDARY_EXTERNAL_PATH, std::string());
        break;
    case SCHEME_FTP:
        caption(IDC_SA_BOUNDARY_FIRST, IDS_BOUNDARY_FTP_DIRECTORY, path);
        caption(IDC_SA_BOUNDARY_1, IDS_BOUNDARY_SERVER, path);
        caption(IDC_SA_BOUNDARY_2, IDS_BOUNDARY_FTP_SERVER, host);
        // The server mode names a server here, whatever the typing went through before.
        EnableItem(IDC_SA_BOUNDARY_1, true);
        m_placeholderShown = false;
        break;
    case SCHEME_DRIVE:
        caption(IDC_SA_BOUNDARY_FIRST, IDS_BOUNDARY_DRIVE_PATH, path);
        caption(IDC_SA_BOUNDARY_1, IDS_BOUNDARY_DRIVE, Bytes(url.GetSchemeName()));
        caption(IDC_SA_BOUNDARY_2, IDS_BOUNDARY_EXTERNAL_PATH, std::string());
        EnableItem(IDC_SA_BOUNDARY_1, true);
        m_placeholderShown = false;
        break;
    default: // news: the captions stay
        break;
    }
    UpdateBoundaryMode();
}

void CStartAddrDlg::UpdateBoundaryMode()
{
    const QList<QAbstractButton*> radios = RadioGroup(IDC_SA_BOUNDARY_FIRST);
    // If no radio is checked, m_boundary keeps its value, which lets a mode above 3 survive a
    // caption update.
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            m_boundary = i;
    // Mode 3 is the only one with an external depth, and only where the address allows mode 3.
    const QWidget* mode3 = GetDlgItem(IDC_SA_BOUNDARY_3);
    // The enabled test matters for ftp, where radio 1006 is disabled: the external depth then
    // stays disabled even if m_boundary is still 3.
    EnableItem(IDC_SA_EXT_DEPTH, m_boundary == 3 && mode3 && mode3->isEnabled());
}

void CStartAddrDlg::OnOK()
{
    // A field that fails its check keeps the dialog open, before the address is looked at.
    if (!UpdateData(true))
        return;
    // This has to follow UpdateData, which overwrites m_address with the raw text of the field.
    // Writing the completed address back shows the user exactly what the scheme test below judges.
    m_address.Trim();
    SetAddress(m_address);
    SetDlgItemText(IDC_SA_ADDRESS, Bytes(m_address));
    const int scheme = CUrl(m_address, theDefaultUrl, true).GetScheme();
    // Any other scheme, https, news and unknown included, ends in the message and leaves the
    // dialog open for another try.
    if (scheme == SCHEME_HTTP || scheme == SCHEME_FTP || scheme == SCHEME_DRIVE) {
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox(IDS_CANNOT_RETRIEVE_PROTOCOL, MB_OK);
}

// Works on a copy: the data goes into the dialog and comes back only after OK, so Cancel leaves
// the caller's object unchanged. m_addressEditable must be set before DoModal, because
// OnInitDialog reads it.
bool RunStartAddrDlg(CStartAddrData& data, bool addressEditable, QWidget* parent)
{
    CStartAddrDlg dialog(parent);
    dialog.CopyDataFrom(data);
    dialog.m_addressEditable = addressEditable;
    if (dialog.DoModal() != IDOK)
        return false;
    data.CopyDataFrom(dialog);
    return true;
}
