// A move's frames in the browser, the window's first showing and the wait
// for its first frame on the page. The page's one thread is the browser's
// and never blocks: a move's frames come from the event loop, which hands
// the browser its turn in each pause.

#include "desktop.h"
#include "wasm_setup.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <emscripten/bind.h>

#include <memory>
#include <utility>

extern "C" {
// web/lib/frames.js
void WatchForFirstFrame();
}

namespace {

// What is left of a walk between two of its frames.
struct TFrames
{
    int frames;
    int pauseMs;
    std::function<bool(int)> step;
    std::function<void()> finish;
};

void PlayFrom(int i, const std::shared_ptr<const TFrames> &walk)
{
    if (i < walk->frames && walk->step(i)) {
        QTimer::singleShot(walk->pauseMs, Qt::PreciseTimer, [next = i + 1, walk] { PlayFrom(next, walk); });
        return;
    }
    walk->finish();
}

struct FirstFrameWait
{
    QPointer<QObject> context;
    void (*then)();
};
QList<FirstFrameWait> FirstFrameWaits;
bool FirstFrameShown = false;

void RunAfterFirstFrame()
{
    FirstFrameShown = true;
    for (const FirstFrameWait &wait : std::exchange(FirstFrameWaits, {}))
        if (wait.context)
            QMetaObject::invokeMethod(wait.context, wait.then, Qt::QueuedConnection);
}

} // namespace

void PlayFrames(int frames, int pauseMs, void (*)(int ms), const std::function<bool(int)> &step,
                const std::function<void()> &finish)
{
    // The browser draws each frame when it next paints, during the pause,
    // and input that comes meanwhile meets the locked panel.
    PlayFrom(0, std::make_shared<const TFrames>(TFrames{frames, pauseMs, step, finish}));
}

void BlockingPause(int)
{
}

void AfterFirstFrame(QObject *context, void (*then)())
{
    if (FirstFrameShown)
        QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
    else
        FirstFrameWaits.append({context, then});
}

void ShowFirstTime(QWidget *window)
{
    window->show();
    QCoreApplication::processEvents();
}

void WatchFirstFrameOnPage()
{
    WatchForFirstFrame();
}

EMSCRIPTEN_BINDINGS(tivlon_frames)
{
    emscripten::function("tivlonFirstFrameShown", &RunAfterFirstFrame);
}
