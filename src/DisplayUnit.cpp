#include "DisplayUnit.h"

#include "toolkit/desktop.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

QtMessageHandler previousHandler = nullptr;

// A message as Qt gave it, its context copied: the handler it is passed on
// to formats it once, as it would have formatted it at once.
struct THeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// What Qt said while its platform started, held back until it has started:
// on a failure only the one line is written.
QList<THeldMessage> heldBack;

void Pass(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void StartHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        heldBack.append({type, context.file, context.line, context.function, context.category, message});
        return;
    }
    // Only now, on the way out, is it worth asking what is missing. Qt's
    // own text ends in advice to reinstall, which is never the cure here.
    const QString problem = DisplayProblem();
    if (!problem.isEmpty())
        std::fprintf(stderr, "tivlon: %s\n", qPrintable(problem));
    else
        std::fprintf(stderr, "tivlon: the display platform did not start (%s)\n",
                     qPrintable(message.section(u'\n', 0, 0).section(u'.', 0, 0)));
    std::fflush(stderr);
    std::_Exit(1);
}

// A display that takes the connection and never answers (a stopped X
// server) would hold Qt's first request for ever. The start is given this
// long; then the program says so and ends. A build for the tests may give
// it less, so that a check of a silent display need not wait out the ten
// seconds each time.
#ifndef TIVLON_START_LIMIT_MS
#define TIVLON_START_LIMIT_MS 10000
#endif
constexpr std::chrono::milliseconds StartLimit{TIVLON_START_LIMIT_MS};

std::mutex startLock;
std::condition_variable startDone;
bool started = false;
std::thread deadline;

void AwaitStart()
{
    std::unique_lock lock(startLock);
    if (startDone.wait_for(lock, StartLimit, [] { return started; }))
        return;
    std::fprintf(stderr, "tivlon: %s does not answer\n", qPrintable(SilentDisplay()));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void WatchPlatformStart(bool on)
{
    if (on) {
        previousHandler = qInstallMessageHandler(StartHandler);
        if (StartWaitsOnDisplay())
            deadline = std::thread(AwaitStart);
        return;
    }
    if (deadline.joinable()) {
        {
            const std::lock_guard lock(startLock);
            started = true;
        }
        startDone.notify_one();
        deadline.join();
    }
    qInstallMessageHandler(previousHandler);
    auto orNull = [](const QByteArray &text) { return text.isNull() ? nullptr : text.constData(); };
    for (const THeldMessage &held : std::as_const(heldBack)) {
        const QMessageLogContext context(orNull(held.file), held.line, orNull(held.function), orNull(held.category));
        Pass(held.type, context, held.text);
    }
    heldBack.clear();
}
