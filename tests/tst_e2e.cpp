// Тивлон as a person meets it: the real program on its own X server, driven
// by real X input, its journal read back through the clipboard as a person
// copies it, and its scene read from screenshots.

#include "ChartTable.h"
#include "CopiedJournal.h"
#include "FakeWindowManagers.h"
#include "OwnServer.h"
#include "ProgramDriver.h"
#include "TestFolder.h"
#include "XDisplay.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QtMath>

#include <csignal>
#include <cstdio>
#include <optional>

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void startUp();
    void rightToLeftLocaleCopiesInOrder();
    void walkEveryPair();
    void filterByClicks();
    void clicksDuringMoveSendNothing();
    void closeDuringMove_data();
    void closeDuringMove();
    void quitSignals_data();
    void quitSignals();
    void hangUpUnderNohup();
    void scene();
    void desktopIdentity();
    void noCommandLine();
    void underWindowManager_data();
    void underWindowManager();
    void underSlowWindowManager();
    void frameAsksForCloseOnly();
    void waylandSessionOnX();
};

void TestEndToEnd::startUp()
{
    const QDateTime before = QDateTime::currentDateTime();
    Tivlon t;
    VERIFY_SHOWN(t);
    QCOMPARE(t.geometry.size(), QSize(692, 473));
    // Without a window manager the window itself is centred; with one, its
    // frame (underWindowManager).
    if (!WindowManagerRuns()) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(qAbs(t.geometry.center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(t.geometry.center().y() - screen.center().y()) <= 1);
    }
    const QList<quint32> hints = SizeHints(t.window);
    QCOMPARE(hints.size(), 5);
    QVERIFY(hints[0] & 16 && hints[0] & 32); // minimum and maximum size given
    QCOMPARE(hints.mid(1), (QList<quint32>{692, 473, 692, 473}));

    const QStringList lines = t.journal();
    QVERIFY2(lines.size() == 10, qPrintable(Quoted(lines)));
    QStringList expected;
    for (int n = 1; n <= 5; ++n)
        expected << QStringLiteral("Создается обьект состояния номер %1").arg(n)
                 << QStringLiteral("Регистрация в обьекте App состояния с номером %1").arg(n);
    QCOMPARE(Texts(lines), expected);
    for (const QString &line : lines) {
        const QTime stamp = StampTime(SplitStamp(line).first);
        QVERIFY2(stamp.isValid(), qPrintable(line));
        QVERIFY(qAbs(stamp.secsTo(before.time())) <= 5);
    }
}

void TestEndToEnd::rightToLeftLocaleCopiesInOrder()
{
    // Arabic as written in Egypt: its own digits and a right-to-left
    // designator. Each copied line is still the stamp, one blank and the
    // text, with no direction marks between them.
    Tivlon t({}, QStringLiteral("ar_EG.UTF-8"));
    VERIFY_SHOWN(t);
    const QRegularExpression form(QStringLiteral("^[٠-٩]{1,2}:[٠-٩]{2}:[٠-٩]{2} [صم] ([^ ].*)$"));
    const QStringList lines = t.journal();
    QVERIFY2(lines.size() == 10, qPrintable(Quoted(lines)));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = form.match(lines[i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
        const QString text = i % 2 ? QStringLiteral("Регистрация в обьекте App состояния с номером %1")
                                   : QStringLiteral("Создается обьект состояния номер %1");
        QCOMPARE(m.captured(1), text.arg(i / 2 + 1));
    }
}

void TestEndToEnd::walkEveryPair()
{
    const QList<int> &events = EveryPairWalk();
    Tivlon t;
    VERIFY_SHOWN(t);
    QStringList expected = Texts(t.journal());
    int state = 1;
    Looks looks;
    QSet<QPair<int, int>> seen;
    for (int i = 0; i < events.size(); ++i) {
        const int e = events[i];
        const Step &step = ChartStep(state, e);
        seen.insert({state, e});
        t.press(e);
        expected << step.texts;
        looks.follow(step.texts);
        if (step.after != state)
            VERIFY_WAIT(t.waitForMove());
        state = step.after;
        if (i % 6 == 5 || i == events.size() - 1) {
            // The face: its size, colour, mouth and centre on the house.
            const SeenFace f = FindFace(t.screenshot(), Centre[state], qRgb(looks.color & 0xFF, (looks.color >> 8) & 0xFF, looks.color >> 16));
            const int w = looks.size == 0.0 ? 25 : looks.size == 0.5 ? 37 : 50;
            QVERIFY2(f.fill.isValid(), qPrintable(QStringLiteral("no face on house %1").arg(state)));
            QCOMPARE(f.fill.width(), w - 2);
            QCOMPARE(f.fill.height(), w - 2);
            QVERIFY(qAbs(f.fill.center().x() - Centre[state].x()) <= 1);
            QVERIFY(qAbs(f.fill.center().y() - Centre[state].y()) <= 1);
            QCOMPARE(f.mouth.height(), (looks.mouth == 0.0 ? 4 : 12) - 2);
        }
    }
    QCOMPARE(seen.size(), 20);
    // The last press may still be on its way through the window system.
    QTRY_COMPARE_WITH_TIMEOUT(Texts(t.journal()), expected, 10000);
}

void TestEndToEnd::filterByClicks()
{
    Tivlon t;
    VERIFY_SHOWN(t);
    const int start = int(t.journal().size());
    t.toggle(lcEvents);
    t.press(2); // ignored in state 1: with events off it leaves nothing
    t.press(1);
    VERIFY_WAIT(t.waitForMove());
    t.toggle(lcEvents);
    t.press(4); // ignored in state 2: only its event line
    const QStringList got = Texts(t.journal().mid(start));
    QCOMPARE(got, QStringList(ChartStep(1, 1).texts.mid(1)) << EV(4));
}

void TestEndToEnd::clicksDuringMoveSendNothing()
{
    Tivlon t;
    VERIFY_SHOWN(t);
    const int start = int(t.journal().size());
    t.press(3);
    // A button and a check box as the walk begins, a button late in it, with
    // room to spare before its end on a busy machine.
    VERIFY_WAIT(t.waitForLock());
    t.press(1);
    t.toggle(lcEvents);
    VERIFY_WAIT(t.waitForWalk(Centre[1], Centre[4], 0.7, qRgb(255, 255, 0)));
    t.press(2);
    VERIFY_WAIT(t.waitForMove());
    QCOMPARE(Texts(t.journal().mid(start)), ChartStep(1, 3).texts);
    t.press(1); // the panel is open again, and events are still written
    VERIFY_WAIT(t.waitForMove());
    QCOMPARE(Texts(t.journal().mid(start)), ChartStep(1, 3).texts + ChartStep(4, 1).texts);
}

void TestEndToEnd::closeDuringMove_data()
{
    // How far the face has walked to house 2 when the close is asked for.
    QTest::addColumn<double>("part");
    QTest::newRow("at its start") << 0.0;
    QTest::newRow("in the middle") << 0.5;
    QTest::newRow("at its end") << 0.9;
}

void TestEndToEnd::closeDuringMove()
{
    QFETCH(double, part);
    Tivlon t;
    VERIFY_SHOWN(t);
    t.press(1);
    VERIFY_WAIT(t.waitForWalk(Centre[1], Centre[2], part, qRgb(255, 255, 0)));
    SendDeleteWindow(t.window);
    QElapsedTimer closing;
    closing.start();
    QVERIFY(t.waitForExit(5000));
    qInfo("exited %lld ms after the close was asked for", static_cast<long long>(closing.elapsed()));
    QCOMPARE(t.exitCode(), 0);
    QCOMPARE(t.errors(), QByteArray());
}

void TestEndToEnd::quitSignals_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("moving");
    for (const auto &[name, signal] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
        QTest::addRow("%s idle", name) << signal << false;
        QTest::addRow("%s during a move", name) << signal << true;
    }
}

void TestEndToEnd::quitSignals()
{
    // A session's end, Ctrl+C, a closed terminal: the program closes as by
    // its close box and ends with status 0.
    if (qEnvironmentVariableIsSet("TIVLON_E2E_PROGRAM"))
        QSKIP("signals of the Linux program");
    QFETCH(int, signal);
    QFETCH(bool, moving);
    Tivlon t;
    VERIFY_SHOWN(t);
    if (moving) {
        t.press(1);
        VERIFY_WAIT(t.waitForLock());
    }
    ::kill(pid_t(t.pid()), signal);
    QVERIFY(t.waitForExit(5000));
    QCOMPARE(t.exitCode(), 0);
    QCOMPARE(t.errors(), QByteArray());
}

void TestEndToEnd::hangUpUnderNohup()
{
    // Started ignoring hang-ups, it outlives its terminal; a SIGTERM still ends it.
    if (qEnvironmentVariableIsSet("TIVLON_E2E_PROGRAM"))
        QSKIP("signals of the Linux program");
    IgnoredAtStart = SIGHUP;
    Tivlon t;
    IgnoredAtStart = 0;
    VERIFY_SHOWN(t);
    ::kill(pid_t(t.pid()), SIGHUP);
    QVERIFY(!t.waitForExit(500));
    ::kill(pid_t(t.pid()), SIGTERM);
    QVERIFY(t.waitForExit(5000));
    QCOMPARE(t.exitCode(), 0);
}

void TestEndToEnd::frameAsksForCloseOnly()
{
    // A fixed dialog frame, asked for in the Motif hints by Qt and by Wine
    // alike: title, system menu, move and close; no minimise or maximise.
    Tivlon t;
    VERIFY_SHOWN(t);
    const QList<quint32> hints = Property(t.window, "_MOTIF_WM_HINTS", Atom("_MOTIF_WM_HINTS"));
    QVERIFY2(hints.size() >= 3, "no Motif hints");
    enum : quint32 { Functions = 1, Decorations = 2 };
    enum : quint32 { FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32 };
    enum : quint32 { DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32, DecorMaximize = 64 };
    QCOMPARE(hints[0] & (Functions | Decorations), Functions | Decorations);
    QCOMPARE(hints[1] & (FuncMove | FuncClose | FuncMinimize | FuncMaximize), FuncMove | FuncClose);
    QCOMPARE(hints[2] & (DecorTitle | DecorMenu | DecorMinimize | DecorMaximize), DecorTitle | DecorMenu);
}

void TestEndToEnd::scene()
{
    Tivlon t;
    VERIFY_SHOWN(t);
    const QImage shot = t.screenshot();
    const QImage background(FromTestFolder(TIVLON_IMAGES_DIR "/background.bmp"));
    const QImage house(FromTestFolder(TIVLON_IMAGES_DIR "/house.bmp"));
    // The background's black frame lies at (8, 16) to (520, 328).
    for (const QPoint p : {QPoint(8, 16), QPoint(520, 16), QPoint(8, 328), QPoint(520, 328), QPoint(300, 16), QPoint(8, 200)})
        QCOMPARE(shot.pixel(p) & 0xFFFFFF, 0u);
    QVERIFY((shot.pixel(9, 17) & 0xFFFFFF) != 0);
    // Every house is opaque on its walls and roof and lets the diagram show
    // through its white ground.
    const QRect face(52, 112, 37, 37); // on house 1 at start
    for (int k = 1; k <= 5; ++k) {
        const QPoint corner = Centre[k] - QPoint(32, 32);
        for (const QPoint local : {QPoint(12, 44), QPoint(27, 5), QPoint(48, 40), QPoint(22, 20)})
            if (!face.contains(corner + local))
                QCOMPARE(shot.pixel(corner + local), house.pixel(local));
        for (const QPoint local : {QPoint(1, 1), QPoint(62, 62), QPoint(2, 40), QPoint(60, 30), QPoint(27, 15), QPoint(31, 37)})
            if (!face.contains(corner + local))
                QCOMPARE(shot.pixel(corner + local), background.pixel(corner + local - QPoint(8, 16)));
    }
    // Where an arrowhead runs under house 4's ground, the arrow shows.
    const QPoint tip(228, 247);
    QCOMPARE(shot.pixel(tip), background.pixel(tip - QPoint(8, 16)));
    QVERIFY(qRed(shot.pixel(tip)) > 200 && qBlue(shot.pixel(tip)) < 200);
}

// What a task bar or dock reads to tie the window to its launcher and draw
// its icon: the window class against the desktop entry's StartupWMClass,
// and the icons, pixel for pixel the committed ones.
void TestEndToEnd::desktopIdentity()
{
    // The class and the icons a Linux desktop reads; a Windows program under
    // Wine gets both from Wine.
    if (qEnvironmentVariableIsSet("TIVLON_E2E_PROGRAM"))
        QSKIP("the desktop identity of the Linux program");
    Tivlon t;
    VERIFY_SHOWN(t);
    const QString win = QString::number(t.window);
    const QString wmClass = Run(QStringLiteral("xprop"), {"-notype", "-id", win, "WM_CLASS"}).trimmed();
    QCOMPARE(wmClass, QStringLiteral("WM_CLASS = \"tivlon\", \"tivlon\""));
    QFile entry(FromTestFolder(TIVLON_DATA_DIR "/ru.tivlon.tivlon.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    QVERIFY(lines.contains(QStringLiteral("StartupWMClass=tivlon")));

    const QString icon = Run(QStringLiteral("xprop"), {"-notype", "-id", win, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"});
    QList<quint32> values;
    for (const QString &v : icon.section(u'=', 1).split(u',', Qt::SkipEmptyParts))
        values << v.trimmed().toUInt();
    QList<int> sizes;
    for (qsizetype at = 0; at + 2 <= values.size();) {
        const int w = int(values[at]), h = int(values[at + 1]);
        QCOMPARE(h, w);
        QVERIFY(at + 2 + w * h <= values.size());
        const QImage png = QImage(FromTestFolder(TIVLON_DATA_DIR "/icons/tivlon-%1.png").arg(w)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(png.size(), QSize(w, h));
        for (int i = 0; i < w * h; ++i)
            if (values[at + 2 + i] != png.pixel(i % w, i / w))
                QFAIL(qPrintable(QStringLiteral("icon %1: pixel %2 differs").arg(w).arg(i)));
        sizes << w;
        at += 2 + w * h;
    }
    QCOMPARE(sizes, (QList<int>{16, 32, 48, 64, 128}));
}

void TestEndToEnd::noCommandLine()
{
    // The window and its scene as they first show, the journal left out.
    // (A window that showed has been painted, face and all.)
    auto firstLook = [](const Tivlon &t) { return t.screenshot().copy(0, 0, 692, 340); };
    Xdotool({"mousemove", "0", "0"});
    QImage plain;
    QRect plainGeometry;
    {
        Tivlon t;
        VERIFY_SHOWN(t);
        plainGeometry = t.geometry;
        plain = firstLook(t);
    }
    // Each of Qt's options would show: mirrored, moved, restyled, retitled,
    // or not on this display at all. The environment's platform holds.
    Tivlon t({"-reverse", "-qwindowgeometry", "300x200+0+0", "-style", "windows", "-qwindowtitle", "x",
              "-platform", "offscreen"});
    VERIFY_SHOWN(t);
    QCOMPARE(t.geometry, plainGeometry);
    QCOMPARE(firstLook(t), plain);
}

void TestEndToEnd::underWindowManager_data()
{
    // The window manager tells its frame in the display's pixels; the window
    // is laid out in pixels at 96 dots per inch, so many more at a higher
    // density.
    QTest::addColumn<double>("scale");
    QTest::newRow("96 dpi") << 1.0;
    QTest::newRow("scaled by 1.5") << 1.5;
    QTest::newRow("scaled by 2") << 2.0;
}

void TestEndToEnd::underWindowManager()
{
    QFETCH(double, scale);
    // A Windows program takes its frame from Windows, and Wine's frame
    // differs from the window manager's in any case (see the slack below).
    if (scale != 1.0 && qEnvironmentVariableIsSet("TIVLON_E2E_PROGRAM"))
        QSKIP("the X11 frame at other densities is the Linux program's");
    // The window is centred on what a top panel leaves. The panel comes
    // first: openbox reserves the strip only of a panel there when it
    // starts. A Wine session's display has a window manager of its own.
    const bool own = !WindowManagerRuns();
    std::optional<TopPanel> panel;
    std::optional<WindowManager> openbox;
    if (own) {
        panel.emplace(48);
        openbox.emplace();
    }
    QTRY_VERIFY_WITH_TIMEOUT(WindowManagerRuns(), 10000);
    if (own)
        QTRY_COMPARE_WITH_TIMEOUT(Property(RootWindow(), "_NET_WORKAREA", XCB_ATOM_CARDINAL).value(1), 48u, 10000);
    Tivlon t({}, QStringLiteral("C.UTF-8"), {QStringLiteral("QT_SCALE_FACTOR=%1").arg(scale)});
    VERIFY_SHOWN(t);
    const QRect client = ClientGeometry(t.window);
    QCOMPARE(client.size(), QSize(qRound(692 * scale), qRound(473 * scale)));
    // The frame, title bar included, in the middle of the work area: as much
    // room on the left as on the right, above as below.
    const QRect frame = OuterGeometry(t.window);
    QVERIFY2(frame.contains(client) && frame.height() > client.height(), "the window has no frame");
    const QList<quint32> workArea = Property(RootWindow(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    QVERIFY(workArea.size() >= 4);
    const QRect area{int(workArea[0]), int(workArea[1]), int(workArea[2]), int(workArea[3])};
    const int dx = (frame.left() - area.left()) - (area.right() - frame.right());
    const int dy = (frame.top() - area.top()) - (area.bottom() - frame.bottom());
    // Under Wine the program places itself by Windows' own frame, a few
    // pixels off the window manager's. At other densities the place and the
    // frame are each rounded to a display pixel.
    const int slack = qEnvironmentVariableIsSet("TIVLON_E2E_PROGRAM") ? 4 : qCeil(2 * scale) - 1;
    QVERIFY2(qAbs(dx) <= slack && qAbs(dy) <= slack, qPrintable(QStringLiteral("off by %1, %2").arg(dx).arg(dy)));
    // The window manager can close the window but not resize or maximise it.
    const QList<quint32> allowed = Property(t.window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM);
    QVERIFY(allowed.contains(Atom("_NET_WM_ACTION_CLOSE")));
    for (const char *action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        QVERIFY2(!allowed.contains(Atom(action)), action);

    // Alt+F4, as a person presses it: the window manager asks the window to close.
    Xdotool({"key", "alt+F4"});
    QVERIFY(t.waitForExit(5000));
    QCOMPARE(t.exitCode(), 0);
    QCOMPARE(t.errors(), QByteArray());
}

// A window manager that tells the frame a tenth of a second after it was
// asked, as a busy one may: the window still waits for it and is centred
// with that frame.
void TestEndToEnd::underSlowWindowManager()
{
    if (WindowManagerRuns())
        QSKIP("the display has a window manager of its own");
    const QMargins frame(5, 27, 9, 3); // left, top, right, bottom
    SlowWindowManager manager(frame, 100);
    QVERIFY(manager.running());
    Tivlon t;
    VERIFY_SHOWN(t);
    QCOMPARE(manager.asked(), 1);
    const QRect framed = ClientGeometry(t.window).marginsAdded(frame);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int dx = (framed.left() - screen.left()) - (screen.right() - framed.right());
    const int dy = (framed.top() - screen.top()) - (screen.bottom() - framed.bottom());
    QVERIFY2(qAbs(dx) <= 1 && qAbs(dy) <= 1,
             qPrintable(QStringLiteral("the window with its frame is off the middle by %1, %2").arg(dx).arg(dy)));
    SendDeleteWindow(t.window);
    QVERIFY(t.waitForExit(5000));
    QCOMPARE(t.exitCode(), 0);
}

// A Wayland session with no compositor to reach but an X display: Qt falls
// back to X, and so does the check before it.
void TestEndToEnd::waylandSessionOnX()
{
    Tivlon t({}, QStringLiteral("C.UTF-8"), {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("XDG_SESSION_TYPE=wayland")});
    VERIFY_SHOWN(t);
    const QStringList lines = t.journal();
    QVERIFY2(lines.size() == 10, qPrintable(Quoted(lines)));
}

// The test runs on an X server of its own, started before the application.
int main(int argc, char *argv[])
{
    // A program given from outside runs on the caller's display: the windows
    // of a Wine session, and its clipboard, live on the session's display.
    if (qEnvironmentVariableIsSet("TIVLON_E2E_PROGRAM"))
        return RunOnServer<TestEndToEnd>(nullptr, {{"QT_QPA_PLATFORM", "xcb"}}, argc, argv);
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"});
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(10000)) {
        std::fprintf(stderr, "tst_e2e: Xvfb did not start\n");
        return 1;
    }
    const QByteArray display = ':' + xvfb.readAllStandardOutput().trimmed();
    return RunOnServer<TestEndToEnd>(
        &xvfb, {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", QByteArray()}}, argc, argv);
}

#include "tst_e2e.moc"
