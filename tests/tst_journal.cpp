// The journal: the line's form, and the filter that decides at every call
// whether a line is written.

#include "Fixture.h"

#include <QRegularExpression>
#include <QTest>

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void lineForm();
    void filter_data();
    void filter();
    void tickReadAtEveryCall();
    void outOfRangeCategoryWritesNothing();
    void sameSecondKeepsOrder();
};

void TestJournal::lineForm()
{
    Window w;
    const int before = w.lineCount();
    const QTime start = QTime::currentTime();
    WriteLog(lcEvents, QStringLiteral("Отправлено событие 7"));
    const QStringList lines = JournalLines();
    QCOMPARE(lines.size(), before + 1);
    const QRegularExpression form(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d) Отправлено событие 7$"));
    const QRegularExpressionMatch m = form.match(lines.last());
    QVERIFY2(m.hasMatch(), qPrintable(lines.last()));
    const QTime stamped(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QVERIFY(qAbs(stamped.secsTo(start)) <= 2);
}

void TestJournal::filter_data()
{
    QTest::addColumn<int>("unticked");
    for (int c = lcEvents; c <= lcStateChange; ++c)
        QTest::addRow("category %d off", c) << c;
}

void TestJournal::filter()
{
    QFETCH(int, unticked);
    Window w;
    w->Checks->item(unticked)->setCheckState(Qt::Unchecked);
    const int before = w.lineCount();
    for (int c = lcEvents; c <= lcStateChange; ++c)
        WriteLog(c, QStringLiteral("line %1").arg(c));
    QStringList expected;
    for (int c = lcEvents; c <= lcStateChange; ++c)
        if (c != unticked)
            expected << QStringLiteral("line %1").arg(c);
    QCOMPARE(w.texts(before), expected);
}

void TestJournal::tickReadAtEveryCall()
{
    Window w;
    const int before = w.lineCount();
    QListWidgetItem *item = w->Checks->item(lcStateChange);
    item->setCheckState(Qt::Unchecked);
    WriteLog(lcStateChange, QStringLiteral("lost"));
    item->setCheckState(Qt::Checked);
    WriteLog(lcStateChange, QStringLiteral("kept"));
    QCOMPARE(w.texts(before), QStringList{QStringLiteral("kept")});

    for (int c = lcEvents; c <= lcStateChange; ++c)
        w->Checks->item(c)->setCheckState(Qt::Unchecked);
    for (int c = lcEvents; c <= lcStateChange; ++c)
        WriteLog(c, QStringLiteral("silent"));
    QCOMPARE(w.lineCount(), before + 1);
}

void TestJournal::outOfRangeCategoryWritesNothing()
{
    Window w;
    const int before = w.lineCount();
    WriteLog(-1, QStringLiteral("below"));
    WriteLog(5, QStringLiteral("above"));
    QCOMPARE(w.lineCount(), before);
}

void TestJournal::sameSecondKeepsOrder()
{
    Window w;
    const int before = w.lineCount();
    WriteLog(lcProcedures, QStringLiteral("first"));
    WriteLog(lcProcedures, QStringLiteral("second"));
    QCOMPARE(w.texts(before), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
