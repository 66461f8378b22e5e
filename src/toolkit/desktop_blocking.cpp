// The desktops' walk, Linux's and Windows' alike: the GUI thread may block,
// so a move runs whole inside the call that starts it.

#include "desktop.h"

#include <QObject>
#include <QWidget>

void PlayFrames(int frames, int pauseMs, void (*pause)(int ms), const std::function<bool(int)> &step,
                const std::function<void()> &finish)
{
    for (int i = 0; i < frames && step(i); ++i)
        pause(pauseMs);
    finish();
}

void AfterFirstFrame(QObject *context, void (*then)())
{
    QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
}

void ShowFirstTime(QWidget *window)
{
    window->show();
}
