/*
 * Runs openbox as a child process, and a second window manager inside the test over its own X
 * connection. The second claims the root window, announces itself through root properties and only
 * then starts its thread. From there the thread alone uses the connection until the destructor has
 * joined it; the stop flag and the request count are atomic because both threads touch them. Frame
 * requests wait in a queue until their delay has passed.
 */
#include "FakeWindowManagers.h"

#include "TestFolder.h"
#include "XDisplay.h"

#include <QElapsedTimer>
#include <QList>
#include <QProcessEnvironment>

#include <poll.h>

#include <cstdlib>
#include <utility>

WindowManager::WindowManager()
{
    // A temporary home keeps the user's own settings and cache out of the run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path());
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral("openbox"),
                    {"--sm-disable", "--config-file", FromTestFolder(TIVLON_TESTS_DIR "/openbox.xml")});
    m_process.waitForStarted();
}

WindowManager::~WindowManager()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

SlowWindowManager::SlowWindowManager(QMargins frame, int delayMs)
    : m_c(xcb_connect(nullptr, nullptr)), m_frame(frame), m_delayMs(delayMs)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_root = screen->root;
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // X grants substructure redirect on a window to one client at a time, so an error here means
    // another manager holds the root. No thread starts then, which is why the destructor asks
    // whether it is joinable.
    xcb_generic_error_t *taken =
        xcb_request_check(m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK, &redirect));
    m_running = !taken;
    free(taken);
    if (!m_running)
        return;
    m_request = Atom(m_c, "_NET_REQUEST_FRAME_EXTENTS");
    m_extents = Atom(m_c, "_NET_FRAME_EXTENTS");
    // Named on the root, so that the program sees a window manager to ask.
    m_check = xcb_generate_id(m_c);
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_check, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t check = Atom(m_c, "_NET_SUPPORTING_WM_CHECK");
    // The root and the check window both carry the check window's id, so a client can follow the
    // root's value and confirm that it names a live window.
    for (xcb_window_t w : {m_root, m_check})
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, check, XCB_ATOM_WINDOW, 32, 1, &m_check);
    const xcb_atom_t supported[] = {m_request, m_extents};
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, Atom(m_c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 2,
                        supported);
    // A round trip: the program started next finds the names set.
    free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    m_thread = std::thread([this] { serve(); });
}

SlowWindowManager::~SlowWindowManager()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    const xcb_atom_t props[] = {Atom(m_c, "_NET_SUPPORTING_WM_CHECK"), Atom(m_c, "_NET_SUPPORTED")};
    for (xcb_atom_t prop : props)
        xcb_delete_property(m_c, m_root, prop);
    xcb_disconnect(m_c);
}

void SlowWindowManager::serve()
{
    struct Due
    {
        xcb_window_t window;
        qint64 at;
    };
    QList<Due> due;
    QElapsedTimer clock;
    clock.start();
    while (!m_stop && !xcb_connection_has_error(m_c)) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            // The top bit only marks an event sent by another client, as client messages are.
            switch (e->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                // Under redirect a window's map request only reaches the manager, so the window
                // stays hidden until it is mapped here.
                xcb_map_window(m_c, reinterpret_cast<xcb_map_request_event_t *>(e)->window);
                break;
            case XCB_CONFIGURE_REQUEST: {
                const auto *r = reinterpret_cast<xcb_configure_request_event_t *>(e);
                // The values in the order of their mask bits, as the request gives them.
                const std::pair<uint16_t, uint32_t> fields[] = {
                    {XCB_CONFIG_WINDOW_X, uint32_t(r->x)},
                    {XCB_CONFIG_WINDOW_Y, uint32_t(r->y)},
                    {XCB_CONFIG_WINDOW_WIDTH, r->width},
                    {XCB_CONFIG_WINDOW_HEIGHT, r->height},
                    {XCB_CONFIG_WINDOW_BORDER_WIDTH, r->border_width},
                    {XCB_CONFIG_WINDOW_SIBLING, r->sibling},
                    {XCB_CONFIG_WINDOW_STACK_MODE, r->stack_mode},
                };
                QList<uint32_t> values;
                // The server reads one value for each set bit, lowest bit first. A request for
                // width and height alone must send just those two; with x and y in front, the
                // position would be taken for the size.
                for (const auto &[bit, value] : fields)
                    if (r->value_mask & bit)
                        values << value;
                xcb_configure_window(m_c, r->window, r->value_mask, values.constData());
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                if (m->type == m_request) {
                    ++m_asked;
                    // A request handled at 300 ms with a delay of 200 is due at 500.
                    due.append({m->window, clock.elapsed() + m_delayMs});
                }
                break;
            }
            }
            free(e);
        }
        // Going backwards, a removal shifts only entries already looked at.
        for (qsizetype i = due.size() - 1; i >= 0; --i) {
            if (due[i].at > clock.elapsed())
                continue;
            // left, right, top, bottom
            const uint32_t extents[] = {uint32_t(m_frame.left()), uint32_t(m_frame.right()), uint32_t(m_frame.top()),
                                        uint32_t(m_frame.bottom())};
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, due[i].window, m_extents, XCB_ATOM_CARDINAL, 32, 4,
                                extents);
            due.removeAt(i);
        }
        // Requests sit in xcb's buffer until flushed, so the answers must leave before the wait.
        xcb_flush(m_c);
        pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        // The wait ends after 5 ms even without an event, so that due answers and the stop flag
        // are noticed on a quiet display.
        poll(&fd, 1, 5);
    }
}
