#pragma once

// What the end-to-end test asks the X server itself: windows, their
// properties and geometry, the focus, the pointer's button and the
// clipboard's owner. Every question goes over one connection to the display
// in DISPLAY, opened at the first and kept for the test's life; only what
// waits on events of its own (the clipboard's watch, a window manager the
// test plays) has a connection of its own.

#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

// The test's connection to its display.
xcb_connection_t *X();

xcb_atom_t Atom(const char *name);
// The same on a connection of its own, for what runs beside the test's.
xcb_atom_t Atom(xcb_connection_t *c, const char *name);
xcb_window_t RootWindow();

// A property's 32-bit values, empty where it is missing.
QList<quint32> Property(xcb_window_t window, const char *name, xcb_atom_t type);

// A window on the display as a search for it sees it.
struct SeenWindow
{
    xcb_window_t id = 0;
    qint64 pid = 0; // as the window says, 0 where it does not
    QString name;
    bool viewable = false;
};

// Every window on the display, the frames of a window manager and what they
// hold included. A window that goes while it is read is passed over: under
// Wine windows come and go while a program starts, and a search that stops
// at the first error, as xdotool's does, then finds nothing.
QList<SeenWindow> DisplayWindows();

// The named windows on the display, one a line, for a failure to show.
QString NamedWindows();

// Whether a window manager runs: the root names its check window, which
// names itself.
bool WindowManagerRuns();

// The outer rectangle of what holds the window on the root: the window
// manager's frame, or the window itself without one.
QRect OuterGeometry(xcb_window_t window);

// The window's own rectangle on the root, empty once it has gone.
// (xdotool's getwindowgeometry counts a window manager's frame offset twice.)
QRect ClientGeometry(xcb_window_t window);

// The window's size hints: flags, min width and height, max width and height.
QList<quint32> SizeHints(xcb_window_t window);

// Asks the window to close, as a window manager does for its close box.
void SendDeleteWindow(xcb_window_t window);

// Whether the X focus is on the window or on one inside it.
bool FocusWithin(xcb_window_t window);

// Whether the pointer's first button is down.
bool FirstButtonHeld();

// Who holds the clipboard and where the focus is, for a copy that did not arrive.
QString ClipboardAndFocus();

// Watches the X clipboard from its making on: waitForOwner() tells
// whether a program has taken it since. Every taking counts, also by the
// program that held it already, as Qt takes it again on each copy.
class ClipboardWatch
{
public:
    ClipboardWatch();
    ~ClipboardWatch();
    ClipboardWatch(const ClipboardWatch &) = delete;
    ClipboardWatch &operator=(const ClipboardWatch &) = delete;

    bool waitForOwner(int ms);

private:
    xcb_connection_t *m_c;
};

// A panel along the top of the screen, as a desktop's task bar: a dock
// window that reserves its strip, so that the work area starts below it.
class TopPanel
{
public:
    explicit TopPanel(int height);
    ~TopPanel();
    TopPanel(const TopPanel &) = delete;
    TopPanel &operator=(const TopPanel &) = delete;

private:
    xcb_window_t m_window;
};
