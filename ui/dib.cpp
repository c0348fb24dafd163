/*
 * Decodes an uncompressed bitmap held in memory into its sizes, its colour table, a palette or a
 * QImage. DibHeaderSize is the gate: the other readers call it first and answer 0 when it does,
 * because the field offsets hold only once a whole header is known to be present. IsCore then
 * picks between the two header layouts. DibToImage builds on these readers, and PaintDib decodes
 * the bytes anew at each call, so no state is kept between calls.
 */
#include "ui/dib.h"

#include <QPainter>

namespace
{

DWORD Read32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

WORD Read16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// Reads four bytes unchecked, so it may be called only after DibHeaderSize has accepted the
// buffer.
bool IsCore(const BYTE* dib)
{
    return Read32(dib) == DIB_CORE_HEADER_SIZE;
}

constexpr DWORD BI_RGB = 0;

} // namespace

DWORD DibHeaderSize(const BYTE* dib, size_t size)
{
    if (!dib || size < 4)
        return 0;
    const DWORD header = Read32(dib);
    if (header == DIB_CORE_HEADER_SIZE)
        return size >= DIB_CORE_HEADER_SIZE ? header : 0;
    // A size field from 13 to 39 matches neither layout and gives 0. Longer headers pass if their
    // bytes are all there: a field of 40 with 39 bytes given is refused.
    return header >= DIB_INFO_HEADER_SIZE && size >= header ? header : 0;
}

LONG DibWidth(const BYTE* dib, size_t size)
{
    if (!DibHeaderSize(dib, size))
        return 0;
    return IsCore(dib) ? Read16(dib + 4) : static_cast<LONG>(Read32(dib + 4));
}

LONG DibHeight(const BYTE* dib, size_t size)
{
    if (!DibHeaderSize(dib, size))
        return 0;
    // The core height is an unsigned 16-bit field, so a core bitmap can never come out negative,
    // that is top-down.
    return IsCore(dib) ? Read16(dib + 6) : static_cast<LONG>(Read32(dib + 8));
}

WORD DibBitCount(const BYTE* dib, size_t size)
{
    if (!DibHeaderSize(dib, size))
        return 0;
    return IsCore(dib) ? Read16(dib + 10) : Read16(dib + 14);
}

WORD DibNumColors(const BYTE* dib, size_t size)
{
    if (!DibHeaderSize(dib, size))
        return 0;
    if (!IsCore(dib)) {
        const DWORD used = Read32(dib + 32);
        if (used != 0)
            return static_cast<WORD>(used & 0xFFFF);
    }
    switch (DibBitCount(dib, size)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

DWORD DibPaletteSize(const BYTE* dib, size_t size)
{
    if (!DibHeaderSize(dib, size))
        return 0;
    // An 8-bit bitmap with no colours-used value takes 256 x 4 = 1024 bytes, or 256 x 3 = 768
    // after a core header.
    return DibNumColors(dib, size) * (IsCore(dib) ? 3u : 4u);
}

bool CPalette::CreatePalette(WORD version, const std::vector<PaletteEntry>& entries)
{
    // Refusing an empty list before anything is assigned leaves an earlier palette as it was.
    if (entries.empty())
        return false;
    m_version = version;
    m_entries = entries;
    return true;
}

void CPalette::DeleteObject()
{
    m_version = 0;
    m_entries.clear();
}

bool CreateDibPalette(const BYTE* dib, size_t size, CPalette& palette)
{
    const WORD colors = DibNumColors(dib, size);
    if (colors == 0)
        return false;
    const DWORD header = DibHeaderSize(dib, size);
    const size_t step = IsCore(dib) ? 3 : 4;
    // The whole table must be present before it is read: 256 colours after a 40-byte header need
    // 40 + 1024 = 1064 bytes.
    if (size < header + static_cast<size_t>(colors) * step)
        return false;
    std::vector<PaletteEntry> entries(colors);
    const BYTE* table = dib + header;
    for (WORD i = 0; i < colors; ++i) {
        const BYTE* e = table + i * step; // blue, green, red (, reserved)
        entries[i] = PaletteEntry{e[2], e[1], e[0], 0};
    }
    return palette.CreatePalette(0x300, entries);
}

QImage DibToImage(const BYTE* dib, size_t size)
{
    const DWORD header = DibHeaderSize(dib, size);
    if (!header)
        return QImage();
    // Only the information header has a compression field, at offset 16; in a core header that
    // offset is already past the end.
    if (!IsCore(dib) && Read32(dib + 16) != BI_RGB)
        return QImage();
    const LONG width = DibWidth(dib, size);
    const LONG height = DibHeight(dib, size);
    const WORD bits = DibBitCount(dib, size);
    const bool bottomUp = height > 0;
    // Widened before the sign is turned, since the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const long long rows = bottomUp ? height : -static_cast<long long>(height);
    if (width <= 0 || rows <= 0 || width > 32768 || rows > 32768)
        return QImage();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return QImage();
    const WORD colors = DibNumColors(dib, size);
    const size_t step = IsCore(dib) ? 3 : 4;
    // Rows are rounded up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) /
    // 32 = 8 units, so 32 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t pixels = header + static_cast<size_t>(colors) * step;
    // The first test keeps size - pixels from wrapping below zero; dividing by the stride, which
    // is at least 4 here, avoids a large product.
    if (size < pixels || (size - pixels) / stride < static_cast<size_t>(rows))
        return QImage();

    std::vector<QRgb> table(colors);
    for (WORD i = 0; i < colors; ++i) {
        const BYTE* e = dib + header + i * step;
        table[i] = qRgb(e[2], e[1], e[0]);
    }
    QImage image(width, static_cast<int>(rows), QImage::Format_RGB32);
    for (long long y = 0; y < rows; ++y) {
        // In a bottom-up bitmap of 10 rows, image row 0 comes from stored row 9.
        const BYTE* row = dib + pixels + static_cast<size_t>(bottomUp ? rows - 1 - y : y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (LONG x = 0; x < width; ++x) {
            if (bits >= 24) {
                const BYTE* p = row + static_cast<size_t>(x) * (bits / 8);
                out[x] = qRgb(p[2], p[1], p[0]);
                continue;
            }
            const size_t bit = static_cast<size_t>(x) * bits;
            // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, bit is 12, so
            // byte 1 is shifted by 8 - 4 - 4 = 0 and masked with 15.
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            // A short colour table is allowed, so an index past its end is drawn black.
            out[x] = index < table.size() ? table[index] : qRgb(0, 0, 0);
        }
    }
    return image;
}

bool PaintDib(QPainter& painter, const QRect& dest, const BYTE* dib, size_t size, const QRect& source,
              const CPalette* palette)
{
    (void)palette;
    const QImage image = DibToImage(dib, size);
    if (image.isNull())
        return false;
    if (dest.size() == source.size()) {
        painter.drawImage(dest.topLeft(), image, source);
    } else {
        // A plain stretch: each destination pixel takes the nearest source pixel.
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(dest, image, source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }
    return true;
}
