// Windows: the system tells a window its frame itself, the design's own
// families are normally installed, a window always opens, and the session's
// end reaches the window as a close.

#include "desktop.h"

#include <QThread>
#include <QWidget>
#include <QWindow>

QMargins FrameBeforeMap(QWidget *window)
{
    window->winId();
    return window->windowHandle()->frameMargins();
}

QStringList PlatformFamilies(const QString &designFamily)
{
    return {designFamily};
}

void BlockingPause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

QString DisplayProblem()
{
    return {};
}

bool StartWaitsOnDisplay()
{
    return false;
}

QString SilentDisplay()
{
    return {};
}

void CloseOnQuitRequest(QWidget *)
{
    // Qt closes the windows itself when the session ends (WM_ENDSESSION),
    // through the same close event as the close box.
}
