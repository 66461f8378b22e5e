#pragma once

// The window managers the end-to-end test runs on its display: openbox, as
// a desktop has one, and a slow one of the test's own that tells a window's
// frame late.

#include <QMargins>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <atomic>
#include <thread>

// openbox on the test's display while it lives, with Alt+F4 bound to close.
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

// A window manager that answers the question for a window's frame late,
// as a busy one does: it maps and places windows as they ask, and sets
// _NET_FRAME_EXTENTS some time after each _NET_REQUEST_FRAME_EXTENTS. It
// serves on a thread and a connection of its own, so the test can wait
// on the display meanwhile.
class SlowWindowManager
{
public:
    SlowWindowManager(QMargins frame, int delayMs);
    ~SlowWindowManager();
    SlowWindowManager(const SlowWindowManager &) = delete;
    SlowWindowManager &operator=(const SlowWindowManager &) = delete;

    // Whether it took the display's window management, which a window
    // manager that runs already holds.
    bool running() const { return m_running; }
    // How many windows asked for their frame.
    int asked() const { return m_asked; }

private:
    void serve();

    xcb_connection_t *m_c;
    const QMargins m_frame;
    const int m_delayMs;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_check = XCB_WINDOW_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    bool m_running = false;
    std::atomic<int> m_asked = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
