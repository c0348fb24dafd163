// The small stream interface the scheduler writes its strings and records through: the
// schedule file's archive adaptor and the registry's memory stream (CStrStream) implement it.
#pragma once

#include <cstdint>

#include "scheduler/dynstring.h"

class CByteStream
{
public:
    virtual ~CByteStream() = default;
    // True when all n bytes were written.
    virtual bool Write(const void* bytes, uint32_t n) = 0;
    // Number of bytes read into buffer (0 after a failure).
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    // Bytes that can still be read; a length read from the stream is checked against this
    // before anything is allocated for it.
    virtual uint64_t BytesLeft() const = 0;
    // Advances the read position by n; true while it is still within the data.
    virtual bool Skip(uint32_t n);
};

// A 32-bit little-endian byte count, then the bytes; no terminator, no flag.
bool WriteDynString(CByteStream& stream, const CStrRef& text);
// False for a short read, or a count that is 2^31 or more, exceeds what the stream holds, or
// cannot be reserved; the string is then empty or holds what arrived.
bool ReadDynString(CByteStream& stream, CDynString& text);
