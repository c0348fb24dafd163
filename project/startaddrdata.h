// CStartAddrData: what one starting address is made of as the user gives it: the address text,
// its title, account and password, boundary mode, the two depths and the two server-alias texts.
// The Starting Address Properties dialog (ui/startaddrdlg.h, CStartAddrDlg) derives from it; the
// same record, without any window, carries a new starting address to
// CQuarnDoc::AddStartingAddress from the wizard, Paste and Clear Database.
#pragma once

#include <cstdint>

#include "platform/cstring.h"

class CAddrDb;

class CStartAddrData
{
public:
    // The most bytes the account, password and title take in the dialog.
    enum { ACCOUNT_MAX = 62, PASSWORD_MAX = 62, TITLE_MAX = 128 };
    // The range of both depths.
    enum { DEPTH_MAX = 65500 };

    // Every text empty, boundary mode 0, depth 3, external depth 0.
    CStartAddrData() = default;
    CStartAddrData(const CStartAddrData&) = default;
    CStartAddrData& operator=(const CStartAddrData&) = default;
    virtual ~CStartAddrData() = default;

    // The address member takes the text unchanged; then the text itself is completed and
    // cleaned: "http://" goes in front when it names neither a scheme nor a drive, and a
    // "user:password@" part right after "//" moves into the account and password (the dialog
    // then shows them). Callers pass the address member itself or a copy of their own.
    void SetAddress(CString& text);

    // The data alone, without anything a window of a derived class holds.
    void CopyDataFrom(const CStartAddrData& other) { CStartAddrData::operator=(other); }

    CString m_account;
    int32_t m_boundary = 0; // 0 to 3 in the dialog; a project file may bring up to 7
    CString m_password;
    CString m_address;
    int32_t m_depth = 3;
    int32_t m_extDepth = 0; // the depth across the boundary, with mode 3
    CString m_title;
    // The starting address's server aliases: carried, never shown.
    CString m_alias1;
    CString m_alias2;

protected:
    // SetAddress took an account and password out of the text.
    virtual void OnCredentialsTaken() {}
};

// The data of the starting address at the position in db: its record's full address, its own
// fields and the server aliases of its pattern set (none is made for it).
CStartAddrData StartAddrDataOf(CAddrDb& db, int position);
