// The HTTP/1.0 client of a connection: the request, the response header with the request's
// limits, and the body, kept in memory or spilled to a temporary file past the memory limit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/base/checksum.h"
#include "core/base/fileutil.h"
#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "platform/ascii.h"

namespace
{

// The end of a header is looked for only within this many bytes from the start of the reply.
constexpr int kHeaderWindow = 8192;
constexpr DWORD kTooLarge = 2147483647u;

// Position of text wholly inside the first window bytes of data; -1 when absent. Looked for from
// each place its first byte occurs, since a reply is read after every piece that arrives.
int FindWithin(const CBuf& data, const char* text, int window)
{
    const size_t n = std::strlen(text);
    const size_t len = static_cast<size_t>(data.GetLength() < window ? data.GetLength() : window);
    if (n == 0 || len < n)
        return -1;
    const char* begin = data.GetData();
    const char* last = begin + (len - n); // the last place a match can start
    for (const char* p = begin; p <= last;) {
        p = static_cast<const char*>(std::memchr(p, text[0], static_cast<size_t>(last - p) + 1));
        if (!p)
            return -1;
        if (std::memcmp(p, text, n) == 0)
            return static_cast<int>(p - begin);
        ++p;
    }
    return -1;
}

// Appends the text without any CR, LF or NUL, so that a value stays on its header line.
void AppendValue(CBuf& out, const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] != '\r' && text[i] != '\n' && text[i] != '\0')
            out.AppendBytes(text + i, 1);
}

void AppendLine(CBuf& out, const char* name, const char* value)
{
    out.Append(name);
    AppendValue(out, value, static_cast<int>(std::strlen(value)));
    out.Append("\r\n");
}

// The extra lines one by one, each ended by CR LF: line breaks of any kind separate them, empty
// lines are dropped (one would end the header early) and NUL bytes go.
void AppendExtraLines(CBuf& out, const CBuf& extra)
{
    int i = 0;
    const int n = extra.GetLength();
    while (i < n) {
        int start = i;
        while (i < n && extra[i] != '\r' && extra[i] != '\n')
            ++i;
        if (i > start) {
            AppendValue(out, extra.GetData() + start, i - start);
            out.Append("\r\n");
        }
        while (i < n && (extra[i] == '\r' || extra[i] == '\n'))
            ++i;
    }
}

// Every byte below 0x21, and 0x7F, goes as %XX: the target is one blank-free token.
CBuf EncodeTarget(const CBuf& target)
{
    CBuf out;
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < target.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(target[i]);
        if (c < 0x21 || c == 0x7F) {
            char esc[3] = {'%', kHex[c >> 4], kHex[c & 15]};
            out.AppendBytes(esc, 3);
        } else {
            out.AppendBytes(&target[i], 1);
        }
    }
    return out;
}

// The number at the start of a header value: an optional sign and digits, kept as the 32-bit
// pattern of its value (so "-1" reads as 0xFFFFFFFF); saturated past 32 bits. False when the
// value holds no digit.
bool ReadLength(const CBuf& value, DWORD* result)
{
    int i = 0;
    bool negative = false;
    if (i < value.GetLength() && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    if (i >= value.GetLength() || !IsDigit(static_cast<unsigned char>(value[i])))
        return false;
    unsigned long long n = 0;
    while (i < value.GetLength() && IsDigit(static_cast<unsigned char>(value[i]))) {
        n = n * 10 + static_cast<unsigned>(value[i++] - '0');
        if (n > 0xFFFFFFFFull)
            n = 0x100000000ull;
    }
    if (n > 0xFFFFFFFFull)
        *result = negative ? 0x80000000u : 0xFFFFFFFFu;
    else
        *result = negative ? static_cast<DWORD>(0u - static_cast<DWORD>(n)) : static_cast<DWORD>(n);
    return true;
}

// The status in the second blank-separated word of the header; 0 when there is none.
WORD ReadStatus(const CBuf& header)
{
    int i = 0;
    const int n = header.GetLength();
    while (i < n && header[i] != ' ' && header[i] != '\r' && header[i] != '\n')
        ++i;
    while (i < n && header[i] == ' ')
        ++i;
    unsigned status = 0;
    while (i < n && IsDigit(static_cast<unsigned char>(header[i])) && status <= 0xFFFF)
        status = status * 10 + static_cast<unsigned>(header[i++] - '0');
    return static_cast<WORD>(status > 0xFFFF ? 0xFFFF : status);
}

CBuf HeaderValue(const CBuf& header, const char* name)
{
    return header.GetValueAfter(name, 0, -1, true, true);
}

bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

CBuf MakeBasicCredentials(const char* account, const char* password)
{
    CBuf pair(account ? account : "");
    pair.Append(":");
    pair.Append(password ? password : "");
    Base64Encode(pair);
    pair.ReplaceAll("\r\n", ""); // one token, however long the pair
    return pair;
}

bool CConnection::OverHttp() const
{
    return m_url.GetScheme() == SCHEME_HTTP || m_proxy.useProxy;
}

bool CConnection::IsXml() const
{
    return m_contentType.Equals("text/xml") || m_body.StartsWithNoCase("<xml");
}

bool CConnection::CheckHtml()
{
    bool accept;
    if (m_contentType.IsEmpty() || m_contentType.Equals("text/plain")) {
        accept = m_body.StartsWithNoCase("<html>");
        if (!accept && m_body.FindChar('<', 0, 1024) >= 0 && m_body.FindChar('>', 0, 1024) >= 0 && m_body.IsText(true))
            accept = true;
        if (accept)
            m_contentType.Assign("text/html");
    } else {
        accept = m_contentType.StartsWithNoCase("text/html") || IsXml();
    }
    if (accept) {
        // Pages are scanned next: they always stay whole in memory.
        m_memoryLimit = 0;
        m_spillFolder.Empty();
    }
    return accept;
}

bool CConnection::SendRequest()
{
    if (m_serverReportDue)
        ReportServerAndRequest();
    else
        SetState(CONN_REQUESTING, true);
    if (m_manager)
        m_manager->m_requestSent = true;
    if (m_url.GetPath().IsEmpty())
        return false;
    const bool viaProxy = m_proxy.useProxy;
    if (m_url.GetScheme() == SCHEME_FTP && !viaProxy)
        return FtpRetrieve();

    CBuf request(4096);
    request.Append(m_post ? "POST " : "GET ");
    CBuf target = EncodeTarget(viaProxy ? m_url.GetEncodedText() : m_url.GetRequestTarget());
    request.AppendBuf(target);
    request.Append(" HTTP/1.0\r\n");
    request.Append("Connection: Keep-Alive\r\n");
    const CBuf& host = m_url.GetHost();
    if (!host.IsEmpty()) {
        request.Append("Host: ");
        AppendValue(request, host.GetData(), host.GetLength());
        if (m_url.GetPort() != 80) {
            char port[16];
            std::snprintf(port, sizeof port, ":%u", static_cast<unsigned>(m_url.GetPort()));
            request.Append(port);
        }
        request.Append("\r\n");
    }
    if (!m_extraHeaders.StartsWithNoCase("Accept:") && m_extraHeaders.FindNoCase("\nAccept:") < 0)
        request.Append("Accept: */*\r\n");
    if (!m_userAgent.IsEmpty())
        AppendLine(request, "User-Agent: ", m_userAgent);
    if (!m_referer.IsEmpty())
        AppendLine(request, "Referer: ", m_referer);
    CTime since = m_notBefore.GetTime() ? m_notBefore : m_modifiedSince;
    if (since.GetTime())
        AppendLine(request, "If-Modified-Since: ", since.FormatGmt("%a, %d %b %Y %H:%M:%S GMT"));
    if (viaProxy && !m_proxy.account.IsEmpty())
        AppendLine(request, "Proxy-Authorization: Basic ",
                   MakeBasicCredentials(m_proxy.account, m_proxy.password).GetText());
    if (!m_account.IsEmpty())
        AppendLine(request, "Authorization: Basic ", MakeBasicCredentials(m_account, m_password).GetText());
    if (!m_extraHeaders.IsEmpty())
        AppendExtraLines(request, m_extraHeaders);
    if (m_post) {
        char length[16];
        std::snprintf(length, sizeof length, "%d", m_postBody.GetLength());
        request.Append("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ");
        request.Append(length);
        request.Append("\r\nPragma: No-Cache\r\n");
    }
    while (!request.EndsWith("\r\n\r\n"))
        request.Append("\r\n");
    if (m_post) {
        request.AppendBuf(m_postBody);
        request.Append("\r\n\r\n");
    }

    m_requestTime = CTime::GetCurrentTime();
    long r = m_socket.Write(request.GetData(), static_cast<std::size_t>(request.GetLength()));
    if (r == SOCK_WOKEN)
        m_status = StopStatus();
    return r == request.GetLength();
}

bool CConnection::ParseResponseHeader()
{
    return ParseHeader(false);
}

// dataEnded: the peer has closed, so the bytes held are all there will be.
bool CConnection::ParseHeader(bool dataEnded)
{
    if (m_url.GetScheme() == SCHEME_FTP && !m_proxy.useProxy) {
        m_status = 200;
        m_headerDone = true;
        return true;
    }
    const int length = m_body.GetLength();
    if (length < 8)
        return false;
    if (!m_body.StartsWithNoCase("HTTP/")) {
        m_noHeader = 1;
        m_headerDone = true;
        return true;
    }

    int p1 = FindWithin(m_body, "\r\n\r\n", kHeaderWindow);
    int p2 = FindWithin(m_body, "\n\r\n\r", kHeaderWindow);
    int p3 = FindWithin(m_body, "\r\r", kHeaderWindow);
    int p4 = FindWithin(m_body, "\n\n", kHeaderWindow);
    int p5 = FindWithin(m_body, "\r\r\n", kHeaderWindow);
    if (p3 >= 0 && p3 == p5)
        p3 = -1;
    int end = -1;
    for (int p : {p1, p2, p3, p4})
        if (p >= 0 && (end < 0 || p < end))
            end = p;
    // A "\r\r" that ends the bytes held may yet turn out to start "\r\r\n": wait for the next
    // byte, so that the header ends in the same place however the reads split it.
    if (end >= 0 && end == p3 && p3 + 2 == length && length < kHeaderWindow && !dataEnded)
        return false;
    if (end < 0) {
        // "\r\r\n" ends the header only when no other separator comes within the window, which
        // is known once the window is full or the data has ended.
        if (p5 >= 0 && length < kHeaderWindow && !dataEnded)
            return false;
        end = p5;
    }
    if (end < 0) {
        if (length < kHeaderWindow)
            return false;
        // A header still open after the window is none: everything is body.
        m_headerDone = true;
        return true;
    }
    const int headerLength = end + ((end == p1 || end == p2) ? 4 : 2);

    m_header.Empty();
    m_header.AppendBytes(m_body.GetData(), headerLength);
    m_body.Erase(0, headerLength);
    m_received = static_cast<DWORD>(m_body.GetLength());
    m_headerDone = true;

    m_status = ReadStatus(m_header);
    m_contentType = HeaderValue(m_header, "content-type:");
    CheckHtml(); // for its side effects: a sniffed page becomes text/html and stays in memory

    m_lastModified = CTime();
    if (IsSuccess(m_status)) {
        m_dateText = HeaderValue(m_header, "last-modified:");
        m_lastModified = m_dateText.ParseDate();
        if (m_modifiedSince.GetTime() && m_lastModified.GetTime() && m_lastModified <= m_modifiedSince) {
            m_status = 304;
        } else if (m_lastModified.GetTime() == 0) {
            m_dateText = HeaderValue(m_header, "date:");
            m_lastModified = m_dateText.ParseDate();
            if (m_lastModified.GetTime() == 0)
                m_lastModified = m_requestTime;
        }
    }

    int semicolon = m_contentType.FindChar(';');
    if (semicolon >= 0)
        m_contentType.SetEnd(semicolon);
    m_contentType.MakeLower();
    m_contentType.TrimLeft(" \t");
    m_contentType.TrimRight(" \t");
    m_contentType.RemoveNonPrintable(false);

    DWORD contentLength = 0;
    m_lengthGiven = ReadLength(HeaderValue(m_header, "content-length:"), &contentLength);
    m_contentLength = contentLength;

    CBuf location = HeaderValue(m_header, "location:");
    m_redirect.Clear();
    if (!location.IsEmpty())
        m_redirect.Parse(location.GetText(), m_url, false);

    if (m_status == 301 || m_status == 302) {
        if (m_redirect.GetScheme() == SCHEME_UNKNOWN) {
            m_status = RS_BAD_REDIRECT;
            return true;
        }
        if (m_redirect.IsSameAddress(m_url)) {
            m_status = RS_REDIRECT_LOOP;
            return true;
        }
    }
    if (contentLength >= kTooLarge) {
        m_status = RS_TOO_LARGE;
        return true;
    }
    if (IsSuccess(m_status)) {
        if (m_htmlOnly && !CheckHtml())
            m_status = RS_NOT_HTML;
        else if (contentLength && contentLength < m_minSize)
            m_status = RS_BELOW_MIN_SIZE;
        else if (m_maxSize && contentLength > m_maxSize)
            m_status = RS_ABOVE_MAX_SIZE;
        else if (m_notBefore.GetTime() && m_lastModified < m_notBefore)
            m_status = RS_TOO_OLD;
        else if (m_notAfter.GetTime() && !(m_lastModified < m_notAfter))
            m_status = RS_TOO_NEW;
    }
    if (IsSuccess(m_status) && contentLength && (m_memoryLimit == 0 || m_memoryLimit > contentLength)) {
        // Reserved at most up to the cap: the rest grows as it arrives.
        DWORD reserve =
            contentLength < static_cast<DWORD>(CONN_MAX_RESERVE) ? contentLength : static_cast<DWORD>(CONN_MAX_RESERVE);
        if (static_cast<DWORD>(m_body.GetCapacity()) < reserve)
            m_body.SetCapacity(static_cast<int>(reserve));
    }
    return true;
}

// Moves the bytes held to the temporary file, made and opened on first use and kept open until
// the transfer ends. False when the file cannot be made or written: the bytes must not be lost
// silently.
bool CConnection::SpillBody()
{
    if (!m_spillFile.IsOpen()) {
        if (!m_spillPath.IsEmpty())
            return false; // closed after a failure: nothing more goes to it
        if (!m_spillFolder.EndsWith("/"))
            m_spillFolder.Append("/");
        if (!CreateDirectories(m_spillFolder.GetText(), false))
            return false;
        m_spillPath = MakeTempFileName("kvd", m_spillFolder.GetText());
        if (m_spillPath.IsEmpty() || !m_spillFile.Open(m_spillPath.GetText(), CFile::modeWrite | CFile::typeBinary))
            return false;
    }
    bool ok = true;
    try {
        m_spillFile.Write(m_body.GetData(), static_cast<UINT>(m_body.GetLength()));
    } catch (const CFileException&) {
        m_spillFile.Abort();
        ok = false;
    }
    m_body.Empty();
    return ok;
}

// Closes the temporary file, if one is open; false when the system reports that the bytes
// written did not all reach it.
bool CConnection::CloseSpillFile()
{
    if (!m_spillFile.IsOpen())
        return true;
    try {
        m_spillFile.Close();
    } catch (const CFileException&) {
        m_spillFile.Abort();
        return false;
    }
    return true;
}

// Room for the next read while the body stays in memory: the announced length at once (up to
// the reservation cap), else half again as much as is held. The block grows where it stands, so a
// large body is neither copied nor held twice.
void CConnection::GrowBody()
{
    const DWORD length = m_contentLength.load();
    const long long whole = (m_lengthGiven && length) ? static_cast<long long>(length) + 64 : 0;
    const long long capacity = m_body.GetCapacity();
    const long long held = m_body.GetLength();
    long long want = capacity;
    if (whole && capacity < whole && capacity < CONN_MAX_RESERVE)
        want = whole < CONN_MAX_RESERVE ? whole : CONN_MAX_RESERVE;
    if (want - held < kHeaderWindow) {
        want = capacity + capacity / 2;
        if (want < held + CONN_READ_SIZE)
            want = held + CONN_READ_SIZE;
        if (whole && want > whole)
            want = whole;
    }
    if (want > 0x7FFFFFFF)
        want = 0x7FFFFFFF;
    if (want > capacity)
        m_body.Realloc(static_cast<int>(want));
}

bool CConnection::Receive()
{
    // The receiving state goes out while this thread waits for the reply's first bytes, so that its
    // answer, which mostly comes first, wakes no one: nothing is read before the answer or before
    // the quarter second that a state message may hold the worker has passed.
    StoreState(CONN_RECEIVING);
    if (m_ownerWnd) {
        BeginSendMessageTimeout(m_ownerWnd, WM_CONN_STATE, reinterpret_cast<WPARAM>(this), CONN_RECEIVING);
        m_socket.WaitForData(CONN_STATE_TIMEOUT_MS);
        EndSendMessageTimeout(CONN_STATE_TIMEOUT_MS, nullptr);
    }
    // The header and a small body fit the first room; the buffer grows once the header tells more.
    m_body.Reserve(kHeaderWindow);
    m_headerDone = false;
    bool spilling = false;
    bool ended = false;
    // Progress states: the first goes out at once, later ones once the interval has passed since
    // the last state message returned; one held back goes out when it falls due, also while the
    // read waits, or at the latest when the reading ends.
    bool progressSent = false;
    bool progressDue = false;
    auto lastState = std::chrono::steady_clock::now();
    auto sendProgress = [&] {
        SetState(CONN_PROGRESS, true);
        lastState = std::chrono::steady_clock::now();
        progressSent = true;
        progressDue = false;
    };
    for (;;) {
        int room = m_body.GetCapacity() - m_body.GetLength();
        if (room > CONN_READ_SIZE)
            room = CONN_READ_SIZE;
        int maxWaitMs = -1;
        if (progressDue)
            maxWaitMs = static_cast<int>(std::max<long long>(0, CONN_PROGRESS_INTERVAL_MS - MsSince(lastState)));
        long r = room > 0
                     ? m_socket.Read(m_body.GetData() + m_body.GetLength(), static_cast<std::size_t>(room), maxWaitMs)
                     : SOCK_ERROR;
        if (r == SOCK_TIMEDOUT) {
            sendProgress();
            continue;
        }
        if (r == 0) {
            ended = true;
            break;
        }
        if (r < 0) {
            // A woken read is a stop, never an end of the data nor a failed read.
            m_status = (r == SOCK_WOKEN || IsStopping()) ? StopStatus() : static_cast<WORD>(RS_RECEIVE_FAILED);
            break;
        }
        m_body.SetEnd(m_body.GetLength() + static_cast<int>(r));
        m_received += static_cast<DWORD>(r);

        if (!spilling && m_headerDone && m_memoryLimit && static_cast<DWORD>(m_body.GetLength()) >= m_memoryLimit)
            spilling = true;
        if (spilling && !SpillBody()) {
            m_status = RS_RECEIVE_FAILED;
            break;
        }
        if (!spilling && m_received >= kTooLarge) {
            m_contentLength = kTooLarge - 1;
            m_status = RS_TOO_LARGE;
            break; // the buffer cannot hold more
        }

        if (!m_headerDone)
            ParseHeader(false);
        if (m_headerDone && IsSuccess(m_status) && !m_lengthGiven && m_maxSize && m_received > m_maxSize)
            m_status = RS_ABOVE_MAX_SIZE;

        // A stop ends even a page at once: reading on would only meet the woken socket.
        if (IsStopping()) {
            m_status = StopStatus();
            break;
        }
        if (m_status >= 400 && !CheckHtml())
            break; // an HTML body is read on to its end
        if (m_status >= 300 && m_status <= 399)
            break;
        if (m_headerDone && !m_noHeader && (m_status == 204 || (m_status >= 100 && m_status <= 199)))
            break; // no body follows these
        if (m_headerDone && m_lengthGiven && m_received >= m_contentLength.load())
            break;
        if (m_ownerWnd && m_headerDone && m_received) {
            if (!progressSent || MsSince(lastState) >= CONN_PROGRESS_INTERVAL_MS)
                sendProgress();
            else
                progressDue = true;
        }
        if (!spilling)
            GrowBody();
    }
    // The last progress held back, unless the connection was stopped (and so already set idle).
    if (progressDue && !IsStopping())
        sendProgress();
    if (!CloseSpillFile())
        m_status = RS_RECEIVE_FAILED;
    if (ended && !m_headerDone)
        ParseHeader(true);

    m_elapsed = static_cast<int>((CTime::GetCurrentTime() - m_requestTime).GetTotalSeconds());
    if (m_body.GetLength() < 0x7FFFFFFF)
        m_body.GetText(); // NUL past the end (a body that fills the largest block has no room for it)

    // A body cut short of its announced length is no complete file.
    if (ended && m_lengthGiven && IsSuccess(m_status) && m_received < m_contentLength.load())
        m_status = RS_RECEIVE_FAILED;
    // Only a reply that nothing else explains is none: a stop or a time-out before the first byte
    // keeps its own code, or the run would ask again for a transfer that was ended on purpose.
    if (OverHttp() && m_received == 0 && m_header.IsEmpty() && m_status == 0)
        m_status = RS_NO_REPLY;
    if (IsSuccess(m_status) && !m_lengthGiven && m_minSize && m_received < m_minSize)
        m_status = RS_BELOW_MIN_SIZE;
    if (m_status == 0)
        m_status = m_received ? 200 : 404;
    return m_status < 300;
}
