/*
 * Writes append to the end of the owned string while reads advance a separate position, so records
 * come back in written order.
 */
#include "scheduler/strstream.h"

#include <cstring>

bool CStrStream::Write(const void* bytes, uint32_t n)
{
    return n == 0 || m_text.Append(CStrRef(static_cast<const char*>(bytes), n)) >= 0;
}

uint32_t CStrStream::Read(void* buffer, uint32_t n)
{
    if (BytesLeft() < n)
        return 0;
    if (n)
        std::memcpy(buffer, m_text.Data() + m_position, n);
    m_position += n;
    return n;
}

uint64_t CStrStream::BytesLeft() const
{
    return m_position < m_text.Length() ? m_text.Length() - m_position : 0;
}

bool CStrStream::Skip(uint32_t n)
{
    // Adding in 64 bits and saturating keeps a large skip from wrapping back to readable bytes.
    const uint64_t next = static_cast<uint64_t>(m_position) + n;
    m_position = next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
    return m_position <= m_text.Length();
}
