// CStartAddrDlg: the modal dialog "Starting Address Properties" (template 218), in which the user
// enters or edits a starting address: the address, a title, the exploration boundary (one of four
// modes), the depth, the external depth, an account and a password. The captions of the boundary
// modes follow the address as it is typed, naming the server, path or drive each would keep the
// run to. Its data is a CStartAddrData, so the same object, never shown, also carries a new
// starting address to CQuarnDoc::AddStartingAddress.
#pragma once

#include <cstdint>

#include "platform/gui/dialog.h"
#include "project/startaddrdata.h"

enum : uint32_t {
    IDD_START_ADDRESS = 218,
    IDC_SA_ADDRESS = 1000,
    IDC_SA_TITLE = 1001,
    IDC_SA_BOUNDARY_FIRST = 1003, // 1003 to 1006: boundary modes 0 to 3
    IDC_SA_BOUNDARY_1 = 1004,
    IDC_SA_BOUNDARY_2 = 1005,
    IDC_SA_BOUNDARY_3 = 1006,
    IDC_SA_ACCOUNT = 1007,
    IDC_SA_PASSWORD = 1008,
    IDC_SA_DEPTH = 1134,
    IDC_SA_EXT_DEPTH = 1145,

    IDS_CANNOT_RETRIEVE_PROTOCOL = 7200,
    IDS_BOUNDARY_PATH = 7212,
    IDS_BOUNDARY_SERVER = 7213,
    IDS_BOUNDARY_SERVER_NONE = 7214,
    IDS_BOUNDARY_EXTERNAL_PATH = 7215,
    IDS_BOUNDARY_FTP_DIRECTORY = 7216,
    IDS_BOUNDARY_FTP_SERVER = 7217,
    IDS_BOUNDARY_DRIVE_PATH = 7218,
    IDS_BOUNDARY_DRIVE = 7219,
};

// The dialog's template (ui/startaddrres.cpp), for the program's resource table.
const DialogRes& StartAddrDlgTemplate();

class CStartAddrDlg : public CDialog, public CStartAddrData
{
public:
    explicit CStartAddrDlg(QWidget* parent = nullptr);

    // The scheme code of the address at the last caption update; the largest value before the
    // first, so that it always counts as a change.
    int32_t m_lastScheme = INT32_MAX;
    // The address may be edited (a new starting address); otherwise it is shown read-only.
    bool m_addressEditable = false;
    // Radio 1004 shows its placeholder caption and is disabled.
    bool m_placeholderShown = false;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

protected:
    // Reads the controls, completes the address and accepts only http, ftp and local drives.
    void OnOK() override;
    bool OnCommand(uint32_t id, int code) override;
    void OnCredentialsTaken() override;

private:
    // The enable states and captions for the address being typed.
    void UpdateCaptions();
    // Reads the boundary mode; the external depth is for mode 3 only.
    void UpdateBoundaryMode();
};

// Runs the dialog over data, the address editable or not; on OK data takes what the user chose.
bool RunStartAddrDlg(CStartAddrData& data, bool addressEditable, QWidget* parent);
