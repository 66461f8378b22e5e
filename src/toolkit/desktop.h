#pragma once

// What differs between the platforms the program runs on, behind one
// header. The build compiles one file for the platform it targets:
// desktop_x11.cpp for Linux desktops (X11 and Wayland), desktop_windows.cpp
// for Windows, desktop_wasm.cpp for the browser. The rest of the program
// reads the same on every platform.

#include <QMargins>
#include <QString>
#include <QStringList>

class QWidget;

// The frame the window manager will put around a window that has not been
// mapped yet; none where it does not say. Makes the native window.
QMargins FrameBeforeMap(QWidget *window);

// The installed families the platform prefers for one the window was
// designed with, best first, before any metric-compatible stand-in; empty
// where it has no preference.
QStringList PlatformFamilies(const QString &designFamily);

// The pause between two frames of a move, ms milliseconds, after which the
// move goes on where it stopped. On the desktops it blocks the calling (GUI)
// thread, as Windows' Sleep does; in the browser the page's one thread
// cannot block, so the pause gives the browser its turn instead, and
// returns once ms have passed.
void BlockingPause(int ms);

// What keeps the window from opening, as one line without the program's
// name: "no display: ...", "cannot reach display :1", "no such platform
// plugin: ...". Empty when one of the platforms Qt would try, in its order,
// can start, and on a platform whose window always opens.
QString DisplayProblem();

// Whether the platform's start talks to a display that may take the
// connection and never answer, and which display that is, for a line that
// says it does not answer.
bool StartWaitsOnDisplay();
QString SilentDisplay();

// Has the window closed, as its close box closes it, when the system asks
// the program to quit: on Linux SIGTERM, SIGINT and SIGHUP (the session
// ends, Ctrl+C in a terminal, the terminal closes), on Windows the
// session's end. The close is made in the event loop, never in a signal
// handler, so that a close during a move waits for the move as a click on
// the close box does. A signal the program was started ignoring (nohup)
// stays ignored.
void CloseOnQuitRequest(QWidget *window);

// Lets the program's installer see that it runs, so that it can ask for
// it to be closed before its files are replaced: on Windows a named mutex
// held while the program lives; nothing elsewhere.
void AnnounceRunning();
