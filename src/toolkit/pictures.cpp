#include "pictures.h"

#include <QFile>
#include <QResource>
#include <QtEndian>

QImage LoadPicture(const QString &path)
{
    // The pictures are 24-bit uncompressed BMPs: their rows are read here
    // directly, which saves the general reader's work at every start.
    // A resource stored uncompressed is read in place, without a copy.
    QByteArray bytes;
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        bytes = file.readAll();
    }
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
        // A pixel's blue, green and red bytes and the next byte, read as one
        // little-endian word, are 0xXXRRGGBB: made opaque, that is the pixel.
        // The row's last pixel is read byte by byte, so no read leaves it.
        int x = 0;
        for (; x + 1 < width; ++x, bgr += 3)
            out[x] = qFromLittleEndian<quint32>(bgr) | 0xff000000u;
        out[x] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
    return image;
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
