// Draws the state diagram behind the scene and the house every state shows,
// and writes both as 24-bit uncompressed BMP files.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <queue>

namespace {

// 14-byte file header, 40-byte info header, no colour table, rows
// bottom-up and padded to 4 bytes, 2834 pixels per metre.
QByteArray Bmp(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    const int rowLength = (w * 3 + 3) & ~3;
    const quint32 pixelBytes = rowLength * h;
    QByteArray out(54 + pixelBytes, '\0');
    auto *d = reinterpret_cast<uchar *>(out.data());
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(out.size(), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(w, d + 18);
    qToLittleEndian<qint32>(h, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    qToLittleEndian<quint32>(0, d + 30);
    qToLittleEndian<quint32>(pixelBytes, d + 34);
    qToLittleEndian<qint32>(2834, d + 38);
    qToLittleEndian<qint32>(2834, d + 42);
    for (int y = 0; y < h; ++y) {
        uchar *row = d + 54 + (h - 1 - y) * rowLength;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            row[3 * x] = qBlue(p);
            row[3 * x + 1] = qGreen(p);
            row[3 * x + 2] = qRed(p);
        }
    }
    return out;
}

bool Save(const QImage &image, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = Bmp(image);
    return f.write(data) == data.size();
}

// Fills the outline of a text so that its ink covers the box: the box's
// edge pixels take about half the ink, the pixels beyond take none.
void TextInBox(QPainter &p, const QString &text, const QFont &font, const QRect &ink, const QColor &color)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF from = path.boundingRect();
    const QRectF to = QRectF(ink).adjusted(0.5, 0.5, -0.5, -0.5);
    QTransform t;
    t.translate(to.left(), to.top());
    t.scale(to.width() / from.width(), to.height() / from.height());
    t.translate(-from.left(), -from.top());
    p.save();
    p.setClipRect(ink);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(t.map(path));
    p.restore();
}

// The group names' face: a regular sans-serif of wide proportions, so that
// the names reach their boxes with a slight widening and some letter
// spacing, not by stretching the glyphs.
const QString NameFamily = QStringLiteral("DejaVu Sans");
constexpr double NameDigitHeight = 13.0; // pixels, from the box's top to the baseline
constexpr double NameWidening = 1.05; // horizontal scale over the face's own

// Sets a group name so that its ink just covers the box: the size puts the
// digit's top on the box's top edge and the baseline 13 pixels below it,
// the descenders end in the box's last row, and the letter spacing takes
// the ink from the box's left side to its right side.
void NameInBox(QPainter &p, const QString &text, const QRect &ink, const QColor &color)
{
    QFont face(NameFamily);
    face.setPixelSize(1000);
    face.setHintingPreference(QFont::PreferNoHinting);
    QPainterPath digit;
    digit.addText(0, 0, face, QStringLiteral("1"));
    const double scaleY = NameDigitHeight / -digit.boundingRect().top();
    const double scaleX = NameWidening * scaleY;
    auto shaped = [&](double spacing) { // spacing in picture pixels
        QFont spaced = face;
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, spacing / scaleX);
        QPainterPath path;
        path.addText(0, 0, spaced, text);
        return QTransform::fromScale(scaleX, scaleY).map(path);
    };
    // The spacing follows every letter; within the ink it counts once per gap.
    const double spacing = (ink.width() - shaped(0).boundingRect().width()) / double(text.size() - 1);
    QPainterPath path = shaped(spacing);
    path.translate(ink.left() - path.boundingRect().left(), ink.top() + NameDigitHeight);
    std::printf("%s: %s %.2f px, widened %.2f, letter spacing %.2f px\n", qPrintable(text), qPrintable(NameFamily),
                1000 * scaleY, NameWidening, spacing);
    // The clip only trims a round digit's overshoot above the top edge.
    p.save();
    p.setClipRect(ink);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
    p.restore();
}

// A straight arrow with an open head of two strokes.
void Arrow(QPainter &p, QPointF tail, QPointF tip)
{
    const QLineF shaft(tail, tip);
    const double back = std::atan2(tail.y() - tip.y(), tail.x() - tip.x());
    const double spread = 28.0 * M_PI / 180.0;
    const double length = 17.0;
    p.drawLine(shaft);
    for (double side : {-1.0, 1.0}) {
        const double a = back + side * spread;
        p.drawLine(tip, tip + QPointF(std::cos(a), std::sin(a)) * length);
    }
}

QImage Background()
{
    QImage img(513, 313, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor blue(0, 0, 255);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(blue, 1.0));
    // Each outline is clipped to the box of its outermost pixels.
    p.save();
    p.setClipRect(QRect(QPoint(7, 6), QPoint(253, 195)));
    p.drawEllipse(QRectF(7.5, 6.5, 246, 189));
    p.restore();
    p.save();
    p.setClipRect(QRect(QPoint(199, 163), QPoint(488, 302)));
    p.drawEllipse(QRectF(199.5, 163.5, 289, 139));
    p.restore();

    NameInBox(p, QStringLiteral("группа 1"), QRect(QPoint(215, 9), QPoint(313, 25)), blue);
    NameInBox(p, QStringLiteral("группа 2"), QRect(QPoint(117, 285), QPoint(219, 301)), blue);

    struct Transition { QPoint tail, tip; const char *event; QRect label; };
    const Transition transitions[] = {
        {{75, 78}, {150, 54}, "e1", QRect(QPoint(96, 54), QPoint(108, 61))},
        {{170, 104}, {92, 133}, "e1", QRect(QPoint(128, 104), QPoint(140, 111))},
        {{208, 89}, {310, 126}, "e2", QRect(QPoint(262, 97), QPoint(275, 104))},
        {{321, 97}, {215, 65}, "e4", QRect(QPoint(261, 66), QPoint(274, 73))},
        {{244, 182}, {196, 110}, "e2", QRect(QPoint(240, 160), QPoint(253, 167))},
        {{185, 186}, {220, 231}, "e3", QRect(QPoint(199, 188), QPoint(212, 195))},
        {{264, 215}, {322, 157}, "e3", QRect(QPoint(271, 183), QPoint(284, 190))},
        {{280, 251}, {383, 228}, "e1", QRect(QPoint(317, 227), QPoint(329, 234))},
        {{394, 185}, {366, 142}, "e4", QRect(QPoint(383, 155), QPoint(396, 162))},
    };
    p.setPen(QPen(QColor(246, 129, 65), 1.7, Qt::SolidLine, Qt::RoundCap));
    for (const Transition &t : transitions)
        Arrow(p, QPointF(t.tail) + QPointF(0.5, 0.5), QPointF(t.tip) + QPointF(0.5, 0.5));

    QFont bold(QStringLiteral("Liberation Sans"));
    bold.setPixelSize(64);
    bold.setBold(true);
    for (const Transition &t : transitions)
        TextInBox(p, QString::fromLatin1(t.event), bold, t.label, QColor(0, 186, 109));

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 512, 312);
    return img;
}

// The see-through spots inside the house: one on the ornament and the
// window's highlight.
QList<QPoint> HouseWhites()
{
    QList<QPoint> whites{{27, 15}};
    for (int y = 36; y <= 39; ++y)
        for (int x = 29; x <= 34; ++x) {
            const bool corner = (y == 36 && (x == 29 || x == 34)) || (y == 39 && (x == 29 || x >= 33));
            if (!corner)
                whites.append({x, y});
        }
    return whites;
}

QImage House()
{
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRect(QPoint(5, 0), QPoint(54, 63)));
    p.setPen(Qt::NoPen);

    // Walls: the front with its slanted foot, then the darker side wall.
    const QPolygonF front{{9, 25}, {46, 25}, {45, 64}, {11, 56}};
    const QPolygonF side{{46, 25}, {51, 23}, {51, 58}, {45, 64}};
    p.setBrush(QColor(86, 63, 59));
    p.drawPolygon(front);
    p.setBrush(QColor(70, 52, 49));
    p.drawPolygon(side);

    // Brick courses and staggered joints on the front wall.
    p.save();
    QPainterPath frontPath;
    frontPath.addPolygon(front);
    p.setClipPath(frontPath, Qt::IntersectClip);
    p.setPen(QPen(QColor(112, 84, 76), 1.0));
    for (int row = 0, y = 30; y < 64; ++row, y += 4) {
        p.drawLine(QPointF(8, y + 0.5), QPointF(47, y + 0.5));
        for (int x = 9 + (row % 2) * 4; x < 46; x += 8)
            p.drawLine(QPointF(x + 0.5, y - 3), QPointF(x + 0.5, y));
    }
    p.setPen(QPen(QColor(58, 43, 40), 1.0));
    for (int y = 28; y < 60; y += 4)
        p.drawLine(QPointF(46, y + 1.5), QPointF(51, y - 0.5));
    p.restore();

    // The roof: a darker front face and a lighter right-hand face.
    const QPolygonF frontRoof{{24, 0}, {30, 0}, {46, 27}, {5, 25}, {5, 22}};
    const QPolygonF sideRoof{{29, 0}, {30, 0}, {55, 21}, {55, 24}, {46, 27}};
    QLinearGradient frontShade(QPointF(0, 0), QPointF(0, 27));
    frontShade.setColorAt(0, QColor(122, 114, 106));
    frontShade.setColorAt(1, QColor(98, 91, 84));
    p.setBrush(frontShade);
    p.drawPolygon(frontRoof);
    QLinearGradient sideShade(QPointF(30, 0), QPointF(55, 24));
    sideShade.setColorAt(0, QColor(166, 157, 148));
    sideShade.setColorAt(1, QColor(140, 131, 122));
    p.setBrush(sideShade);
    p.drawPolygon(sideRoof);
    p.setPen(QPen(QColor(72, 66, 60), 1.0));
    p.drawLine(QPointF(5, 25), QPointF(46, 27));
    p.drawLine(QPointF(46, 27), QPointF(55, 23));
    p.setPen(Qt::NoPen);

    // The golden ornament with a bright highlight towards its upper right.
    QRadialGradient gold(QPointF(26.5, 16.0), 6.0);
    gold.setColorAt(0.0, QColor(252, 236, 190));
    gold.setColorAt(0.35, QColor(210, 160, 80));
    gold.setColorAt(1.0, QColor(150, 96, 38));
    p.setPen(QPen(QColor(120, 78, 30), 0.8));
    p.setBrush(gold);
    p.drawEllipse(QRectF(20.2, 13.2, 9.6, 10.6));

    // The window: a light frame, mirrored grey glass and a cross bar.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(168, 160, 150));
    p.drawRect(QRectF(17, 34, 19, 16));
    QLinearGradient glass(QPointF(18, 49), QPointF(35, 35));
    glass.setColorAt(0.0, QColor(70, 78, 88));
    glass.setColorAt(0.55, QColor(128, 138, 150));
    glass.setColorAt(1.0, QColor(206, 214, 222));
    p.setBrush(glass);
    p.drawRect(QRectF(18, 35, 17, 14));
    p.setBrush(QColor(150, 142, 132));
    p.drawRect(QRectF(26, 35, 1, 14));
    p.drawRect(QRectF(18, 41, 17, 1));
    p.end();

    // Exactly the chosen spots are pure white inside the house: every other
    // enclosed pure-white pixel is nudged off white.
    const QList<QPoint> whites = HouseWhites();
    for (const QPoint &pt : whites)
        img.setPixel(pt, qRgb(255, 255, 255));
    QImage ground(64, 64, QImage::Format_Mono);
    ground.fill(0);
    // The ground is every pure-white pixel reachable from the picture's edge.
    std::queue<QPoint> todo;
    for (int i = 0; i < 64; ++i)
        for (const QPoint edge : {QPoint(i, 0), QPoint(i, 63), QPoint(0, i), QPoint(63, i)})
            if (img.pixel(edge) == qRgb(255, 255, 255) && ground.pixelIndex(edge) == 0) {
                ground.setPixel(edge, 1);
                todo.push(edge);
            }
    while (!todo.empty()) {
        const QPoint q = todo.front();
        todo.pop();
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = q + d;
            if (n.x() < 0 || n.y() < 0 || n.x() > 63 || n.y() > 63 || ground.pixelIndex(n) == 1)
                continue;
            if (img.pixel(n) == qRgb(255, 255, 255)) {
                ground.setPixel(n, 1);
                todo.push(n);
            }
        }
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (img.pixel(x, y) == qRgb(255, 255, 255) && ground.pixelIndex(x, y) == 0
                && !whites.contains(QPoint(x, y)))
                img.setPixel(x, y, qRgb(254, 254, 254));
    return img;
}

} // namespace

// The program's large icons: the house on a see-through ground, scaled by
// whole factors so that no new colours appear.
QImage Icon(const QImage &house, int size)
{
    QImage icon = house.convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = icon.pixel(0, icon.height() - 1);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (icon.pixel(x, y) == ground)
                icon.setPixel(x, y, 0);
    return icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The program's small icons: the house on a see-through ground, drawn for
// each size. The design grid is the house picture's 64 units; at small sizes the
// outlines snap to whole pixels and the details that would turn to mush (the
// bricks, the window's cross bar, the ornament's shading) are left out.
namespace DrawnIcon {

const QPolygonF Front{{9, 25}, {46, 25}, {45, 64}, {11, 56}};
const QPolygonF Side{{46, 25}, {51, 23}, {51, 58}, {45, 64}};
const QPolygonF FrontRoof{{24, 0}, {30, 0}, {46, 27}, {5, 25}, {5, 22}};
const QPolygonF SideRoof{{29, 0}, {30, 0}, {55, 21}, {55, 24}, {46, 27}};
const QRectF Frame(17, 34, 19, 16);
const QRectF Glass(18, 35, 17, 14);
const QRectF Ornament(20.2, 13.2, 9.6, 10.6);

// The brick courses of the front wall at the given spacing: each a line
// across and its staggered joints, as (from, to) pairs.
QList<QLineF> Bricks(int course)
{
    QList<QLineF> lines;
    for (int row = 0, y = 30; y < 64; ++row, y += course) {
        lines << QLineF(8, y + 0.5, 47, y + 0.5);
        for (int x = 9 + (row % 2) * course; x < 46; x += 2 * course)
            lines << QLineF(x + 0.5, y - course + 1, x + 0.5, y);
    }
    return lines;
}

QImage Draw(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = size / 64.0;
    const bool small = size < 32;
    // Snapped to the pixel grid at small sizes, so that walls and roof
    // keep hard edges.
    auto at = [&](QPointF v) { return small ? QPointF(std::round(v.x() * k), std::round(v.y() * k)) : v * k; };
    auto poly = [&](const QPolygonF &shape) {
        QPolygonF out;
        for (const QPointF &v : shape)
            out << at(v);
        return out;
    };
    auto rect = [&](const QRectF &r) { return QRectF(at(r.topLeft()), at(r.bottomRight())); };
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(86, 63, 59));
    p.drawPolygon(poly(Front));
    p.setBrush(QColor(70, 52, 49));
    p.drawPolygon(poly(Side));
    if (size >= 32) {
        p.save();
        QPainterPath clip;
        clip.addPolygon(poly(Front));
        p.setClipPath(clip);
        p.setPen(QPen(QColor(112, 84, 76), qMax(1.0, k)));
        for (const QLineF &l : Bricks(size >= 48 ? 4 : 8))
            p.drawLine(QLineF(at(l.p1()), at(l.p2())));
        p.restore();
    }
    QLinearGradient frontShade(at({0, 0}), at({0, 27}));
    frontShade.setColorAt(0, QColor(122, 114, 106));
    frontShade.setColorAt(1, QColor(98, 91, 84));
    p.setBrush(frontShade);
    p.drawPolygon(poly(FrontRoof));
    QLinearGradient sideShade(at({30, 0}), at({55, 24}));
    sideShade.setColorAt(0, QColor(166, 157, 148));
    sideShade.setColorAt(1, QColor(140, 131, 122));
    p.setBrush(sideShade);
    p.drawPolygon(poly(SideRoof));
    if (small) {
        p.setBrush(QColor(210, 160, 80));
        p.drawEllipse(QRectF(at(Ornament.center()) - QPointF(k * 5, k * 5), QSizeF(k * 10, k * 10)));
    } else {
        QRadialGradient gold(at({26.5, 16.0}), 6.0 * k);
        gold.setColorAt(0.0, QColor(252, 236, 190));
        gold.setColorAt(0.35, QColor(210, 160, 80));
        gold.setColorAt(1.0, QColor(150, 96, 38));
        p.setPen(QPen(QColor(120, 78, 30), 0.8 * k));
        p.setBrush(gold);
        p.drawEllipse(rect(Ornament));
        p.setPen(Qt::NoPen);
    }
    p.setBrush(QColor(168, 160, 150));
    p.drawRect(rect(Frame));
    QLinearGradient glass(at({18, 49}), at({35, 35}));
    glass.setColorAt(0.0, QColor(70, 78, 88));
    glass.setColorAt(0.55, QColor(128, 138, 150));
    glass.setColorAt(1.0, QColor(206, 214, 222));
    p.setBrush(glass);
    p.drawRect(small ? rect(Glass).adjusted(1, 1, -1, -1) : rect(Glass));
    if (size >= 22) {
        p.setBrush(QColor(150, 142, 132));
        const double bar = qMax(1.0, std::round(k));
        p.drawRect(QRectF(at({26, 35}).x(), at({26, 35}).y(), bar, rect(Glass).height()));
        p.drawRect(QRectF(at({18, 41}).x(), at({18, 41}).y(), rect(Glass).width(), bar));
    }
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

QString Points(const QPolygonF &shape)
{
    QStringList out;
    for (const QPointF &v : shape)
        out << QStringLiteral("%1,%2").arg(v.x()).arg(v.y());
    return out.join(u' ');
}

// The same house as a scalable picture, at full detail on the 64-unit grid.
QByteArray Svg()
{
    QString bricks;
    for (const QLineF &l : Bricks(4))
        bricks += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>").arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2());
    auto box = [](const QRectF &r) {
        return QStringLiteral("x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
        "<defs>\n"
        "<clipPath id=\"front\"><polygon points=\"%1\"/></clipPath>\n"
        "<linearGradient id=\"frontRoof\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"27\">"
        "<stop offset=\"0\" stop-color=\"#7a726a\"/><stop offset=\"1\" stop-color=\"#625b54\"/></linearGradient>\n"
        "<linearGradient id=\"sideRoof\" gradientUnits=\"userSpaceOnUse\" x1=\"30\" y1=\"0\" x2=\"55\" y2=\"24\">"
        "<stop offset=\"0\" stop-color=\"#a69d94\"/><stop offset=\"1\" stop-color=\"#8c837a\"/></linearGradient>\n"
        "<radialGradient id=\"gold\" gradientUnits=\"userSpaceOnUse\" cx=\"26.5\" cy=\"16\" r=\"6\">"
        "<stop offset=\"0\" stop-color=\"#fcecbe\"/><stop offset=\"0.35\" stop-color=\"#d2a050\"/>"
        "<stop offset=\"1\" stop-color=\"#966026\"/></radialGradient>\n"
        "<linearGradient id=\"glass\" gradientUnits=\"userSpaceOnUse\" x1=\"18\" y1=\"49\" x2=\"35\" y2=\"35\">"
        "<stop offset=\"0\" stop-color=\"#464e58\"/><stop offset=\"0.55\" stop-color=\"#808a96\"/>"
        "<stop offset=\"1\" stop-color=\"#ced6de\"/></linearGradient>\n"
        "</defs>\n"
        "<polygon points=\"%1\" fill=\"#563f3b\"/>\n"
        "<polygon points=\"%2\" fill=\"#463431\"/>\n"
        "<g clip-path=\"url(#front)\" stroke=\"#70544c\" stroke-width=\"1\">%3</g>\n"
        "<polygon points=\"%4\" fill=\"url(#frontRoof)\"/>\n"
        "<polygon points=\"%5\" fill=\"url(#sideRoof)\"/>\n"
        "<ellipse cx=\"%6\" cy=\"%7\" rx=\"%8\" ry=\"%9\" fill=\"url(#gold)\" stroke=\"#784e1e\" stroke-width=\"0.8\"/>\n")
        .arg(Points(Front), Points(Side), bricks, Points(FrontRoof), Points(SideRoof))
        .arg(Ornament.center().x()).arg(Ornament.center().y()).arg(Ornament.width() / 2).arg(Ornament.height() / 2)
        + QStringLiteral("<rect %1 fill=\"#a8a096\"/>\n<rect %2 fill=\"url(#glass)\"/>\n"
                         "<rect %3 fill=\"#968e84\"/>\n<rect %4 fill=\"#968e84\"/>\n</svg>\n")
              .arg(box(Frame), box(Glass), box(QRectF(26, 35, 1, 14)), box(QRectF(18, 41, 17, 1)));
    return svg.toUtf8();
}

} // namespace DrawnIcon

// A Windows icon file holding each image as a PNG entry: a 6-byte header,
// a 16-byte directory entry per image, then the images.
QByteArray Ico(const QList<QImage> &images)
{
    QByteArray head(6 + 16 * images.size(), '\0');
    QByteArray body;
    auto *d = reinterpret_cast<uchar *>(head.data());
    qToLittleEndian<quint16>(1, d + 2); // icon, not cursor
    qToLittleEndian<quint16>(quint16(images.size()), d + 4);
    for (int i = 0; i < images.size(); ++i) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        images[i].save(&buffer, "PNG");
        uchar *e = d + 6 + 16 * i;
        e[0] = uchar(images[i].width() & 0xFF); // 0 stands for 256
        e[1] = uchar(images[i].height() & 0xFF);
        qToLittleEndian<quint16>(1, e + 4);  // planes
        qToLittleEndian<quint16>(32, e + 6); // bits per pixel
        qToLittleEndian<quint32>(quint32(png.size()), e + 8);
        qToLittleEndian<quint32>(quint32(head.size() + body.size()), e + 12);
        body += png;
    }
    return head + body;
}

int main(int argc, char *argv[])
{
    // Usage: drawpictures IMAGES_DIR [ICONS_DIR]
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (QFontInfo(QFont(NameFamily)).family() != NameFamily) {
        std::fprintf(stderr, "drawpictures: the group names need the font %s (Debian: fonts-dejavu-core)\n",
                     qPrintable(NameFamily));
        return 1;
    }
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const QImage house = House();
    bool ok = Save(Background(), out.filePath(QStringLiteral("background.bmp")))
              && Save(house, out.filePath(QStringLiteral("house.bmp")));
    if (ok && argc > 2) {
        const QDir icons(QString::fromLocal8Bit(argv[2]));
        for (int size : {64, 128, 256})
            ok = ok && Icon(house, size).save(icons.filePath(QStringLiteral("tivlon-%1.png").arg(size)));
        for (int size : {16, 22, 24, 32, 48})
            ok = ok && DrawnIcon::Draw(size).save(icons.filePath(QStringLiteral("tivlon-%1.png").arg(size)));
        // The Windows program's icon: the drawn small sizes and the large one.
        QFile ico(icons.filePath(QStringLiteral("tivlon.ico")));
        const QByteArray icoData = Ico({DrawnIcon::Draw(16), DrawnIcon::Draw(32), DrawnIcon::Draw(48), Icon(house, 256)});
        ok = ok && ico.open(QIODevice::WriteOnly) && ico.write(icoData) == icoData.size();
        QFile svg(icons.filePath(QStringLiteral("tivlon.svg")));
        const QByteArray text = DrawnIcon::Svg();
        ok = ok && svg.open(QIODevice::WriteOnly) && svg.write(text) == text.size();
    }
    if (!ok) {
        std::fprintf(stderr, "drawpictures: cannot write the pictures\n");
        return 1;
    }
    return 0;
}
