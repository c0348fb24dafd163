// The socket layer of a connection: blocking calls that a close or a stop of every connection
// interrupts. A close sets the connection's wake event; a stop of all is also seen between the
// short slices in which reads wait, so no read outlives it by more than a slice.
#include "core/net/connection.h"

#include <algorithm>
#include <chrono>

namespace
{

// A read waits this long at a time before it looks at the stop flags again.
constexpr int kReadSliceMs = 200;
// Writes go out in pieces of this size, with the stop flags looked at between them.
constexpr std::size_t kWritePiece = 4096;

} // namespace

CConnSocket::~CConnSocket()
{
    Close();
}

void CConnSocket::Attach(CConnection* conn)
{
    m_conn = conn;
    SetWakeEvent(conn ? &conn->m_wake : nullptr);
}

bool CConnSocket::OnMessagePending()
{
    if (!m_conn || !m_conn->IsStopping())
        return false;
    Close();
    return true;
}

long CConnSocket::ConnectTo(std::uint32_t addr, std::uint16_t port)
{
    if (OnMessagePending())
        return SOCK_WOKEN;
    return Connect(addr, port, SOCK_MAX_TIMEOUT_MS);
}

long CConnSocket::ConnectToHost(const char* host, std::uint16_t port, std::uint32_t* connected)
{
    if (OnMessagePending())
        return SOCK_WOKEN;
    return ConnectHost(host, port, SOCK_MAX_TIMEOUT_MS, connected);
}

long CConnSocket::Write(const void* data, std::size_t len)
{
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < len) {
        if (OnMessagePending())
            return SOCK_WOKEN;
        std::size_t piece = std::min(kWritePiece, len - done);
        long r = SendAll(p + done, piece, SOCK_MAX_TIMEOUT_MS);
        if (r < 0)
            return r == SOCK_TIMEDOUT ? SOCK_ERROR : r;
        done += piece;
    }
    return static_cast<long>(len);
}

long CConnSocket::Read(void* buf, std::size_t len, int maxWaitMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (OnMessagePending())
            return SOCK_WOKEN;
        int slice = kReadSliceMs;
        if (maxWaitMs >= 0) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            const long long left = maxWaitMs - waited;
            slice = left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, kReadSliceMs));
        }
        long r = Receive(buf, len, slice); // a slice of 0 takes what has arrived without waiting
        if (r != SOCK_TIMEDOUT)
            return r;
        if (slice < kReadSliceMs && maxWaitMs >= 0)
            return SOCK_TIMEDOUT;
    }
}

long CConnSocket::WaitForData(int maxWaitMs)
{
    if (OnMessagePending())
        return SOCK_WOKEN;
    return WaitReadable(maxWaitMs);
}
