// Windows: the system tells a window its frame itself, the design's own
// families are normally installed, and a window always opens.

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
