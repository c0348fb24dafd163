// Bitmap 150, the About box's picture: drawn once, then kept as an 8-bit device-independent
// bitmap with its own 256-colour table, as the About box paints it.
#include "ui/aboutpicture.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <cstring>

#include "ui/dib.h"

namespace
{

// Paints a gradient, a title and a small network of dots in 32-bit colour, reduces the result to
// palette indices, and packs header, colour table and pixels into one block of bytes. One colour
// table serves both the reduction and the packed bitmap, so the indices mean the same in both. The
// first call of the accessor at the end runs the whole chain; later calls return the stored bytes.
constexpr int kWidth = 420;
constexpr int kHeight = 236;

const QColor kTop(10, 26, 51);
const QColor kBottom(18, 80, 106);
const QColor kAccent(240, 168, 48);

// 200 colours from the dark top over the sea blue to white, then 56 from the dark top to amber.
std::vector<QRgb> PictureColours()
{
    // The two loops must add up to 256 entries, because the header written later leaves its colour
    // count at zero, which for 8 bits means a full table.
    std::vector<QRgb> table;
    const QColor stops[] = {kTop, kBottom, QColor(90, 170, 190), QColor(255, 255, 255)};
    for (int i = 0; i < 200; ++i) {
        // Spreads the 200 steps over three spans between four stops. For i = 100, t is about
        // 1.508, so k = 1 and f = 0.508, and red becomes 18 + 72 * 0.508 + 0.5, cut to 55.
        const double t = i / 199.0 * 3.0;
        // At i = 199 t reaches 3.0; holding k at 2 gives f = 1, pure white, and keeps stops[k + 1]
        // inside the array.
        const int k = t >= 3.0 ? 2 : static_cast<int>(t);
        const double f = t - k;
        const QColor& a = stops[k];
        const QColor& b = stops[k + 1];
        table.push_back(qRgb(static_cast<int>(a.red() + (b.red() - a.red()) * f + 0.5),
                             static_cast<int>(a.green() + (b.green() - a.green()) * f + 0.5),
                             static_cast<int>(a.blue() + (b.blue() - a.blue()) * f + 0.5)));
    }
    for (int i = 0; i < 56; ++i) {
        const double f = i / 55.0;
        table.push_back(qRgb(static_cast<int>(kTop.red() + (kAccent.red() - kTop.red()) * f + 0.5),
                             static_cast<int>(kTop.green() + (kAccent.green() - kTop.green()) * f + 0.5),
                             static_cast<int>(kTop.blue() + (kAccent.blue() - kTop.blue()) * f + 0.5)));
    }
    return table;
}

// A small map of linked pages on the right: the picture of what the program copies.
void DrawSiteMap(QPainter& p)
{
    const QPointF nodes[] = {{300, 128}, {352, 102}, {388, 146}, {334, 170}, {262, 170},
                             {396, 92},  {236, 130}, {384, 186}, {290, 196}, {404, 122}};
    // Pairs of positions in nodes, so reordering the nodes rewires the map: {2, 9} joins (388,
    // 146) to (404, 122).
    const int links[][2] = {{0, 1}, {0, 3}, {0, 4}, {0, 6}, {1, 2}, {1, 5}, {2, 3},
                            {2, 9}, {3, 7}, {3, 8}, {4, 8}, {5, 9}, {4, 6}};
    p.setPen(QPen(QColor(90, 170, 190, 150), 1.2));
    for (const auto& link : links)
        p.drawLine(nodes[link[0]], nodes[link[1]]);
    // The discs come after the lines to cover their ends, and without a pen they get no outline.
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < sizeof nodes / sizeof nodes[0]; ++i) {
        p.setBrush(i == 0 ? kAccent : QColor(150, 205, 218));
        const double r = i == 0 ? 6.5 : 4.0;
        p.drawEllipse(nodes[i], r, r);
    }
}

QImage DrawPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, kTop);
    sky.setColorAt(1, kBottom);
    // A new QImage has undefined pixels, so this fill must cover the whole picture before anything
    // else is drawn.
    p.fillRect(image.rect(), sky);
    DrawSiteMap(p);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 18, 380, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarnwick Quarn"));
    p.fillRect(QRect(26, 62, 200, 3), kAccent);

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(200, 228, 236));
    p.drawText(QRect(26, 72, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Web site copier"));
    small.setPixelSize(10);
    p.setFont(small);
    p.drawText(QRect(26, 200, 200, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Copyright \u00A9 Corvantis"));
    p.end();
    return image;
}

void Put32(std::vector<BYTE>& out, size_t at, DWORD v)
{
    // Low byte first, whatever the machine's byte order: 420 is stored as A4 01 00 00. The caller
    // must leave four bytes from at onwards.
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<BYTE>(v >> (8 * i));
}

void Put16(std::vector<BYTE>& out, size_t at, WORD v)
{
    out[at] = static_cast<BYTE>(v);
    out[at + 1] = static_cast<BYTE>(v >> 8);
}

std::vector<BYTE> BuildBitmap()
{
    const std::vector<QRgb> colours = PictureColours();
    const QImage indexed = DrawPicture().convertToFormat(
        QImage::Format_Indexed8, QList<QRgb>(colours.begin(), colours.end()), Qt::DiffuseDither);
    // Rows of a device-independent bitmap are padded to a multiple of 4 bytes. A width of 420
    // needs no padding, but 421 would give 424.
    const size_t stride = (kWidth + 3) / 4 * 4;
    const size_t table = colours.size() * 4;
    // Filled with zeros, so header fields not set below keep 0, among them the compression (none),
    // as does the fourth byte of each colour entry.
    std::vector<BYTE> dib(DIB_INFO_HEADER_SIZE + table + stride * kHeight, 0);
    Put32(dib, 0, DIB_INFO_HEADER_SIZE);
    Put32(dib, 4, kWidth);
    Put32(dib, 8, kHeight); // bottom-up
    Put16(dib, 12, 1);      // planes
    Put16(dib, 14, 8);      // bits per pixel
    Put32(dib, 20, static_cast<DWORD>(stride * kHeight));
    Put32(dib, 24, 2835); // 72 dots per inch
    Put32(dib, 28, 2835);
    for (size_t i = 0; i < colours.size(); ++i) {
        BYTE* e = dib.data() + DIB_INFO_HEADER_SIZE + i * 4;
        e[0] = static_cast<BYTE>(qBlue(colours[i]));
        e[1] = static_cast<BYTE>(qGreen(colours[i]));
        e[2] = static_cast<BYTE>(qRed(colours[i]));
    }
    BYTE* pixels = dib.data() + DIB_INFO_HEADER_SIZE + table;
    // The image runs from the top down and the bitmap from the bottom up, so row 0 goes to row
    // 235, at byte 98700 of the pixels.
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(pixels + static_cast<size_t>(kHeight - 1 - y) * stride, indexed.constScanLine(y), kWidth);
    return dib;
}

} // namespace

const std::vector<BYTE>& AboutBitmap()
{
    // Built on the first call, which draws text and so needs the Qt GUI application to exist
    // already. The returned reference stays valid until the program's statics are destroyed.
    static const std::vector<BYTE> bitmap = BuildBitmap();
    return bitmap;
}
