#include "ToolkitUnit.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>

QColor ToQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int Round(double v)
{
    // The default floating-point rounding mode goes to the even neighbour.
    return static_cast<int>(std::nearbyint(v));
}

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::SetBrushColor(TColor c)
{
    if (c == m_brush)
        return;
    m_brush = c;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ToQColor(m_brush));
    // With a 1-pixel pen the outline covers the box's last row and column.
    p.drawEllipse(0, 0, width() - 1, height() - 1);
}

QPixmap CrispPixmap(const QImage &picture, qreal devicePixelRatio)
{
    if (picture.isNull() || devicePixelRatio == 1.0)
        return QPixmap::fromImage(picture);
    const QSize size(qRound(picture.width() * devicePixelRatio), qRound(picture.height() * devicePixelRatio));
    QPixmap scaled = QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

QPixmap KeyedPixmap(const QImage &picture, qreal devicePixelRatio)
{
    if (picture.isNull())
        return {};
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = keyed.pixel(0, keyed.height() - 1);
    for (int y = 0; y < keyed.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if (row[x] == key)
                row[x] = 0;
    }
    return CrispPixmap(keyed, devicePixelRatio);
}

QImage LoadPicture(const QString &path)
{
    // The pictures are 24-bit uncompressed BMPs: their rows are read here
    // directly, which saves the general reader's work at every start.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < 54 || d[0] != 'B' || d[1] != 'M' || qFromLittleEndian<quint32>(d + 14) < 40
        || qFromLittleEndian<quint16>(d + 28) != 24 || qFromLittleEndian<quint32>(d + 30) != 0)
        return QImage::fromData(bytes);
    const qint32 width = qFromLittleEndian<qint32>(d + 18);
    const qint32 height = qFromLittleEndian<qint32>(d + 22);
    const quint32 offset = qFromLittleEndian<quint32>(d + 10);
    const qint64 rowLength = (qint64(width) * 3 + 3) & ~qint64(3);
    const qint64 rows = qAbs(qint64(height));
    if (width <= 0 || rows == 0 || width > 32768 || rows > 32768 || qint64(offset) + rowLength * rows > bytes.size())
        return QImage::fromData(bytes);
    // Straight into the screen's own pixel format, so that making the
    // pixmap needs no conversion.
    QImage image(width, int(rows), QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        const qint64 stored = height > 0 ? rows - 1 - y : y; // positive height: bottom-up
        const uchar *bgr = d + offset + stored * rowLength;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, bgr += 3)
            out[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
    return image;
}

QString InstalledFamily(const QString &designFamily)
{
    // Metric-compatible stand-ins for the fonts the window was designed with.
    const bool fixed = designFamily == u"Courier New";
    const QString standIn = fixed ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans");
    // families() lists what fontconfig found; hasFamily() would also run
    // fontconfig's substitution rules on the name, some milliseconds at start.
    static const QStringList installed = QFontDatabase::families();
    if (installed.contains(standIn))
        return standIn;
    return QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
}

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
        sep = Separator(locale.timeFormat(QLocale::ShortFormat));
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
    return locale.toString(time, StampFormat(locale));
}

void BlockingPause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}
