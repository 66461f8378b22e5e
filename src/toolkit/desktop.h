#pragma once

// What differs between the platforms the program runs on, behind one
// header, so that the rest of the program reads the same on every one. The
// build compiles the files of the platform it targets: desktop_blocking.cpp
// and desktop_notification.cpp on both desktops; desktop_linux.cpp,
// desktop_x11.cpp, desktop_wayland.cpp and desktop_quit_signals.cpp on
// Linux; desktop_windows.cpp on Windows; desktop_wasm.cpp and the wasm_*.cpp
// files in the browser; desktop_always_opens.cpp on Windows and in the
// browser.

#include <QMargins>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// The frame the window manager will put around a window that has not been
// mapped yet; none where it does not say. Makes the native window.
QMargins FrameBeforeMap(QWidget *window);

// The installed families the platform prefers for one the window was
// designed with, best first, before any metric-compatible stand-in; empty
// where it has no preference.
QStringList PlatformFamilies(const QString &designFamily);

// The pause between two frames of a move, ms milliseconds. On the desktops
// it blocks the calling (GUI) thread, as Windows' Sleep does. The page's one
// thread in the browser cannot block: there a move's pauses are
// PlayFrames' own, and this returns at once.
void BlockingPause(int ms);

// A move's frames: step(0), step(1), ... up to step(frames - 1), each
// followed by a pause of pauseMs, until a step returns false; then finish().
// On the desktops all of it runs before the call returns, each pause being
// pause(pauseMs). In the browser the call returns after step(0), and the
// event loop runs each later step, and finish, pauseMs after the one
// before: the browser draws each frame and takes input in the pauses.
void PlayFrames(int frames, int pauseMs, void (*pause)(int ms), const std::function<bool(int)> &step,
                const std::function<void()> &finish);

// Calls then(), in the event loop and while context lives, once the
// window's first frame is on the screen: on the desktops at the event
// loop's next pass after the first paint; in the browser once the page has
// presented the frame, as its loader tells. What the first sight of the
// window does not need waits so.
void AfterFirstFrame(QObject *context, void (*then)());

// Shows the window for the first time. In the browser, what showing it asks
// of the platform (the window's state, place and activation) and what its
// controls posted as they were made are delivered at once, so that the page's
// first frame is the window as it stays, drawn once: left to the event loop,
// they may come after that frame and have every control drawn again. On the
// desktops the window is shown as any other.
void ShowFirstTime(QWidget *window);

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

// Has a screen reader speak the text as it comes, while the keyboard's
// focus stays where it is: on the desktops as a notification that shows
// inside the widget given (of no size, so nothing of it is drawn, and
// taking no focus); in the browser as the text of the page's one live
// region.
void TellScreenReader(QWidget *within, const QString &text);

// Lets the program's installer see that it runs, so that it can ask for
// it to be closed before its files are replaced: on Windows a named mutex
// held while the program lives; nothing elsewhere.
void AnnounceRunning();
