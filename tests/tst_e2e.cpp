// Тивлон as a person meets it: the real program on its own X server, driven
// by real X input through xdotool, its journal read back through the
// clipboard as a person copies it, and its scene read from screenshots.

#include "ChartTable.h"
#include "MainUnit.h"
#include "OwnServer.h"
#include "TestFolder.h"
#include "XDisplay.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QSet>
#include <QThread>
#include <QtMath>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <optional>
#include <cstdlib>

namespace {

// Centres of the houses in window coordinates (the scene starts at the
// window's top-left corner).
const QPoint Centre[6] = {{}, {70, 130}, {188, 88}, {350, 140}, {250, 270}, {420, 230}};

QString Run(const QString &program, const QStringList &args, int timeoutMs = 10000)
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

// openbox on the test's display while it lives, with Alt+F4 bound to close.
class WindowManager
{
public:
    WindowManager()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path());
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral("openbox"),
                        {"--sm-disable", "--config-file", FromTestFolder(TIVLON_TESTS_DIR "/openbox.xml")});
        m_process.waitForStarted();
    }
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

// A window manager that answers the question for a window's frame late,
// as a busy one does: it names itself on the root, maps and places windows
// as they ask, and sets _NET_FRAME_EXTENTS some time after each
// _NET_REQUEST_FRAME_EXTENTS. It runs on a thread and a connection of its own.
class SlowWindowManager
{
public:
    SlowWindowManager(QMargins frame, int delayMs)
        : m_c(xcb_connect(nullptr, nullptr)), m_frame(frame), m_delayMs(delayMs)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t *taken =
            xcb_request_check(m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK, &redirect));
        m_running = !taken;
        free(taken);
        if (!m_running)
            return;
        m_request = Atom(m_c, "_NET_REQUEST_FRAME_EXTENTS");
        m_extents = Atom(m_c, "_NET_FRAME_EXTENTS");
        m_check = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_check, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t check = Atom(m_c, "_NET_SUPPORTING_WM_CHECK");
        for (xcb_window_t w : {m_root, m_check})
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, check, XCB_ATOM_WINDOW, 32, 1, &m_check);
        const xcb_atom_t supported[] = {m_request, m_extents};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, Atom(m_c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 2,
                            supported);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        m_thread = std::thread([this] { serve(); });
    }
    ~SlowWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        const xcb_atom_t props[] = {Atom(m_c, "_NET_SUPPORTING_WM_CHECK"), Atom(m_c, "_NET_SUPPORTED")};
        for (xcb_atom_t prop : props)
            xcb_delete_property(m_c, m_root, prop);
        xcb_disconnect(m_c);
    }
    SlowWindowManager(const SlowWindowManager &) = delete;
    SlowWindowManager &operator=(const SlowWindowManager &) = delete;

    // Whether it took the display's window management, which a window
    // manager that runs already holds.
    bool running() const { return m_running; }
    // How many windows asked for their frame.
    int asked() const { return m_asked; }

private:
    void serve()
    {
        struct Due
        {
            xcb_window_t window;
            qint64 at;
        };
        QList<Due> due;
        QElapsedTimer clock;
        clock.start();
        while (!m_stop && !xcb_connection_has_error(m_c)) {
            while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
                switch (e->response_type & 0x7f) {
                case XCB_MAP_REQUEST:
                    xcb_map_window(m_c, reinterpret_cast<xcb_map_request_event_t *>(e)->window);
                    break;
                case XCB_CONFIGURE_REQUEST: {
                    const auto *r = reinterpret_cast<xcb_configure_request_event_t *>(e);
                    // The values in the order of their mask bits, as the request gives them.
                    const std::pair<uint16_t, uint32_t> fields[] = {
                        {XCB_CONFIG_WINDOW_X, uint32_t(r->x)},
                        {XCB_CONFIG_WINDOW_Y, uint32_t(r->y)},
                        {XCB_CONFIG_WINDOW_WIDTH, r->width},
                        {XCB_CONFIG_WINDOW_HEIGHT, r->height},
                        {XCB_CONFIG_WINDOW_BORDER_WIDTH, r->border_width},
                        {XCB_CONFIG_WINDOW_SIBLING, r->sibling},
                        {XCB_CONFIG_WINDOW_STACK_MODE, r->stack_mode},
                    };
                    QList<uint32_t> values;
                    for (const auto &[bit, value] : fields)
                        if (r->value_mask & bit)
                            values << value;
                    xcb_configure_window(m_c, r->window, r->value_mask, values.constData());
                    break;
                }
                case XCB_CLIENT_MESSAGE: {
                    const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                    if (m->type == m_request) {
                        ++m_asked;
                        due.append({m->window, clock.elapsed() + m_delayMs});
                    }
                    break;
                }
                }
                free(e);
            }
            for (qsizetype i = due.size() - 1; i >= 0; --i) {
                if (due[i].at > clock.elapsed())
                    continue;
                // left, right, top, bottom
                const uint32_t extents[] = {uint32_t(m_frame.left()), uint32_t(m_frame.right()),
                                            uint32_t(m_frame.top()), uint32_t(m_frame.bottom())};
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, due[i].window, m_extents, XCB_ATOM_CARDINAL, 32, 4,
                                    extents);
                due.removeAt(i);
            }
            xcb_flush(m_c);
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            poll(&fd, 1, 5);
        }
    }

    xcb_connection_t *m_c;
    const QMargins m_frame;
    const int m_delayMs;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_check = XCB_WINDOW_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    bool m_running = false;
    std::atomic<int> m_asked = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// The program to drive: the one built beside this test, or the command
// in TIVLON_E2E_PROGRAM (such as the Windows build under Wine).
QStringList ProgramCommand()
{
    const QString given = qEnvironmentVariable("TIVLON_E2E_PROGRAM");
    return given.isEmpty() ? QStringList{FromTestFolder(TIVLON_BIN)} : QProcess::splitCommand(given);
}

// A signal the next program started is to ignore from its start, as
// nohup starts one; 0 for none.
int IgnoredAtStart = 0;

// The running program and the ways a person uses it.
class Tivlon
{
public:
    // environment: NAME=value pairs set for the program, a bare NAME removed.
    explicit Tivlon(const QStringList &arguments = {}, const QString &locale = QStringLiteral("C.UTF-8"),
                    const QStringList &environment = {})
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
        // The window the program shows under its title. A Windows program
        // under Wine may take some seconds more to show.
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
    ~Tivlon()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The window input goes to. Wine may make the program's X window anew
    // while it settles; input sent to the one that has gone never arrives.
    QString target()
    {
        if (ClientGeometry(window).isEmpty())
            for (const SeenWindow &w : DisplayWindows())
                if (w.pid == m_process.processId() && w.viewable && w.name == u"Тивлон")
                    window = w.id;
        return QString::number(window);
    }

    void click(QPoint at)
    {
        Xdotool({"mousemove", "--window", target(), QString::number(at.x()), QString::number(at.y()),
                 "click", "--delay", "0", "1"});
        // xdotool moves the pointer straight away but hands the button to
        // the server's input queue. On a busy machine the server has been
        // seen to let the button up only after the next click's move: it
        // came up over the next control, and the click was lost. So the next
        // move waits until the server has let go of the button.
        QElapsedTimer waited;
        waited.start();
        while (FirstButtonHeld() && waited.elapsed() <= 5000)
            QThread::msleep(1);
    }
    // Waits, up to ms, until the X focus is in the program's window.
    void waitForFocus(int ms)
    {
        const quint32 own = target().toUInt();
        QElapsedTimer waited;
        waited.start();
        while (!FocusWithin(own) && waited.elapsed() < ms)
            QThread::msleep(5);
    }
    void press(int event) { click({612, 31 + 24 * (event - 1)}); }
    void toggle(int category) { click({550, 175 + 13 * category}); }

    // Copies the pane as a person does: a click into it, Ctrl+A, Ctrl+C,
    // and reads the clipboard once the copy has taken it. The X server says
    // when a program takes the clipboard, and only a taking after the keys
    // counts, so a slow copy is waited for rather than mistaken for the one
    // before. The test puts nothing on the clipboard itself: under Wine, a
    // copy made while another X program held the clipboard has been seen
    // never to reach X at all.
    QStringList journal()
    {
        ClipboardWatch watch;
        click({300, 400});
        // A person types once the click has put the focus there. Under load
        // the window manager hands it over late, and keys sent before go by
        // another road that Wine has been seen to drop.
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

    QImage screenshot() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, geometry.x(), geometry.y(), geometry.width(),
                                                            geometry.height()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Whether the control panel takes input: its buttons' captions are dark
    // then, and greyed while the face walks.
    bool panelEnabled() const
    {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, geometry.x() + 560, geometry.y() + 24, 100, 14).toImage();
        int darkest = 255;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                darkest = qMin(darkest, qGray(shot.pixel(x, y)));
        return darkest < 100;
    }

    // The centre of what shows in the fill colour in the scene, the face's
    // fill, which nothing else there shows; a null point where it is not seen.
    QPoint faceCentre(QRgb fill) const
    {
        const QImage shot = screenshot();
        QRect seen;
        for (int y = 0; y < qMin(shot.height(), 340); ++y)
            for (int x = 0; x < qMin(shot.width(), 528); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (fill & 0xFFFFFF))
                    seen |= QRect(x, y, 1, 1);
        return seen.isValid() ? seen.center() : QPoint();
    }

    // The waits below give empty text where what they wait for came, and
    // otherwise what they saw instead. They are called only where a move is
    // on its way, so the lock may be waited for long: on a loaded machine,
    // and under Wine, a press can take over a second to arrive.

    // Waits until the panel locks, as a move begins.
    QString waitForLock()
    {
        QElapsedTimer t;
        t.start();
        while (panelEnabled()) {
            if (t.elapsed() > 10000)
                return QStringLiteral("the panel never locked: no move began within %1 ms; %2")
                    .arg(t.elapsed())
                    .arg(facts());
            QThread::msleep(10);
        }
        return {};
    }

    // Waits out a move: the panel locks, then opens again.
    QString waitForMove()
    {
        if (const QString seen = waitForLock(); !seen.isEmpty())
            return seen;
        QElapsedTimer t;
        t.start();
        while (!panelEnabled()) {
            if (t.elapsed() > 10000)
                return QStringLiteral("the panel stayed locked for %1 ms after a move began; %2")
                    .arg(t.elapsed())
                    .arg(facts());
            QThread::msleep(10);
        }
        return {};
    }

    // Waits, with the panel locked, until the face in the fill colour is
    // seen at least `part` of the way from one point to the other.
    QString waitForWalk(QPoint from, QPoint to, double part, QRgb fill)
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

    bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    QByteArray errors() { return m_process.readAllStandardError(); }

    quint32 window = 0;
    QRect geometry;
    QString notShown; // what was seen instead of the window

private:
    // Whether the program runs, and where the face is, for a wait that failed.
    QString facts()
    {
        const QPoint face = faceCentre(qRgb(255, 255, 0));
        return QStringLiteral("the program %1, the yellow face %2")
            .arg(m_process.state() == QProcess::NotRunning ? QStringLiteral("ended") : QStringLiteral("runs"),
                 face.isNull() ? QStringLiteral("not seen") : QStringLiteral("at %1, %2").arg(face.x()).arg(face.y()));
    }

    // What the test saw where the window did not show: the program, and the
    // windows on the display.
    QString seenInstead(qint64 searchedMs)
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

    // What the test saw where a copy did not arrive: who holds the
    // clipboard, where the keys went, and the windows on the display.
    QString clipboardSeen()
    {
        return ClipboardAndFocus()
               + QStringLiteral(", keys sent to 0x%1 of process %2 (%3)")
                     .arg(target().toUInt(), 0, 16)
                     .arg(m_process.processId())
                     .arg(m_process.state() == QProcess::NotRunning ? QStringLiteral("ended")
                                                                    : QStringLiteral("running"))
               + NamedWindows();
    }

    QTemporaryDir m_runtime;
    QProcess m_process;
};

// Every test first needs the window, shown and painted; where it did not
// show, the failure says what was there instead.
#define VERIFY_SHOWN(t) QVERIFY2((t).notShown.isEmpty(), qPrintable((t).notShown))

// A wait of Tivlon's that did not end as it should fails the test with
// what it saw.
#define VERIFY_WAIT(wait) \
    do { \
        if (const QString seen = (wait); !seen.isEmpty()) \
            QFAIL(qPrintable(seen)); \
    } while (false)

// A journal line as its stamp and its text. The stamp's form follows the
// regional settings of the system the program runs on, so it is not
// matched against a pattern: every text starts with a Cyrillic letter or
// with "..", and the stamp is what stands before it.
QPair<QString, QString> SplitStamp(const QString &line)
{
    qsizetype at = 0;
    while (at < line.size() && !(line[at].script() == QChar::Script_Cyrillic || line.mid(at, 2) == u".."))
        ++at;
    return {line.left(at).trimmed(), line.mid(at)};
}

// The lines as copied, one a line in quotes, for a failure to show.
QString Quoted(const QStringList &lines)
{
    QString text = QStringLiteral("%1 lines:").arg(lines.size());
    for (const QString &l : lines)
        text += QStringLiteral("\n  \"%1\"").arg(l);
    return text;
}

QStringList Texts(const QStringList &lines)
{
    QStringList texts;
    for (const QString &l : lines)
        texts << SplitStamp(l).second;
    return texts;
}

// The time of day a stamp shows: hours, minutes and seconds in that order
// whatever the separator, with a morning or afternoon designator if any.
QTime StampTime(const QString &stamp)
{
    static const QRegularExpression fields(QStringLiteral("(\\d{1,2})\\D+(\\d\\d)\\D+(\\d\\d)"));
    const QRegularExpressionMatch m = fields.match(stamp);
    if (!m.hasMatch())
        return {};
    int hour = m.captured(1).toInt();
    const QString rest = QString(stamp).remove(m.capturedStart(), m.capturedLength()).trimmed();
    const QLocale c = QLocale::c();
    if (!rest.isEmpty()) {
        const bool pm = rest.compare(c.pmText(), Qt::CaseInsensitive) == 0;
        if (!pm && rest.compare(c.amText(), Qt::CaseInsensitive) != 0)
            return {};
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return QTime(hour, m.captured(2).toInt(), m.captured(3).toInt());
}

// The face as a screenshot shows it near a house: the box of its fill
// colour and the box of the red mouth.
struct SeenFace
{
    QRect fill;
    QRect mouth;
};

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

} // namespace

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
    // A fixed dialog frame: the window asks the window manager, through its
    // Motif hints, for a title with the system menu, to be moved and closed,
    // and for no minimise or maximise, neither as a function nor as a button.
    // The Linux program's Qt and Wine for tivlon.exe both say so.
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
    // A panel takes the top of the screen, and the window is centred on the
    // rest. (openbox reserves the strip of a panel that is there when it
    // starts.) Both are the test's own unless the display has a window
    // manager already, as a Wine session's has.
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
    // A Windows program under Wine places itself by Windows' own frame,
    // which Wine does not take from the window manager: a few pixels more.
    // At other densities the window's place and the frame in its pixels
    // are each rounded to a display pixel, and either side's room shows both.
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
