// The engine with a small chart of the test's own: numbering, registration,
// dispatch to the current state, the order of a state change's lines and
// procedures, and release.

#include "AutomataUnit.h"
#include "Fixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <climits>

namespace {

// A state that reports its procedures to the journal, and on event 1 asks
// its automaton for the position it was given.
class TProbe : public TState
{
public:
    TProbe(TApp *a, int x, int y, int target = 0) : TState(a, x, y), m_target(target) {}
    void HandleEvent(int e) override
    {
        WriteLog(lcEvents, QStringLiteral("probe %1 got %2").arg(Number).arg(e));
        if (e == 1)
            Automaton->ChangeState(m_target);
    }
    void EntryProc() override { WriteLog(lcProcedures, QStringLiteral("entry %1").arg(Number)); }
    void ExitProc() override { WriteLog(lcProcedures, QStringLiteral("exit %1").arg(Number)); }

private:
    int m_target;
};

QString N(int n) { return QString::number(n); }

// An automaton with `count` probes, asked for a position outside its list
// by GetState and by ChangeState.
void AskOutside(int count, int position, const Window &w, int *linesWritten)
{
    TApp a;
    for (int i = 0; i < count; ++i)
        a.AddState(new TProbe(&a, 0, 0, position));
    TState *const first = a.Current;
    const int before = w.lineCount();
    QCOMPARE(a.GetState(position), nullptr);
    a.ChangeState(position);
    QCOMPARE(a.Current, first);
    *linesWritten = w.lineCount() - before;
}

// Whether this build tells wiring faults: Q_ASSERT is on.
#ifdef QT_NO_DEBUG
constexpr bool Asserting = false;
#else
constexpr bool Asserting = true;
#endif

} // namespace

class TestAutomata : public QObject
{
    Q_OBJECT

private slots:
    void numberingAndRegistration();
    void changeStateOrder_data();
    void changeStateOrder();
    void positionsOutsideTheList_data();
    void positionsOutsideTheList();
    void emptyAutomatonDoesNothing();
    void numberAndPositionAreDistinct();
    void releaseInOrderWithoutExit();
};

void TestAutomata::numberingAndRegistration()
{
    Window w;
    const int before = w.lineCount();
    TApp a;
    QVERIFY(a.States.isEmpty());
    QCOMPARE(a.Current, nullptr);
    QCOMPARE(w.lineCount(), before);

    const int first = NextStateNumber;
    auto *s1 = new TProbe(&a, 10, 20);
    a.AddState(s1);
    auto *s2 = new TProbe(&a, 30, 40);
    a.AddState(s2);

    QCOMPARE(s1->Number, first);
    QCOMPARE(s2->Number, first + 1);
    QCOMPARE(NextStateNumber, first + 2);
    QCOMPARE(s1->X, 10);
    QCOMPARE(s2->Y, 40);
    QCOMPARE(s1->Automaton, &a);
    QCOMPARE(a.Current, s1);
    QCOMPARE(a.GetState(1), s1);
    QCOMPARE(a.GetState(2), s2);
    // The first registered is current without its entry procedure.
    QCOMPARE(w.texts(before), (QStringList{
        "Создается обьект состояния номер " + N(first),
        "Регистрация в обьекте App состояния с номером " + N(first),
        "Создается обьект состояния номер " + N(first + 1),
        "Регистрация в обьекте App состояния с номером " + N(first + 1),
    }));

    // Events reach the current state.
    const int mark = w.lineCount();
    a.HandleEvent(7);
    QCOMPARE(w.texts(mark), QStringList{"probe " + N(first) + " got 7"});
}

void TestAutomata::changeStateOrder_data()
{
    QTest::addColumn<int>("target");
    QTest::newRow("to the other state") << 2;
    QTest::newRow("to the current position") << 1;
}

void TestAutomata::changeStateOrder()
{
    QFETCH(int, target);
    Window w;
    TApp a;
    auto *s1 = new TProbe(&a, 0, 0, target);
    a.AddState(s1);
    auto *s2 = new TProbe(&a, 0, 0);
    a.AddState(s2);
    const int before = w.lineCount();

    a.HandleEvent(1);

    const TState *next = a.GetState(target);
    QCOMPARE(a.Current, next);
    QCOMPARE(w.texts(before), (QStringList{
        "probe " + N(s1->Number) + " got 1",
        "Выполняем выходную процедуру:",
        "exit " + N(s1->Number),
        "Автомат App изменил состояние на состояние " + N(target),
        "Выполняем входную процедуру:",
        "entry " + N(next->Number),
    }));
}

void TestAutomata::positionsOutsideTheList_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("position");
    QTest::newRow("0") << 2 << 0;
    QTest::newRow("-1") << 2 << -1;
    QTest::newRow("count + 1") << 2 << 3;
    QTest::newRow("INT_MAX") << 2 << INT_MAX;
    QTest::newRow("INT_MIN") << 2 << INT_MIN;
    QTest::newRow("no states") << 0 << 1;
}

// The chart never names such a position: where assertions are on, the
// wiring fault stops the program with its name; where they are off, the
// automaton answers with no state and changes nothing.
void TestAutomata::positionsOutsideTheList()
{
    QFETCH(int, count);
    QFETCH(int, position);
    if (!Asserting) {
        Window w;
        int written = -1;
        AskOutside(count, position, w, &written);
        QCOMPARE(written, 0);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TIVLON_ASK_OUTSIDE"), QStringLiteral("%1 %2").arg(count).arg(position));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(said));
    QVERIFY2(said.contains(u"TApp::GetState") && said.contains(u"a position outside the list"), qPrintable(said));
}

void TestAutomata::emptyAutomatonDoesNothing()
{
    Window w;
    const int before = w.lineCount();
    TApp a;
    a.HandleEvent(1);
    a.ChangeState(1);
    QCOMPARE(a.States.size(), 0);
    QCOMPARE(a.Current, nullptr);
    QCOMPARE(w.lineCount(), before);
}

void TestAutomata::numberAndPositionAreDistinct()
{
    // Registered out of creation order: the registration line shows the
    // state's number, the state-change line the position asked for.
    Window w;
    TApp a;
    auto *older = new TProbe(&a, 0, 0);
    auto *newer = new TProbe(&a, 0, 0);
    const int before = w.lineCount();
    a.AddState(newer);
    a.AddState(older);
    a.ChangeState(2);
    QCOMPARE(a.Current, older);
    QCOMPARE(w.texts(before), (QStringList{
        "Регистрация в обьекте App состояния с номером " + N(newer->Number),
        "Регистрация в обьекте App состояния с номером " + N(older->Number),
        "Выполняем выходную процедуру:",
        "exit " + N(newer->Number),
        "Автомат App изменил состояние на состояние 2",
        "Выполняем входную процедуру:",
        "entry " + N(older->Number),
    }));
}

void TestAutomata::releaseInOrderWithoutExit()
{
    Window w;
    auto *a = new TApp;
    QList<int> numbers;
    QList<QPointer<QLabel>> markers;
    for (int i = 0; i < 3; ++i) {
        auto *s = new TProbe(a, 0, 0);
        a->AddState(s);
        numbers << s->Number;
        markers << s->House << s->NumberLabel;
    }
    a->ChangeState(3);
    const int before = w.lineCount();
    delete a;
    QStringList expected;
    for (int n : numbers)
        expected << "Уничтожается обьект состояния номер " + N(n);
    QCOMPARE(w.texts(before), expected);
    // The markers belong to the window and stay.
    for (const QPointer<QLabel> &m : markers)
        QVERIFY(!m.isNull());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A child run of positionsOutsideTheList: the one fault, then out.
    const QStringList outside = qEnvironmentVariable("TIVLON_ASK_OUTSIDE").split(u' ', Qt::SkipEmptyParts);
    if (outside.size() == 2) {
        Window w;
        int written = 0;
        AskOutside(outside[0].toInt(), outside[1].toInt(), w, &written);
        return 0;
    }
    TestAutomata test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_automata.moc"
