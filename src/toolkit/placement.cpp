#include "placement.h"

#include "desktop.h"

#include <QScreen>
#include <QWidget>

void CentreOnDesktop(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QMargins frame = FrameBeforeMap(window);
    const QRect area = screen->availableGeometry();
    const QSize outer = window->size().grownBy(frame);
    const QPoint frameAt(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    // The client area's place: the window manager keeps it and puts the
    // frame around it.
    window->setGeometry(QRect(frameAt + QPoint(frame.left(), frame.top()), window->size()));
}
