// Start-up, shutdown, and closing the window in the middle of a move.

#include "AutomataUnit.h"
#include "Fixture.h"
#include "PhotoUnit.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

namespace {

QStringList Destruction(const QList<int> &numbers)
{
    QStringList lines;
    for (int n : numbers)
        lines << QStringLiteral("Уничтожается обьект состояния номер %1").arg(n);
    return lines;
}

QList<int> StateNumbers()
{
    QList<int> numbers;
    for (const TState *s : std::as_const(App->States))
        numbers << s->Number;
    return numbers;
}

// A close as the window system delivers it: in the next pass of the event loop.
void PostClose(TMainForm *form)
{
    QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
}

} // namespace

class TestLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void startUp(); // first: it needs a process that has made no state yet
    void nextWindowNumbersOn();
    void shutDown();
    void closeDuringMove_data();
    void closeDuringMove();
    void destroyedWithoutClose();
};

void TestLifecycle::startUp()
{
    QCOMPARE(NextStateNumber, 1);
    Window w;
    QStringList expected;
    for (int n = 1; n <= 5; ++n)
        expected << QStringLiteral("Создается обьект состояния номер %1").arg(n)
                 << QStringLiteral("Регистрация в обьекте App состояния с номером %1").arg(n);
    QCOMPARE(w.texts(), expected);
    QCOMPARE(JournalLines().size(), 10);
    QCOMPARE(App->States.size(), 5);
    QCOMPARE(App->Current, App->GetState(1));
    QCOMPARE(StateNumbers(), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(QPoint(Photo->X, Photo->Y), QPoint(70, 130));
    QCOMPARE(Photo->Size, 0.5);
    QCOMPARE(Photo->Color, 0x0000FFFFu); // yellow
    QCOMPARE(Photo->Mouth, 0.0);
    QVERIFY(Frames.isEmpty()); // no move at start
    for (int c = lcEvents; c <= lcStateChange; ++c)
        QCOMPARE(w->Checks->item(c)->checkState(), Qt::Checked);
}

void TestLifecycle::nextWindowNumbersOn()
{
    // The numbering is never reset: a window made after another numbers its
    // states on from the other's last.
    QList<int> first;
    {
        Window w;
        first = StateNumbers();
    }
    QCOMPARE(first.size(), 5);
    Window next;
    QList<int> numbers;
    QStringList expected;
    for (int n = first.last() + 1; n <= first.last() + 5; ++n) {
        numbers << n;
        expected << QStringLiteral("Создается обьект состояния номер %1").arg(n)
                 << QStringLiteral("Регистрация в обьекте App состояния с номером %1").arg(n);
    }
    QCOMPARE(StateNumbers(), numbers);
    QCOMPARE(next.texts(), expected);
}

void TestLifecycle::shutDown()
{
    Window w;
    w.enterState(4);
    const QList<int> numbers = StateNumbers();
    const QPointer<QWidget> face = Photo->Face;
    const QPointer<QWidget> house = App->GetState(5)->House;
    const int before = w.lineCount();
    // The release order: as each state goes, is the figure already gone?
    QList<bool> figureGone;
    const QMetaObject::Connection watch = connect(w->LogMemo->document(), &QTextDocument::contentsChanged, this,
                                                  [&figureGone] { figureGone << (Photo == nullptr); });

    w.close();
    disconnect(watch);

    QCOMPARE(figureGone, QList<bool>(numbers.size(), true));
    QCOMPARE(w.texts(before), Destruction(numbers));
    QCOMPARE(App, nullptr);
    QCOMPARE(Photo, nullptr);
    QVERIFY(face && house); // the window's controls stay until it goes
    SendEvent(1);
    QCOMPARE(w.lineCount(), before + 5);
}

void TestLifecycle::closeDuringMove_data()
{
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("pausesRun");
    // The close is asked for before the press, or during pause k; it is
    // handled in the next pass of the event loop.
    QTest::newRow("at frame 0") << -1 << 0;
    QTest::newRow("in the middle") << 4 << 5;
    QTest::newRow("at the last frame") << 9 << 10;
    QTest::newRow("in the last pause") << 10 << 11;
}

void TestLifecycle::closeDuringMove()
{
    QFETCH(int, pause);
    QFETCH(int, pausesRun);
    Window w;
    const QList<int> numbers = StateNumbers();
    const QPointer<QWidget> face = Photo->Face;
    OnPause = [&w, pause](int frame) {
        if (frame == pause)
            PostClose(w.get());
    };
    if (pause < 0)
        PostClose(w.get());
    const int before = w.lineCount();

    QTest::mouseClick(w->Sig3Btn, Qt::LeftButton);

    QVERIFY(!w->isVisible());
    QCOMPARE(Frames.size(), pausesRun);
    QCOMPARE(App, nullptr);
    QCOMPARE(Photo, nullptr);
    QVERIFY(face);
    const QStringList transition{
        QStringLiteral("Отправлено событие 3"),
        QStringLiteral("..Выполняется процедура z31 - \"губы сжаты\""),
        QStringLiteral("Выполняем выходную процедуру:"),
        QStringLiteral("..Выполняется процедура z11 - уменьшение до минимального размера"),
        QStringLiteral("Автомат App изменил состояние на состояние 4"),
        QStringLiteral("Выполняем входную процедуру:"),
        QStringLiteral("..Выполняется процедура перемещения к домику 4 (z4)"),
    };
    QCOMPARE(w.texts(before), transition + Destruction(numbers));
    QVERIFY(w->ControlPanel->isEnabled());

    // The release ran once: the next window's transitions keep its App.
    OnPause = nullptr;
    w.form.reset();
    Window next;
    QTest::mouseClick(next->Sig1Btn, Qt::LeftButton);
    QVERIFY(App && Photo);
    QCOMPARE(App->Current, App->GetState(2));
    QCOMPARE(next.texts().last(), QStringLiteral("..Выполняется процедура перемещения к домику 2 (z2)"));
}

void TestLifecycle::destroyedWithoutClose()
{
    // A window that goes without its close handler (its owner deletes it)
    // still releases the figure and App, and the states still say so.
    Window w;
    w.enterState(2);
    const QList<int> numbers = StateNumbers();
    QStringList written;
    connect(w->LogMemo->document(), &QTextDocument::contentsChanged, this,
            [&written] { written << StripStamp(MainForm->LogMemo->document()->lastBlock().text()); });

    w.form.reset();

    QCOMPARE(written, Destruction(numbers));
    QCOMPARE(App, nullptr);
    QCOMPARE(Photo, nullptr);
    QCOMPARE(MainForm, nullptr);
}

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
