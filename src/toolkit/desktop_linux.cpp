// Linux desktops: which display the start will talk to, X11's or Wayland's,
// in the order Qt tries them, and a pause that sleeps without timer slack.

#include "desktop.h"
#include "desktop_linux.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QThread>

#include <sys/prctl.h>

namespace {

// The platforms in the order Qt tries them, each without its arguments.
QStringList Candidates()
{
    QStringList names;
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!chosen.isEmpty()) {
        for (const QString &entry : chosen.split(u';', Qt::SkipEmptyParts))
            names << entry.section(u':', 0, 0);
        return names;
    }
    if (!qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() || qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland")
        names << QStringLiteral("wayland");
    names << QStringLiteral("xcb");
    return names;
}

bool IsWayland(const QString &platform) { return platform.startsWith(u"wayland"); }

// The keys of every platform plugin Qt would find, read from the plugins'
// metadata without loading them.
QStringList PluginKeys()
{
    QStringList dirs;
    const QString extra = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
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

bool OnlyUnset(const QString &problem)
{
    return problem == NoDisplay() || problem == NoWaylandDisplay();
}

// Empty for a platform that needs no display, such as offscreen.
QString Unreachable(const QString &platform)
{
    if (platform == u"xcb")
        return X11Unreachable();
    if (IsWayland(platform))
        return WaylandUnreachable();
    return {};
}

} // namespace

QString NoDisplay() { return QStringLiteral("no display: DISPLAY and WAYLAND_DISPLAY are unset"); }
QString NoWaylandDisplay() { return QStringLiteral("no Wayland display: WAYLAND_DISPLAY is unset"); }

QStringList PlatformFamilies(const QString &)
{
    return {};
}

void BlockingPause(int ms)
{
    // Linux lets a sleep end late by the thread's timer slack, 50 us by
    // default and far more on a busy machine, where the wakeup waits to be
    // joined with others.
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    QThread::msleep(static_cast<unsigned long>(ms));
    if (slack > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
}

QString DisplayProblem()
{
    // Qt goes on to the next platform when one fails, so every one is asked.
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
    // The first display the platforms would talk to, in Qt's order: the one
    // whose server took the connection and then said nothing.
    for (const QString &name : Candidates()) {
        const QString display = IsWayland(name) ? WaylandSilentDisplay()
                                : name == u"xcb" ? X11SilentDisplay()
                                                 : QString();
        if (!display.isEmpty())
            return display;
    }
    return QStringLiteral("the display");
}

void AnnounceRunning()
{
    // The package manager replaces a running program's files safely: the
    // program keeps the ones it opened.
}
