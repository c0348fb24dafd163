// The queues of a run and the requests made from them: queueing and removing records, the next
// request with the per-server politeness rules, image-map probes, local-drive reads, and the
// robots-file request of each newly met server.
#include <cstring>
#include <unordered_map>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "core/net/cookie.h"
#include "core/page/imagemap.h"
#include "core/page/linkinfo.h"
#include "project/dialup.h"
#include "project/quarndoc.h"
#include "project/runstrings.h"
#include "project/runtarget.h"
#include "project/store.h"

namespace
{

bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

// The probe step of the image-map grid, kept where a grid of at least one cell each way fits.
int ProbeStep(const CProjectSettings& settings)
{
    int step = static_cast<int>(settings.GetNumber(PS_PROBE_STEP));
    return step < 2 ? 2 : (step > 480 ? 480 : step);
}

// The address a request goes to: no user name or password of the address travels in it (they
// would reach the Host line, and a Referer or a stored page after it).
CUrl RequestAddress(const CAddrRec& rec)
{
    CUrl url = rec.GetUrl();
    url.StripUserInfo();
    return url;
}

} // namespace

// ---- The queues ----

bool CQuarnDoc::DequeueAddress(DWORD index, bool primary)
{
    if (!IsRunning())
        return false;
    CRunQueue& queue = primary ? m_primaryQueue : m_secondaryQueue;
    const int position = queue.Find(index);
    CAddrRec* rec = m_db.GetRecord(static_cast<int>(index));
    if (position < 0 || !rec)
        return false;
    queue.RemoveAt(position);
    const int previousMode = static_cast<int>((rec->GetFlags() & AF_LINK_MODE_MASK) >> AF_LINK_MODE_SHIFT);
    rec->SetFlags(rec->GetFlags() & ~(AF_QUEUED | AF_REFUSED_TYPE | AF_REQUESTED | AF_NAME_ONLY | AF_UPDATE_ONLY));
    OnAddressChanged(*rec, previousMode);
    return true;
}

CAddrRec* CQuarnDoc::GetQueuedRecord(int position)
{
    if (position < 0 || position >= m_primaryQueue.GetCount())
        return m_db.GetRecord(0);
    CAddrRec* rec = m_db.GetRecord(static_cast<int>(m_primaryQueue[position]));
    return rec ? rec : m_db.GetRecord(0);
}

CBuf CQuarnDoc::GetQueuedHost(int position)
{
    CAddrRec* rec = GetQueuedRecord(position);
    if (!rec || !m_db.Hosts().IsValid(rec->GetHostNumber()))
        return CBuf();
    return CBuf(rec->GetHost());
}

// ---- The next request ----

void CQuarnDoc::StartNextRequest()
{
    if (!IsRunning() || (m_primaryQueue.IsEmpty() && m_probeX == 0))
        return;
    if (m_probeX != 0 && m_probeY != 0) {
        StartProbe();
        return;
    }

    const int count = m_primaryQueue.GetCount();
    int position = count - 1;
    if (m_settings.GetFlag(PS_DOMAIN_DISPERSED) && count > 1)
        position = PickQueuePosition();

    CAddrRec* rec = m_db.GetRecord(static_cast<int>(m_primaryQueue[position]));
    if (!rec) {
        m_primaryQueue.RemoveAt(position);
        return;
    }
    const bool sameHost = !m_lastRequestHost.IsEmpty() && m_lastRequestHost.Equals(rec->GetHost());
    if (sameHost && (Net().CountActive(false) >= 2 || m_settings.GetNumber(PS_WAIT_ALL_SERVERS) != 0)) {
        const DWORD waitMs = m_settings.GetNumber(PS_SERVER_WAIT) * 1000u;
        const DWORD waited = Clock().TickMs() - m_lastRequestTick;
        if (waited < waitMs) {
            if (waited > 2000 && m_host)
                m_host->SetStatusText(QuarnString(IDS_DELAYING_REQUESTS));
            return;
        }
    }
    if (!rec->IsEnabled() && !rec->HasFlag(AF_REQUESTED)) {
        DequeueAddress(m_primaryQueue[position], true);
        return;
    }
    const BYTE scheme = rec->GetScheme();
    if (scheme != SCHEME_DRIVE && RobotsHold(*rec, position))
        return;
    if (scheme != SCHEME_DRIVE) {
        if (Net().HasSentRequest())
            m_waitingFirstResponse = 0;
        if (m_waitingFirstResponse)
            return;
        const bool gateSet = !Net().HasSentRequest();
        if (gateSet)
            m_waitingFirstResponse = 1;
        if (g_bDialerAvailable && m_host) {
            const CDialupSettings dial = m_host->GetDialupSettings();
            if (dial.use && dial.autoReconnect && !DialerIsConnectedByName(dial.entry)) {
                const DWORD index = m_primaryQueue[position];
                if (!m_host->Reconnect()) {
                    PostAbort();
                    m_stopDialup = 1;
                    m_stoppedByLimit = 1;
                    m_host->ShowRunMessage(QuarnString(IDS_CONNECTION_SEVERED), true, false, 1);
                    return;
                }
                // Reconnecting handled messages: found links may have moved the queue and the record
                // table, and the run may have been stopped. The chosen address is looked up again.
                position = IsRunning() ? m_primaryQueue.Find(index) : -1;
                rec = position >= 0 ? m_db.GetRecord(static_cast<int>(index)) : nullptr;
                if (!rec) {
                    if (gateSet)
                        m_waitingFirstResponse = 0;
                    return;
                }
            }
        }
    }

    if (scheme == SCHEME_DRIVE) {
        m_primaryQueue.RemoveAt(position);
        ReadLocalFile(*rec);
        return;
    }
    if (scheme == SCHEME_HTTP || scheme == SCHEME_FTP || scheme == SCHEME_HTTPS) {
        m_lastRequestTick = Clock().TickMs();
        if (rec->GetLinkKind() == LINK_SERVER_MAP) {
            if (m_probeCellsLeft > 0)
                return; // the map waits in the queue until the map being probed is done
            m_primaryQueue.RemoveAt(position);
            BeginProbing(*rec);
            return;
        }
        m_primaryQueue.RemoveAt(position);
        StartRecordRequest(*rec);
        return;
    }
    m_primaryQueue.RemoveAt(position);
}

bool CQuarnDoc::RobotsHold(CAddrRec& rec, int position)
{
    if (!m_settings.GetFlag(PS_OBEY_ROBOTS) || rec.HasFlag(AF_REQUESTED))
        return false;
    // The server's robots file is on its way: its addresses wait for it.
    if (m_robotsPending.count(rec.GetHostNumber()))
        return true;
    // An address found before the robots file came is judged by its lines now.
    if (!rec.IsEmbedded() && rec.GetLinkKind() != LINK_SRC && rec.IsRobotsExcluded()) {
        SetStatus(rec, 715);
        DequeueAddress(m_primaryQueue[position], true);
        return true;
    }
    return false;
}

int CQuarnDoc::PickQueuePosition()
{
    const int last = m_primaryQueue.GetCount() - 1;
    const int lastHost = m_lastRequestHost.IsEmpty() ? -1 : m_db.Hosts().Find(m_lastRequestHost.GetText());
    std::unordered_map<WORD, bool> busy;
    auto skipped = [&](WORD host) {
        if (host == lastHost)
            return true;
        auto it = busy.find(host);
        if (it != busy.end())
            return it->second;
        bool b = m_db.Hosts().IsValid(host) && Net().IsHostBusy(m_db.Hosts().Get(host));
        busy.emplace(host, b);
        return b;
    };
    // The walk skips the last server used and busy servers, and never looks at position 0. When
    // every entry after position 0 belongs to a skipped server (a site of one server always), it
    // ends with the last entry: found from the queue's counts, without walking.
    const WORD frontKey = m_primaryQueue.KeyAt(0);
    bool someTaken = false;
    for (const auto& entry : m_primaryQueue.Keys()) {
        const int beyondFront = entry.second - (entry.first == frontKey ? 1 : 0);
        if (beyondFront > 0 && !skipped(entry.first)) {
            someTaken = true;
            break;
        }
    }
    if (!someTaken)
        return last;
    for (int i = last; i >= 1; --i)
        if (!skipped(m_primaryQueue.KeyAt(i)))
            return i;
    return last;
}

void CQuarnDoc::StartRecordRequest(CAddrRec& rec)
{
    CRunRequest r;
    r.url = RequestAddress(rec);
    r.serverAddr = rec.GetServerAddress();
    r.ownerWnd = GetRunWindow();
    r.slot = -1;
    r.tag = rec.GetIndex();
    const bool requested = rec.HasFlag(AF_REQUESTED);
    r.htmlOnly = rec.HasFlag(AF_REFUSED_TYPE | AF_NAME_ONLY) && !requested;
    r.referer = GetRequestReferer(rec).GetText();
    r.userAgent = m_settings.GetUserAgent();
    if (IsSuccess(rec.GetStatus()) && !(requested && !rec.HasFlag(AF_UPDATE_ONLY)))
        r.modifiedSince = CTime(static_cast<int64_t>(rec.GetServerTime()));
    if (!requested)
        CheckTypeAndSize(rec, r.minSize, r.maxSize);
    CredentialsFor(rec, r.url, r.account, r.password);
    r.notBefore = CTime(static_cast<int64_t>(m_settings.GetNumber(PS_MODIFIED_AFTER)));
    r.notAfter = CTime(static_cast<int64_t>(m_settings.GetNumber(PS_MODIFIED_BEFORE)));
    if (rec.IsEmbedded()) {
        const CAddrRec* page = rec.GetReferrer();
        if (page && page != &rec && (IsSuccess(page->GetStatus()) || page->HasFlag(AF_QUEUED)))
            r.notBefore = r.notAfter = CTime();
    }
    r.post = rec.HasFlag(AF_POST);
    if (!m_settings.GetFlag(PS_COOKIES_OFF)) {
        CBuf cookie = BuildCookieHeader(r.url, m_cookieJar);
        if (!cookie.IsEmpty()) {
            r.extraHeaders.Append("Cookie: ");
            r.extraHeaders.AppendBuf(cookie);
        }
    }
    r.spillFolder.Append(GetProjectFolder());
    r.spillFolder.Append("kvdtmp");
    r.memoryLimit = 65536;
    m_lastRequestHost.Assign(rec.GetHost());
    StartRunRequest(r);
}

bool CQuarnDoc::StartRunRequest(const CRunRequest& request)
{
    if (!m_runTarget || !Net().Start(request))
        return false;
    m_runTarget->OnConnectionStarted();
    return true;
}

void CQuarnDoc::CredentialsFor(const CAddrRec& rec, const CUrl& url, CString& account, CString& password)
{
    account.Empty();
    password.Empty();
    const CStartAddr* start = rec.GetStartAddr();
    if (!start || !*start->GetAccount())
        return;
    const CAddrRec* startRec = m_db.GetRecord(static_cast<int>(start->GetAddressIndex()));
    if (!startRec)
        return;
    // The account of a starting address is for its own server only: same scheme, server and port.
    CUrl own = startRec->GetUrl();
    own.StripUserInfo();
    if (own.GetScheme() != url.GetScheme() || own.GetPort() != url.GetPort() ||
        !CBuf(own.GetHost()).Equals(CBuf(url.GetHost()).GetText()))
        return;
    account = start->GetAccount();
    password = start->GetPassword();
}

// ---- Image maps ----

void CQuarnDoc::BeginProbing(CAddrRec& rec)
{
    const int step = ProbeStep(m_settings);
    const int columns = GetMapProbeColumns(step);
    const int rows = GetMapProbeRows(step);
    int x = 0, y = 0;
    if (!FirstMapProbePoint(x, y, step)) {
        EndProbing();
        return;
    }
    m_probeX = x;
    m_probeY = y;
    m_probeRecord = rec.GetIndex();
    m_probeMap = m_probeRecord;
    m_probeCellsLeft = columns * rows;
    RebuildMapProbeGrid(m_probeGrid, columns, rows);
}

void CQuarnDoc::StartProbe()
{
    CAddrRec* map = m_db.GetRecord(m_probeRecord);
    if (!map) {
        EndProbing();
        return;
    }
    const int step = ProbeStep(m_settings);
    CRunRequest r;
    CUrl base = RequestAddress(*map);
    r.url = MakeMapProbeAddress(base, m_probeX, m_probeY);
    r.serverAddr = map->GetServerAddress();
    r.ownerWnd = GetRunWindow();
    r.slot = -1;
    r.tag = m_probeRecord;
    r.referer = GetRequestReferer(*map).GetText();
    r.userAgent = m_settings.GetUserAgent();
    r.minSize = 0;
    r.maxSize = 1;
    CredentialsFor(*map, r.url, r.account, r.password);
    r.probeX = GetMapProbeCell(m_probeX, step);
    r.probeY = GetMapProbeCell(m_probeY, step);
    // A probe that cannot start is counted off here, or the map would wait for an answer that
    // never comes and the run would not end.
    if (!StartRunRequest(r))
        CountProbeAnswer(m_probeRecord);
    int x = m_probeX, y = m_probeY;
    if (NextMapProbePoint(x, y, step)) {
        m_probeX = x;
        m_probeY = y;
    } else {
        // Every cell asked: the answers still to come finish the map (the cell count stays).
        m_probeX = 0;
        m_probeY = 0;
    }
}

// ---- Local drives ----

void CQuarnDoc::ReadLocalFile(CAddrRec& rec)
{
    const int index = rec.GetIndex();
    CConnectionRequest request;
    request.url = rec.GetUrl();
    request.ownerWnd = GetRunWindow();
    request.slot = 65535;
    request.tag = index;
    CConnection conn(request, CProxySettings(), nullptr);
    CLocalRead read = ReadLocalDriveAddress(rec);
    conn.m_status = read.status;
    conn.m_requestTime = read.requestTime;
    conn.m_lastModified = read.lastModified;
    conn.m_body.Attach(read.body);
    conn.m_body.GetText();
    conn.m_contentLength = static_cast<DWORD>(conn.m_body.GetLength());
    conn.m_received = static_cast<DWORD>(conn.m_body.GetLength());
    ProcessResult(conn);
}

// ---- Servers met ----

bool CQuarnDoc::OnServerRecorded(CConnection& conn)
{
    // Robots files and connectivity probes name no record: they record nothing and ask for no
    // robots file of their own.
    CAddrRec* rec = conn.m_tag >= 0 ? m_db.GetRecord(conn.m_tag) : nullptr;
    if (!rec)
        return false;
    CGrowArray<DWORD>& addresses = m_db.ServerAddrs();
    const int host = rec->GetHostNumber();
    while (addresses.GetCount() <= host)
        addresses.Add(0);
    // Several requests to a new server may be under way at once; its robots file is asked for
    // once, when the first of them reports the server.
    const bool first = addresses[host] == 0;
    addresses[host] = conn.m_serverAddr;
    const UrlScheme scheme = conn.m_url.GetScheme();
    if (!first || !m_settings.GetFlag(PS_OBEY_ROBOTS) || (scheme != SCHEME_HTTP && scheme != SCHEME_HTTPS))
        return true;
    CRunRequest r;
    r.url = CUrl(SCHEME_HTTP, rec->GetPort(), rec->GetHost(), "/", "robots.txt");
    r.url.StripUserInfo();
    r.serverAddr = conn.m_serverAddr;
    r.ownerWnd = GetRunWindow();
    r.slot = ROBOTS_SLOT;
    r.tag = -1;
    if (StartRunRequest(r))
        m_robotsPending.insert(static_cast<WORD>(host));
    return true;
}
