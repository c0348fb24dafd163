// CStartAddrData: completing and cleaning a typed starting address.
#include "project/startaddrdata.h"

#include "core/base/regex.h"
#include "project/addrdb.h"

namespace
{

// The patterns, compiled on first use and kept for the life of the program (user interface
// thread only).
struct AddressPatterns {
    CRegex scheme{"^[a-z]+://", true};
    CRegex drive{"^[a-z]:[/\\\\]", true};
    CRegex credentials{"^[a-z]+://[^:@/]+:[^:@/]+@", true};
    // The schemes whose addresses have no "//": an address of theirs is no host name to complete.
    CRegex mailto{"^mailto:", true};
    CRegex news{"^news:", true};
};

const AddressPatterns& Patterns()
{
    static const AddressPatterns patterns;
    return patterns;
}

} // namespace

void CStartAddrData::SetAddress(CString& text)
{
    m_address = text;
    const AddressPatterns& p = Patterns();
    if (p.scheme.Match(text) != 0 && p.drive.Match(text) != 0 && p.mailto.Match(text) != 0 && p.news.Match(text) != 0)
        text = CString("http://") + text;
    if (p.credentials.Match(text) != 0)
        return;
    const int slashes = text.Find("//");
    const int colon = text.Find(':', slashes + 2);
    const int at = text.Find('@');
    if (slashes < 0 || colon < 0 || at < colon)
        return;
    m_account = text.Mid(slashes + 2, colon - slashes - 2);
    m_password = text.Mid(colon + 1, at - colon - 1);
    text = text.Left(slashes + 2) + text.Mid(at + 1);
    OnCredentialsTaken();
}

CStartAddrData StartAddrDataOf(CAddrDb& db, int position)
{
    CActiveAddrDb active(db);
    CStartAddrData d;
    const CStartAddr& s = db.StartAddrs()[position];
    const CAddrRec* root = s.GetAddrRec();
    if (root)
        d.m_address = root->GetUrlText().ToCString();
    d.m_title = s.GetTitle();
    d.m_boundary = s.GetBoundary();
    d.m_account = s.GetAccount();
    d.m_password = s.GetPassword();
    d.m_depth = s.GetDepth();
    d.m_extDepth = s.GetExternalDepth();
    for (const CPatternSet& set : db.PatternSets()) {
        if (set.m_id == static_cast<DWORD>(position)) {
            d.m_alias1 = set.m_firstText;
            d.m_alias2 = set.m_secondText;
        }
    }
    return d;
}
