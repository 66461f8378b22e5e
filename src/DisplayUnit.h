#pragma once

// Whether the window can open at all, asked before the application object
// exists. Without a display Qt gives up inside that object's constructor
// with an abort, a core dump and advice to reinstall; the program instead
// names what is missing in one line and ends with status 1. It does not
// choose the platform itself: it follows the order Qt takes (QT_QPA_PLATFORM,
// else Wayland first in a Wayland session, then X) and only looks ahead.

#include <QString>

// What keeps the window from opening, as one line without the program's
// name: "no display: ...", "cannot reach display :1", "no such platform
// plugin: ...". Empty when one of the platforms Qt would try, in its order,
// can start.
QString DisplayProblem();

// While on, a fatal message from the platform's start-up (a failure the
// look-ahead cannot see) is written as one line and ends the program with
// status 1 instead of an abort. On around the application object's
// construction, off after it.
void WatchPlatformStart(bool on);
