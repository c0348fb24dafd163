/*
 * Converts between byte strings and the text shown on screen, and finds places where bytes can be
 * cut without splitting a character. IsValidUtf8 steers both: valid bytes are treated as UTF-8,
 * others as Latin-1 with one character per byte. The choice is made for the whole string, so one
 * bad byte turns all of it into Latin-1. The way back always writes UTF-8, so a Latin-1 byte E9
 * returns as C3 A9.
 */
#include "platform/gui/guitext.h"

#include <cstring>

bool IsValidUtf8(const char* bytes, size_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        uint32_t cp;
        // C0 and C1 could only start overlong forms, and bytes above F4 only values past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (length - i <= n) // the sequence runs past the end
            return false;
        for (size_t k = 1; k <= n; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

QString BytesToDisplay(const char* bytes, size_t length)
{
    if (!bytes || length == 0)
        return QString();
    const qsizetype n = static_cast<qsizetype>(length);
    return IsValidUtf8(bytes, length) ? QString::fromUtf8(bytes, n) : QString::fromLatin1(bytes, n);
}

QString BytesToDisplay(const std::string& bytes)
{
    return BytesToDisplay(bytes.data(), bytes.size());
}

QString BytesToDisplay(const char* text)
{
    return text ? BytesToDisplay(text, std::strlen(text)) : QString();
}

std::string DisplayToBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

size_t CutPointAtMost(const char* bytes, size_t length, size_t limit)
{
    if (limit >= length)
        return length;
    if (!IsValidUtf8(bytes, length))
        return limit;
    // limit is below length here, so bytes[cut] can be read. For 61 C3 A9 and a limit of 2, byte 2
    // is a continuation, so the cut moves to 1 and the two-byte character is dropped whole.
    size_t cut = limit;
    // Step back over continuation bytes to the start of the character that the cut would split.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

size_t LastCharacterStart(const char* bytes, size_t length)
{
    if (length == 0)
        return 0;
    // In Latin-1 the last byte is a character by itself.
    if (!IsValidUtf8(bytes, length))
        return length - 1;
    size_t start = length - 1;
    while (start > 0 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

QString PlainToolTip(const QString& text)
{
    // An empty text stays empty, since the wrapping would turn it into a tip that is not empty.
    if (text.isEmpty())
        return text;
    // A tool tip is rich text when it looks like it; as escaped HTML inside <qt> it never does.
    return QStringLiteral("<qt>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
           QStringLiteral("</qt>");
}
