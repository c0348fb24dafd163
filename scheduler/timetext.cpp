// Date and time texts in the user's locale: these are display texts, the one place where the
// scheduler's library uses a locale.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include "scheduler/timevalue.h"

namespace
{

// One piece of a Qt date/time format: a quoted literal, a run of one pattern letter, or any
// other single character.
struct Piece {
    QString text;
    bool quoted = false;
    QChar letter() const { return quoted || text.isEmpty() || !text[0].isLetter() ? QChar() : text[0]; }
};

QList<Piece> SplitFormat(const QString& format)
{
    QList<Piece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        Piece p;
        if (format[i] == QLatin1Char('\'')) {
            qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            end = end < 0 ? format.size() : end + 1;
            p.text = format.mid(i, end - i);
            p.quoted = true;
            i = end;
        } else if (format[i].isLetter()) {
            qsizetype end = i + 1;
            // "AP" and "ap" are one token.
            if ((format[i] == QLatin1Char('A') || format[i] == QLatin1Char('a')) && end < format.size() &&
                (format[end] == QLatin1Char('P') || format[end] == QLatin1Char('p')))
                ++end;
            else
                while (end < format.size() && format[end] == format[i])
                    ++end;
            p.text = format.mid(i, end - i);
            i = end;
        } else {
            p.text = format[i];
            ++i;
        }
        pieces.append(p);
    }
    return pieces;
}

bool IsSpace(const Piece& p)
{
    return !p.quoted && p.text.size() == 1 && p.text[0].isSpace();
}

// Drops the pieces marked, with the separator before each (or the one after, at the start).
QList<Piece> DropWithSeparator(const QList<Piece>& pieces, const QList<bool>& drop)
{
    QList<Piece> out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (drop[i]) {
            if (!out.isEmpty() && out.last().letter().isNull() && !out.last().quoted)
                out.removeLast();
            else if (i + 1 < pieces.size() && pieces[i + 1].letter().isNull() && !pieces[i + 1].quoted)
                ++i;
            continue;
        }
        out.append(pieces[i]);
    }
    return out;
}

QString TimeFormat(bool force24Hours, bool noSeconds)
{
    const QLocale locale;
    QList<Piece> pieces = SplitFormat(locale.timeFormat(noSeconds ? QLocale::ShortFormat : QLocale::LongFormat));
    QList<bool> drop;
    for (Piece& p : pieces) {
        const QChar c = p.letter();
        bool gone = c == QLatin1Char('t'); // the zone name is not part of the time
        if (noSeconds && (c == QLatin1Char('s') || c == QLatin1Char('z')))
            gone = true;
        if (force24Hours) {
            if (c == QLatin1Char('A') || c == QLatin1Char('a'))
                gone = true;
            else if (c == QLatin1Char('h'))
                p.text.fill(QLatin1Char('H'));
        }
        drop.append(gone);
    }
    pieces = DropWithSeparator(pieces, drop);
    while (!pieces.isEmpty() && IsSpace(pieces.last()))
        pieces.removeLast();
    QString format;
    for (const Piece& p : pieces)
        format += p.text;
    return format;
}

CDynString FromQString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return CDynString(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

} // namespace

CDynString GetDateText(CTimeValue t, bool longForm)
{
    if (t.GetTime() <= 0)
        return CDynString();
    const SystemTimeRecord r = t.ToSystemTime();
    const QDate date(r.year, r.month, r.day);
    if (!date.isValid())
        return CDynString();
    const QLocale locale;
    return FromQString(locale.toString(date, locale.dateFormat(longForm ? QLocale::LongFormat : QLocale::ShortFormat)));
}

CDynString GetTimeText(CTimeValue t, bool force24Hours, bool noSeconds)
{
    if (t.GetTime() <= 0)
        return CDynString();
    const SystemTimeRecord r = t.ToSystemTime();
    const QTime time(r.hour, r.minute, r.second);
    if (!time.isValid())
        return CDynString();
    return FromQString(QLocale().toString(time, TimeFormat(force24Hours, noSeconds)));
}
