// The template of the Starting Address Properties dialog (218). Positions in dialog units; the
// radios' texts are replaced as the address is typed. Each label with a mnemonic comes just
// before the control it leads to.
#include <iterator>

#include "platform/gui/resource.h"
#include "ui/startaddrdlg.h"

namespace
{

// The order of rows carries meaning. CS_GROUP on the first radio opens the group and CS_GROUP on
// the label after the fourth closes it, and a radio's place within the group is its boundary mode,
// so the four must stay together and in order. The address field starts read-only;
// CStartAddrDlg::OnInitDialog lifts that for a new address.
const CtlRes kStartAddr[] = {
    {CtlKind::Label, IDC_STATIC, "Add&ress:", 7, 9, 40, 8, 0, 0},
    {CtlKind::Edit, IDC_SA_ADDRESS, nullptr, 52, 7, 251, 12, CS_READONLY, 0},
    {CtlKind::Label, IDC_STATIC, "&Title:", 7, 25, 40, 8, 0, 0},
    {CtlKind::Edit, IDC_SA_TITLE, nullptr, 52, 23, 251, 12, 0, CStartAddrData::TITLE_MAX},
    {CtlKind::GroupBox, IDC_STATIC, "Exploration", 7, 42, 296, 92, 0, 0},
    {CtlKind::Label, IDC_STATIC, "&Explore pages up to", 15, 57, 68, 8, 0, 0},
    {CtlKind::Edit, IDC_SA_DEPTH, nullptr, 84, 55, 30, 12, CS_NUMBER | CS_RIGHT, 5},
    {CtlKind::Label, IDC_STATIC, "links away from this address, but not farther than:", 118, 57, 182, 8, 0, 0},
    {CtlKind::RadioButton, IDC_SA_BOUNDARY_FIRST, "&addresses that begin with ", 23, 72, 265, 10, CS_GROUP, 0},
    {CtlKind::RadioButton, IDC_SA_BOUNDARY_1, "addresses that &begin with ", 23, 85, 265, 10, 0, 0},
    {CtlKind::RadioButton, IDC_SA_BOUNDARY_2, "a&nywhere within the path of external links", 23, 98, 265, 10, 0, 0},
    {CtlKind::RadioButton, IDC_SA_BOUNDARY_3, "files up to", 23, 112, 50, 10, 0, 0},
    {CtlKind::Label, IDC_STATIC, "&links away from any external links", 112, 114, 150, 8, CS_GROUP, 0},
    {CtlKind::Edit, IDC_SA_EXT_DEPTH, nullptr, 76, 111, 30, 12, CS_NUMBER | CS_RIGHT, 5},
    {CtlKind::GroupBox, IDC_STATIC, "Site login", 7, 140, 296, 32, 0, 0},
    {CtlKind::Label, IDC_STATIC, "A&ccount:", 15, 155, 34, 8, 0, 0},
    {CtlKind::Edit, IDC_SA_ACCOUNT, nullptr, 50, 153, 100, 12, 0, CStartAddrData::ACCOUNT_MAX},
    {CtlKind::Label, IDC_STATIC, "&Password:", 160, 155, 38, 8, 0, 0},
    {CtlKind::Edit, IDC_SA_PASSWORD, nullptr, 199, 153, 96, 12, CS_PASSWORD, CStartAddrData::PASSWORD_MAX},
    {CtlKind::DefPushButton, IDOK, "OK", 198, 180, 50, 14, CS_GROUP, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 253, 180, 50, 14, 0, 0},
};

// The size leaves an even margin of 7 units: the boxes and the Cancel button end at 303 of 310
// across, and the buttons at 194 of 201 down. The row count is taken from the array, so a new row
// needs no second edit.
const DialogRes kStartAddrRes = {"Starting Address Properties", 310, 201, kStartAddr, std::size(kStartAddr)};

} // namespace

// The template and its rows have static storage, so the reference stays valid as long as the
// program runs.
const DialogRes& StartAddrDlgTemplate()
{
    return kStartAddrRes;
}
