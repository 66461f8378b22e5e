// The journal: the line's form, the filter that decides at every call
// whether a line is written, and the glyphs its lines are drawn with.

#include "AutomataUnit.h"
#include "ChartTable.h"
#include "Fixture.h"
#include "toolkit/timeofday.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QGlyphRun>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void lineForm();
    void stampReadsTheClock_data();
    void stampReadsTheClock();
    void filter_data();
    void filter();
    void boxHidesItsLines_data();
    void boxHidesItsLines();
    void tickReadAtEveryCall();
    void outOfRangeCategoryWritesNothing();
    void stampStandsFirst_data();
    void stampStandsFirst();
    void sameSecondKeepsOrder();
    void plainMappingDrawsAsShaping_data();
    void plainMappingDrawsAsShaping();
};

void TestJournal::lineForm()
{
    // The stamp is the local time of day. This also runs in a zone 13:45
    // hours east of UTC, where a stamp read from UTC is far off.
    Window w;
    const int before = w.lineCount();
    const QTime start = QDateTime::currentDateTime().time();
    WriteLog(lcEvents, QStringLiteral("Отправлено событие 7"));
    const QStringList lines = JournalLines();
    QCOMPARE(lines.size(), before + 1);
    QString text;
    const QTime stamped = StampedTime(lines.last(), &text);
    QVERIFY2(stamped.isValid(), qPrintable(lines.last()));
    QCOMPARE(text, QStringLiteral("Отправлено событие 7"));
    const int apart = qAbs(stamped.secsTo(start));
    QVERIFY2(qMin(apart, 24 * 3600 - apart) <= 2, // midnight may fall between
             qPrintable(lines.last() + QStringLiteral(", local time ") + start.toString()));
}

void TestJournal::stampReadsTheClock_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("c");    // the line under the C locale
    QTest::addColumn<QString>("en_US"); // under en_US, with a 12-hour clock
    QTest::newRow("morning") << QTime(9, 5, 7) << "09:05:07 x" << "9:05:07 AM x";
    QTest::newRow("afternoon") << QTime(13, 5, 7) << "13:05:07 x" << "1:05:07 PM x";
    QTest::newRow("midnight") << QTime(0, 0, 0) << "00:00:00 x" << "12:00:00 AM x";
    QTest::newRow("last second") << QTime(23, 59, 59) << "23:59:59 x" << "11:59:59 PM x";
}

void TestJournal::stampReadsTheClock()
{
    // The line as the program writes it, from its clock, in the system's
    // locale: this runs in the C locale and again in en_US.
    QFETCH(QTime, time);
    QFETCH(QString, c);
    QFETCH(QString, en_US);
    static QTime now;
    now = time;
    const TClock clock = JournalClock;
    JournalClock = [] { return now; };
    const auto restore = qScopeGuard([clock] { JournalClock = clock; });
    Window w;
    WriteLog(lcEvents, QStringLiteral("x"));
    // Wine's regional settings for the C locale are those of en_US.
    const QString name = QLocale::system().name();
    if (name != u"C" && name != u"en_US")
        QFAIL(qPrintable(QStringLiteral("no lines written down for the locale %1").arg(name)));
    QCOMPARE(JournalLines().last(), name == u"C" ? c : en_US);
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

void TestJournal::boxHidesItsLines_data()
{
    // Each box, found by its caption, unticked before a press of "Событие 3"
    // in state 1 and the window's close: the lines that are still written.
    // Written out in full (ChartTable.h) rather than from the categories,
    // which the code under test defines.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("step");
    QTest::addColumn<bool>("destruction");
    QTest::newRow("события") << QStringLiteral("события") << QStringList{z31, OUT, z11, CH(4), IN, Z(4)} << true;
    QTest::newRow("входн./выходн. процедуры")
        << QStringLiteral("входн./выходн. процедуры") << QStringList{EV(3), CH(4)} << true;
    // No line of the program is a move's: the z actions are procedures.
    QTest::newRow("перемещения") << QStringLiteral("перемещения")
                                 << QStringList{EV(3), z31, OUT, z11, CH(4), IN, Z(4)} << true;
    QTest::newRow("менеджмент состояний") << QStringLiteral("менеджмент состояний")
                                          << QStringList{EV(3), z31, OUT, z11, CH(4), IN, Z(4)} << false;
    QTest::newRow("смена состояний") << QStringLiteral("смена состояний")
                                     << QStringList{EV(3), z31, OUT, z11, IN, Z(4)} << true;
}

void TestJournal::boxHidesItsLines()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, step);
    QFETCH(bool, destruction);
    Window w;
    const QList<QListWidgetItem *> found = w->Checks->findItems(caption, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const QRect row = w->Checks->visualItemRect(found.first());
    QTest::mouseClick(w->Checks->viewport(), Qt::LeftButton, {}, QPoint(8, row.center().y()));
    QCOMPARE(found.first()->checkState(), Qt::Unchecked);
    QStringList expected = step;
    if (destruction)
        for (const TState *s : std::as_const(App->States))
            expected << QStringLiteral("Уничтожается обьект состояния номер %1").arg(s->Number);
    const int before = w.lineCount();

    QTest::mouseClick(w->Sig3Btn, Qt::LeftButton);
    w.close();

    const QStringList got = w.texts(before);
    QStringList extra = got, missing;
    for (const QString &line : std::as_const(expected))
        if (!extra.removeOne(line))
            missing << line;
    QVERIFY2(got == expected,
             qPrintable(QStringLiteral("with \"%1\" unticked, written but not expected: \"%2\"; "
                                       "expected but not written: \"%3\"")
                            .arg(caption, extra.join(QStringLiteral("\", \"")), missing.join(QStringLiteral("\", \"")))));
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

void TestJournal::stampStandsFirst_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stamp"); // of 13:05:07
    QTest::newRow("C") << "C" << "13:05:07";
    // Arabic-Indic digits and a right-to-left designator; Persian digits;
    // right-to-left locales with Latin digits, and with "PM".
    QTest::newRow("ar_EG") << "ar_EG" << QStringLiteral("١:٠٥:٠٧ م");
    QTest::newRow("fa_IR") << "fa_IR" << QStringLiteral("۱۳:۰۵:۰۷");
    QTest::newRow("he_IL") << "he_IL" << "13:05:07";
    QTest::newRow("ur_PK") << "ur_PK" << "1:05:07 PM";
}

// Seen from the left, every character of the stamp comes before every
// character of the message, whatever the stamp's script.
void TestJournal::stampStandsFirst()
{
    QFETCH(QString, locale);
    QFETCH(QString, stamp);
    QCOMPARE(TimeStamp(QLocale(locale), QTime(13, 5, 7)), stamp);
    Window w;
    const QString text = QStringLiteral("Создается обьект состояния номер 1");
    w->LogMemo->appendPlainText(stamp + u' ' + text);
    const QTextBlock block = w->LogMemo->document()->lastBlock();
    w->LogMemo->document()->documentLayout()->blockBoundingRect(block); // lays the line out
    const QTextLine line = block.layout()->lineAt(0);
    QVERIFY(line.isValid());
    auto extent = [&line](int from, int to) {
        qreal left = 1e9, right = -1e9;
        for (int i = from; i < to; ++i)
            for (QTextLine::Edge edge : {QTextLine::Leading, QTextLine::Trailing}) {
                const qreal x = line.cursorToX(i, edge);
                left = qMin(left, x);
                right = qMax(right, x);
            }
        return std::pair{left, right};
    };
    const auto [stampLeft, stampRight] = extent(0, int(stamp.size()));
    const auto [textLeft, textRight] = extent(int(stamp.size()) + 1, block.length() - 1);
    QVERIFY2(stampRight <= textLeft + 0.5, qPrintable(QStringLiteral("stamp %1..%2, text %3..%4")
                                                         .arg(stampLeft).arg(stampRight).arg(textLeft).arg(textRight)));
}

void TestJournal::plainMappingDrawsAsShaping_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("event") << QStringLiteral("23:59:58 Отправлено событие 1234567890");
    QTest::newRow("state management")
        << QStringLiteral("Создается обьект состояния номер 1 Регистрация в обьекте App состояния с номером 2 "
                          "Уничтожается обьект состояния номер 3");
    QTest::newRow("procedures") << QStringLiteral("Выполняем выходную процедуру: Выполняем входную процедуру:");
    QTest::newRow("state change") << QStringLiteral("Автомат App изменил состояние на состояние 4");
    QTest::newRow("size and colour")
        << QStringLiteral("..Выполняется процедура z12 - уставнока среднего размера z23 - установка зеленого цвета");
    QTest::newRow("mouth") << QStringLiteral("..Выполняется процедура z32 - \"рот широко открыт\"");
    QTest::newRow("move") << QStringLiteral("..Выполняется процедура перемещения к домику 5 (z5)");
    QTest::newRow("12-hour stamps") << QStringLiteral("11:05:07 PM 오후 1:05:07 午後1:05:07");
}

// The journal maps characters straight to glyphs, without shaping: every
// line must come out with the glyphs and positions that shaping gives.
void TestJournal::plainMappingDrawsAsShaping()
{
    QFETCH(QString, line);
    Window w;
    const QFont plain = w->LogMemo->font();
    QVERIFY(plain.styleStrategy() & QFont::PreferNoShaping);
    QFont shaped = plain;
    shaped.setStyleStrategy(QFont::PreferDefault);
    auto runs = [&line](const QFont &font) {
        QTextLayout layout(line, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        return layout.glyphRuns();
    };
    const QList<QGlyphRun> got = runs(plain);
    const QList<QGlyphRun> expected = runs(shaped);
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].rawFont().familyName(), expected[i].rawFont().familyName());
        QCOMPARE(got[i].glyphIndexes(), expected[i].glyphIndexes());
        QCOMPARE(got[i].positions(), expected[i].positions());
    }
}

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
