// Device-independent bitmaps on byte fixtures built from their layout: the core and information
// headers, colour counts and table sizes (8 bits per pixel with a core header: a 768-byte table;
// 24 bits: none), the palette made from the table, the pixels bottom-up and top-down, short or
// unknown bitmaps refused, and the drawing at its own size and stretched.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/aboutpicture.h"
#include "ui/dib.h"

namespace
{

using Bytes = std::vector<BYTE>;

void Put(Bytes& b, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A core header: size 12, 16-bit width and height, planes, bits per pixel.
Bytes CoreHeader(int width, int height, int bits)
{
    Bytes b;
    Put(b, 12, 4);
    Put(b, static_cast<uint32_t>(width), 2);
    Put(b, static_cast<uint32_t>(height), 2);
    Put(b, 1, 2);
    Put(b, static_cast<uint32_t>(bits), 2);
    return b;
}

// An information header: size 40, 32-bit width and height, planes, bits, compression, image size,
// resolutions, colours used, colours important.
Bytes InfoHeader(int width, int height, int bits, uint32_t colorsUsed = 0, uint32_t compression = 0)
{
    Bytes b;
    Put(b, 40, 4);
    Put(b, static_cast<uint32_t>(width), 4);
    Put(b, static_cast<uint32_t>(height), 4);
    Put(b, 1, 2);
    Put(b, static_cast<uint32_t>(bits), 2);
    Put(b, compression, 4);
    Put(b, 0, 4);
    Put(b, 2835, 4);
    Put(b, 2835, 4);
    Put(b, colorsUsed, 4);
    Put(b, 0, 4);
    return b;
}

void Append(Bytes& b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back(static_cast<BYTE>(v));
}

// 3 by 2, 8 bits, core header: entry i of the table is blue i, green 255 - i, red i / 2.
Bytes CoreEightBit()
{
    Bytes b = CoreHeader(3, 2, 8);
    for (int i = 0; i < 256; ++i)
        Append(b, {i, 255 - i, i / 2});
    Append(b, {1, 2, 3, 0});    // bottom row, padded to 4 bytes
    Append(b, {10, 20, 30, 0}); // top row
    return b;
}

// 2 by 2, 24 bits, bottom-up: blue, green, red per pixel, rows padded to 8 bytes.
Bytes InfoTwentyFour(int height = 2)
{
    Bytes b = InfoHeader(2, height, 24);
    Append(b, {0, 0, 255, 0, 255, 0, 0, 0});     // first row in the file: red, green
    Append(b, {255, 0, 0, 255, 255, 255, 0, 0}); // second: blue, white
    return b;
}

TEST(Dib, HeadersAndColourTables)
{
    const Bytes core = CoreEightBit();
    EXPECT_EQ(12u, DibHeaderSize(core.data(), core.size()));
    EXPECT_EQ(3, DibWidth(core.data(), core.size()));
    EXPECT_EQ(2, DibHeight(core.data(), core.size()));
    EXPECT_EQ(8, DibBitCount(core.data(), core.size()));
    EXPECT_EQ(256, DibNumColors(core.data(), core.size()));
    EXPECT_EQ(768u, DibPaletteSize(core.data(), core.size()));

    const Bytes rgb = InfoTwentyFour();
    EXPECT_EQ(40u, DibHeaderSize(rgb.data(), rgb.size()));
    EXPECT_EQ(2, DibWidth(rgb.data(), rgb.size()));
    EXPECT_EQ(0, DibNumColors(rgb.data(), rgb.size()));
    EXPECT_EQ(0u, DibPaletteSize(rgb.data(), rgb.size()));

    struct Case {
        Bytes header;
        WORD colors;
        DWORD tableBytes;
    } cases[] = {
        {InfoHeader(1, 1, 1), 2, 8},           {InfoHeader(1, 1, 4), 16, 64}, {InfoHeader(1, 1, 8), 256, 1024},
        {InfoHeader(1, 1, 16), 0, 0},          {InfoHeader(1, 1, 32), 0, 0},  {InfoHeader(1, 1, 8, 5), 5, 20},
        {InfoHeader(1, 1, 8, 0x10004), 4, 16}, // the low 16 bits of the colours-used field
        {CoreHeader(1, 1, 1), 2, 6},           {CoreHeader(1, 1, 4), 16, 48}, {CoreHeader(1, 1, 24), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colors, DibNumColors(c.header.data(), c.header.size()));
        EXPECT_EQ(c.tableBytes, DibPaletteSize(c.header.data(), c.header.size()));
    }

    // Too few bytes for the header it claims: nothing is read from it.
    const Bytes info = InfoHeader(4, 4, 8);
    const Bytes shortInfo(info.begin(), info.begin() + 30);
    const Bytes shortCore(core.begin(), core.begin() + 10);
    for (const Bytes* b : {&shortInfo, &shortCore}) {
        EXPECT_EQ(0u, DibHeaderSize(b->data(), b->size()));
        EXPECT_EQ(0, DibWidth(b->data(), b->size()));
        EXPECT_EQ(0, DibNumColors(b->data(), b->size()));
        EXPECT_EQ(0u, DibPaletteSize(b->data(), b->size()));
    }
    EXPECT_EQ(0u, DibHeaderSize(nullptr, 100));
}

TEST(Dib, PaletteFromTheColourTable)
{
    const Bytes core = CoreEightBit();
    CPalette palette;
    ASSERT_TRUE(CreateDibPalette(core.data(), core.size(), palette));
    EXPECT_TRUE(palette.IsAttached());
    EXPECT_EQ(0x300, palette.Version());
    ASSERT_EQ(256u, palette.Entries().size());
    for (int i = 0; i < 256; ++i) // blue, green, red in the table; red, green, blue, flags 0 in the palette
        EXPECT_EQ((PaletteEntry{static_cast<BYTE>(i / 2), static_cast<BYTE>(255 - i), static_cast<BYTE>(i), 0}),
                  palette.Entries()[i])
            << i;

    Bytes info = InfoHeader(1, 1, 8, 3);
    Append(info, {10, 20, 30, 99, 40, 50, 60, 99, 70, 80, 90, 99, 0, 0, 0, 0});
    CPalette three;
    ASSERT_TRUE(CreateDibPalette(info.data(), info.size(), three));
    EXPECT_EQ((std::vector<PaletteEntry>{{30, 20, 10, 0}, {60, 50, 40, 0}, {90, 80, 70, 0}}), three.Entries());

    // No colour table, or one cut short: no palette, nothing attached.
    const Bytes rgb = InfoTwentyFour();
    CPalette none;
    EXPECT_FALSE(CreateDibPalette(rgb.data(), rgb.size(), none));
    EXPECT_FALSE(none.IsAttached());
    const Bytes cut(core.begin(), core.begin() + 12 + 700);
    EXPECT_FALSE(CreateDibPalette(cut.data(), cut.size(), none));
    EXPECT_FALSE(none.IsAttached());
    palette.DeleteObject();
    EXPECT_FALSE(palette.IsAttached());
}

TEST(Dib, PixelsTopDownAndBottomUp)
{
    const Bytes core = CoreEightBit();
    const QImage eight = DibToImage(core.data(), core.size());
    ASSERT_FALSE(eight.isNull());
    ASSERT_EQ(QSize(3, 2), eight.size());
    auto colour = [](int i) { return qRgb(i / 2, 255 - i, i); };
    EXPECT_EQ(colour(10), eight.pixel(0, 0)); // the last row in the file is the top
    EXPECT_EQ(colour(30), eight.pixel(2, 0));
    EXPECT_EQ(colour(1), eight.pixel(0, 1));
    EXPECT_EQ(colour(3), eight.pixel(2, 1));

    const Bytes bottomUp = InfoTwentyFour(2);
    const QImage up = DibToImage(bottomUp.data(), bottomUp.size());
    ASSERT_EQ(QSize(2, 2), up.size());
    EXPECT_EQ(qRgb(255, 0, 0), up.pixel(0, 1));
    EXPECT_EQ(qRgb(0, 255, 0), up.pixel(1, 1));
    EXPECT_EQ(qRgb(0, 0, 255), up.pixel(0, 0));
    EXPECT_EQ(qRgb(255, 255, 255), up.pixel(1, 0));
    const Bytes topDown = InfoTwentyFour(-2);
    const QImage down = DibToImage(topDown.data(), topDown.size());
    ASSERT_EQ(QSize(2, 2), down.size());
    EXPECT_EQ(qRgb(255, 0, 0), down.pixel(0, 0));
    EXPECT_EQ(qRgb(255, 255, 255), down.pixel(1, 1));

    Bytes mono = InfoHeader(10, 1, 1);
    Append(mono, {0, 0, 0, 0, 255, 255, 255, 0}); // black, white
    Append(mono, {0xA0, 0x40, 0, 0});             // 1010 0000 01..
    const QImage bits = DibToImage(mono.data(), mono.size());
    ASSERT_EQ(QSize(10, 1), bits.size());
    const QRgb w = qRgb(255, 255, 255), k = qRgb(0, 0, 0);
    const QRgb expected[] = {w, k, w, k, k, k, k, k, k, w};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(expected[x], bits.pixel(x, 0)) << x;

    // Refused: rows cut short, a compressed bitmap, an unknown pixel size.
    const Bytes cut(core.begin(), core.end() - 1);
    EXPECT_TRUE(DibToImage(cut.data(), cut.size()).isNull());
    Bytes rle = InfoHeader(2, 2, 8, 1, 1);
    Append(rle, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(DibToImage(rle.data(), rle.size()).isNull());
    Bytes sixteen = InfoHeader(2, 1, 16);
    Append(sixteen, {0, 0, 0, 0});
    EXPECT_TRUE(DibToImage(sixteen.data(), sixteen.size()).isNull());
}

TEST(Dib, PaintsAtItsOwnSizeAndStretched)
{
    const Bytes rgb = InfoTwentyFour();
    QImage canvas(6, 6, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter p(&canvas);
        EXPECT_TRUE(PaintDib(p, QRect(0, 0, 2, 2), rgb.data(), rgb.size(), QRect(0, 0, 2, 2), nullptr));
        // Stretched: each source pixel becomes a 2 by 2 block, with no blending.
        EXPECT_TRUE(PaintDib(p, QRect(2, 2, 4, 4), rgb.data(), rgb.size(), QRect(0, 0, 2, 2), nullptr));
        EXPECT_FALSE(PaintDib(p, QRect(0, 0, 2, 2), nullptr, 0, QRect(0, 0, 2, 2), nullptr));
    }
    EXPECT_EQ(qRgb(0, 0, 255), canvas.pixel(0, 0));
    EXPECT_EQ(qRgb(255, 0, 0), canvas.pixel(0, 1));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) {
            const QRgb want =
                y < 4 ? (x < 4 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)) : (x < 4 ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
            EXPECT_EQ(want, canvas.pixel(x, y)) << x << "," << y;
        }
}

TEST(Dib, TheAboutPictureIsAnEightBitBitmapWithItsOwnColours)
{
    const std::vector<BYTE>& dib = AboutBitmap();
    EXPECT_EQ(40u, DibHeaderSize(dib.data(), dib.size()));
    EXPECT_EQ(420, DibWidth(dib.data(), dib.size()));
    EXPECT_EQ(236, DibHeight(dib.data(), dib.size()));
    EXPECT_EQ(8, DibBitCount(dib.data(), dib.size()));
    EXPECT_EQ(256, DibNumColors(dib.data(), dib.size()));
    EXPECT_EQ(40u + 1024u + 420u * 236u, dib.size());
    CPalette palette;
    ASSERT_TRUE(CreateDibPalette(dib.data(), dib.size(), palette));
    const QImage image = DibToImage(dib.data(), dib.size());
    ASSERT_EQ(QSize(420, 236), image.size());
    // Every pixel is a colour of the table.
    std::vector<QRgb> table;
    for (const PaletteEntry& e : palette.Entries())
        table.push_back(qRgb(e.red, e.green, e.blue));
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 5)
            EXPECT_NE(std::find(table.begin(), table.end(), image.pixel(x, y)), table.end()) << x << "," << y;
}

} // namespace
