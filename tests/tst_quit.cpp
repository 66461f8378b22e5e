// The signals by which a session, a terminal or a user asks the program to
// quit: each closes the window as its close box does, idle or in the
// middle of a move, so that the figure and App are released in order and
// the states' destruction lines are written.

#include "AutomataUnit.h"
#include "ChartTable.h"
#include "Fixture.h"
#include "PhotoUnit.h"
#include "toolkit/desktop.h"

#include <QTest>

#include <csignal>

class TestQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closesAsTheCloseBox_data();
    void closesAsTheCloseBox();
};

void TestQuit::initTestCase()
{
    // As a terminal starts the program; a shell that starts tests in the
    // background ignores SIGINT for them.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
}

void TestQuit::closesAsTheCloseBox_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("atPause"); // -1: idle
    for (const auto &[name, signal] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
        QTest::addRow("%s idle", name) << signal << -1;
        QTest::addRow("%s during a move", name) << signal << 4;
    }
}

void TestQuit::closesAsTheCloseBox()
{
    QFETCH(int, signal);
    QFETCH(int, atPause);
    Window w;
    CloseOnQuitRequest(w.get());
    QStringList destruction;
    for (const TState *s : std::as_const(App->States))
        destruction << QStringLiteral("Уничтожается обьект состояния номер %1").arg(s->Number);
    const int before = w.lineCount();

    QStringList expected;
    if (atPause < 0) {
        std::raise(signal);
        QTRY_VERIFY(!w->isVisible());
    } else {
        OnPause = [signal, atPause](int frame) {
            if (frame == atPause)
                std::raise(signal);
        };
        QTest::mouseClick(w->Sig1Btn, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        // The walk ends at the next frame; the release waits for it.
        QCOMPARE(Frames.size(), atPause + 1);
        expected = ChartStep(1, 1).texts;
    }
    QCOMPARE(App, nullptr);
    QCOMPARE(Photo, nullptr);
    QCOMPARE(w.texts(before), expected + destruction);
}

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
