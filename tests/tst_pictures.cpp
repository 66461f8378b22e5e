// The committed scene pictures: their file format, and what a person must
// see in them — the frame, the group outlines, the arrows and their labels,
// empty spots for the houses, and the house with its see-through spots.

#include "TestFolder.h"
#include "toolkit/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <queue>
#include <utility>

namespace {

QString ImagePath(const QString &name) { return FromTestFolder(TIVLON_IMAGES_DIR) + u'/' + name; }

QImage Load(const char *name)
{
    QImage img(ImagePath(name), "BMP");
    return img.convertToFormat(QImage::Format_RGB32);
}

bool IsOrange(QRgb p) { return qRed(p) > 225 && qGreen(p) > 100 && qGreen(p) < 215 && qBlue(p) < 190 && qRed(p) - qBlue(p) > 60; }
bool IsGreen(QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p); }
bool IsBlue(QRgb p) { return qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 60; }
bool IsWhite(QRgb p) { return (p & 0xFFFFFF) == 0xFFFFFF; }

// How heavy the blue strokes in a box are, in pixels: the median ink of a
// run across the rows (the width of upright stems) or across the columns
// (the thickness of level strokes). Blue on white, so the ink of a pixel is
// how much red it has lost.
double StrokeWeight(const QImage &img, const QRect &box, bool acrossRows)
{
    QList<double> runs;
    const int lines = acrossRows ? box.height() : box.width();
    const int length = acrossRows ? box.width() : box.height();
    for (int i = 0; i < lines; ++i) {
        double run = 0;
        for (int j = 0; j <= length; ++j) {
            const QPoint at = acrossRows ? box.topLeft() + QPoint(j, i) : box.topLeft() + QPoint(i, j);
            const double ink = j < length && IsBlue(img.pixel(at)) ? (255 - qRed(img.pixel(at))) / 255.0 : 0.0;
            if (ink > 0)
                run += ink;
            else if (run > 0)
                runs << std::exchange(run, 0.0);
        }
    }
    std::sort(runs.begin(), runs.end());
    return runs.isEmpty() ? 0.0 : runs[runs.size() / 2];
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void frameIsTheOnlyBlack();
    void outlines_data();
    void outlines();
    void groupNames_data();
    void groupNames();
    void arrows_data();
    void arrows();
    void stateCentresAreEmpty();
    void houseInk();
    void houseSeeThroughSpots();
    void loader_data();
    void loader();
};

void TestPictures::format_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    QTest::newRow("background") << "background.bmp" << 513 << 313 << 482074;
    QTest::newRow("house") << "house.bmp" << 64 << 64 << 12342;
}

void TestPictures::format()
{
    QFETCH(QString, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, size);
    QFile f(ImagePath(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    const auto *d = reinterpret_cast<const uchar *>(b.constData());
    QCOMPARE(int(b.size()), size);
    QCOMPARE(b.left(2), QByteArray("BM"));
    QCOMPARE(qFromLittleEndian<quint32>(d + 2), quint32(size));
    QCOMPARE(qFromLittleEndian<quint32>(d + 10), 54u);
    QCOMPARE(qFromLittleEndian<quint32>(d + 14), 40u);
    QCOMPARE(qFromLittleEndian<qint32>(d + 18), width);
    QCOMPARE(qFromLittleEndian<qint32>(d + 22), height); // positive: bottom-up
    QCOMPARE(qFromLittleEndian<quint16>(d + 26), quint16(1));
    QCOMPARE(qFromLittleEndian<quint16>(d + 28), quint16(24));
    QCOMPARE(qFromLittleEndian<quint32>(d + 30), 0u); // no compression
    QCOMPARE(qFromLittleEndian<qint32>(d + 38), 2834);
    QCOMPARE(qFromLittleEndian<qint32>(d + 42), 2834);
    QCOMPARE(qFromLittleEndian<quint32>(d + 46), 0u); // no colour table
    const int row = (width * 3 + 3) & ~3;
    QCOMPARE(54 + row * height, size);
}

void TestPictures::frameIsTheOnlyBlack()
{
    const QImage img = Load("background.bmp");
    QCOMPARE(img.size(), QSize(513, 313));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const bool frame = x == 0 || y == 0 || x == 512 || y == 312;
            const bool black = (img.pixel(x, y) & 0xFFFFFF) == 0;
            if (frame != black)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) frame %3 black %4").arg(x).arg(y).arg(frame).arg(black)));
        }
}

void TestPictures::outlines_data()
{
    QTest::addColumn<QRect>("outermost");
    QTest::newRow("group 1") << QRect(QPoint(7, 6), QPoint(253, 195));
    QTest::newRow("group 2") << QRect(QPoint(199, 163), QPoint(488, 302));
}

void TestPictures::outlines()
{
    // Blue ink of the outline reaches each side of its box and never beyond.
    QFETCH(QRect, outermost);
    const QImage img = Load("background.bmp");
    const QPoint c = outermost.center();
    auto blueIn = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (IsBlue(img.pixel(x, y)))
                    return true;
        return false;
    };
    QVERIFY(blueIn(outermost.left(), outermost.left(), c.y() - 3, c.y() + 3));
    QVERIFY(blueIn(outermost.right(), outermost.right(), c.y() - 3, c.y() + 3));
    QVERIFY(blueIn(c.x() - 3, c.x() + 3, outermost.top(), outermost.top()));
    QVERIFY(blueIn(c.x() - 3, c.x() + 3, outermost.bottom(), outermost.bottom()));
    QVERIFY(!blueIn(outermost.left() - 3, outermost.left() - 1, c.y() - 20, c.y() + 20));
    QVERIFY(!blueIn(outermost.right() + 1, outermost.right() + 3, c.y() - 20, c.y() + 20));
    QVERIFY(!blueIn(c.x() - 20, c.x() + 20, outermost.top() - 3, outermost.top() - 1));
    QVERIFY(!blueIn(c.x() - 20, c.x() + 20, outermost.bottom() + 1, outermost.bottom() + 3));
}

void TestPictures::groupNames_data()
{
    QTest::addColumn<QRect>("ink");
    QTest::newRow("группа 1") << QRect(QPoint(215, 9), QPoint(313, 25));
    QTest::newRow("группа 2") << QRect(QPoint(117, 285), QPoint(219, 301));
}

void TestPictures::groupNames()
{
    // Blue ink reaches all four sides of the name's box; a ring around it is free.
    QFETCH(QRect, ink);
    const QImage img = Load("background.bmp");
    QRect found;
    for (int y = ink.top() - 3; y <= ink.bottom() + 3; ++y)
        for (int x = ink.left() - 3; x <= ink.right() + 3; ++x)
            if (IsBlue(img.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
    QCOMPARE(found, ink);

    // The digit, the ink right of the last free column, is 13 pixels high
    // from the box's top: the baseline lies 4 rows above the descenders' end.
    int x = ink.right();
    QRect digit;
    for (bool inked = true; inked; --x) {
        inked = false;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            if (IsBlue(img.pixel(x, y))) {
                digit |= QRect(x, y, 1, 1);
                inked = true;
            }
    }
    QCOMPARE(digit.top(), ink.top());
    QCOMPARE(digit.bottom(), ink.top() + 12);

    // A regular face's shapes, not one stretched sideways: its upright stems
    // are about as heavy as its level strokes (stretched by 1.4, they were
    // 1.7 times as heavy).
    const double stems = StrokeWeight(img, ink, true);
    const double levels = StrokeWeight(img, ink, false);
    QVERIFY2(stems < 1.3 * levels, qPrintable(QStringLiteral("stems %1 px, level strokes %2 px").arg(stems).arg(levels)));
}

void TestPictures::arrows_data()
{
    QTest::addColumn<QPoint>("tail");
    QTest::addColumn<QPoint>("tip");
    QTest::addColumn<QRect>("label");
    QTest::newRow("e1 1-2") << QPoint(75, 78) << QPoint(150, 54) << QRect(QPoint(96, 54), QPoint(108, 61));
    QTest::newRow("e1 2-1") << QPoint(170, 104) << QPoint(92, 133) << QRect(QPoint(128, 104), QPoint(140, 111));
    QTest::newRow("e2 2-3") << QPoint(208, 89) << QPoint(310, 126) << QRect(QPoint(262, 97), QPoint(275, 104));
    QTest::newRow("e4 3-2") << QPoint(321, 97) << QPoint(215, 65) << QRect(QPoint(261, 66), QPoint(274, 73));
    QTest::newRow("e2 g2-2") << QPoint(244, 182) << QPoint(196, 110) << QRect(QPoint(240, 160), QPoint(253, 167));
    QTest::newRow("e3 g1-4") << QPoint(185, 186) << QPoint(220, 231) << QRect(QPoint(199, 188), QPoint(212, 195));
    QTest::newRow("e3 4-3") << QPoint(264, 215) << QPoint(322, 157) << QRect(QPoint(271, 183), QPoint(284, 190));
    QTest::newRow("e1 4-5") << QPoint(280, 251) << QPoint(383, 228) << QRect(QPoint(317, 227), QPoint(329, 234));
    QTest::newRow("e4 5-3") << QPoint(394, 185) << QPoint(366, 142) << QRect(QPoint(383, 155), QPoint(396, 162));
}

void TestPictures::arrows()
{
    QFETCH(QPoint, tail);
    QFETCH(QPoint, tip);
    QFETCH(QRect, label);
    const QImage img = Load("background.bmp");
    // Orange ink at the tail, the tip and every tenth of the way between.
    for (int i = 0; i <= 10; ++i) {
        const QPoint p = tail + (tip - tail) * i / 10;
        bool orange = false;
        for (int dy = -1; dy <= 1 && !orange; ++dy)
            for (int dx = -1; dx <= 1 && !orange; ++dx)
                orange = IsOrange(img.pixel(p + QPoint(dx, dy)));
        QVERIFY2(orange, qPrintable(QStringLiteral("no orange near (%1, %2)").arg(p.x()).arg(p.y())));
    }
    // The open head: orange about 15 px back from the tip, off the shaft.
    const QLineF shaft(tip, tail);
    int beside = 0;
    for (double side : {-1.0, 1.0}) {
        QLineF stroke = shaft;
        stroke.setLength(15);
        stroke.setAngle(shaft.angle() + side * 28);
        const QPoint p = stroke.p2().toPoint();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (IsOrange(img.pixel(p + QPoint(dx, dy)))) {
                    ++beside;
                    dy = dx = 2;
                }
    }
    QCOMPARE(beside, 2);
    // The green label fills its box and stays inside it.
    QRect found;
    for (int y = label.top() - 3; y <= label.bottom() + 3; ++y)
        for (int x = label.left() - 3; x <= label.right() + 3; ++x)
            if (IsGreen(img.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
    QCOMPARE(found, label);
}

void TestPictures::stateCentresAreEmpty()
{
    const QImage img = Load("background.bmp");
    for (const QPoint c : {QPoint(62, 114), QPoint(180, 72), QPoint(342, 124), QPoint(242, 254), QPoint(412, 214)})
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                QVERIFY(qRed(img.pixel(c + QPoint(dx, dy))) > 240 && qBlue(img.pixel(c + QPoint(dx, dy))) > 240);
}

void TestPictures::houseInk()
{
    const QImage img = Load("house.bmp");
    QCOMPARE(img.size(), QSize(64, 64));
    QVERIFY(IsWhite(img.pixel(0, 63)));
    QRect ink;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (!IsWhite(img.pixel(x, y)))
                ink |= QRect(x, y, 1, 1);
    QCOMPARE(ink, QRect(QPoint(5, 0), QPoint(54, 63)));
    // Grey roof, golden ornament, brick walls, darker side wall, grey glass.
    auto near = [&](QPoint p, QColor c, int tolerance) {
        const QColor got(img.pixel(p));
        return qAbs(got.red() - c.red()) <= tolerance && qAbs(got.green() - c.green()) <= tolerance
               && qAbs(got.blue() - c.blue()) <= tolerance;
    };
    QVERIFY(near({14, 20}, QColor(105, 98, 91), 20));
    QVERIFY(near({44, 16}, QColor(151, 142, 133), 20));
    QVERIFY(near({22, 20}, QColor(167, 111, 49), 35));
    QVERIFY(near({12, 44}, QColor(86, 63, 59), 20));
    QVERIFY(near({48, 40}, QColor(70, 52, 49), 20));
}

void TestPictures::houseSeeThroughSpots()
{
    // Pure-white pixels that the ground's flood fill from the edge does not
    // reach are the house's see-through spots.
    const QImage img = Load("house.bmp");
    QList<QList<bool>> ground(64, QList<bool>(64, false));
    std::queue<QPoint> todo;
    for (int i = 0; i < 64; ++i)
        for (const QPoint e : {QPoint(i, 0), QPoint(i, 63), QPoint(0, i), QPoint(63, i)})
            if (IsWhite(img.pixel(e)) && !ground[e.y()][e.x()]) {
                ground[e.y()][e.x()] = true;
                todo.push(e);
            }
    while (!todo.empty()) {
        const QPoint q = todo.front();
        todo.pop();
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = q + d;
            if (n.x() >= 0 && n.y() >= 0 && n.x() < 64 && n.y() < 64 && !ground[n.y()][n.x()]
                && IsWhite(img.pixel(n))) {
                ground[n.y()][n.x()] = true;
                todo.push(n);
            }
        }
    }
    QList<QPoint> inside;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (IsWhite(img.pixel(x, y)) && !ground[y][x])
                inside << QPoint(x, y);
    QCOMPARE(inside.size(), 20);
    QVERIFY(inside.contains(QPoint(27, 15)));
    for (const QPoint p : inside)
        if (p != QPoint(27, 15))
            QVERIFY(QRect(QPoint(29, 36), QPoint(34, 39)).contains(p));
}

void TestPictures::loader_data()
{
    // The window's own reader against Qt's, on the pictures and on files
    // it must hand to Qt's reader or refuse.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("whole"); // false: Qt's reader reads what is there
    auto read = [](const char *name) {
        QFile f(ImagePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray house = read("house.bmp");
    QByteArray topDown = house;
    qToLittleEndian<qint32>(-64, reinterpret_cast<uchar *>(topDown.data()) + 22);
    QImage small(3, 2, QImage::Format_ARGB32);
    small.fill(qRgba(10, 20, 30, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // Narrow pictures, a colour of their own at every pixel: rows of 3, 6,
    // 12 and 15 bytes, padded by 1, 2, 0 and 1.
    auto narrow = [](int width) {
        QImage image(width, 3, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(40 * x + y, 30 * y + x, 250 - 7 * x - y));
        QByteArray bmp;
        QBuffer out(&bmp);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "BMP");
        return bmp;
    };
    QTest::newRow("background") << read("background.bmp") << true;
    QTest::newRow("house") << house << true;
    for (int width : {1, 2, 4, 5})
        QTest::addRow("%d pixels wide", width) << narrow(width) << true;
    QTest::newRow("rows top-down") << topDown << true;
    QTest::newRow("cut short") << house.left(4000) << false;
    QTest::newRow("header only") << house.left(54) << true;
    QTest::newRow("not a BMP") << png << true;
    QTest::newRow("empty") << QByteArray() << true;
}

void TestPictures::loader()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, whole);
    QTemporaryFile f;
    QVERIFY(f.open());
    f.write(file);
    f.close();
    const QImage ours = LoadPicture(f.fileName());
    const QImage qts = QImage::fromData(file);
    QCOMPARE(ours.isNull(), qts.isNull());
    if (whole && !qts.isNull())
        QCOMPARE(ours.convertToFormat(QImage::Format_RGB32), qts.convertToFormat(QImage::Format_RGB32));
    else if (!qts.isNull())
        QCOMPARE(ours.size(), qts.size());
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
