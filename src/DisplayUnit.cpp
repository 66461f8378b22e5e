#include "DisplayUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <sys/socket.h>
#include <unistd.h>
#include <sys/un.h>
#include <xcb/xcb.h>
#define TIVLON_LOOK_AHEAD 1
#endif

namespace {

#ifdef TIVLON_LOOK_AHEAD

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
            return display.isEmpty() ? NoDisplay() : QStringLiteral("cannot reach Wayland display %1").arg(display);
    }
    return {};
}

#endif

} // namespace

QString DisplayProblem()
{
#ifdef TIVLON_LOOK_AHEAD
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
        if (told.isEmpty() || (told == NoDisplay() && problem != NoDisplay()))
            told = problem;
    }
    return told;
#else
    return {};
#endif
}

namespace {

QtMessageHandler previousHandler = nullptr;
// What Qt said while its platform started, held back until it has started:
// on a failure only the one line is written.
QList<std::pair<QtMsgType, QString>> heldBack;

void Pass(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void StartHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        heldBack.append({type, qFormatLogMessage(type, context, message)});
        return;
    }
    // Only now, on the way out, is it worth asking what is missing. Qt's
    // own text ends in advice to reinstall, which is never the cure here.
    const QString problem = DisplayProblem();
    if (!problem.isEmpty())
        std::fprintf(stderr, "tivlon: %s\n", qPrintable(problem));
    else
        std::fprintf(stderr, "tivlon: the display platform did not start (%s)\n",
                     qPrintable(message.section(u'\n', 0, 0).section(u'.', 0, 0)));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void WatchPlatformStart(bool on)
{
    if (on) {
        previousHandler = qInstallMessageHandler(StartHandler);
        return;
    }
    qInstallMessageHandler(previousHandler);
    const QMessageLogContext none;
    for (const auto &[type, line] : std::as_const(heldBack))
        Pass(type, none, line);
    heldBack.clear();
}
