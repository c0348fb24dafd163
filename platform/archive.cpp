/*
 * Buffers binary data between a caller and a CFile, in one direction fixed at construction, and
 * stores numbers and strings in a byte order that does not depend on the machine. The stream
 * operators all end in Read or Write, which share one buffer: when loading, the unread bytes lie
 * from m_cur to m_max; when storing, the unwritten ones lie from 0 to m_max. Close must be called
 * to learn of a failed last write, and it detaches the file without closing it.
 */
#include "platform/archive.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- CArchive ----

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_file(file), m_loading((mode & load) != 0), m_buffer(static_cast<size_t>(bufferSize >= 128 ? bufferSize : 128))
{
}

CArchive::~CArchive()
{
    // A loading archive destroyed without Flush or Close leaves the file position past the bytes
    // it had buffered but not handed out.
    if (m_file && !m_loading) {
        try {
            WriteOut();
        } catch (const CException&) {
            // A destructor cannot report; callers that care call Close().
        }
    }
}

void CArchive::ThrowArchive(int cause) const
{
    throw CArchiveException(cause, m_file ? m_file->GetFilePath().GetString() : nullptr);
}

void CArchive::CheckOpen(bool wantLoading) const
{
    if (!m_file)
        ThrowArchive(CArchiveException::genericException);
    if (wantLoading != m_loading)
        ThrowArchive(m_loading ? CArchiveException::readOnly : CArchiveException::writeOnly);
}

void CArchive::FillBuffer()
{
    // Emptied before the read, so that if Read throws, no stale bytes are left to be handed out.
    m_cur = m_max = 0;
    m_max = m_file->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

void CArchive::WriteOut()
{
    if (m_max > 0) {
        size_t n = m_max;
        // Cleared before the write: if that throws, a later Flush or the destructor does not write
        // the same bytes again.
        m_max = 0;
        m_file->Write(m_buffer.data(), static_cast<UINT>(n));
    }
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckOpen(true);
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_cur == m_max) {
            UINT rest = count - done;
            if (rest >= m_buffer.size()) {
                // Large reads go straight to the caller's memory.
                done += m_file->Read(out + done, rest);
                // One direct read is final even when short; the caller sees the shortfall in the
                // returned count.
                break;
            }
            FillBuffer();
            if (m_max == 0)
                break;
        }
        size_t n = m_max - m_cur;
        if (n > count - done)
            n = count - done;
        std::memcpy(out + done, m_buffer.data() + m_cur, n);
        m_cur += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* buffer, UINT count)
{
    // On a short read the bytes that were there are already consumed and copied into buffer when
    // this throws.
    if (Read(buffer, count) != count)
        ThrowArchive(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT count)
{
    CheckOpen(false);
    const BYTE* in = static_cast<const BYTE*>(buffer);
    if (count >= m_buffer.size()) {
        // Earlier small writes go out first, or the large block would overtake them in the file.
        WriteOut();
        m_file->Write(in, count);
        return;
    }
    if (m_max + count > m_buffer.size())
        WriteOut();
    std::memcpy(m_buffer.data() + m_max, in, count);
    m_max += count;
}

ULONGLONG CArchive::GetBytesLeft() const
{
    if (!m_file || !m_loading)
        return 0;
    return (m_max - m_cur) + m_file->GetBytesLeft();
}

void CArchive::Flush()
{
    if (!m_file)
        return;
    if (m_loading) {
        // Moves the file back over bytes read ahead: with 128 buffered and 10 consumed, it seeks
        // by -118, so the next user of the file starts where the archive's reader stopped.
        if (m_max > m_cur)
            m_file->Seek(-static_cast<LONGLONG>(m_max - m_cur), CFile::current);
        m_cur = m_max = 0;
    } else {
        WriteOut();
    }
}

void CArchive::Close()
{
    // If this throws, m_file stays set.
    Flush();
    m_file = nullptr;
}

void CArchive::Abort()
{
    // Buffered bytes are dropped, so neither the destructor nor a later Flush writes them.
    m_cur = m_max = 0;
    m_file = nullptr;
}

CArchive& CArchive::operator<<(BYTE v)
{
    Write(&v, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD v)
{
    // Low byte first: 0x1234 is stored as 34 12.
    BYTE b[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
    Write(b, 2);
    return *this;
}

CArchive& CArchive::operator<<(DWORD v)
{
    BYTE b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<BYTE>(v >> (8 * i));
    Write(b, 4);
    return *this;
}

CArchive& CArchive::operator<<(ULONGLONG v)
{
    BYTE b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<BYTE>(v >> (8 * i));
    Write(b, 8);
    return *this;
}

namespace
{

template <typename T> T Unpack(const BYTE* b)
{
    T v = 0;
    // Each byte is widened to T before the shift, since shifting a plain int by 32 or more would
    // be undefined for the 8-byte type.
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<T>(v | static_cast<T>(static_cast<T>(b[i]) << (8 * i)));
    return v;
}

} // namespace

CArchive& CArchive::operator>>(BYTE& v)
{
    ReadExact(&v, 1);
    return *this;
}

CArchive& CArchive::operator>>(char& v)
{
    BYTE b;
    *this >> b;
    v = static_cast<char>(b);
    return *this;
}

CArchive& CArchive::operator>>(WORD& v)
{
    BYTE b[2];
    ReadExact(b, 2);
    v = Unpack<WORD>(b);
    return *this;
}

CArchive& CArchive::operator>>(short& v)
{
    WORD w;
    *this >> w;
    v = static_cast<short>(w);
    return *this;
}

CArchive& CArchive::operator>>(DWORD& v)
{
    BYTE b[4];
    ReadExact(b, 4);
    v = Unpack<DWORD>(b);
    return *this;
}

CArchive& CArchive::operator>>(int& v)
{
    DWORD d;
    *this >> d;
    v = static_cast<int>(d);
    return *this;
}

CArchive& CArchive::operator>>(ULONGLONG& v)
{
    BYTE b[8];
    ReadExact(b, 8);
    v = Unpack<ULONGLONG>(b);
    return *this;
}

CArchive& CArchive::operator>>(LONGLONG& v)
{
    ULONGLONG u;
    *this >> u;
    v = static_cast<LONGLONG>(u);
    return *this;
}

CArchive& operator<<(CArchive& ar, const CString& s)
{
    DWORD n = static_cast<DWORD>(s.GetLength());
    // The length prefix takes 1, 3 or 7 bytes: 5 is 05, 300 is FF 2C 01, and 65535 already needs
    // the long form because the word FFFF marks it.
    if (n < 0xFF) {
        ar << static_cast<BYTE>(n);
    } else if (n < 0xFFFF) {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
    }
    ar.Write(s.GetString(), n);
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    BYTE b;
    ar >> b;
    DWORD n = b;
    if (b == 0xFF) {
        WORD w;
        ar >> w;
        n = w;
        if (w == 0xFFFF)
            ar >> n;
    }
    // A damaged or hostile length must not make us allocate: it cannot exceed what is there.
    if (n > ar.GetBytesLeft())
        ar.ThrowArchive(CArchiveException::endOfFile);
    if (n > static_cast<DWORD>(INT_MAX - 1))
        ar.ThrowArchive(CArchiveException::badSchema);
    // Filled apart from s, so a read that throws leaves the caller's string as it was.
    CString value;
    char* p = value.GetBuffer(static_cast<int>(n));
    ar.ReadExact(p, n);
    value.ReleaseBuffer(static_cast<int>(n));
    s = std::move(value);
    return ar;
}
