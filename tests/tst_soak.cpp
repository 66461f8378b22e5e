// A long run: 10^5 events over the four buttons and numbers no button
// sends, with whole windows closed at random and fresh ones opened, every
// line checked against the chart, and the heap checked for growth.

#include "AutomataUnit.h"
#include "ChartTable.h"
#include "Fixture.h"

#include <QRandomGenerator>
#include <QTest>

#include <climits>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// Live heap bytes as AddressSanitizer's allocator counts them, without its
// quarantine of freed blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on the heap now.
qint64 LiveHeap()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

QString Created(int n) { return QStringLiteral("Создается обьект состояния номер %1").arg(n); }
QString Registered(int n) { return QStringLiteral("Регистрация в обьекте App состояния с номером %1").arg(n); }
QString Destroyed(int n) { return QStringLiteral("Уничтожается обьект состояния номер %1").arg(n); }

// The program's side of the soak: one window at a time, and the lines each
// step must add to its journal.
class Soak
{
public:
    explicit Soak(quint32 seed) : random(seed) { open(); }

    void open()
    {
        window = std::make_unique<Window>();
        (*window)->hide(); // nothing to paint
        QStringList startup;
        for (int k = 0; k < 5; ++k)
            startup << Created(first + k) << Registered(first + k);
        expect(startup);
        state = 1;
    }

    void close()
    {
        QStringList lines;
        for (int k = 0; k < 5; ++k)
            lines << Destroyed(first + k);
        (*window)->close();
        expect(lines);
        window.reset();
        first += 5;
        line = 0;
    }

    // One random step; false once a line went astray.
    bool step()
    {
        static const int invalid[] = {0, -1, 5, 6, INT_MIN, INT_MAX};
        const int pick = random.bounded(10);
        if (pick < 8) {
            const int event = pick % 4 + 1;
            QList<QAbstractButton *>{(*window)->Sig1Btn, (*window)->Sig2Btn, (*window)->Sig3Btn,
                                     (*window)->Sig4Btn}[event - 1]->click();
            const Step &s = ChartStep(state, event);
            state = s.after;
            return expect(s.texts);
        }
        SendEvent(invalid[random.bounded(int(std::size(invalid)))]);
        return expect({});
    }

    bool expect(const QStringList &lines)
    {
        const QStringList got = window->texts(line);
        line += int(got.size());
        if (got != lines) {
            failure = got.join(u'|') + QStringLiteral(" instead of ") + lines.join(u'|');
            return false;
        }
        return true;
    }

    QRandomGenerator random;
    std::unique_ptr<Window> window;
    int first = NextStateNumber;
    int state = 1;
    int line = 0;
    QString failure;
};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void soak();
};

void TestSoak::soak()
{
    Soak soak(20261218);
    QVERIFY2(soak.line == 10, qPrintable(soak.failure));
    for (int i = 0; i < 1000; ++i)
        QVERIFY2(soak.step(), qPrintable(soak.failure));
    const qint64 early = LiveHeap();

    int windows = 1;
    for (int i = 1000; i < 100000; ++i) {
        if (soak.random.bounded(2000) == 0) {
            soak.close();
            QVERIFY2(soak.failure.isEmpty(), qPrintable(soak.failure));
            soak.open();
            ++windows;
        }
        if (!soak.step())
            QFAIL(qPrintable(QStringLiteral("event %1: %2").arg(i).arg(soak.failure)));
    }
    QVERIFY(windows > 10);

    // A fresh window after as many events as the first had: the heap holds
    // what it held then, give or take caches.
    soak.close();
    soak.random.seed(20261218);
    soak.open();
    for (int i = 0; i < 1000; ++i)
        QVERIFY2(soak.step(), qPrintable(soak.failure));
    const qint64 late = LiveHeap();
    qInfo("heap after the first 10^3 events %lld kB, after the soak %lld kB", early / 1024, late / 1024);
    QVERIFY2(late - early < 4 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg((late - early) / 1024)));
    soak.close();
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
