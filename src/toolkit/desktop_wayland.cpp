// Wayland: whether a compositor listens where the start would look for it.

#include "desktop_linux.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// WAYLAND_DISPLAY, or the name Wayland's clients take where it is unset.
QString SocketName()
{
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    return display.isEmpty() ? QStringLiteral("wayland-0") : display;
}

// A compositor listens on a socket: the name as a path, or in XDG_RUNTIME_DIR.
bool ReachWayland(const QString &display)
{
    return SocketListens(display.startsWith(u'/') ? display
                                                  : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + display);
}

} // namespace

bool SocketListens(const QString &path)
{
    const QByteArray local = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (local.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, local.constData(), local.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

QString WaylandUnreachable()
{
    if (ReachWayland(SocketName()))
        return {};
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!display.isEmpty())
        return QStringLiteral("cannot reach Wayland display %1").arg(display);
    return qEnvironmentVariable("DISPLAY").isEmpty() ? NoDisplay() : NoWaylandDisplay();
}

QString WaylandSilentDisplay()
{
    const QString socket = SocketName();
    return ReachWayland(socket) ? QStringLiteral("Wayland display %1").arg(socket) : QString();
}
