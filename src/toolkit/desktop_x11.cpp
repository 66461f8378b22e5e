// Linux desktops, X11 and Wayland: the frame is asked of the X11 window
// manager, the pause sleeps without timer slack, and a display that cannot
// be reached is named.

#include "desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPluginLoader>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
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

QMargins FrameBeforeMap(QWidget *window)
{
    // The native window exists from here on, not mapped yet.
    const WId id = window->winId();
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return window->windowHandle()->frameMargins();
    // The window manager counts the display's pixels; the window is placed
    // in Qt's device-independent ones.
    const QMargins extents = AskFrameExtents(x11->connection(), xcb_window_t(id));
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    return QMargins(qRound(extents.left() / ratio), qRound(extents.top() / ratio), qRound(extents.right() / ratio),
                    qRound(extents.bottom() / ratio));
}

QStringList PlatformFamilies(const QString &)
{
    return {};
}

void BlockingPause(int ms)
{
    // Linux lets a sleep end late by the thread's timer slack, 50 us by
    // default and far more on a busy machine, where the wakeup waits to be
    // joined with others. The pause asks for none while it sleeps.
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    QThread::msleep(static_cast<unsigned long>(ms));
    if (slack > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
}

void PlayFrames(int frames, int pauseMs, void (*pause)(int ms), const std::function<bool(int)> &step,
                const std::function<void()> &finish)
{
    for (int i = 0; i < frames && step(i); ++i)
        pause(pauseMs);
    finish();
}

namespace {

QString Env(const char *name) { return qEnvironmentVariable(name); }

// The platforms in the order Qt tries them, each without its arguments.
QStringList Candidates()
{
    QStringList names;
    const QString chosen = Env("QT_QPA_PLATFORM");
    if (!chosen.isEmpty()) {
        for (const QString &entry : chosen.split(u';', Qt::SkipEmptyParts))
            names << entry.section(u':', 0, 0);
        return names;
    }
    if (!Env("WAYLAND_DISPLAY").isEmpty() || Env("XDG_SESSION_TYPE") == u"wayland")
        names << QStringLiteral("wayland");
    names << QStringLiteral("xcb");
    return names;
}

// The keys of every platform plugin Qt would find, read from the plugins'
// metadata without loading them.
QStringList PluginKeys()
{
    QStringList dirs;
    const QString extra = Env("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!extra.isEmpty())
        dirs << extra;
    for (const QString &path : QCoreApplication::libraryPaths())
        dirs << path + QStringLiteral("/platforms");
    QStringList keys;
    for (const QString &dir : dirs) {
        const QDir d(dir);
        for (const QString &file : d.entryList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(d.filePath(file)).metaData().value(u"MetaData").toObject();
            for (const QJsonValue key : meta.value(u"Keys").toArray())
                if (!keys.contains(key.toString(), Qt::CaseInsensitive))
                    keys << key.toString();
        }
    }
    keys.sort(Qt::CaseInsensitive);
    return keys;
}

bool ReachX(const QString &display)
{
    xcb_connection_t *c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

// A compositor listens on a socket: WAYLAND_DISPLAY as a path, or a name in
// XDG_RUNTIME_DIR, "wayland-0" when unset.
bool ReachWayland(const QString &display)
{
    const QString path = display.startsWith(u'/') ? display : Env("XDG_RUNTIME_DIR") + u'/' + display;
    const QByteArray local = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (local.size() >= qsizetype(sizeof address.sun_path))
        return false;
    memcpy(address.sun_path, local.constData(), local.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

QString NoDisplay() { return QStringLiteral("no display: DISPLAY and WAYLAND_DISPLAY are unset"); }
QString NoWaylandDisplay() { return QStringLiteral("no Wayland display: WAYLAND_DISPLAY is unset"); }

// Whether a problem is only that a variable is unset: one that says more
// is told before it.
bool OnlyUnset(const QString &problem)
{
    return problem == NoDisplay() || problem == NoWaylandDisplay();
}

// Why the display of one platform cannot be reached; empty when it can, or
// when the platform needs none.
QString Unreachable(const QString &name)
{
    if (name == u"xcb") {
        const QString display = Env("DISPLAY");
        if (display.isEmpty())
            return NoDisplay();
        if (!ReachX(display))
            return QStringLiteral("cannot reach display %1").arg(display);
    } else if (name.startsWith(u"wayland")) {
        const QString display = Env("WAYLAND_DISPLAY");
        if (!ReachWayland(display.isEmpty() ? QStringLiteral("wayland-0") : display))
        {
            if (!display.isEmpty())
                return QStringLiteral("cannot reach Wayland display %1").arg(display);
            return Env("DISPLAY").isEmpty() ? NoDisplay() : NoWaylandDisplay();
        }
    }
    return {};
}

} // namespace

QString DisplayProblem()
{
    // Qt goes on to the next platform when one fails, so every one is
    // asked. The failure told is the first that is more than an unset
    // variable.
    QStringList keys;
    QString told;
    for (const QString &name : Candidates()) {
        QString problem = Unreachable(name);
        if (problem.isEmpty()) {
            if (keys.isEmpty())
                keys = PluginKeys();
            if (keys.contains(name, Qt::CaseInsensitive))
                return {};
            problem = QStringLiteral("no such platform plugin: \"%1\" (there are %2)").arg(name, keys.join(QStringLiteral(", ")));
        }
        if (told.isEmpty() || (OnlyUnset(told) && !OnlyUnset(problem)))
            told = problem;
    }
    return told;
}

bool StartWaitsOnDisplay()
{
    return true;
}

QString SilentDisplay()
{
    // The first display that the platforms, in Qt's order, would talk to:
    // the one whose server took the connection and then said nothing.
    for (const QString &name : Candidates()) {
        if (name.startsWith(u"wayland")) {
            const QString display = Env("WAYLAND_DISPLAY");
            const QString socket = display.isEmpty() ? QStringLiteral("wayland-0") : display;
            if (ReachWayland(socket))
                return QStringLiteral("Wayland display %1").arg(socket);
        } else if (name == u"xcb" && !Env("DISPLAY").isEmpty()) {
            return QStringLiteral("display %1").arg(Env("DISPLAY"));
        }
    }
    return QStringLiteral("the display");
}

namespace {

// The quit signals' self-pipe: the handler only writes the signal's number,
// and the event loop reads it.
int quitPipe[2] = {-1, -1};

void OnQuitSignal(int signal)
{
    const char number = char(signal);
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(quitPipe[1], &number, 1);
    errno = saved;
}

} // namespace

void CloseOnQuitRequest(QWidget *window)
{
    if (quitPipe[0] < 0) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPipe) != 0)
            return;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // A system call that the signal interrupts, such as a read or a
        // write on a blocking descriptor, goes on instead of failing with
        // EINTR. (A sleep is not restarted by it: QThread::msleep, the
        // pause, sleeps on by itself for the time that is left.) The close
        // comes with the move's next pass of the event loop.
        action.sa_flags = SA_RESTART;
        // A signal ignored from the start stays ignored: nohup, or a shell
        // that starts a program in the background, wants it so.
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction was {};
            if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
                sigaction(signal, &action, nullptr);
        }
    }
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char numbers[16];
        while (read(quitPipe[0], numbers, sizeof numbers) > 0) {
        }
        window->close();
    });
}

void AfterFirstFrame(QObject *context, void (*then)())
{
    QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
}

void AnnounceRunning()
{
    // The package manager replaces a running program's files safely: the
    // program keeps the ones it opened.
}
