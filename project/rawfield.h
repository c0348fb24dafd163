// Fields of the program's packed file records: a record is kept as its raw bytes, and each field
// is an offset and a width into them, read and written little-endian whatever the host.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/types.h"

struct RawField {
    uint16_t offset;
    uint16_t width; // 1, 2 or 4 for numbers; the byte count for texts and reserved areas

    constexpr uint16_t End() const { return static_cast<uint16_t>(offset + width); }
};

inline DWORD RawGet(const BYTE* raw, RawField f)
{
    DWORD v = 0;
    for (int i = f.width - 1; i >= 0; --i)
        v = (v << 8) | raw[f.offset + i];
    return v;
}

inline void RawSet(BYTE* raw, RawField f, DWORD v)
{
    for (int i = 0; i < f.width; ++i) {
        raw[f.offset + i] = static_cast<BYTE>(v & 0xFF);
        v >>= 8;
    }
}

// A NUL-terminated text field: up to its first NUL, never past its width.
inline int RawTextLength(const BYTE* raw, RawField f)
{
    const void* nul = std::memchr(raw + f.offset, 0, f.width);
    return nul ? static_cast<int>(static_cast<const BYTE*>(nul) - (raw + f.offset)) : f.width;
}

// True when the text field holds its NUL.
inline bool RawTextTerminated(const BYTE* raw, RawField f)
{
    return RawTextLength(raw, f) < f.width;
}

// Clears the field and stores at most width - 1 bytes of the text, never cutting a UTF-8 sequence.
void RawSetText(BYTE* raw, RawField f, const char* text);

// True when each field starts where the one before ends, the first at 0 and the last at size.
template <size_t N> constexpr bool RawFieldsTile(const RawField (&fields)[N], unsigned size)
{
    unsigned at = 0;
    for (size_t i = 0; i < N; ++i) {
        if (fields[i].offset != at)
            return false;
        at = fields[i].End();
    }
    return at == size;
}
