// Relinking during and after a run: the pairs of links whose targets were still open, the pages
// whose links changed, their rescans on a scan worker or in place, and the final update.
#include <cstring>
#include <vector>

#include "core/page/htmlscanner.h"
#include "platform/message.h"
#include "project/quarndoc.h"
#include "project/runstrings.h"
#include "project/runtarget.h"

namespace
{

bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

} // namespace

void CQuarnDoc::AddLinkPair(DWORD page, DWORD target)
{
    if (!m_settings.GetFlag(PS_LOCALIZE_ALL))
        return;
    if (!m_settings.GetFlag(PS_SHORT_NAMES) && !m_settings.GetFlag(PS_BROWSER_NAMES) &&
        m_settings.GetNumber(PS_UNRETRIEVED_LINKS) == 2)
        return;
    // The page is being scanned now; but links it reported before may have changed since, so it
    // stays owed a rescan, to come once its open targets are answered.
    if (m_rescanPages.Remove(page))
        m_changedPages.Find(page, true);
    m_linkPairs.Add(page, target);
    // What the page's link to the target was written with, to compare once the target is answered.
    if (m_linkSigs.size() <= target)
        m_linkSigs.resize(static_cast<size_t>(target) + 1, 0);
    if (m_linkSigs[target] == 0)
        m_linkSigs[target] = LinkSignature(*m_db.GetRecord(static_cast<int>(target)));
}

void CQuarnDoc::OnAddressChanged(CAddrRec& rec, int previousMode)
{
    if (!m_settings.GetFlag(PS_LOCALIZE_ALL))
        return;
    (void)previousMode; // the links' own signature tells whether their text changes
    rec.SetLinkModeCache(rec.GetEffectiveLinkMode());
    const DWORD index = rec.GetIndex();
    if (m_linkSigs.size() <= index)
        m_linkSigs.resize(static_cast<size_t>(index) + 1, 0);
    const DWORD before = m_linkSigs[index];
    const DWORD after = LinkSignature(rec);
    const bool changed = before != 0 && before != after;
    m_linkSigs[index] = after;
    std::vector<DWORD> pages;
    m_linkPairs.TakeTarget(index, pages);
    if (pages.empty())
        return;
    // A redirect's text is its target's: the pages wait on the target now, so that its answer
    // still reaches every page that links to the redirect.
    DWORD passTo = ADDR_NONE;
    if (rec.IsRedirect() && !rec.IsBadRedirect()) {
        CAddrRec* t = &rec;
        for (int steps = m_db.GetRecordCount() + 1; t && t->IsRedirect() && steps > 0; --steps)
            t = m_db.GetRecord(t->GetRedirectIndex());
        if (t && t->HasFlag(AF_QUEUED))
            passTo = t->GetIndex();
    }
    for (DWORD q : pages) {
        if (passTo != ADDR_NONE)
            AddLinkPair(q, passTo);
        if (changed)
            m_changedPages.Find(q, true);
        if (m_linkPairs.CountPage(q) == 0 && m_changedPages.Find(q) >= 0) {
            m_changedPages.Remove(q);
            const CAddrRec* page = m_db.GetRecord(static_cast<int>(q));
            if (page && !(page->HasFlag(AF_RESCANNED) && !page->HasFlag(AF_REQUESTED)))
                m_rescanPages.Find(q, true);
        }
    }
}

void CQuarnDoc::RescanNext(bool threaded)
{
    // The largest page that no scan holds now: a page whose links changed while its own first scan
    // ran is rescanned once that scan has stored it.
    for (int k = m_rescanPages.GetCount() - 1; k >= 0; --k) {
        const DWORD index = m_rescanPages[k];
        if (m_scanning.count(index) || IsStoring(static_cast<int>(index)))
            continue;
        if (m_db.GetRecord(static_cast<int>(index)))
            RescanPage(index, threaded);
        m_rescanPages.Remove(index);
        return;
    }
}

void CQuarnDoc::RescanPage(DWORD index, bool threaded)
{
    CAddrRec* rec = m_db.GetRecord(static_cast<int>(index));
    if (!rec)
        return;
    CBuf path = LocalPathOf(*rec);
    CBuf page;
    if (path.IsEmpty() || !page.LoadFile(path.GetText()) || page.IsEmpty())
        return;
    const BYTE option = m_settings.GetFlag(PS_REPLICATE_DIRS) ? 1 : 0;
    const bool scripts = !m_settings.GetFlag(PS_SCRIPTS_OFF);
    if (threaded) {
        ++m_activeScanCount;
        m_scanning.insert(index);
        if (!StartHtmlScanThread(page, CNotifyTarget(WM_SCAN_LINKS, GetRunWindow()), rec->GetUrl(),
                                 static_cast<LONG>(index), true, true, true, scripts, option)) {
            --m_activeScanCount;
            m_scanning.erase(index);
            // Not rescanned after all: the relink in place at the end still takes the page, so
            // its links are not left as they were.
            return;
        }
    } else {
        const CBuf before(page);
        CHtmlScanner scanner(page, CNotifyTarget(WM_SCAN_LINK, LocalScanWindow()), theDefaultUrl,
                             static_cast<LONG>(index), true, true, false, option);
        scanner.SetScanScripts(scripts);
        scanner.Scan();
        // A page whose links all read as before is not written again.
        CBuf& after = scanner.GetPage();
        if (after.GetLength() != before.GetLength() ||
            std::memcmp(after.GetData(), before.GetData(), static_cast<size_t>(after.GetLength())) != 0)
            StoreRetrievedFile(after, *rec, true, nullptr);
    }
    rec = m_db.GetRecord(static_cast<int>(index));
    if (rec)
        rec->SetFlag(AF_RESCANNED, true);
}

void CQuarnDoc::MarkScannedInRun(DWORD index)
{
    if (m_scannedInRun.size() <= index)
        m_scannedInRun.resize(static_cast<size_t>(index) + 1, false);
    m_scannedInRun[index] = true;
}

bool CQuarnDoc::NeedsRelink(DWORD index)
{
    // Short names are known only once a file is stored: such links are settled at the end.
    if (m_settings.GetFlag(PS_SHORT_NAMES))
        return true;
    // Changed links, or links written for targets that were never answered (a queue dropped by
    // Stop or Abort): they were written as if the targets would come.
    if (m_changedPages.Find(index) >= 0 || m_rescanPages.Find(index) >= 0 || m_linkPairs.CountPage(index) > 0)
        return true;
    // A page that no scan of this run wrote holds the texts of an earlier run: they still stand
    // unless some address changed in this run.
    const bool scanned = index < m_scannedInRun.size() && m_scannedInRun[index];
    return !scanned && m_recordsChanged;
}

void CQuarnDoc::UpdateLinks()
{
    if (m_inUpdateLinks)
        return;
    m_inUpdateLinks = true;
    const DWORD start = TheRunClock().TickMs();
    while (m_activeScanCount > 0 && static_cast<int>(TheRunClock().TickMs() - start) < m_workerWaitMs)
        WaitAndPumpMessages(20);

    // Targets never answered were linked as if they would come: their links are worked out anew.
    m_linkPairs.ForEachTarget([this](DWORD target) {
        if (CAddrRec* rec = m_db.GetRecord(static_cast<int>(target)))
            rec->SetLinkModeCache(0);
    });
    // Whether any address known at Start now links otherwise.
    m_recordsChanged = false;
    const int count = m_db.GetRecordCount();
    for (int i = 0; i < count && !m_recordsChanged && i < static_cast<int>(m_startSigs.size()); ++i)
        if (LinkSignature(*m_db.GetRecord(i)) != m_startSigs[static_cast<size_t>(i)])
            m_recordsChanged = true;

    std::vector<DWORD> pages;
    for (int i = 0; i < count; ++i) {
        const CAddrRec& rec = *m_db.GetRecord(i);
        if (rec.IsHtmlPage() && !rec.HasFlag(AF_RESCANNED) && IsSuccess(rec.GetStatus()) && rec.GetLocalFile() != 0 &&
            NeedsRelink(static_cast<DWORD>(i)))
            pages.push_back(static_cast<DWORD>(i));
    }
    std::unique_ptr<CDocProgress> progress = Progress(QuarnString(IDS_UPDATING_LINKS), true, false, 1000);
    if (progress) {
        progress->SetRange(0, pages.empty() ? 1 : static_cast<int>(pages.size()));
        progress->SetStep(32);
    }
    for (size_t k = 0; k < pages.size(); ++k) {
        RescanPage(pages[k], false);
        if ((k + 1) % 32 == 0 && progress) {
            if (progress->CheckCancel())
                break;
            progress->StepIt();
        }
    }
    m_inUpdateLinks = false;
}

void CQuarnDoc::RelinkAll()
{
    const DWORD start = TheRunClock().TickMs();
    while (m_activeScanCount > 0 && static_cast<int>(TheRunClock().TickMs() - start) < m_workerWaitMs)
        WaitAndPumpMessages(20);
    const int count = m_db.GetRecordCount();
    std::unique_ptr<CDocProgress> progress = Progress(QuarnString(IDS_RELINKING_ALL), true, false, 0);
    if (progress) {
        progress->SetRange(0, count);
        progress->SetStep(4);
    }
    // Every cached mode goes first, so that no page is relinked with a mode from before.
    for (int i = 0; i < count; ++i)
        m_db.GetRecord(i)->SetLinkModeCache(0);
    for (int i = 0; i < count; ++i) {
        CAddrRec& rec = *m_db.GetRecord(i);
        if (rec.IsHtmlPage() && rec.GetLocalFile() != 0 && IsSuccess(rec.GetStatus()))
            RescanPage(static_cast<DWORD>(i), false);
        if ((count - i) % 4 == 0 && progress) {
            if (progress->CheckCancel())
                break;
            progress->StepIt();
        }
    }
}

HWND CQuarnDoc::LocalScanWindow()
{
    if (!m_localTarget)
        m_localTarget.reset(new CRunTarget(*this, 0));
    return m_localTarget->GetSafeHwnd();
}
