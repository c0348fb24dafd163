/*
 * Moves strings to and from a byte stream as a length followed by the contents. The length is
 * taken apart and rebuilt with shifts, so the stored form does not depend on the machine's byte
 * order. Work stops at the first short transfer and the stream is not wound back.
 */
#include "scheduler/bytestream.h"

bool CByteStream::Skip(uint32_t n)
{
    // Reads and discards at most 512 bytes at a time: skipping 1200 takes steps of 512, 512 and
    // 176.
    char scratch[512];
    while (n) {
        const uint32_t step = n < sizeof scratch ? n : static_cast<uint32_t>(sizeof scratch);
        if (Read(scratch, step) != step)
            return false;
        n -= step;
    }
    return true;
}

bool WriteDynString(CByteStream& stream, const CStrRef& text)
{
    const uint32_t n = text.Length();
    const unsigned char count[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                    static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (!stream.Write(count, 4))
        return false;
    return n == 0 || stream.Write(text.Data(), n);
}

bool ReadDynString(CByteStream& stream, CDynString& text)
{
    unsigned char count[4];
    if (stream.Read(count, 4) != 4)
        return false;
    const uint32_t n = static_cast<uint32_t>(count[0]) | static_cast<uint32_t>(count[1]) << 8 |
                       static_cast<uint32_t>(count[2]) << 16 | static_cast<uint32_t>(count[3]) << 24;
    text.Empty();
    if (n == 0)
        return true;
    // A damaged or hostile count fails here, before any allocation.
    if (n > CStrRef::LENGTH_MASK || n > stream.BytesLeft())
        return false;
    if (!text.SetLength(n))
        return false;
    const uint32_t got = stream.Read(text.Buffer(), n);
    if (got != n) {
        // Cuts the string back to the bytes that arrived, since the rest of the buffer is
        // undefined.
        text.SetLength(got);
        return false;
    }
    return true;
}
