#include "shape.h"

#include <QPainter>

#include <algorithm>

namespace {

// The ellipse inscribed in a box of whole pixels, outline and fill, on a
// see-through ground. The outline walks the four quadrants at once with an
// integer error term (Bresenham's scheme for ellipses, in the form that
// also takes boxes of even width or height), so each of its pixels has a
// mirror image in the other three quadrants and it never leaves a gap.
QImage Ellipse(QSize box, QRgb pen, QRgb brush)
{
    QImage image(box, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (box.isEmpty())
        return image;
    auto set = [&](qint64 x, qint64 y) {
        if (x >= 0 && y >= 0 && x < box.width() && y < box.height())
            image.setPixel(int(x), int(y), pen);
    };
    // The diameters; the columns at the left and right end, and the rows
    // below and above the middle, of the four quadrants' current pixels;
    // the error terms of the first step.
    const qint64 a = box.width() - 1, b = box.height() - 1, oddB = b & 1;
    qint64 left = 0, right = a;
    qint64 lower = (b + 1) / 2, upper = lower - oddB;
    qint64 dx = 4 * (1 - a) * b * b;
    qint64 dy = 4 * (oddB + 1) * a * a;
    qint64 err = dx + dy + oddB * a * a;
    const qint64 stepY = 8 * a * a, stepX = 8 * b * b;
    do {
        set(right, lower);
        set(left, lower);
        set(left, upper);
        set(right, upper);
        const qint64 e2 = 2 * err;
        if (e2 <= dy) { // a step out along y
            ++lower;
            --upper;
            err += dy += stepY;
        }
        if (e2 >= dx || 2 * err > dy) { // a step in along x
            ++left;
            --right;
            err += dx += stepX;
        }
    } while (left <= right);
    // A box one or two pixels wide ends the walk before the top and bottom
    // rows: finish the tips.
    while (lower - upper <= b) {
        set(left - 1, lower);
        set(right + 1, lower++);
        set(left - 1, upper);
        set(right + 1, upper--);
    }
    // The fill: every pixel of a row between its outermost outline pixels.
    for (int y = 0; y < box.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        int first = box.width(), last = -1;
        for (int x = 0; x < box.width(); ++x)
            if (row[x] == pen) {
                first = std::min(first, x);
                last = x;
            }
        for (int x = first + 1; x < last; ++x)
            if (row[x] != pen)
                row[x] = brush;
    }
    return image;
}

} // namespace

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::SetBrushColor(TColor c)
{
    if (c == m_brush)
        return;
    m_brush = c;
    m_picture = QImage();
    update();
}

void TShape::resizeEvent(QResizeEvent *)
{
    m_picture = QImage();
}

void TShape::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        m_picture = Ellipse(size(), qRgb(0, 0, 0), ToQColor(m_brush).rgb());
    // Scaled to the screen's density without smoothing: whole pixels repeated.
    QPainter p(this);
    p.drawImage(rect(), m_picture);
}
