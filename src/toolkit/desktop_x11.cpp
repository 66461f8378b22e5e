// X11: the frame is asked of the window manager before the window is
// mapped, and the display is reached, or not, through libxcb.

#include "desktop.h"
#include "desktop_linux.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

// The longest the window manager's answer is awaited.
constexpr qint64 FrameAnswerMs = 250;

// EWMH: a window manager that answers _NET_REQUEST_FRAME_EXTENTS sets
// _NET_FRAME_EXTENTS (left, right, top, bottom) on the unmapped window. The
// answer comes as an event, and the events of Qt's connection are Qt's, so
// it is awaited on a connection of its own.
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
        const qint64 left = FrameAnswerMs - waited.elapsed();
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

bool ReachX(const QString &display)
{
    xcb_connection_t *c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

} // namespace

QMargins FrameBeforeMap(QWidget *window)
{
    const WId id = window->winId(); // the native window, not mapped yet
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return window->windowHandle()->frameMargins();
    // The window manager counts the display's pixels, the window is placed
    // in Qt's device-independent ones.
    const QMargins extents = AskFrameExtents(x11->connection(), xcb_window_t(id));
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    return QMargins(qRound(extents.left() / ratio), qRound(extents.top() / ratio), qRound(extents.right() / ratio),
                    qRound(extents.bottom() / ratio));
}

QString X11Unreachable()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return NoDisplay();
    if (!ReachX(display))
        return QStringLiteral("cannot reach display %1").arg(display);
    return {};
}

QString X11SilentDisplay()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    return display.isEmpty() ? QString() : QStringLiteral("display %1").arg(display);
}
