#pragma once

// Why the window cannot open, told in one line. Without a display Qt gives
// up inside the application object's constructor with an abort, a core
// dump and advice to reinstall; the program instead names what is missing
// and ends with status 1. Qt chooses and starts the platform as always;
// only when it fails is the environment looked at, in the order Qt takes
// (QT_QPA_PLATFORM, else Wayland first in a Wayland session, then X), so a
// start that works costs nothing. What the platform can say of its display
// is DisplayProblem's, in the platform's own file.

// While on, a fatal message from the platform's start-up is written as one
// line, DisplayProblem's where it finds one, and ends the program with
// status 1 instead of an abort; what else Qt says meanwhile is held back
// and written when the watch ends. On around the application object's
// construction, off after it. A platform that waits on its display is
// given ten seconds to start; a display that takes the connection and then
// never answers is named in one line, and the program ends with status 1.
void WatchPlatformStart(bool on);
