// Device-independent bitmaps as the About box keeps its picture: a header (the 40-byte
// information header, or the 12-byte core header whose first field is 12), the colour table (4-byte
// blue, green, red, reserved entries after the information header; 3-byte blue, green, red after
// the core header), then the pixel rows, bottom-up and each padded to 4 bytes. The header and
// palette functions read bytes only; every one is given the size of what it may read and answers 0
// (or false) for too little.
#pragma once

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

class QPainter;

constexpr DWORD DIB_INFO_HEADER_SIZE = 40;
constexpr DWORD DIB_CORE_HEADER_SIZE = 12;

// The header's own size field (12, 40 or more); 0 when the bytes cannot hold a header.
DWORD DibHeaderSize(const BYTE* dib, size_t size);
LONG DibWidth(const BYTE* dib, size_t size);
// Positive for a bottom-up bitmap (the usual kind).
LONG DibHeight(const BYTE* dib, size_t size);
WORD DibBitCount(const BYTE* dib, size_t size);
// The colours-used field when it is set (its low 16 bits; information header only), else by bits
// per pixel: 1 gives 2, 4 gives 16, 8 gives 256, anything else 0.
WORD DibNumColors(const BYTE* dib, size_t size);
// Bytes of the colour table: colours x 4 (information header) or x 3 (core header).
DWORD DibPaletteSize(const BYTE* dib, size_t size);

struct PaletteEntry {
    BYTE red, green, blue, flags;
    bool operator==(const PaletteEntry& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && flags == o.flags;
    }
};

// A logical palette (version 0x300): the colours a picture with a colour table is drawn in.
class CPalette
{
public:
    // Makes the palette from the entries; false for none.
    bool CreatePalette(WORD version, const std::vector<PaletteEntry>& entries);
    void DeleteObject();
    bool IsAttached() const { return !m_entries.empty(); }
    WORD Version() const { return m_version; }
    const std::vector<PaletteEntry>& Entries() const { return m_entries; }

private:
    WORD m_version = 0;
    std::vector<PaletteEntry> m_entries;
};

// The bitmap's colour table made into the palette; false (nothing attached) for a bitmap without
// one (more than 8 bits per pixel) or bytes too short for its table.
bool CreateDibPalette(const BYTE* dib, size_t size, CPalette& palette);

// The pixels as an image, in the bitmap's own colours; a null image for a layout it does not take
// (compression, bits other than 1, 4, 8, 24 and 32) or bytes too short for the rows.
QImage DibToImage(const BYTE* dib, size_t size);

// Draws the source rectangle of the bitmap (in its own top-down coordinates) onto the
// destination; copied as it is when both have the same size, else stretched. The palette is the
// one the picture is drawn in on a surface with a palette of its own; on these true-colour surfaces
// the bitmap's colour table already gives every colour. False for no bitmap.
bool PaintDib(QPainter& painter, const QRect& dest, const BYTE* dib, size_t size, const QRect& source,
              const CPalette* palette);
