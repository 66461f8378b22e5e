// The journal: the stamp's form in several locales, the line's form, and
// the filter that decides at every call whether a line is written.

#include "Fixture.h"
#include "ToolkitUnit.h"

#include <QRegularExpression>
#include <QTest>

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void stamp_data();
    void stamp();
    void lineForm();
    void filter_data();
    void filter();
    void tickReadAtEveryCall();
    void outOfRangeCategoryWritesNothing();
    void sameSecondKeepsOrder();
};

void TestJournal::stamp_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    const QTime morning(9, 5, 7);
    const QTime afternoon(13, 5, 7);
    QTest::newRow("C morning") << "C" << morning << "09:05:07";
    QTest::newRow("C afternoon") << "C" << afternoon << "13:05:07";
    QTest::newRow("en_US morning") << "en_US" << morning << "9:05:07 AM";
    QTest::newRow("en_US afternoon") << "en_US" << afternoon << "1:05:07 PM";
    QTest::newRow("de_DE morning") << "de_DE" << morning << "09:05:07";
    QTest::newRow("de_DE afternoon") << "de_DE" << afternoon << "13:05:07";
    QTest::newRow("ru_RU morning") << "ru_RU" << morning << "09:05:07";
    QTest::newRow("ru_RU afternoon") << "ru_RU" << afternoon << "13:05:07";
    // The designator stands first, and the long format's own words give way
    // to the short format's separator.
    QTest::newRow("ko_KR morning") << "ko_KR" << morning << QStringLiteral("오전 9:05:07");
    QTest::newRow("ko_KR afternoon") << "ko_KR" << afternoon << QStringLiteral("오후 1:05:07");
    QTest::newRow("fi_FI morning") << "fi_FI" << morning << "9.05.07";
    QTest::newRow("fi_FI afternoon") << "fi_FI" << afternoon << "13.05.07";
}

void TestJournal::stamp()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(TimeStamp(QLocale(locale), time), expected);
}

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
