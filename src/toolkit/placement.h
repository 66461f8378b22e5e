#pragma once

// poDesktopCenter: places a window that is about to be shown for the first
// time so that the whole of it, frame included, is centred on its screen's
// available area. The frame is the one the platform says it will put
// around the window; where it cannot say, the frame is taken as none.

class QWidget;

void CentreOnDesktop(QWidget *window);
