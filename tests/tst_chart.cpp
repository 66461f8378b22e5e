// The whole chart as a person drives it with the four buttons: every pair
// of state and event against its golden journal and the figure after it,
// the filter's effect on a step, numbers no button sends, and a long random
// walk checked step by step.

#include "AutomataUnit.h"
#include "ChartTable.h"
#include "Fixture.h"
#include "PhotoUnit.h"

#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <climits>

namespace {

QAbstractButton *Button(const Window &w, int event)
{
    return QList<QAbstractButton *>{w->Sig1Btn, w->Sig2Btn, w->Sig3Btn, w->Sig4Btn}[event - 1];
}

int CurrentPosition()
{
    return int(App->States.indexOf(App->Current)) + 1;
}

} // namespace

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    void everyPair_data();
    void everyPair();
    void fromAnotherFace_data();
    void fromAnotherFace();
    void filter_data();
    void filter();
    void unknownEventsAreIgnored_data();
    void unknownEventsAreIgnored();
    void repeatedActionStillWrites();
    void randomWalk();
};

void TestChart::everyPair_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("ticked"); // the one category ticked, or -1 for all
    for (const Step &s : Chart()) {
        QTest::addRow("state %d, e%d", s.state, s.event) << s.state << s.event << -1;
#ifndef Q_OS_WIN
        // Each pair with one category ticked. What the filter lets through
        // is the same on every platform; the Windows program, whose every
        // window costs a sixth of a second under Wine, has each pair's
        // whole journal and the cases of filter() below.
        for (int c = lcEvents; c <= lcStateChange; ++c)
            QTest::addRow("state %d, e%d, only category %d", s.state, s.event, c) << s.state << s.event << c;
#endif
    }
}

void TestChart::everyPair()
{
    QFETCH(int, state);
    QFETCH(int, event);
    QFETCH(int, ticked);
    const Step &step = ChartStep(state, event);
    Window w;
    w.enterState(state);
    QStringList expected;
    for (const QString &text : step.texts)
        if (ticked < 0 || Category(text) == ticked)
            expected << text;
    if (ticked >= 0)
        for (int c = lcEvents; c <= lcStateChange; ++c)
            w->Checks->item(c)->setCheckState(c == ticked ? Qt::Checked : Qt::Unchecked);
    // The walk is the step's last act: its lines are all in the pane when
    // the first frame is shown.
    const int before = w.lineCount();
    QStringList atFirstFrame{QStringLiteral("no walk")};
    OnPause = [&](int frame) {
        if (frame == 0)
            atFirstFrame = w.texts(before);
    };
    Frames.clear();

    QTest::mouseClick(Button(w, event), Qt::LeftButton);

    QCOMPARE(w.texts(before), expected);
    if (step.after != state)
        QCOMPARE(atFirstFrame, expected);
    QCOMPARE(CurrentPosition(), step.after);
    QCOMPARE(Photo->Size, step.size);
    QCOMPARE(Photo->Color, step.color);
    QCOMPARE(Photo->Mouth, step.mouth);
    QCOMPARE(QPoint(Photo->X, Photo->Y), QPoint(App->GetState(step.after)->X, App->GetState(step.after)->Y));
    // A transition ends with one whole move; an ignored event moves nothing.
    QCOMPARE(Frames.size(), step.after == state ? 0 : 11);
    QVERIFY(w->ControlPanel->isEnabled());
}

void TestChart::fromAnotherFace_data()
{
    // Steps whose actions set what the starting face already has in the
    // table above, started here from a face that differs.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("event");
    QTest::addColumn<double>("size");
    QTest::addColumn<quint32>("color");
    QTest::addColumn<double>("mouth");
    QTest::addColumn<double>("sizeAfter");
    QTest::addColumn<quint32>("colorAfter");
    QTest::addColumn<double>("mouthAfter");
    QTest::newRow("z12 from maximum") << 4 << 1 << 1.0 << White << 1.0 << 0.5 << White << 1.0;
    QTest::newRow("z21 from white") << 4 << 2 << 0.0 << White << 1.0 << 0.5 << Yellow << 1.0;
    QTest::newRow("z21 from green") << 5 << 2 << 1.0 << Lime << 0.0 << 1.0 << Yellow << 0.0;
    QTest::newRow("z31 from wide open") << 1 << 3 << 1.0 << Lime << 1.0 << 0.0 << Lime << 0.0;
    QTest::newRow("z31 and no size change") << 2 << 3 << 0.0 << White << 1.0 << 0.0 << White << 0.0;
    QTest::newRow("z11 from minimum stays") << 1 << 1 << 0.0 << White << 1.0 << 0.0 << White << 1.0;
}

void TestChart::fromAnotherFace()
{
    QFETCH(int, state);
    QFETCH(int, event);
    QFETCH(double, size);
    QFETCH(quint32, color);
    QFETCH(double, mouth);
    QFETCH(double, sizeAfter);
    QFETCH(quint32, colorAfter);
    QFETCH(double, mouthAfter);
    Window w;
    w.enterState(state, {size, color, mouth});
    const int before = w.lineCount();

    QTest::mouseClick(Button(w, event), Qt::LeftButton);

    const Step &step = ChartStep(state, event);
    QCOMPARE(w.texts(before), step.texts);
    QCOMPARE(CurrentPosition(), step.after);
    QCOMPARE(Photo->Size, sizeAfter);
    QCOMPARE(Photo->Color, colorAfter);
    QCOMPARE(Photo->Mouth, mouthAfter);
    QCOMPARE(Photo->Face->BrushColor(), colorAfter);
}

void TestChart::filter_data()
{
    QTest::addColumn<int>("unticked"); // a bit per category
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("event");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("procedures off, state change on") << 0b00010 << 1 << 3 << QStringList{EV(3), CH(4)};
    QTest::newRow("state change off, procedures on") << 0b10000 << 1 << 3
                                                     << QStringList{EV(3), z31, OUT, z11, IN, Z(4)};
    QTest::newRow("events off") << 0b00001 << 2 << 2 << QStringList{z13, OUT, CH(3), IN, Z(3)};
    QTest::newRow("moves off changes nothing") << 0b00100 << 4 << 2 << ChartStep(4, 2).texts;
    QTest::newRow("everything off") << 0b11111 << 5 << 4 << QStringList{};
}

void TestChart::filter()
{
    QFETCH(int, unticked);
    QFETCH(int, state);
    QFETCH(int, event);
    QFETCH(QStringList, texts);
    Window w;
    w.enterState(state);
    for (int c = lcEvents; c <= lcStateChange; ++c)
        if (unticked & (1 << c))
            w->Checks->item(c)->setCheckState(Qt::Unchecked);
    const int before = w.lineCount();

    QTest::mouseClick(Button(w, event), Qt::LeftButton);

    // The lines go, the step itself still happens.
    const Step &step = ChartStep(state, event);
    QCOMPARE(w.texts(before), texts);
    QCOMPARE(CurrentPosition(), step.after);
    QCOMPARE(Photo->Size, step.size);
    QCOMPARE(Photo->Color, step.color);
    QCOMPARE(QPoint(Photo->X, Photo->Y), QPoint(App->GetState(step.after)->X, App->GetState(step.after)->Y));
}

void TestChart::unknownEventsAreIgnored_data()
{
    QTest::addColumn<int>("event");
    for (int e : {0, -1, 5, INT_MIN, INT_MAX})
        QTest::addRow("%d", e) << e;
}

void TestChart::unknownEventsAreIgnored()
{
    QFETCH(int, event);
    Window w;
    for (int state = 1; state <= 5; ++state) {
        w.enterState(state);
        const QRect face = Photo->Face->geometry();
        const int before = w.lineCount();
        SendEvent(event);
        QCOMPARE(w.lineCount(), before);
        QCOMPARE(CurrentPosition(), state);
        QCOMPARE(Photo->Face->geometry(), face);
    }
}

void TestChart::repeatedActionStillWrites()
{
    // From state 2: e2, e4, e2 runs z13 twice; the second still writes.
    Window w;
    w.enterState(2);
    const int before = w.lineCount();
    for (int e : {2, 4, 2})
        QTest::mouseClick(Button(w, e), Qt::LeftButton);
    QCOMPARE(w.texts(before), ChartStep(2, 2).texts + ChartStep(3, 4).texts + ChartStep(2, 2).texts);
    QCOMPARE(Photo->Size, 1.0);
    QCOMPARE(Photo->Face->size(), QSize(50, 50));
    QCOMPARE(CurrentPosition(), 3);
}

void TestChart::randomWalk()
{
    Window w;
    w->hide(); // nothing to paint: the walk checks the journal and the figure
    QRandomGenerator random(20261218);
    int state = 1;
    Looks looks;
    int line = w.lineCount();
    // The walk must have sent every event in every state. Each move hands
    // the event loop its turn eleven times, which under Wine is a round
    // trip to its server each: the Windows program takes a tenth of the
    // walk, enough for every pair, and the Linux one proves the long run.
#ifdef Q_OS_WIN
    const int presses = 1000;
#else
    const int presses = 10000;
#endif
    QSet<QPair<int, int>> pressed;
    for (int press = 0; press < presses; ++press) {
        const int event = random.bounded(1, 5);
        pressed.insert({state, event});
        Button(w, event)->click();
        const Step &step = ChartStep(state, event);
        const QStringList got = w.texts(line);
        if (got != step.texts)
            QFAIL(qPrintable(QStringLiteral("press %1 (state %2, e%3): %4").arg(press).arg(state).arg(event).arg(got.join(u'|'))));
        line += int(got.size());
        looks.follow(step.texts);
        state = step.after;
        if (CurrentPosition() != state || Photo->Size != looks.size || Photo->Color != looks.color
            || Photo->Mouth != looks.mouth
            || Photo->X != App->GetState(state)->X || Photo->Y != App->GetState(state)->Y)
            QFAIL(qPrintable(QStringLiteral("press %1: the figure or the state went astray").arg(press)));
    }
    QCOMPARE(w.lineCount(), line);
    for (const Step &s : Chart())
        if (!pressed.contains({s.state, s.event}))
            QFAIL(qPrintable(QStringLiteral("the walk of %1 presses never sent e%2 in state %3")
                                 .arg(presses).arg(s.event).arg(s.state)));
}

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
