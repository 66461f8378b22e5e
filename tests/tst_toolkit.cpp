// The layer over Qt: the time of day as the locale writes it, and rounding.

#include "toolkit/rounding.h"
#include "toolkit/timeofday.h"

#include <QLocale>
#include <QTest>
#include <QTime>

class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    void stamp_data();
    void stamp();
    void round_data();
    void round();
};

void TestToolkit::stamp_data()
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
    // The designator stands first, and the words between the long format's
    // numbers give way to a colon.
    QTest::newRow("ko_KR morning") << "ko_KR" << morning << QStringLiteral("오전 9:05:07");
    QTest::newRow("ko_KR afternoon") << "ko_KR" << afternoon << QStringLiteral("오후 1:05:07");
    QTest::newRow("fi_FI morning") << "fi_FI" << morning << "9.05.07";
    QTest::newRow("fi_FI afternoon") << "fi_FI" << afternoon << "13.05.07";
    // Right-to-left locales keep their own digits.
    QTest::newRow("ar_EG afternoon") << "ar_EG" << afternoon << QStringLiteral("١:٠٥:٠٧ م");
    QTest::newRow("fa_IR afternoon") << "fa_IR" << afternoon << QStringLiteral("۱۳:۰۵:۰۷");
}

void TestToolkit::stamp()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(TimeStamp(QLocale(locale), time), expected);
}

void TestToolkit::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    // Halves go to the even neighbour, on both sides of zero.
    QTest::newRow("12.5") << 12.5 << 12;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("-3.5") << -3.5 << -4;
    QTest::newRow("11.8") << 11.8 << 12;
    QTest::newRow("-4.2") << -4.2 << -4;
}

void TestToolkit::round()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(Round(value), expected);
}

QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
