// CRC-32 table and checksum, base64 encoder.
#include "core/base/checksum.h"

#include "core/base/buf.h"

namespace
{

// The constructor fills every entry and callers get a const reference, so the table never changes
// after it is built.
struct CrcTable {
    uint32_t entry[256];
    CrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            // Each step shifts one bit out and folds in the polynomial when that bit was 1. Entry
            // 128 shifts down to 1 in seven steps, so the eighth leaves 0xEDB88320.
            for (int step = 0; step < 8; ++step)
                r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0u);
            entry[i] = r;
        }
    }
};

// Built once, on first use; the static's guarded initialisation keeps a late first use from a
// worker thread safe as well.
const CrcTable& Table()
{
    static const CrcTable table;
    return table;
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

// Calling this early only moves the cost of filling the table; Crc32 reaches it through Table() as
// well.
void Crc32BuildTable()
{
    Table();
}

uint32_t Crc32(const void* bytes, int length)
{
    const uint32_t* table = Table().entry;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint32_t h = 0xFFFFFFFFu;
    // A null pointer skips the loop just as a length of 0 does, and the result is then the start
    // value 0xFFFFFFFF.
    for (int i = 0; p && i < length; ++i)
        h = (h >> 8) ^ table[(h ^ p[i]) & 0xFF];
    return h;
}

void Base64Encode(CBuf& buf)
{
    int n = buf.GetLength();
    if (n == 0)
        return;
    CBuf out(2 * n, n < 0xFFFF ? n : 0xFFFF);
    int column = 0;
    auto put = [&](char c) {
        // Testing before the append keeps a full last line free of a trailing break: 57 bytes give
        // exactly 76 characters and no CR LF.
        if (column == 76) { // this would be the 77th character of the line
            out.AppendBytes("\r\n", 2);
            column = 0;
        }
        out.AppendBytes(&c, 1);
        ++column;
    };
    const unsigned char* in = reinterpret_cast<const unsigned char*>(buf.GetData());
    int i = 0;
    for (; i + 2 < n; i += 3) {
        // Three bytes form 24 bits, read as four 6-bit indexes from the top: "abc" gives 24, 22,
        // 9, 35, hence "YWJj".
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (n - i == 1) {
        uint32_t v = uint32_t(in[i]) << 16;
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put('=');
        put('=');
    } else if (n - i == 2) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put('=');
    }
    buf.Attach(out);
}
