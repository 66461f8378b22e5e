#include "ProgramDriver.h"

#include "TestFolder.h"
#include "XDisplay.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSet>
#include <QThread>

#include <csignal>
#include <utility>

const QPoint Centre[6] = {{}, {70, 130}, {188, 88}, {350, 140}, {250, 270}, {420, 230}};

int IgnoredAtStart = 0;

QString Run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Xdotool(const QStringList &args) { return Run(QStringLiteral("xdotool"), args); }

QStringList ProgramCommand()
{
    const QString given = qEnvironmentVariable("TIVLON_E2E_PROGRAM");
    return given.isEmpty() ? QStringList{FromTestFolder(TIVLON_BIN)} : QProcess::splitCommand(given);
}

Tivlon::Tivlon(const QStringList &arguments, const QString &locale, const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QString &entry : environment) {
        if (entry.contains(u'='))
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        else
            env.remove(entry);
    }
    m_process.setProcessEnvironment(env);
    // As a terminal starts it, whatever this test's own parent ignores.
    m_process.setChildProcessModifier([ignored = IgnoredAtStart] {
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
    });
    const QStringList command = ProgramCommand();
    m_process.start(command.first(), command.mid(1) + arguments);
    m_process.waitForStarted();
    // A Windows program under Wine may take some seconds more to show.
    QElapsedTimer searching;
    searching.start();
    while (m_process.state() != QProcess::NotRunning) {
        for (const SeenWindow &w : DisplayWindows())
            if (w.pid == m_process.processId() && w.viewable && w.name == u"Тивлон")
                window = w.id;
        if (window || searching.elapsed() > 30000)
            break;
        m_process.waitForFinished(50);
    }
    if (!window) {
        notShown = seenInstead(searching.elapsed());
        return;
    }
    Xdotool({"windowfocus", "--sync", QString::number(window)});
    geometry = ClientGeometry(window);
    // Shown is not yet painted: wait for the face on house 1, wherever
    // the display's density puts it.
    const QPoint face = (Centre[1] + QPoint(0, -8)) * (geometry.width() / 692.0);
    QRgb seen = 0;
    if (!QTest::qWaitFor([&] { return (seen = screenshot().pixel(face) & 0xFFFFFF) == 0xFFFF00; }, 10000))
        notShown = QStringLiteral("the window 0x%1 showed at %2, %3 but the face's yellow never came at %4, %5: "
                                  "the pixel there is #%6")
                       .arg(window, 0, 16)
                       .arg(geometry.x())
                       .arg(geometry.y())
                       .arg(face.x())
                       .arg(face.y())
                       .arg(seen, 6, 16, QChar(u'0'));
}

Tivlon::~Tivlon()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString Tivlon::target()
{
    if (ClientGeometry(window).isEmpty())
        for (const SeenWindow &w : DisplayWindows())
            if (w.pid == m_process.processId() && w.viewable && w.name == u"Тивлон")
                window = w.id;
    return QString::number(window);
}

void Tivlon::click(QPoint at)
{
    Xdotool({"mousemove", "--window", target(), QString::number(at.x()), QString::number(at.y()), "click",
             "--delay", "0", "1"});
    // xdotool hands the button to the server's input queue, and on a busy
    // machine the server has let it up only after the next click's move,
    // over the next control: the click was lost. So the next move waits
    // until the button is up.
    QElapsedTimer waited;
    waited.start();
    while (FirstButtonHeld() && waited.elapsed() <= 5000)
        QThread::msleep(1);
}

void Tivlon::waitForFocus(int ms)
{
    const quint32 own = target().toUInt();
    QElapsedTimer waited;
    waited.start();
    while (!FocusWithin(own) && waited.elapsed() < ms)
        QThread::msleep(5);
}

QStringList Tivlon::journal()
{
    // Only a taking of the clipboard after the keys counts, so a slow copy
    // is waited for rather than mistaken for the one before. The test puts
    // nothing on the clipboard itself: under Wine, a copy made while another
    // X program held it has been seen never to reach X.
    ClipboardWatch watch;
    click({300, 400});
    // Under load the window manager hands the focus over late, and keys
    // sent before go by another road, which Wine has been seen to drop.
    waitForFocus(5000);
    Xdotool({"key", "--window", target(), "ctrl+a"});
    Xdotool({"key", "--window", target(), "ctrl+c"});
    if (!watch.waitForOwner(20000)) {
        qWarning("the journal's copy never arrived: nothing took the clipboard after the keys; %s",
                 qPrintable(clipboardSeen()));
        return {};
    }
    // Every line as it came, an empty one too; only nothing at all is no line.
    const QString text = Run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QImage Tivlon::screenshot() const
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool Tivlon::panelEnabled() const
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, geometry.x() + 560, geometry.y() + 24, 100, 14).toImage();
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    return darkest < 100;
}

QPoint Tivlon::faceCentre(QRgb fill) const
{
    const QImage shot = screenshot();
    QRect seen;
    for (int y = 0; y < qMin(shot.height(), 340); ++y)
        for (int x = 0; x < qMin(shot.width(), 528); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == (fill & 0xFFFFFF))
                seen |= QRect(x, y, 1, 1);
    return seen.isValid() ? seen.center() : QPoint();
}

QString Tivlon::waitForPanel(bool enabled, const QString &failure)
{
    QElapsedTimer t;
    t.start();
    while (panelEnabled() != enabled) {
        if (t.elapsed() > 10000)
            return failure.arg(t.elapsed()).arg(facts());
        QThread::msleep(10);
    }
    return {};
}

QString Tivlon::waitForLock()
{
    return waitForPanel(false, QStringLiteral("the panel never locked: no move began within %1 ms; %2"));
}

QString Tivlon::waitForMove()
{
    if (const QString seen = waitForLock(); !seen.isEmpty())
        return seen;
    return waitForPanel(true, QStringLiteral("the panel stayed locked for %1 ms after a move began; %2"));
}

QString Tivlon::waitForWalk(QPoint from, QPoint to, double part, QRgb fill)
{
    if (const QString seen = waitForLock(); !seen.isEmpty())
        return seen;
    const QPointF way = to - from;
    QList<QPoint> seen;
    for (;;) {
        const QPoint at = faceCentre(fill);
        if (seen.isEmpty() || seen.last() != at)
            seen << at;
        if (panelEnabled())
            break;
        if (!at.isNull() && QPointF::dotProduct(at - from, way) >= part * QPointF::dotProduct(way, way))
            return {};
        QThread::msleep(2);
    }
    QStringList path;
    for (const QPoint p : std::as_const(seen))
        path << (p.isNull() ? QStringLiteral("none") : QStringLiteral("%1, %2").arg(p.x()).arg(p.y()));
    return QStringLiteral("the walk from %1, %2 to %3, %4 ended before the face was seen %5 of the way; "
                          "it was seen at: %6")
        .arg(from.x())
        .arg(from.y())
        .arg(to.x())
        .arg(to.y())
        .arg(part)
        .arg(path.join(QStringLiteral("; ")));
}

// Whether the program runs, and where the face is, for a wait that failed.
QString Tivlon::facts()
{
    const QPoint face = faceCentre(qRgb(255, 255, 0));
    return QStringLiteral("the program %1, the yellow face %2")
        .arg(m_process.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("runs"),
             face.isNull() ? QStringLiteral("not seen") : QStringLiteral("at %1, %2").arg(face.x()).arg(face.y()));
}

// What the test saw where the window did not show: the program, and the
// windows on the display.
QString Tivlon::seenInstead(qint64 searchedMs)
{
    QString seen = QStringLiteral("no window \"Тивлон\" of process %1 after %2 ms; the program ")
                       .arg(m_process.processId())
                       .arg(searchedMs);
    if (m_process.state() == QProcess::NotRunning)
        seen += QStringLiteral("ended, %1 %2, its errors: %3")
                    .arg(m_process.exitStatus() == QProcess::NormalExit ? QStringLiteral("status")
                                                                        : QStringLiteral("killed by signal"))
                    .arg(m_process.exitCode())
                    .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
    else
        seen += QStringLiteral("runs");
    return seen + NamedWindows();
}

// What the test saw where a copy did not arrive: who holds the clipboard,
// where the keys went, and the windows on the display.
QString Tivlon::clipboardSeen()
{
    return ClipboardAndFocus()
           + QStringLiteral(", keys sent to 0x%1 of process %2 (%3)")
                 .arg(target().toUInt(), 0, 16)
                 .arg(m_process.processId())
                 .arg(m_process.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("running"))
           + NamedWindows();
}

SeenFace FindFace(const QImage &shot, QPoint centre, QRgb fill)
{
    // The fill is what the black outline encloses around the centre.
    SeenFace f;
    QSet<QPoint> done{centre};
    QList<QPoint> todo{centre};
    while (!todo.isEmpty()) {
        const QPoint q = todo.takeLast();
        if ((shot.pixel(q) & 0xFFFFFF) != (fill & 0xFFFFFF) || (q - centre).manhattanLength() > 60)
            continue;
        f.fill |= QRect(q, QSize(1, 1));
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            if (!done.contains(q + d)) {
                done.insert(q + d);
                todo.append(q + d);
            }
    }
    for (int y = centre.y() - 30; y <= centre.y() + 30; ++y)
        for (int x = centre.x() - 30; x <= centre.x() + 30; ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000)
                f.mouth |= QRect(x, y, 1, 1);
    return f;
}
