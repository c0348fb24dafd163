// CBuf: the archive form (u32 length, then the bytes) and the conversion to a platform string.
#include "core/base/buf.h"

#include "core/base/growarchive.h"
#include "platform/archive.h"
#include "platform/cstring.h"

void CBuf::Write(CArchive& ar) const
{
    ar << static_cast<DWORD>(GetLength());
    if (GetLength() > 0)
        ar.Write(m_begin, static_cast<UINT>(GetLength()));
}

bool CBuf::Read(CArchive& ar)
{
    long long n = ReadCheckedCount(ar, 1);
    if (n < 0) {
        Free(); // a length beyond the data: a short read, and nothing asked for it
        return false;
    }
    if (n == 0) {
        Empty();
        return true;
    }
    CBuf block(nullptr, static_cast<int>(n)); // the buffer changes only once this exists
    UINT got = ar.Read(block.m_begin, static_cast<UINT>(n));
    if (got != n) {
        Free();
        return false;
    }
    unsigned step = m_step;
    Attach(block);
    m_step = static_cast<uint16_t>(step);
    return true;
}

CString CBuf::ToCString()
{
    return CString(GetText());
}
