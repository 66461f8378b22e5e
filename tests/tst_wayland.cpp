// The window on Wayland with no X server at all: a headless weston of the
// test's own, Qt's Wayland platform, the window made, used and closed as
// the program does it. The compositor places the window, so only its size
// is checked, not its centring.

#include "ChartTable.h"
#include "Fixture.h"
#include "OwnServer.h"
#include "toolkit/desktop_linux.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <cstdio>

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void startUseAndClose();
};

void TestWayland::startUseAndClose()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    Window w;
    QCOMPARE(w->windowHandle()->size(), QSize(692, 473));
    QStringList start;
    for (int n = 1; n <= 5; ++n)
        start << QStringLiteral("Создается обьект состояния номер %1").arg(n)
              << QStringLiteral("Регистрация в обьекте App состояния с номером %1").arg(n);
    QCOMPARE(w.texts(), start);

    QTest::mouseClick(w->Sig1Btn, Qt::LeftButton);
    QCOMPARE(w.texts(10), QStringList(EV(1)) + ChartStep(1, 1).texts.mid(1));
    QCOMPARE(Frames.size(), 11);

    const int before = w.lineCount();
    w.close();
    QStringList gone;
    for (int n = 1; n <= 5; ++n)
        gone << QStringLiteral("Уничтожается обьект состояния номер %1").arg(n);
    QCOMPARE(w.texts(before), gone);
}

// The compositor runs headless in a runtime folder of the test's own and is
// waited for until its socket answers (its file exists from its bind, a
// moment before the compositor listens on it).
int main(int argc, char *argv[])
{
    QTemporaryDir runtime;
    const QString socket = QStringLiteral("tivlon-test");
    QProcess weston;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    weston.setProcessEnvironment(env);
    const QString log = runtime.filePath(QStringLiteral("weston.log"));
    weston.setStandardOutputFile(log);
    weston.setStandardErrorFile(log);
    weston.start(QStringLiteral("weston"), {"--backend=headless-backend.so", "--socket=" + socket, "--width=1280",
                                            "--height=1024", "--idle-time=0", "--no-config"});
    if (!weston.waitForStarted()) {
        std::fprintf(stderr, "tst_wayland: weston did not start\n");
        return 1;
    }
    QElapsedTimer waited;
    waited.start();
    while (!SocketListens(runtime.filePath(socket))) {
        if (waited.elapsed() > 20000 || weston.state() == QProcess::NotRunning) {
            QFile f(log);
            f.open(QIODevice::ReadOnly);
            std::fprintf(stderr, "tst_wayland: weston did not listen on its socket\n%s", f.readAll().constData());
            return 1;
        }
        QThread::msleep(10);
    }
    return RunOnServer<TestWayland>(&weston,
                                    {{"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()},
                                     {"WAYLAND_DISPLAY", socket.toLocal8Bit()},
                                     {"QT_QPA_PLATFORM", "wayland"},
                                     {"DISPLAY", QByteArray()}},
                                    argc, argv);
}

#include "tst_wayland.moc"
