// FTP in place of HTTP for an ftp address requested without a proxy: a passive-mode dialogue on
// the control socket that leaves m_socket connected to the file's data, which Receive then
// reads as a body without header.
#include "core/net/ftp.h"

#include <cstdio>
#include <cstring>

#include "core/base/textutil.h"
#include "core/base/url.h"
#include "core/net/connection.h"
#include "platform/ascii.h"

const char FTP_ANONYMOUS_PASSWORD[] = "quarn@localhost.invalid";

namespace
{

// Code of a reply that could not be read, or of a command that could not be written.
constexpr int kNoReply = 800;

bool HasLineBreakOrNul(const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] == '\r' || text[i] == '\n' || text[i] == '\0')
            return true;
    return false;
}

// True while a reply holds fewer than three bytes, all digits: its code is not complete yet.
bool CodeMayFollow(const CBuf& reply)
{
    if (reply.GetLength() >= 3)
        return false;
    for (int i = 0; i < reply.GetLength(); ++i)
        if (!IsDigit(static_cast<unsigned char>(reply[i])))
            return false;
    return true;
}

// The numbers of "h1,h2,h3,h4,p1,p2" between [begin, end), separated by commas or blanks.
int PasvNumbers(const char* begin, const char* end, int* numbers, int most)
{
    int count = 0;
    const char* p = begin;
    while (p < end && count < most) {
        while (p < end && (*p == ',' || *p == ' '))
            ++p;
        if (p == end)
            break;
        if (!IsDigit(static_cast<unsigned char>(*p)))
            return -1;
        int n = 0;
        while (p < end && IsDigit(static_cast<unsigned char>(*p))) {
            n = n * 10 + (*p - '0');
            if (n > 255)
                return -1;
            ++p;
        }
        numbers[count++] = n;
    }
    return count;
}

} // namespace

bool FtpPathOf(const CUrl& url, CBuf& path)
{
    path = url.GetRequestTarget();
    path.DecodeEscapes("%");
    return !HasLineBreakOrNul(path.GetData(), path.GetLength());
}

int FtpReplyCode(const CBuf& reply)
{
    if (reply.GetLength() < 3)
        return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const unsigned char c = static_cast<unsigned char>(reply[i]);
        if (!IsDigit(c))
            return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

bool FtpReplyComplete(const CBuf& reply, int code)
{
    if (!reply.EndsWith("\r\n"))
        return false;
    if (reply.GetLength() < 4 || reply[3] != '-')
        return true;
    if (code <= 0 || code > 999)
        return false;
    char last[16];
    snprintf(last, sizeof last, "\r\n%03d ", code);
    return reply.Find(last) >= 0;
}

int FtpPasvPort(const CBuf& reply)
{
    const int open = reply.FindChar('(');
    const int close = open < 0 ? -1 : reply.FindChar(')', open);
    if (open < 0 || close < 0)
        return 0;
    int numbers[6];
    if (PasvNumbers(reply.GetData() + open + 1, reply.GetData() + close, numbers, 6) != 6)
        return 0;
    return numbers[4] * 256 + numbers[5];
}

bool CConnection::FtpCommand(const char* command)
{
    if (command && *command) {
        const size_t length = strlen(command);
        if (m_ctrlSocket.Write(command, length) != static_cast<long>(length)) {
            m_ftpCode = kNoReply;
            return false;
        }
    }
    m_ftpReply.Empty();
    m_ftpReply.Reserve(CONN_READ_SIZE);
    for (;;) {
        const long n = m_ctrlSocket.Read(m_ftpReply.GetData() + m_ftpReply.GetLength(), CONN_READ_SIZE);
        // A reply cut short by the peer's close is no reply: its code would pass for the
        // previous command's.
        if (n <= 0) {
            m_ftpCode = kNoReply;
            return false;
        }
        m_ftpReply.SetEnd(m_ftpReply.GetLength() + static_cast<int>(n));
        const int code = FtpReplyCode(m_ftpReply);
        m_ftpCode = code < 0 ? kNoReply : code;
        if (code < 0 && !CodeMayFollow(m_ftpReply))
            return false;
        if (code < 0) {
            // The read ended inside the code: the rest of it is still on its way.
            m_ftpReply.Reserve(CONN_READ_SIZE);
            continue;
        }
        if (FtpReplyComplete(m_ftpReply, code))
            return true;
        if (m_ftpReply.GetLength() >= FTP_MAX_REPLY) {
            m_ftpCode = kNoReply;
            return false;
        }
        m_ftpReply.Reserve(CONN_READ_SIZE);
    }
}

bool CConnection::FtpRetrieve()
{
    m_status = RS_CONNECT_FAILED;
    m_requestTime = CTime::GetCurrentTime();
    CBuf path;
    const bool login = !m_account.IsEmpty();
    if (!FtpPathOf(m_url, path) || (login && (HasLineBreakOrNul(m_account, m_account.GetLength()) ||
                                              HasLineBreakOrNul(m_password, m_password.GetLength()))))
        return false;

    CBuf user = FormatBuf("USER %s\r\n", login ? m_account.GetString() : "anonymous");
    CBuf pass = FormatBuf("PASS %s\r\n", login ? m_password.GetString() : FTP_ANONYMOUS_PASSWORD);
    const char* steps[] = {"", user.GetText(), pass.GetText(), "TYPE I\r\n", "PASV\r\n"};
    bool ok = true;
    for (const char* command : steps) {
        ok = FtpCommand(command) && m_ftpCode < 400;
        if (!ok)
            break;
    }

    std::uint32_t peer = 0;
    const int port = ok ? FtpPasvPort(m_ftpReply) : 0;
    ok = port > 0 && m_ctrlSocket.GetPeerAddress(&peer, nullptr) &&
         m_socket.ConnectTo(peer, static_cast<std::uint16_t>(port)) == 0;
    bool listed = false;
    if (ok) {
        CBuf retr = FormatBuf("RETR %s\r\n", path.GetText());
        ok = FtpCommand(retr.GetText());
        if (m_ftpCode == 550) {
            CBuf list = FormatBuf("LIST %s\r\n", path.GetText());
            ok = FtpCommand(list.GetText());
            listed = true;
        }
        ok = ok && m_ftpCode < 400;
    }
    if (!ok) {
        // A close or a stop that cut the dialogue short is no failed connect.
        if (IsStopping())
            m_status = StopStatus();
        return false;
    }
    if (listed)
        m_contentType.Assign("text/plain");
    m_lastModified = CTime::GetCurrentTime();
    m_status = 200;
    return true;
}
