// Text fields of the packed records.
#include "project/rawfield.h"

void RawSetText(BYTE* raw, RawField f, const char* text)
{
    std::memset(raw + f.offset, 0, f.width);
    if (!text || f.width == 0)
        return;
    size_t n = std::strlen(text);
    size_t limit = f.width - 1u;
    if (n > limit) {
        n = limit;
        // Step back over continuation bytes to the lead byte of a cut sequence, and drop it too.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(raw + f.offset, text, n);
}
