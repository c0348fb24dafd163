// Threaded page scans and the notification target that scans report to.
#include "core/page/htmlscanner.h"

#include "platform/thread.h"

LRESULT CNotifyTarget::Send(WPARAM wParam, LPARAM lParam) const
{
    if (!IsValid())
        return 0;
    return SendMessage(window, message, wParam, lParam);
}

LRESULT AnswerLinkBatch(WPARAM wParam, LPARAM lParam, const LinkAnswerFn& answerOne)
{
    CLinkBatch* batch = reinterpret_cast<CLinkBatch*>(wParam);
    if (!batch)
        return 0;
    for (int k = 0; k < batch->count; ++k) {
        CLinkInfo& link = batch->links[k];
        // The scanner waits for this message meanwhile: its script-link flag says what it would
        // say while this link alone was reported.
        CHtmlScanner* scanner = link.scanner;
        if (scanner)
            scanner->m_reportingScriptLink = batch->fromScript && batch->fromScript[k] ? 1 : 0;
        batch->answers[k] = answerOne(reinterpret_cast<WPARAM>(&link), lParam);
        if (scanner)
            scanner->m_reportingScriptLink = 0;
    }
    return 1;
}

void CHtmlScanner::HtmlScanThreadProc(CHtmlScanner* scanner)
{
    if (!scanner->m_store) {
        scanner->m_rewrite = 0;
        scanner->m_relink = 0;
    }
    scanner->Scan();
    SendMessage(scanner->m_target.window, WM_SCAN_DONE, reinterpret_cast<WPARAM>(scanner), 0);
    delete scanner;
}

bool StartHtmlScanThread(CBuf& page, const CNotifyTarget& target, const CUrl& pageBase, LONG pageIndex, bool rewrite,
                         bool relink, bool store, bool scanScripts, BYTE option)
{
    CHtmlScanner* scanner = new CHtmlScanner(page, target, pageBase, pageIndex, rewrite, relink, store, option);
    scanner->SetScanScripts(scanScripts);
    // A worker waiting for the message being handled scans the page once answered, as it is
    // woken then anyway; otherwise a thread of its own does.
    const std::function<void()> scan = [scanner] { CHtmlScanner::HtmlScanThreadProc(scanner); };
    if (StartWorkerOnSender(scan) || StartWorkerThread(scan))
        return true;
    page.Attach(scanner->GetPage()); // nothing ran: the caller keeps its page
    delete scanner;
    return false;
}
