// A finished request: the counters, the run's first response, the connectivity test, robots
// files, image-map probes, retries, the status codes, cookies, redirects, the keyword filter, the
// page scan or the storing of the file; and a finished page scan.
#include <cstring>

#include "core/net/connection.h"
#include "core/net/cookie.h"
#include "core/net/robots.h"
#include "core/page/applet.h"
#include "core/page/htmlscanner.h"
#include "core/page/imagemap.h"
#include "core/page/linkinfo.h"
#include "project/quarndoc.h"
#include "project/runtarget.h"

namespace
{

bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

// Strips the trailing line ends from a saved response text.
void StripLineEnds(CBuf& text)
{
    text.TrimRight("\r\n");
    text.GetText();
}

// Must give the same step as ProbeStep in runrequest.cpp, because the grid read here was sized
// with that one: a setting of 1 becomes 2, and 1000 becomes 480.
int ProbeStepOf(const CProjectSettings& settings)
{
    int step = static_cast<int>(settings.GetNumber(PS_PROBE_STEP));
    return step < 2 ? 2 : (step > 480 ? 480 : step);
}

} // namespace

void CQuarnDoc::SetSessionStatus(CAddrRec& rec, WORD code)
{
    const int index = rec.GetIndex();
    if (index == ADDR_NONE)
        return;
    // The array grows on demand and the gap is zeroed: with 3 entries and index 7, entries 3 to 7
    // become 0 before entry 7 takes the code.
    if (m_sessionStatus.GetCount() <= index) {
        const int from = m_sessionStatus.GetCount();
        m_sessionStatus.SetCount(index + 1);
        for (int i = from; i <= index; ++i)
            m_sessionStatus[i] = 0;
    }
    m_sessionStatus[index] = code;
}

// Tag -2 asks the first probe address and tag -3 the second. Both are negative, so
// OnServerRecorded finds no record for them and ProcessResult can tell them from ordinary answers.
void CQuarnDoc::StartConnectivityTest(int tag)
{
    CRunRequest r;
    const CString address = m_host ? m_host->GetProbeAddress(tag == -2 ? 0 : 1)
                                   : CString(tag == -2 ? CDocHost::kProbeAddress1 : CDocHost::kProbeAddress2);
    r.url = CUrl(address, theDefaultUrl, true);
    r.ownerWnd = GetRunWindow();
    r.slot = -1;
    r.tag = tag;
    StartRunRequest(r);
}

// Takes one answer through fixed stages: counters, connectivity test, robots file, image-map
// probe, retry, and then the record itself. Each special kind returns early, so from the retry
// check on the tag names an ordinary record. ReadLocalFile also calls this directly, with a
// connection it filled itself.
bool CQuarnDoc::ProcessResult(CConnection& conn)
{
    const WORD status = conn.m_status;
    const int tag = conn.m_tag;
    const DWORD got = static_cast<DWORD>(conn.m_header.GetLength()) + conn.m_received;
    m_bytesReceived += got;
    // Bytes read from a local drive count for the run above, but not in the stored total of
    // received bytes.
    if (conn.m_url.GetScheme() != SCHEME_DRIVE)
        m_settings.SetNumber(PS_BYTES_RECEIVED, m_settings.GetNumber(PS_BYTES_RECEIVED) + got);

    // Filled once per run. An answer without a header lends the part of its body before the first
    // blank line; if that is empty too, the next answer gets its turn.
    if (m_firstResponseText.IsEmpty()) {
        m_firstResponseText = conn.m_header;
        m_firstResponseAddr = CUrl(conn.m_url).GetHost();
        m_firstResponseStatus = status;
        StripLineEnds(m_firstResponseText);
        if (m_firstResponseText.IsEmpty()) {
            m_firstResponseText = conn.m_body;
            int end = m_firstResponseText.Find("\r\n\r\n");
            if (end >= 0)
                m_firstResponseText.SetEnd(end);
            StripLineEnds(m_firstResponseText);
        }
    }

    // While this condition holds, a failed ordinary request starts test -2, a failed -2 starts
    // test -3, and a failed -3 stops the run.
    if (!IsWindingDown() && m_waitingFirstResponse && !Net().HasSentRequest() && status == RS_CONNECT_FAILED) {
        if (tag == -3) {
            m_stoppedByLimit = 1;
            PostAbort();
            return true;
        }
        if (tag == -2) {
            StartConnectivityTest(-3);
            return true;
        }
        StartConnectivityTest(-2);
    }
    if (tag == -2 || tag == -3)
        return true;
    // A transfer that Abort cut short tells nothing of the connection: the run still waits.
    if (status != RS_ABORTED)
        m_waitingFirstResponse = 0;

    if (tag == -1) {
        const int host = m_db.Hosts().Find(CBuf(conn.m_url.GetHost()).GetText());
        // Released before the status is looked at: a robots file that failed must free its server
        // too, or RobotsHold would keep that server's addresses waiting.
        if (host >= 0)
            m_robotsPending.erase(static_cast<WORD>(host));
        if (!IsSuccess(status))
            return true;
        ParseRobotsTxt(conn.m_body);
        if (host < 0)
            return false;
        CBufArray& robots = m_db.RobotsTexts();
        // The texts are indexed by host number, so servers without one get an empty entry.
        while (robots.GetCount() <= host)
            robots.Add(CBuf());
        robots[host] = conn.m_body;
        return true;
    }

    CAddrRec* rec = m_db.GetRecord(tag);
    if (!rec)
        return false;

    // A map's answers end here. Its AF_QUEUED flag stays set until CountProbeAnswer has seen the
    // last cell, since one answer does not finish the map.
    if (rec->GetLinkKind() == LINK_SERVER_MAP && m_settings.GetFlag(PS_EXPLORE_IMAGE_MAPS)) {
        if (conn.m_url.GetFile().FindChar('?') >= 0 && m_probeCellsLeft > 0)
            ProcessProbeAnswer(conn, *rec);
        return true;
    }

    // Cleared before the retry check, so that whatever QueueAddress sets on a requeued record is
    // not undone.
    rec->SetFlag(AF_QUEUED, false);
    if (RetryIfDue(conn, *rec))
        return true;

    // The code goes to the session status in any case; keepStatus decides whether the record's
    // lasting status changes as well. A broken transfer (723) therefore leaves the status of an
    // earlier good copy alone.
    WORD code = status;
    bool keepStatus = false;
    // The announced length is preferred, because a transfer refused for its size may have stopped
    // early; without one, the received bytes stand in.
    const DWORD answered = conn.m_contentLength.load() ? conn.m_contentLength.load() : conn.m_received.load();
    switch (status) {
    case RS_TOO_LARGE:
    case RS_ABOVE_MAX_SIZE:
        code = 716;
        rec->SetSize(static_cast<LONG>(answered));
        break;
    case RS_BELOW_MIN_SIZE:
        code = 717;
        rec->SetSize(static_cast<LONG>(answered));
        break;
    case RS_NOT_HTML:
        code = rec->HasFlag(AF_NAME_ONLY) ? 200 : 701;
        break;
    case RS_DUPLICATE:
        code = 722;
        break;
    case RS_ABORTED:
    case RS_RECEIVE_FAILED:
    case RS_TIMED_OUT:
    case RS_CONNECT_FAILED:
    case RS_NO_REPLY:
        code = 723;
        keepStatus = true;
        break;
    case RS_TOO_OLD:
        code = 725;
        break;
    case RS_TOO_NEW:
        code = 726;
        break;
    case RS_BAD_REDIRECT:
    case RS_REDIRECT_LOOP:
        code = 728;
        break;
    default:
        // Relies on the order of the RS_ constants: a status above RS_REDIRECT_LOOP that has no
        // case here leaves the record's status as it was.
        keepStatus = status > RS_REDIRECT_LOOP;
        break;
    }
    SetSessionStatus(*rec, code);
    // With 723 there was no full answer, so size and times keep describing the last one.
    if (code != 723) {
        ++m_requestCount;
        if (conn.m_contentLength.load())
            rec->SetSize(static_cast<LONG>(conn.m_contentLength.load()));
        rec->SetRetrievalTime(static_cast<DWORD>(conn.m_requestTime.GetTime()));
        if (conn.m_lastModified.GetTime())
            rec->SetServerTime(static_cast<DWORD>(conn.m_lastModified.GetTime()));
        rec->SetTransferTime(static_cast<WORD>(conn.m_elapsed));
    }

    // Read before the status and flags change, so that OnAddressChanged at the end receives the
    // mode from before this result.
    const int previousMode = rec->GetLinkModeCache();
    // Not modified means the earlier copy still holds, so the record keeps its success status and
    // only the session status shows 304.
    if (status == 304)
        keepStatus = true;
    if (!keepStatus)
        SetStatus(*rec, code);

    ParseSetCookie(conn.m_header, conn.m_url, m_cookieJar);

    // The target is queued as if the referring page had linked to it, with the same link kind. A
    // target that was not recorded, or that is this same address, is stored as ADDR_NONE, which
    // keeps a record from pointing at itself.
    if (status >= 300 && status <= 399 && status != 304 && conn.m_redirect.GetScheme() != SCHEME_UNKNOWN) {
        CLinkInfo link;
        link.address = conn.m_redirect;
        link.kind = rec->GetLinkKind();
        const CAddrRec* referrer = rec->GetReferrer();
        const LONG page = referrer ? referrer->GetIndex() : tag;
        AddFoundLink(link, page);
        rec = m_db.GetRecord(tag); // the table may have moved
        const int target = m_db.Find(link.address);
        rec->SetRedirectIndex(target < 0 || target == tag ? ADDR_NONE : static_cast<WORD>(target));
        rec->SetStatus(status);
        rec->SetTypeNumber(0);
    }

    const bool isPage = conn.CheckHtml();
    bool scan = false;
    const bool requested = rec->HasFlag(AF_REQUESTED);
    // The HTML body of a server error such as 404 is not scanned; statuses above 600 are let
    // through.
    if (isPage && (IsSuccess(status) || status > 600)) {
        rec->SetSize(static_cast<LONG>(conn.m_received));
        rec->SetTypeNumber(1);
        ShowInTree(*rec, true, true);
        // Pages marked 718 or 724 here are still scanned, because scan is set after both checks.
        if (!requested && m_settings.Raw()[PS_KEYWORDS.offset] != 0 && !MatchesKeywords(conn.m_body)) {
            rec->SetFlag(AF_NO_KEYWORDS, true);
            SetStatus(*rec, 718);
            SetSessionStatus(*rec, 718);
        }
        if (rec->HasFlag(AF_REFUSED_TYPE | AF_NAME_ONLY) && !m_settings.GetFlag(PS_ALWAYS_SAVE_HTML) && !requested) {
            SetStatus(*rec, 724);
            SetSessionStatus(*rec, 724);
        }
        m_settings.SetNumber(PS_PAGES_READ, m_settings.GetNumber(PS_PAGES_READ) + 1);
        scan = true;
    }
    if (rec->HasFlag(AF_NAME_ONLY) && !keepStatus) {
        // A zero retrieval time makes WriteReport leave both time columns blank.
        rec->SetRetrievalTime(0);
        rec->SetServerTime(0);
    }
    if (!isPage && !conn.m_contentType.IsEmpty() && rec->GetChildren() == 0) {
        // An address that used to be a page leaves the tree while its type number still says so;
        // SetContentType comes after.
        if (rec->GetTypeNumber() == 1)
            RemoveFromTree(*rec);
        SetContentType(*rec, conn.m_contentType.GetText());
    }
    if (IsSuccess(status)) {
        rec->SetSize(static_cast<LONG>(conn.m_received));
        DWORD minSize = 0, maxSize = 0;
        // Empty files and refused types stay out of the list, except HTML pages when all HTML is
        // to be saved.
        if ((conn.m_received != 0 && CheckTypeAndSize(*rec, minSize, maxSize) != 701) ||
            (m_settings.GetFlag(PS_ALWAYS_SAVE_HTML) && rec->GetTypeNumber() == 1))
            ShowInFileList(*rec);
        ++m_successCount;
        m_settings.SetNumber(PS_FILES_RETRIEVED, m_settings.GetNumber(PS_FILES_RETRIEVED) + 1);
        if (m_host)
            m_host->CountRetrievedFile();
    }
    if (scan) {
        const bool success = IsSuccess(status);
        MarkScannedInRun(static_cast<DWORD>(tag));
        // Counted and entered before the start, then taken back if it fails, since OnScanFinished
        // lowers the count only for scans that ran.
        ++m_activeScanCount;
        m_scanning.insert(static_cast<DWORD>(tag));
        const HWND window = GetRunWindow() ? GetRunWindow() : LocalScanWindow();
        if (!StartHtmlScanThread(conn.m_body, CNotifyTarget(WM_SCAN_LINKS, window), rec->GetUrl(), tag,
                                 m_settings.GetFlag(PS_LOCALIZE_ALL) && success, false, success,
                                 !m_settings.GetFlag(PS_SCRIPTS_OFF), m_settings.GetFlag(PS_REPLICATE_DIRS) ? 1 : 0)) {
            --m_activeScanCount;
            m_scanning.erase(static_cast<DWORD>(tag));
        }
    } else if (IsSuccess(status)) {
        DWORD minSize = 0, maxSize = 0;
        // The class file is explored first: the store takes the body over.
        const BYTE kind = rec->GetLinkKind();
        if ((kind == LINK_APPLET_CODE || kind == 12 || kind == LINK_APPLET_RESOURCE2) && m_settings.GetFlag(PS_APPLETS))
            ExploreClassFile(conn.m_body, *rec);
        // Exploring the class file can add links and move the record table, so the old pointer may
        // be stale.
        rec = m_db.GetRecord(tag);
        if (!rec->HasFlag(AF_NAME_ONLY) && conn.m_received != 0 &&
            (!conn.m_noHeader || CheckTypeAndSize(*rec, minSize, maxSize) != 701))
            StoreDuringRun(conn.m_body, *rec, false, conn.m_spillPath.IsEmpty() ? nullptr : conn.m_spillPath.GetText());
    }
    rec = m_db.GetRecord(tag);
    // These flags apply to a single request; left set, they would steer the next one for this
    // address as well.
    rec->SetFlags(rec->GetFlags() & ~(AF_DELETED | AF_NAME_ONLY | AF_UPDATE_ONLY | AF_REQUESTED | AF_REFUSED_TYPE));
    OnAddressChanged(*rec, previousMode);
    return true;
}

// Returns true when the record was queued again. ProcessResult then stops, so the failed try
// leaves no session status. With 3 retries allowed, a stored count of 2 becomes 3 and queues once
// more; the next failure finds 3 and is processed as final.
bool CQuarnDoc::RetryIfDue(CConnection& conn, CAddrRec& rec)
{
    const WORD status = conn.m_status;
    const DWORD length = conn.m_contentLength.load();
    DWORD allowed = 0;
    // A success that delivered fewer bytes than announced, say 3000 of 5000, is treated as
    // incomplete.
    if (IsSuccess(status) && length != 0 && conn.m_received < length)
        allowed = m_settings.GetNumber(PS_RETRIES_INCOMPLETE);
    else if (status == 503 || status == 408)
        allowed = m_settings.GetNumber(PS_RETRIES_DENIED);
    else if (status == RS_RECEIVE_FAILED || status == RS_NO_REPLY)
        allowed = m_settings.GetNumber(PS_RETRIES_INCOMPLETE);
    else
        return false;
    // The count has four bits: a setting above 15 would retry for ever.
    const DWORD retries = (rec.GetFlags() & AF_RETRY_MASK) >> AF_RETRY_SHIFT;
    if (retries >= allowed || retries >= 15)
        return false;
    rec.SetFlags((rec.GetFlags() & ~AF_RETRY_MASK) | ((retries + 1) << AF_RETRY_SHIFT));
    QueueAddress(rec, true);
    return true;
}

// A redirect to somewhere other than the map's page gives the cell that target. StartProbe allows
// one byte at most, so a direct answer arrives as RS_ABOVE_MAX_SIZE: if its length differs from
// the page's, the cell gets the probe address itself. Anything else, including an answer as long
// as the page, leaves the cell without a link.
bool CQuarnDoc::ProcessProbeAnswer(CConnection& conn, CAddrRec& map)
{
    const WORD status = conn.m_status;
    const CAddrRec* page = map.GetReferrer();
    const int column = conn.m_probeX;
    const int row = conn.m_probeY;
    if (status >= 300 && status <= 399 && status != 304 && conn.m_redirect.GetScheme() != SCHEME_UNKNOWN &&
        !(page && conn.m_redirect.GetText().Equals(page->GetUrlText().GetText()))) {
        SetMapProbeCellText(m_probeGrid, column, row, conn.m_redirect.GetText().GetText());
    } else if (status == RS_ABOVE_MAX_SIZE && page &&
               conn.m_contentLength.load() != static_cast<DWORD>(page->GetSize())) {
        SetMapProbeCellText(m_probeGrid, column, row, conn.m_url.GetText().GetText());
    } else {
        SetMapProbeCellText(m_probeGrid, column, row, nullptr);
    }
    CountProbeAnswer(map.GetIndex());
    return true;
}

// Called for each answer and for each probe StartProbe could not start. Only the call that brings
// the count to zero builds the map and marks it done; later ones return at once.
void CQuarnDoc::CountProbeAnswer(int mapIndex)
{
    if (m_probeCellsLeft <= 0)
        return;
    if (--m_probeCellsLeft > 0)
        return;
    CAddrRec* map = m_db.GetRecord(mapIndex);
    if (!map)
        return;
    const int previousMode = map->GetLinkModeCache();
    BuildClientMap(mapIndex);
    map = m_db.GetRecord(mapIndex);
    map->SetStatus(200);
    map->SetFlag(AF_QUEUED, false);
    m_probeMap = -1;
    OnAddressChanged(*map, previousMode);
}

void CQuarnDoc::BuildClientMap(int index)
{
    CAddrRec* map = m_db.GetRecord(index);
    if (!map || map->GetLinkKind() != LINK_SERVER_MAP)
        return;
    CAddrRec* page = map->GetReferrer();
    if (!page || page == map || !page->IsHtmlPage())
        return;
    // Index and address are copied because AddFoundLink may move the table and leave the page
    // pointer dangling.
    const int pageIndex = page->GetIndex();
    const CUrl pageUrl = page->GetUrl();
    CBuf areas;
    CBufArray targets;
    BuildClientMapAreas(m_probeGrid, ProbeStepOf(m_settings), areas, targets);
    for (int i = 0; i < targets.GetCount(); ++i) {
        CLinkInfo link;
        link.address = CUrl(targets[i].GetText(), pageUrl, false);
        link.kind = LINK_HREF;
        if (link.address.GetScheme() != SCHEME_UNKNOWN)
            AddFoundLink(link, pageIndex);
    }
    map = m_db.GetRecord(index);
    SetMapText(*map, areas);
}

// Map texts lie one after another in a single buffer, each ended by a zero byte, and a map record
// uses its redirect index as the number of its text.
void CQuarnDoc::SetMapText(CAddrRec& map, const CBuf& text)
{
    CBuf& texts = m_db.MapTexts();
    const int count = texts.CountStrings();
    const WORD n = map.GetRedirectIndex();
    CBuf clean(text);
    clean.GetText();
    // Measured to the first zero byte: a zero inside the text would split it in two and shift the
    // numbers of those after it.
    const int length = static_cast<int>(std::strlen(clean.GetData() ? clean.GetData() : ""));
    if (n != ADDR_NONE && n < count) {
        char* at = texts.GetNthString(n);
        const int offset = static_cast<int>(at - texts.GetData());
        const int old = static_cast<int>(std::strlen(at));
        // The old text goes but its closing zero stays, so replacing a text leaves the other
        // numbers valid.
        texts.Erase(offset, old);
        CBuf inserted(clean.GetData(), length);
        texts.InsertBuf(inserted, offset);
        return;
    }
    // ADDR_NONE means no text, so it can't be used as a number.
    if (count >= ADDR_NONE)
        return;
    if (!texts.IsEmpty() && texts[texts.GetLength() - 1] != 0)
        texts.AppendBytes("", 1);
    texts.AppendBytes(clean.GetData(), length);
    texts.AppendBytes("", 1);
    // The new text is the last one: with 4 texts before, the count is now 5 and its number 4.
    map.SetRedirectIndex(static_cast<WORD>(texts.CountStrings() - 1));
}

// Links found in a class file are recorded under the page that uses it, not under the class file,
// so without an HTML page as referrer nothing is searched.
void CQuarnDoc::ExploreClassFile(const CBuf& bytes, CAddrRec& rec)
{
    CAddrRec* page = rec.GetReferrer();
    if (!page || page == &rec || !page->IsHtmlPage())
        return;
    const LONG pageIndex = page->GetIndex();
    CGrowArray<CUrl, GROW_CONSTRUCTED> links;
    FindClassFileLinks(bytes, rec.GetUrl(), links);
    for (int i = 0; i < links.GetCount(); ++i) {
        CLinkInfo link;
        link.address = links[i];
        link.kind = LINK_APPLET_CODE;
        AddFoundLink(link, pageIndex);
    }
}

bool CQuarnDoc::OnScanFinished(CHtmlScanner& scan)
{
    // With no scan outstanding the message is ignored, which keeps the count from dropping below
    // zero.
    if (m_activeScanCount == 0)
        return false;
    --m_activeScanCount;
    m_scanning.erase(static_cast<DWORD>(scan.GetPageIndex()));
    // The scan is already counted off by now, so a page that is not to be stored, or whose record
    // is gone, does not hold up the run.
    if (!scan.IsStore())
        return true;
    CAddrRec* rec = m_db.GetRecord(scan.GetPageIndex());
    if (!rec)
        return false;
    StoreDuringRun(scan.GetPage(), *rec, scan.IsRelink(), nullptr);
    return true;
}
