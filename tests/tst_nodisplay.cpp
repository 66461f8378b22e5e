// The program started where it cannot open its window: it names what is
// missing in one line on stderr and ends with status 1, not with an abort.
// Where the window opens, what Qt said while its platform started is
// written afterwards, once, as Qt's own message pattern formats it.

#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// An X display number that no server on this machine holds.
QString FreeDisplay()
{
    for (int n = 190;; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

// Whether the process has a handler of its own for the signal, as Linux
// tells in the process's status.
bool Catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// The test's environment with a runtime folder of the program's own and
// these changes: NAME=value set, a bare NAME removed.
QProcessEnvironment Environment(const QTemporaryDir &runtime, const QStringList &changes)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QString &entry : changes) {
        if (entry.contains(u'='))
            e.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        else
            e.remove(entry);
    }
    return e;
}

// Who holds the X display's sockets, the abstract one that Xlib and xcb try
// first and the one in /tmp/.X11-unix: the process named, or another. A
// chroot's X server shares the abstract names of this machine.
QString SocketHolders(const QString &number, qint64 pid)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return QStringLiteral("no /proc/net/unix");
    QStringList inodes[2];
    const QByteArray names[2] = {"@/tmp/.X11-unix/X" + number.toLatin1(), "/tmp/.X11-unix/X" + number.toLatin1()};
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        for (int k = 0; k < 2; ++k)
            if (f.size() >= 8 && f[7] == names[k])
                inodes[k] << QString::fromLatin1(f[6]);
    }
    QStringList own;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        own << QFile::symLinkTarget(fds.filePath(fd)).section(u'[', 1).section(u']', 0, 0);
    QStringList said;
    for (int k = 0; k < 2; ++k) {
        QStringList holders;
        for (const QString &inode : std::as_const(inodes[k]))
            holders << (own.contains(inode) ? QStringLiteral("the stopped server") : QStringLiteral("another process"));
        said << QStringLiteral("%1 held by %2").arg(QString::fromLatin1(names[k]),
                                                     holders.isEmpty() ? QStringLiteral("none") : holders.join(u','));
    }
    return said.join(QStringLiteral("; "));
}

// A process's state as the kernel tells it: T when stopped.
QString ProcessState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QStringLiteral("gone");
    const QByteArray line = stat.readAll();
    return QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2, 1));
}

// Where each thread of a process is, as the kernel tells: its state and
// the kernel function it waits in.
QString Threads(qint64 pid)
{
    QStringList seen;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        stat.open(QIODevice::ReadOnly);
        wchan.open(QIODevice::ReadOnly);
        // The state follows the command's name in brackets.
        const QByteArray line = stat.readAll();
        const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
        seen << QStringLiteral("thread %1 %2 in %3")
                    .arg(task, QString::fromLatin1(state), QString::fromLatin1(wchan.readAll()));
    }
    return QStringLiteral("its threads: ") + seen.join(QStringLiteral(", "));
}

} // namespace

class TestNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void refuses_data();
    void refuses();
    void stoppedDisplay_data();
    void stoppedDisplay();
    void heldMessage_data();
    void heldMessage();
};

void TestNoDisplay::refuses_data()
{
    QTest::addColumn<QStringList>("env"); // NAME=value; a bare NAME is removed
    QTest::addColumn<QString>("line");
    const QString display = FreeDisplay();
    QTest::newRow("no display") << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                                << "tivlon: no display: DISPLAY and WAYLAND_DISPLAY are unset";
    QTest::newRow("no display in a Wayland session")
        << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE=wayland"}
        << "tivlon: no display: DISPLAY and WAYLAND_DISPLAY are unset";
    QTest::newRow("X display without a server") << QStringList{"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                                                << "tivlon: cannot reach display " + display;
    QTest::newRow("Wayland display without a compositor")
        << QStringList{"DISPLAY", "WAYLAND_DISPLAY=tivlon-nowhere", "QT_QPA_PLATFORM=wayland"}
        << "tivlon: cannot reach Wayland display tivlon-nowhere";
    QTest::newRow("Wayland session, X display without a server")
        << QStringList{"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE=wayland"}
        << "tivlon: cannot reach display " + display;
    QTest::newRow("Wayland asked for, only an X display")
        << QStringList{"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=wayland"}
        << "tivlon: no Wayland display: WAYLAND_DISPLAY is unset";
    QTest::newRow("unknown platform") << QStringList{"DISPLAY=" + display, "QT_QPA_PLATFORM=nosuchplatform"}
                                      << "tivlon: no such platform plugin: \"nosuchplatform\" (there are ";
}

void TestNoDisplay::refuses()
{
    QFETCH(QStringList, env);
    QFETCH(QString, line);
    QTemporaryDir runtime;
    QProcess p;
    p.setProcessEnvironment(Environment(runtime, env));
    p.setWorkingDirectory(runtime.path()); // where a core dump would land
    p.start(FromTestFolder(TIVLON_BIN), {});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(line), qPrintable(lines[0]));
    if (line.endsWith(u"(there are "))
        QVERIFY2(lines[0].contains(u"xcb") && lines[0].endsWith(u')'), qPrintable(lines[0]));
    QCOMPARE(QDir(runtime.path()).entryList(QDir::Files), QStringList());
}

void TestNoDisplay::stoppedDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("env"); // NAME=value; a bare NAME is removed
    // The program itself waits its ten seconds; a build of it with a short
    // limit is told the same of every other way to reach the display.
    QTest::newRow("the program's own limit") << FromTestFolder(TIVLON_BIN) << QStringList{"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QTest::newRow("asked for by name") << FromTestFolder(TIVLON_SHORT_START_BIN)
                                       << QStringList{"WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};
    QTest::newRow("X after Wayland in a Wayland session")
        << FromTestFolder(TIVLON_SHORT_START_BIN)
        << QStringList{"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE=wayland"};
}

void TestNoDisplay::stoppedDisplay()
{
    // An X server that takes the connection and then never answers, as a
    // stopped one does: the start is given its time, then told.
    QFETCH(QString, program);
    QFETCH(QStringList, env);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("no Xvfb to stop");
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice()); // it tells of the displays it passes by
    // In a process group of its own: the kernel continues every stopped
    // process of a group that its last link to the rest of the session
    // leaves (a shell or build step above the test that ends meanwhile),
    // which would wake the server and let the program in.
    server.setChildProcessModifier([] { ::setpgid(0, 0); });
    server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    QVERIFY(server.waitForStarted());
    QByteArray number;
    QTRY_VERIFY_WITH_TIMEOUT((number += server.readAllStandardOutput()).endsWith('\n'), 20000);
    const QString display = u':' + QString::fromLatin1(number.trimmed());
    ::kill(pid_t(server.processId()), SIGSTOP);
    const auto resume = qScopeGuard([&server] {
        ::kill(pid_t(server.processId()), SIGCONT);
        server.terminate();
        server.waitForFinished();
    });

    QTemporaryDir runtime;
    QProcess p;
    p.setProcessEnvironment(Environment(runtime, QStringList{"DISPLAY=" + display} + env));
    p.start(program, {});
    if (!p.waitForFinished(40000))
        QFAIL(qPrintable("still running after 40 s, its errors so far: \"" + QString::fromLocal8Bit(p.readAllStandardError())
                         + "\"; " + Threads(p.processId()) + "; the server is in state " + ProcessState(server.processId())
                         + "; the display's sockets: " + SocketHolders(QString::fromLatin1(number.trimmed()), server.processId())));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()),
             QStringLiteral("tivlon: display %1 does not answer\n").arg(display));
}

void TestNoDisplay::heldMessage_data()
{
    QTest::addColumn<QString>("pattern"); // QT_MESSAGE_PATTERN; empty: unset
    QTest::addColumn<QString>("prefix");  // what the pattern puts before the message
    QTest::newRow("Qt's own pattern") << QString() << QString();
    QTest::newRow("type and message") << "[%{type}] %{message}"
                                      << "[warning] ";
    QTest::newRow("category and message") << "%{category}: %{message}"
                                          << "default: ";
}

void TestNoDisplay::heldMessage()
{
    // A rounding policy Qt does not know makes it warn while the platform
    // starts, in the same words on Qt 6.4 and 6.8, and the window opens all
    // the same.
    QFETCH(QString, pattern);
    QFETCH(QString, prefix);
    QTemporaryDir runtime;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    e.insert(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY"), QStringLiteral("Sideways"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (pattern.isEmpty())
        e.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    else
        e.insert(QStringLiteral("QT_MESSAGE_PATTERN"), pattern);
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(FromTestFolder(TIVLON_BIN), {});
    QVERIFY(p.waitForStarted());
    const auto stop = qScopeGuard([&p] {
        p.kill();
        p.waitForFinished();
    });
    // The program takes SIGTERM once its window is made, well after the
    // start's messages are written; then SIGTERM closes the window as its
    // close box does.
    QByteArray err;
    QTRY_VERIFY2_WITH_TIMEOUT((err += p.readAllStandardError(), Catches(p.processId(), SIGTERM)),
                              qPrintable(QStringLiteral("the program never took SIGTERM; it %1, stderr: \"%2\"")
                                             .arg(p.state() == QProcess::NotRunning ? "has ended" : "runs",
                                                  QString::fromLocal8Bit(err))),
                              20000);
    p.terminate();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    err += p.readAllStandardError();
    const QString warning = QStringLiteral("Unknown scale factor rounding policy: Sideways. Supported values are: "
                                           "Round, Ceil, Floor, RoundPreferFloor, PassThrough.");
    QCOMPARE(QString::fromLocal8Bit(err), prefix + warning + u'\n');
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
