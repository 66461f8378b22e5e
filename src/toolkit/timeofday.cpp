#include "timeofday.h"

#include <QList>

#include <algorithm>

namespace {

// A Qt time format read into its pieces: each field (a run of one pattern
// letter, or "ap"/"AP") and each literal, quotes taken off.
struct Piece
{
    QString text;
    bool field;
};

QList<Piece> Pieces(const QString &format)
{
    static const QString letters = QStringLiteral("hHmszapAPt");
    QList<Piece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype j = i + 1;
        if (c == u'\'') { // 'quoted', with '' for a quote inside and out
            QString literal;
            for (; j < format.size(); ++j) {
                if (format.at(j) != u'\'')
                    literal += format.at(j);
                else if (j + 1 < format.size() && format.at(j + 1) == u'\'')
                    literal += format.at(++j);
                else
                    break;
            }
            if (j == i + 1 && j < format.size()) // '' outside quotes
                literal = QStringLiteral("'");
            pieces.append({literal, false});
            i = j + 1;
        } else if (letters.contains(c)) {
            if (c.toLower() == u'a' && j < format.size() && format.at(j).toLower() == u'p')
                ++j;
            else
                while (j < format.size() && format.at(j) == c)
                    ++j;
            pieces.append({format.mid(i, j - i), true});
            i = j;
        } else {
            pieces.append({QString(c), false});
            i = j;
        }
    }
    return pieces;
}

// The index of the first field that begins with one of these letters.
qsizetype FieldAt(const QList<Piece> &pieces, QStringView firstLetters)
{
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (pieces[i].field && firstLetters.contains(pieces[i].text.front()))
            return i;
    return -1;
}

// What stands between the hour and the minutes, if it is plain punctuation
// ("시 " or "時" is not); an empty string otherwise.
QString Separator(const QString &format)
{
    const QList<Piece> pieces = Pieces(format);
    const qsizetype hour = FieldAt(pieces, u"hH");
    const qsizetype minute = FieldAt(pieces, u"m");
    if (hour < 0 || minute <= hour)
        return {};
    QString sep;
    for (qsizetype i = hour + 1; i < minute; ++i) {
        if (pieces[i].field)
            return {};
        sep += pieces[i].text;
    }
    if (sep.trimmed().isEmpty() || std::any_of(sep.cbegin(), sep.cend(), [](QChar c) { return c.isLetter(); }))
        return {};
    return sep;
}

} // namespace

QString StampFormat(const QLocale &locale)
{
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    const QList<Piece> pieces = Pieces(longFormat);
    const qsizetype hourAt = FieldAt(pieces, u"hH");
    const qsizetype ampmAt = FieldAt(pieces, u"aA");
    const bool padded = hourAt >= 0 && pieces[hourAt].text.size() >= 2;

    QString sep = Separator(longFormat);
    if (sep.isEmpty())
        sep = QStringLiteral(":");
    const QString quotedSep = u'\'' + QString(sep).replace(u'\'', QStringLiteral("''")) + u'\'';

    const QString hour = QString(ampmAt >= 0 ? u'h' : u'H').repeated(padded ? 2 : 1);
    const QString time = hour + quotedSep + QStringLiteral("mm") + quotedSep + QStringLiteral("ss");
    if (ampmAt < 0)
        return time;
    const QString &ampm = pieces[ampmAt].text;
    return ampmAt < hourAt ? ampm + u' ' + time : time + u' ' + ampm;
}

QString TimeStamp(const QLocale &locale, QTime time)
{
    // The journal stamps every line in the one locale: its format is read
    // once, and again only for another locale.
    static QLocale last = QLocale::c();
    static QString format = StampFormat(last);
    if (locale != last) {
        last = locale;
        format = StampFormat(locale);
    }
    return locale.toString(time, format);
}
