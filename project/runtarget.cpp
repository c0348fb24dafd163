/*
 * Receives the messages of a run's workers and passes them to the document or its host, casting
 * wParam and lParam back to the objects each message carries. Where the document answers yes or
 * no, the sender gets 1 or 0. Messages not listed go to CMsgTarget.
 */
#include "project/runtarget.h"

#include "core/net/connection.h"
#include "core/page/htmlscanner.h"
#include "core/page/linkinfo.h"
#include "project/quarndoc.h"

CRunTarget::CRunTarget(CQuarnDoc& doc, DWORD runNumber) : m_doc(doc), m_runNumber(runNumber)
{
    Create();
}

CRunTarget::~CRunTarget()
{
    Destroy();
}

LRESULT CRunTarget::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CONN_STATE:
        if (m_doc.m_host)
            m_doc.m_host->OnConnectionState(*reinterpret_cast<CConnection*>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_CONN_SERVER_ADDR:
        return m_doc.OnServerRecorded(*reinterpret_cast<CConnection*>(wParam)) ? 1 : 0;
    case WM_CONN_DONE:
        // Counted down before ProcessResult, so code called from there already sees this
        // connection as reported. The test keeps the count from dropping below 0.
        if (m_outstanding > 0)
            --m_outstanding;
        return m_doc.ProcessResult(*reinterpret_cast<CConnection*>(wParam)) ? 1 : 0;
    case WM_SCAN_LINK:
        return m_doc.AddFoundLink(*reinterpret_cast<CLinkInfo*>(wParam), *reinterpret_cast<LONG*>(lParam)) ? 1 : 0;
    case WM_SCAN_LINKS: {
        // A scan's links in runs: each answered exactly as its own WM_SCAN_LINK.
        CQuarnDoc::CPagePathMemo memo(m_doc);
        return AnswerLinkBatch(wParam, lParam, [this](WPARAM w, LPARAM l) { return WindowProc(WM_SCAN_LINK, w, l); });
    }
    case WM_STORE_DONE:
        m_doc.OnStoresDone();
        return 0;
    case WM_SCAN_DONE:
        return m_doc.OnScanFinished(*reinterpret_cast<CHtmlScanner*>(wParam)) ? 1 : 0;
    default:
        return CMsgTarget::WindowProc(msg, wParam, lParam);
    }
}
