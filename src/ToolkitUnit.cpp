#include "ToolkitUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResource>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <QTime>
#include <QTranslator>
#include <QWindow>
#include <QtEndian>

// The X11 window manager is asked about the frame; Windows tells it itself.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define TIVLON_ASK_X11_FRAME 1
#include <xcb/xcb.h>

#include <poll.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

QColor ToQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int Round(double v)
{
    // The default floating-point rounding mode goes to the even neighbour.
    return static_cast<int>(std::nearbyint(v));
}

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

TCheckListDelegate::TCheckListDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_boxStyle(QStyleFactory::create(QStringLiteral("Windows")))
{
    if (m_boxStyle)
        m_boxStyle->setParent(this);
}

void TCheckListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!m_boxStyle || !(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *view = opt.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    const QRect place = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);

    // The item as the view's style draws it, less its own box.
    QRect rest = opt.rect;
    rest.setLeft(place.right() + 1);
    painter->save();
    painter->setClipRect(rest, Qt::IntersectClip);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
    painter->restore();

    constexpr int side = 13;
    QStyleOptionButton box;
    box.palette = opt.palette;
    box.direction = opt.direction;
    box.rect = QRect(0, 0, side, side);
    box.state = opt.state & QStyle::State_Enabled;
    box.state |= opt.checkState == Qt::Checked          ? QStyle::State_On
                 : opt.checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                         : QStyle::State_Off;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        m_boxStyle->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, nullptr);
    }
    const QPoint at(place.left(), opt.rect.top() + (opt.rect.height() - side) / 2);
    painter->drawPixmap(at, CrispPixmap(image, painter->device()->devicePixelRatioF()));
}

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

QFont FittingFont(const QFont &font, const QStringList &texts, int width)
{
    auto widest = [&texts](const QFont &f) {
        const QFontMetrics metrics(f);
        int widest = 0;
        for (const QString &t : texts)
            widest = qMax(widest, metrics.horizontalAdvance(t));
        return widest;
    };
    const int natural = widest(font);
    if (natural <= width || width <= 0)
        return font;
    // The advance shrinks about in step with the stretch; the steps below
    // the estimate make up for each glyph's rounding.
    const int from = font.stretch() > 0 ? font.stretch() : 100;
    QFont narrowed = font;
    for (int stretch = from * width / natural; stretch >= QFont::UltraCondensed; --stretch) {
        narrowed.setStretch(stretch);
        if (widest(narrowed) <= width)
            break;
    }
    return narrowed;
}

void UseRussianToolkitTexts()
{
    static QPointer<QTranslator> installed; // goes with the application that owns it
    QCoreApplication *app = QCoreApplication::instance();
    if (installed || !app)
        return;
    auto *texts = new QTranslator(app);
    if (texts->load(QStringLiteral(":/translations/qtbase_ru.qm")) && QCoreApplication::installTranslator(texts))
        installed = texts;
    else
        delete texts;
}

bool MetricCompatible(const QString &family)
{
    return family == u"Liberation Sans" || family == u"Liberation Mono";
}

QString InstalledFamily(const QString &designFamily)
{
    // Metric-compatible stand-ins for the fonts the window was designed with.
    const bool fixed = designFamily == u"Courier New";
    const QString standIn = fixed ? QStringLiteral("Liberation Mono") : QStringLiteral("Liberation Sans");
    // families() lists what is installed; hasFamily() would also run
    // fontconfig's substitution rules on the name, some milliseconds at start.
    static const QStringList installed = QFontDatabase::families();
#ifdef Q_OS_WIN
    // Windows normally has the design families themselves.
    if (installed.contains(designFamily))
        return designFamily;
#endif
    if (installed.contains(standIn))
        return standIn;
    return QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
}

void UseClassicLook()
{
    if (QApplication::style()->name().compare(u"windows", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("windows"));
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

#ifdef TIVLON_ASK_X11_FRAME
namespace {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

Reply<xcb_get_property_reply_t> Property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, uint32_t length)
{
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, length), nullptr));
}

// The 32-bit values of a property, empty where it is missing.
QList<uint32_t> Values(const xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply));
    return QList<uint32_t>(v, v + xcb_get_property_value_length(reply) / 4);
}

// EWMH: a window manager that says it answers _NET_REQUEST_FRAME_EXTENTS
// sets _NET_FRAME_EXTENTS (left, right, top, bottom) on a window that is
// not mapped yet, as the frame it will give it. The questions go on Qt's
// connection, which is open already. Only when there is an answer to wait
// for is a connection of its own opened: the answer comes as an event, and
// Qt's connection's events are Qt's. It is awaited for a quarter of a
// second at most.
QMargins AskFrameExtents(xcb_connection_t *c, xcb_window_t window)
{
    if (!c || xcb_connection_has_error(c))
        return {};
    const char *const names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                                 "_NET_FRAME_EXTENTS"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[4];
    for (int i = 0; i < 4; ++i) {
        const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    const auto [checkAtom, supportedAtom, requestAtom, extentsAtom] = atoms;
    // The window is Qt's; on another display (or gone) it is not found.
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return {};
    const xcb_window_t root = geometry->root;

    // A running window manager names a window of its own that names itself.
    const QList<uint32_t> check = Values(Property(c, root, checkAtom, XCB_ATOM_WINDOW, 1).get());
    if (check.size() != 1 || Values(Property(c, check[0], checkAtom, XCB_ATOM_WINDOW, 1).get()) != check)
        return {};
    if (!Values(Property(c, root, supportedAtom, XCB_ATOM_ATOM, 4096).get()).contains(requestAtom))
        return {};

    // Atoms and windows are the server's, the same on every connection.
    xcb_connection_t *own = xcb_connect(nullptr, nullptr);
    const auto done = qScopeGuard([own] { xcb_disconnect(own); });
    if (xcb_connection_has_error(own))
        return {};
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(own, window, XCB_CW_EVENT_MASK, &mask);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = requestAtom;
    xcb_send_event(own, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(own);

    QElapsedTimer waited;
    waited.start();
    bool answered = false;
    while (!answered && !xcb_connection_has_error(own)) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(own)) {
            if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(e);
                answered |= notify->window == window && notify->atom == extentsAtom;
            }
            std::free(e);
        }
        const qint64 left = 250 - waited.elapsed();
        if (answered || left <= 0)
            break;
        pollfd fd{xcb_get_file_descriptor(own), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
    const QList<uint32_t> extents = Values(Property(own, window, extentsAtom, XCB_ATOM_CARDINAL, 4).get());
    if (extents.size() != 4)
        return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

} // namespace
#endif

void CentreOnDesktop(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    // The native window exists from here on, not mapped yet.
    const WId id = window->winId();
#ifdef TIVLON_ASK_X11_FRAME
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QMargins frame = x11 ? AskFrameExtents(x11->connection(), xcb_window_t(id))
                               : window->windowHandle()->frameMargins();
#else
    Q_UNUSED(id);
    const QMargins frame = window->windowHandle()->frameMargins();
#endif
    const QRect area = screen->availableGeometry();
    const QSize outer = window->size().grownBy(frame);
    const QPoint frameAt(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    // The client area's place: the window manager keeps it and puts the
    // frame around it.
    window->setGeometry(QRect(frameAt + QPoint(frame.left(), frame.top()), window->size()));
}

void BlockingPause(int ms)
{
#ifdef Q_OS_LINUX
    // Linux lets a sleep end late by the thread's timer slack, 50 us by
    // default and far more on a busy machine, where the wakeup waits to be
    // joined with others. The pause asks for none while it sleeps.
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    QThread::msleep(static_cast<unsigned long>(ms));
    if (slack > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
#else
    QThread::msleep(static_cast<unsigned long>(ms));
#endif
}
