#pragma once

// What the Linux files tell one another: each display system says why its
// display cannot be reached and which display a start would wait on.

#include <QString>

// Why the display cannot be reached; empty when it can.
QString X11Unreachable();
QString WaylandUnreachable();

// The display a start on this system would talk to, as a line names it;
// empty where the start would not get that far.
QString X11SilentDisplay();
QString WaylandSilentDisplay();

// Only a variable unset: a problem that says more is told before these.
QString NoDisplay();
QString NoWaylandDisplay();

// Whether a server takes connections on the Unix socket at path. Its file
// exists from its bind, a moment before the server listens on it.
bool SocketListens(const QString &path);
