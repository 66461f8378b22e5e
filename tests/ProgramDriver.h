#pragma once

// The real program as the end-to-end test drives it: started on the test's
// display, clicked and typed at through xdotool, its journal copied out
// through the clipboard, and its scene read from screenshots.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Centres of the houses in window coordinates (the scene starts at the
// window's top-left corner).
extern const QPoint Centre[6];

// Runs a program to its end, up to the time given, and gives its output.
QString Run(const QString &program, const QStringList &args, int timeoutMs = 10000);
QString Xdotool(const QStringList &args);

// The program to drive: the one built beside this test, or the command
// in TIVLON_E2E_PROGRAM (such as the Windows build under Wine).
QStringList ProgramCommand();

// A signal the next program started is to ignore from its start, as
// nohup starts one; 0 for none.
extern int IgnoredAtStart;

// The running program and the ways a person uses it.
class Tivlon
{
public:
    // environment: NAME=value pairs set for the program, a bare NAME removed.
    explicit Tivlon(const QStringList &arguments = {}, const QString &locale = QStringLiteral("C.UTF-8"),
                    const QStringList &environment = {});
    ~Tivlon();

    // The window input goes to. Wine may make the program's X window anew
    // while it settles; input sent to the one that has gone never arrives.
    QString target();

    void click(QPoint at);
    // Waits, up to ms, until the X focus is in the program's window.
    void waitForFocus(int ms);
    void press(int event) { click({612, 31 + 24 * (event - 1)}); }
    void toggle(int category) { click({550, 175 + 13 * category}); }

    // Copies the pane as a person does: a click into it, Ctrl+A, Ctrl+C,
    // and reads the clipboard once the copy has taken it.
    QStringList journal();

    QImage screenshot() const;

    // Whether the control panel takes input: its buttons' captions are dark
    // then, and greyed while the face walks.
    bool panelEnabled() const;

    // The centre of what shows in the fill colour in the scene, the face's
    // fill, which nothing else there shows; a null point where it is not seen.
    QPoint faceCentre(QRgb fill) const;

    // The waits below give empty text where what they wait for came, and
    // otherwise what they saw instead. They are called only where a move is
    // on its way, so the lock may be waited for long: on a loaded machine,
    // and under Wine, a press can take over a second to arrive.

    // Waits until the panel locks, as a move begins.
    QString waitForLock();
    // Waits out a move: the panel locks, then opens again.
    QString waitForMove();
    // Waits, with the panel locked, until the face in the fill colour is
    // seen at least `part` of the way from one point to the other.
    QString waitForWalk(QPoint from, QPoint to, double part, QRgb fill);

    bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    QByteArray errors() { return m_process.readAllStandardError(); }

    quint32 window = 0;
    QRect geometry;
    QString notShown; // what was seen instead of the window

private:
    // Waits until the panel is enabled or not; failure takes the time
    // waited and the facts.
    QString waitForPanel(bool enabled, const QString &failure);
    QString facts();
    QString seenInstead(qint64 searchedMs);
    QString clipboardSeen();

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

// The face as a screenshot shows it near a house: the box of its fill
// colour and the box of the red mouth.
struct SeenFace
{
    QRect fill;
    QRect mouth;
};

SeenFace FindFace(const QImage &shot, QPoint centre, QRgb fill);
