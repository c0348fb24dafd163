// A link found by a page scan: the address is found or added in the database, judged, queued,
// paired for relinking, and answered with the text that replaces it in the stored page.
#include <cstring>

#include "core/page/linkinfo.h"
#include "project/pagetext.h"
#include "project/quarndoc.h"

namespace
{

bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

} // namespace

// With link.relink set, the address is only looked up; otherwise it is added, judged and perhaps
// paired. True means that link.replacement holds text to put into the page.
bool CQuarnDoc::AddFoundLink(CLinkInfo& link, LONG pageIndex)
{
    link.address.StripUserInfo();
    const bool relinking = m_settings.GetFlag(PS_LOCALIZE_ALL);

    // A form's address never enters the database; it is only written out as text.
    if (link.kind == LINK_FORM) {
        link.replacement = pagetext::AddressText(link.address);
        return relinking && !link.replacement.IsEmpty();
    }

    CAddrRec* page = m_db.GetRecord(pageIndex);
    if (link.relink) {
        if (!relinking || !page)
            return false;
        // Relinking adds no records: an address that is not known leaves the link in the page as
        // it stands.
        const int found = m_db.Find(link.address);
        if (found < 0)
            return false;
        CAddrRec& target = *m_db.GetRecord(found);
        if (target.GetLinkKind() == LINK_SERVER_MAP && link.kind != LINK_SERVER_MAP)
            return false;
        link.addressIndex = found;
        target.MakeLinkText(link.replacement, pageIndex, link);
        return !link.replacement.IsEmpty();
    }

    // The page is normally the referrer. For a link to another host, the first start address there
    // that is in the tree and covers the link's directory takes its place. A non-zero boundary
    // covers any directory; otherwise "/docs/" covers "/docs/a/" but not "/doc/", whose length is
    // tested before the bytes are compared.
    WORD referrer = page ? static_cast<WORD>(pageIndex) : ADDR_NONE;
    if (page) {
        const int host = m_db.Hosts().Find(CBuf(link.address.GetHost()).GetText());
        if (host >= 0 && host != page->GetHostNumber()) {
            const CBuf& directory = link.address.GetPath();
            for (const CStartAddr& start : m_db.StartAddrs()) {
                const CAddrRec* root = m_db.GetRecord(static_cast<int>(start.GetAddressIndex()));
                if (!root || root->GetHostNumber() != host || !root->HasFlag(AF_IN_TREE))
                    continue;
                const char* rootDirectory = root->GetPath();
                const size_t n = std::strlen(rootDirectory);
                if (start.GetBoundary() != 0 || (static_cast<size_t>(directory.GetLength()) >= n &&
                                                 std::memcmp(directory.GetData(), rootDirectory, n) == 0)) {
                    referrer = static_cast<WORD>(start.GetAddressIndex());
                    break;
                }
            }
        }
    }

    bool isNew = false;
    const int index = m_db.Add(link, referrer, &isNew);
    CAddrRec* rec = m_db.GetRecord(index);
    if (!rec)
        return false;
    page = m_db.GetRecord(pageIndex); // the table may have moved
    // On entry link.addressIndex carries an index for the applet resource. It must be stored
    // before the next assignment overwrites it.
    if (isNew && link.kind == LINK_APPLET_RESOURCE)
        rec->SetRedirectIndex(static_cast<WORD>(link.addressIndex & 0xFFFF));
    link.addressIndex = index;

    // A known address now used as a server map loses its earlier results and its queue entry, and
    // counts as new so that it is judged again.
    if (link.kind == LINK_SERVER_MAP && rec->GetLinkKind() != LINK_SERVER_MAP && !rec->IsRoot()) {
        rec->SetRedirectIndex(ADDR_NONE);
        rec->SetLinkKind(LINK_SERVER_MAP);
        rec->SetStatus(0);
        rec->SetRetrievalTime(0);
        rec->SetServerTime(0);
        rec->SetLinkModeCache(0);
        isNew = true;
        if (!DequeueAddress(static_cast<DWORD>(index), true))
            DequeueAddress(static_cast<DWORD>(index), false);
    }
    if (rec->GetLinkKind() == LINK_SERVER_MAP && link.kind != LINK_SERVER_MAP) {
        link.replacement = pagetext::AddressText(link.address);
        return !link.replacement.IsEmpty();
    }
    // Other known records are not judged again, however often they are linked.
    if (isNew || (rec->GetStatus() == 719 && page && IsSuccess(page->GetStatus())))
        EvaluateAddress(*rec, false);
    // The pointer is fetched again, in case judging the address moved the table.
    rec = m_db.GetRecord(index);
    // Only a queued target is paired, as its outcome is still open when this page is written.
    if (rec->HasFlag(AF_QUEUED) && page)
        AddLinkPair(static_cast<DWORD>(pageIndex), static_cast<DWORD>(index));
    if (!relinking || link.kind == LINK_APPLET_RESOURCE)
        return false;
    rec->MakeLinkText(link.replacement, pageIndex, link);
    return !link.replacement.IsEmpty();
}
