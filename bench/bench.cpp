// Measures Тивлон against a plain Qt window and against its own floors, and
// prints one table: start-up to first paint in time and in instructions,
// resident memory after start-up, journal work with a short and a long
// journal, real moves frame by frame, the latency of a press, and wakeups
// while idle.

#include "AutomataUnit.h"
#include "MainUnit.h"
#include "PhotoUnit.h"
#include "toolkit/desktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Max(const QList<double> &v) { return *std::max_element(v.begin(), v.end()); }

// A field of /proc/<pid>/status, summed over its threads where asked.
qint64 StatusField(const QString &dir, const QByteArray &field)
{
    QFile f(dir + QStringLiteral("/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return 0;
}

qint64 ContextSwitches(qint64 pid)
{
    qint64 sum = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sum += StatusField(tasks + u'/' + t, "voluntary_ctxt_switches")
               + StatusField(tasks + u'/' + t, "nonvoluntary_ctxt_switches");
    return sum;
}

qint64 ResidentKiB() { return StatusField(QStringLiteral("/proc/self"), "VmRSS"); }

struct Row
{
    QString figure;
    double value;
    QString unit;
    QString anchorName;
    double anchor;
    QString goal;
    bool met;
};
QList<Row> Rows;

void Report(const Row &r)
{
    Rows << r;
    std::printf("%-44s %10.2f %-4s | %-22s %10.2f | ratio %6.3f | goal %-14s %s\n", qPrintable(r.figure), r.value,
                qPrintable(r.unit), qPrintable(r.anchorName), r.anchor, r.anchor ? r.value / r.anchor : 0.0,
                qPrintable(r.goal), r.met ? "met" : "MISSED");
    std::fflush(stdout);
}

// ---- child processes: one start-up each -----------------------------------

// Prints "painted <resident KiB>" once the window's first paint is done,
// then idles (with --idle) or quits.
// With --count it ends the process right there, so that a count of its
// instructions stops at the first paint and leaves out the teardown.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(bool idle, bool count = false) : m_idle(idle), m_count(count) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [this] {
                if (m_count)
                    std::_Exit(0);
                std::printf("painted %lld\n", static_cast<long long>(ResidentKiB()));
                std::fflush(stdout);
                if (!m_idle)
                    QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_idle;
    bool m_count;
    bool m_done = false;
};

int Child(const QString &kind, bool idle, bool focused, bool count, int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaint watch(idle, count);
    std::unique_ptr<QWidget> window;
    if (kind == u"tivlon") {
        window = std::make_unique<TMainForm>();
    } else if (kind == u"text") {
        // The plain window with one line of text: what any text costs.
        window = std::make_unique<QWidget>();
        window->setFixedSize(692, 473);
        new QLabel(QStringLiteral("Журнал работы"), window.get());
    } else if (kind.startsWith(u"panel")) {
        // The plain window with one captioned group box and a plain-text
        // pane in it: the least a window of this kind starts. Once in Qt's
        // default style, once in the Windows style that Тивлон draws with.
        if (kind == u"panel-windows")
            QApplication::setStyle(QStringLiteral("windows"));
        window = std::make_unique<QWidget>();
        window->setFixedSize(692, 473);
        auto *box = new QGroupBox(QStringLiteral(" Журнал работы "), window.get());
        box->setGeometry(0, 340, 692, 133);
        auto *pane = new QPlainTextEdit(box);
        pane->setGeometry(8, 16, 677, 109);
    } else {
        window = std::make_unique<QWidget>();
        window->setFixedSize(692, 473);
    }
    window->installEventFilter(&watch);
    window->show();
    if (focused) {
        // As a person leaves it after reading: the window active, the
        // keyboard in the journal, its caret showing.
        window->activateWindow();
        if (auto *form = qobject_cast<TMainForm *>(window.get()))
            form->LogMemo->setFocus();
    }
    return app.exec();
}

struct Started
{
    double ms;
    qint64 rssKiB;
};

Started StartOnce(const QString &kind)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    p.waitForReadyRead(10000);
    const double ms = t.nsecsElapsed() / 1e6;
    const QByteArray line = p.readAllStandardOutput();
    p.waitForFinished(10000);
    return {ms, line.split(' ').value(1).trimmed().toLongLong()};
}

void StartUp()
{
    // The anchor is the least window of this kind: a plain window with one
    // captioned group box and a plain-text pane, which already starts
    // fontconfig, a font engine, the style and a text document.
    const QStringList kinds = {QStringLiteral("tivlon"), QStringLiteral("panel"), QStringLiteral("panel-windows"),
                               QStringLiteral("plain"), QStringLiteral("text")};
    QHash<QString, QList<double>> ms, rss;
    for (const QString &kind : kinds) // warm the caches
        StartOnce(kind);
    for (int i = 0; i < 9; ++i)
        for (const QString &kind : kinds) {
            const Started s = StartOnce(kind);
            ms[kind] << s.ms;
            rss[kind] << s.rssKiB / 1024.0;
        }
    const QString anchor = QStringLiteral("group box + text pane");
    const QString sameStyle = QStringLiteral("the same, Windows style");
    const QString plain = QStringLiteral("plain Qt window");
    auto rows = [&](const QHash<QString, QList<double>> &figures, const QString &figure, const QString &unit,
                    double goal) {
        const double o = Median(figures[u"tivlon"_s]), a = Median(figures[u"panel"_s]),
                     w = Median(figures[u"panel-windows"_s]), p = Median(figures[u"plain"_s]),
                     t = Median(figures[u"text"_s]);
        Report({figure, o, unit, anchor, a, QStringLiteral("<= %1 x").arg(goal), o <= goal * a});
        Report({QStringLiteral("  the same figure"), o, unit, sameStyle, w, QStringLiteral("-"), true});
        Report({QStringLiteral("  for reference: ") + anchor, a, unit, plain, p, QStringLiteral("-"), true});
        Report({QStringLiteral("  for reference: ") + sameStyle, w, unit, plain, p, QStringLiteral("-"), true});
        Report({QStringLiteral("  for reference: plain window with a label"), t, unit, plain, p, QStringLiteral("-"),
                true});
    };
    rows(ms, QStringLiteral("start-up to first paint (median of 9)"), QStringLiteral("ms"), 1.10);
    rows(rss, QStringLiteral("resident memory after start-up"), QStringLiteral("MiB"), 1.1);
}

// Instructions from the process's start (its dynamic linking included) to
// the end of its first paint: the figure a loaded machine does not blur.
// Counted by the processor through perf where the kernel lets it ("perf
// stat -e instructions true" says), else under callgrind, whose totals are
// repeatable for the same binary and environment. Zero when neither can.
qint64 CountInstructions(const QString &kind, QString *how)
{
    const QStringList child{QCoreApplication::applicationFilePath(), QStringLiteral("--child"), kind,
                            QStringLiteral("--count")};
    QProcess p;
    p.start(QStringLiteral("perf"), QStringList{"stat", "-x", ",", "-e", "instructions:u", "--"} + child);
    if (p.waitForFinished(60000) && p.exitCode() == 0) {
        // perf's line: count,unit,event,... or "<not supported>,,event,...".
        for (const QByteArray &line : p.readAllStandardError().split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            bool ok = false;
            const qint64 n = fields.value(0).toLongLong(&ok);
            if (ok && fields.value(2).startsWith("instructions")) {
                *how = QStringLiteral("perf");
                return n;
            }
        }
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("callgrind.out"));
    p.start(QStringLiteral("valgrind"),
            QStringList{"--tool=callgrind", "--callgrind-out-file=" + out} + child);
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return 0;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The file's "summary:" (or, in older ones, "totals:") line.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("summary:") || line.startsWith("totals:")) {
            *how = QStringLiteral("callgrind");
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    return 0;
}

void Instructions()
{
    QString how;
    const double ours = CountInstructions(QStringLiteral("tivlon"), &how) / 1e6;
    const double anchor = CountInstructions(QStringLiteral("panel"), &how) / 1e6;
    const double sameStyle = CountInstructions(QStringLiteral("panel-windows"), &how) / 1e6;
    if (ours <= 0 || anchor <= 0 || sameStyle <= 0) {
        std::fprintf(stderr, "tivlon-bench: instructions not counted: neither perf's counter nor valgrind answered\n");
        return;
    }
    Report({QStringLiteral("instructions to first paint (%1)").arg(how), ours, QStringLiteral("M"),
            QStringLiteral("group box + text pane"), anchor, QStringLiteral("<= 1.25 x"), ours <= 1.25 * anchor});
    Report({QStringLiteral("  the same figure"), ours, QStringLiteral("M"), QStringLiteral("the same, Windows style"),
            sameStyle, QStringLiteral("-"), true});
}

void Idle()
{
    auto wakeups = [](const QString &kind, bool focused = false) {
        QProcess p;
        QStringList args{QStringLiteral("--child"), kind, QStringLiteral("--idle")};
        if (focused)
            args << QStringLiteral("--focused");
        p.start(QCoreApplication::applicationFilePath(), args);
        p.waitForReadyRead(10000);
        QThread::msleep(1000);
        const qint64 before = ContextSwitches(p.processId());
        QThread::msleep(5000);
        const qint64 after = ContextSwitches(p.processId());
        p.kill();
        p.waitForFinished();
        return double(after - before);
    };
    const double ours = wakeups(QStringLiteral("tivlon"));
    const double plain = wakeups(QStringLiteral("plain"));
    Report({QStringLiteral("wakeups while idle for 5 s"), ours, QString(), QStringLiteral("plain Qt window"), plain,
            QStringLiteral("0, as plain"), ours <= plain && ours == 0});
    const double focused = wakeups(QStringLiteral("tivlon"), true);
    Report({QStringLiteral("  the same, the journal focused, caret shown"), focused, QString(),
            QStringLiteral("plain Qt window"), plain, QStringLiteral("0, as plain"), focused <= plain && focused == 0});
}

// ---- in-process figures ----------------------------------------------------

void Show(TMainForm &form)
{
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "tivlon-bench: the window was never exposed\n");
}

void FillJournal(int lines)
{
    for (int i = MainForm->LogMemo->document()->blockCount(); i < lines; ++i)
        WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z13 - увеличение до максимального размера"));
}

double PressWorth()
{
    QList<double> runs;
    QElapsedTimer t;
    for (int r = 0; r < 41; ++r) {
        t.start();
        WriteLog(lcEvents, QStringLiteral("Отправлено событие 3"));
        WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z31 - \"губы сжаты\""));
        WriteLog(lcProcedures, QStringLiteral("Выполняем выходную процедуру:"));
        WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура z11 - уменьшение до минимального размера"));
        WriteLog(lcStateChange, QStringLiteral("Автомат App изменил состояние на состояние 4"));
        WriteLog(lcProcedures, QStringLiteral("Выполняем входную процедуру:"));
        WriteLog(lcProcedures, QStringLiteral("..Выполняется процедура перемещения к домику 4 (z4)"));
        QCoreApplication::processEvents();
        runs << t.nsecsElapsed() / 1e6;
    }
    return Median(runs);
}

void Journal()
{
    TMainForm form;
    Show(form);
    FillJournal(1000);
    QCoreApplication::processEvents();
    const double small = PressWorth();
    const qint64 rssBefore = ResidentKiB();
    const int linesBefore = form.LogMemo->document()->blockCount();
    FillJournal(100000);
    QCoreApplication::processEvents();
    const qint64 rssAfter = ResidentKiB();
    const int added = form.LogMemo->document()->blockCount() - linesBefore;
    const double large = PressWorth();
    Report({QStringLiteral("7 journal lines + paint, 10^5 lines"), large, QStringLiteral("ms"),
            QStringLiteral("the same, 10^3 lines"), small, QStringLiteral("<= 1.5 x"), large <= 1.5 * small});
    const double perLine = (rssAfter - rssBefore) * 1024.0 / added;
    Report({QStringLiteral("memory per journal line"), perLine, QStringLiteral("B"), QStringLiteral("1 kB"), 1024,
            QStringLiteral("<= 1 kB"), perLine <= 1024});
    form.close();
}

QElapsedTimer Clock;
QList<qint64> PauseStarts, PauseEnds;

void TimedPause(int ms)
{
    PauseStarts << Clock.nsecsElapsed();
    BlockingPause(ms);
    PauseEnds << Clock.nsecsElapsed();
}

// Real moves as a press makes them: e1 takes state 1 to 2 and 2 back to 1.
// Frame 0 paints the press's journal lines and the locked panel with the
// figure; each move ends when the unlocked panel is painted.
void Move()
{
    TMainForm form;
    Show(form);
    MovePause = TimedPause;
    QList<double> wholes, firsts, others, overruns, lasts;
    for (int m = 0; m < 5; ++m) {
        PauseStarts.clear();
        PauseEnds.clear();
        Clock.start();
        QTest::mouseClick(form.Sig1Btn, Qt::LeftButton);
        QCoreApplication::processEvents();
        wholes << Clock.nsecsElapsed() / 1e6;
        if (PauseStarts.size() != 11) {
            std::fprintf(stderr, "tivlon-bench: a move made %lld pauses\n", static_cast<long long>(PauseStarts.size()));
            continue;
        }
        firsts << PauseStarts[0] / 1e6;
        double overrun = 0;
        for (qsizetype i = 0; i < PauseStarts.size(); ++i) {
            if (i)
                others << (PauseStarts[i] - PauseEnds[i - 1]) / 1e6;
            overrun += (PauseEnds[i] - PauseStarts[i]) / 1e6 - 90;
        }
        overruns << overrun;
        lasts << wholes.last() - PauseEnds.last() / 1e6;
    }
    Report({QStringLiteral("frame 0: press to its pause, median"), Median(firsts), QStringLiteral("ms"),
            QStringLiteral("worst frame 0"), Max(firsts), QStringLiteral("-"), true});
    Report({QStringLiteral("frames 1-10 outside their pause, median"), Median(others), QStringLiteral("ms"),
            QStringLiteral("worst frame"), Max(others), QStringLiteral("-"), true});
    Report({QStringLiteral("11 pauses' overrun of 90 ms, median"), Median(overruns), QStringLiteral("ms"),
            QStringLiteral("worst move"), Max(overruns), QStringLiteral("-"), true});
    Report({QStringLiteral("last pause to unlocked panel, median"), Median(lasts), QStringLiteral("ms"),
            QStringLiteral("worst move"), Max(lasts), QStringLiteral("-"), true});
    const double whole = Median(wholes);
    Report({QStringLiteral("a whole move, press to unlocked panel"), whole, QStringLiteral("ms"),
            QStringLiteral("11 pauses of 90 ms"), 990, QStringLiteral("<= 1.010 x"), whole <= 990 * 1.010});
    MovePause = BlockingPause;
    form.close();
}

qint64 FirstFrameAt = -1;

void FirstFramePause(int)
{
    if (FirstFrameAt < 0)
        FirstFrameAt = Clock.nsecsElapsed();
}

void Press()
{
    TMainForm form;
    Show(form);
    MovePause = FirstFramePause;
    QList<double> latencies;
    for (int i = 0; i < 40; ++i) {
        // e1 takes state 1 to 2 and state 2 back to 1: a move every press.
        FirstFrameAt = -1;
        const int lines = form.LogMemo->document()->blockCount();
        Clock.start();
        QTest::mouseClick(form.Sig1Btn, Qt::LeftButton);
        if (FirstFrameAt >= 0 && form.LogMemo->document()->blockCount() > lines)
            latencies << FirstFrameAt / 1e6;
    }
    Report({QStringLiteral("press to event line and first frame, median"), Median(latencies), QStringLiteral("ms"),
            QStringLiteral("worst press"), Max(latencies), QStringLiteral("< 16 ms"), Max(latencies) < 16});
    MovePause = BlockingPause;
    form.close();
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.value(0) == u"--child")
        return Child(args.value(1), args.contains(QStringLiteral("--idle")), args.contains(QStringLiteral("--focused")),
                     args.contains(QStringLiteral("--count")), argc, argv);

    QApplication app(argc, argv);
    std::printf("Тивлон benchmarks on %s, Qt %s\n", qPrintable(QGuiApplication::platformName()), qVersion());
    // Sections by name (start-up, instructions, idle, journal, move,
    // press), all by default.
    const QList<std::pair<QString, void (*)()>> sections = {
        {QStringLiteral("start-up"), StartUp}, {QStringLiteral("instructions"), Instructions},
        {QStringLiteral("idle"), Idle},        {QStringLiteral("journal"), Journal},
        {QStringLiteral("move"), Move},        {QStringLiteral("press"), Press}};
    for (const auto &[name, run] : sections)
        if (args.isEmpty() || args.contains(name))
            run();
    const bool all = std::all_of(Rows.begin(), Rows.end(), [](const Row &r) { return r.met; });
    std::printf("%s\n", all ? "every goal met" : "some goals missed");
    return 0;
}
