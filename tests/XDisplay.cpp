/*
 * Asks the X server directly, over XCB, what windows, focus, pointer and clipboard look like from
 * outside the program, and plays small parts of a window manager and a desktop panel. The
 * questions share one connection, opened at first use, whose waiting events are thrown away; the
 * clipboard watch has a connection of its own because it needs its events. Replies are allocated
 * by XCB and freed here, and a failed question gives a null reply that ends as an empty or false
 * result. Requests without a reply may sit in a buffer, so code that changes something ends with a
 * round trip.
 */
#include "XDisplay.h"

#include <QElapsedTimer>
#include <QThread>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace {

// A round trip: what was sent before it has been handled by the server.
void Sync(xcb_connection_t *c)
{
    // Waiting for a reply flushes the buffer, and the server handles one connection's requests in
    // order. This question needs no window, so it cannot fail because one has gone.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    // The 0 has the server create the atom if nobody has used the name yet, so NONE comes back
    // only when the question itself fails.
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

xcb_connection_t *X()
{
    // The display is read from the environment at the first call and kept for the whole run, so
    // DISPLAY has to be set before then.
    static xcb_connection_t *const c = xcb_connect(nullptr, nullptr);
    // A question about a window that has gone leaves its error in the
    // event queue, which nothing else reads here.
    while (xcb_generic_event_t *e = xcb_poll_for_event(c))
        free(e);
    return c;
}

xcb_atom_t Atom(const char *name) { return Atom(X(), name); }

xcb_window_t RootWindow() { return xcb_setup_roots_iterator(xcb_get_setup(X())).data->root; }

// The property's 32-bit values, up to 1024 of them. A missing property, another type or another
// format gives an empty list, the same as a window that has gone.
QList<quint32> Property(xcb_window_t window, const char *name, xcb_atom_t type)
{
    xcb_connection_t *c = X();
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(name), type, 0, 1024), nullptr);
    QList<quint32> values;
    if (r && r->format == 32) {
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r));
        // The length is in bytes: 12 bytes are 3 values.
        values = QList<quint32>(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return values;
}

// Walks the window tree level by level from the root, which is not listed itself, so parents come
// before their children. A window may vanish between the questions; it is then still listed, but
// as not viewable and without a name.
QList<SeenWindow> DisplayWindows()
{
    xcb_connection_t *c = X();
    const xcb_atom_t pidAtom = Atom("_NET_WM_PID");
    const xcb_atom_t nameAtom = Atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom("UTF8_STRING");
    // Takes over the reply and frees it, so a caller can pass one straight in.
    auto text = [](xcb_get_property_reply_t *r, bool utf8Text) {
        QString t;
        if (r && r->format == 8) {
            const auto *v = static_cast<const char *>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r);
            t = utf8Text ? QString::fromUtf8(v, n) : QString::fromLatin1(v, n);
        }
        free(r);
        return t;
    };
    QList<SeenWindow> seen;
    QList<xcb_window_t> level{RootWindow()};
    while (!level.isEmpty()) {
        // Each level's questions go out together and are answered in one round trip.
        QList<xcb_query_tree_cookie_t> trees;
        for (const xcb_window_t w : std::as_const(level))
            trees << xcb_query_tree(c, w);
        QList<xcb_window_t> next;
        for (const xcb_query_tree_cookie_t cookie : std::as_const(trees)) {
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, cookie, nullptr);
            if (tree) {
                const xcb_window_t *children = xcb_query_tree_children(tree);
                next += QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree));
            }
            free(tree);
        }
        struct Asked
        {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t pid, name, oldName;
        };
        QList<Asked> asked;
        // All the questions are sent before the first answer is read. The name limits count
        // four-byte units, so a name is cut after 1024 bytes.
        for (const xcb_window_t w : std::as_const(next))
            asked << Asked{xcb_get_window_attributes(c, w), xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                           xcb_get_property(c, 0, w, nameAtom, utf8, 0, 256),
                           xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256)};
        for (qsizetype i = 0; i < next.size(); ++i) {
            SeenWindow w;
            w.id = next[i];
            xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr);
            w.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            xcb_get_property_reply_t *pid = xcb_get_property_reply(c, asked[i].pid, nullptr);
            if (pid && pid->format == 32 && xcb_get_property_value_length(pid) == 4)
                w.pid = *static_cast<const quint32 *>(xcb_get_property_value(pid));
            free(pid);
            // Both names are fetched even if the first is enough: an answer never collected would
            // stay in the connection's memory.
            w.name = text(xcb_get_property_reply(c, asked[i].name, nullptr), true);
            const QString oldName = text(xcb_get_property_reply(c, asked[i].oldName, nullptr), false);
            if (w.name.isEmpty())
                w.name = oldName;
            seen << w;
        }
        level = next;
    }
    return seen;
}

QString NamedWindows()
{
    QString seen = QStringLiteral("; the named windows on the display:");
    // State and name are filled in by one call, so a percent sign and digit inside a window's name
    // are not taken for a place to fill.
    for (const SeenWindow &w : DisplayWindows())
        if (!w.name.isEmpty())
            seen += QStringLiteral("\n  0x%1 of process %2, %3: \"%4\"")
                        .arg(w.id, 0, 16)
                        .arg(w.pid)
                        .arg(w.viewable ? QStringLiteral("shown") : QStringLiteral("not shown"), w.name);
    return seen;
}

// The root's property names a window that must carry the same property naming itself. A value left
// behind by a manager that has ended points to a window that is gone, and the comparison fails.
bool WindowManagerRuns()
{
    const QList<quint32> check = Property(RootWindow(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    return check.size() == 1 && Property(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) == check;
}

// Climbs to the ancestor directly below the root, which is the frame if a window manager has put
// one around the window. That ancestor's position is therefore already in screen coordinates.
QRect OuterGeometry(xcb_window_t window)
{
    xcb_connection_t *c = X();
    xcb_window_t w = window;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const bool top = !tree || tree->parent == tree->root;
        const xcb_window_t parent = tree ? tree->parent : XCB_WINDOW_NONE;
        free(tree);
        if (top)
            break;
        w = parent;
    }
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    QRect r;
    // The border lies outside the width and height on both sides: 300 wide with a border of 1
    // takes 302.
    if (g)
        r = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    free(g);
    return r;
}

QRect ClientGeometry(xcb_window_t window)
{
    xcb_connection_t *c = X();
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    QRect r;
    if (g) {
        // Inside a frame the window's own x and y count from the frame, so its corner is
        // translated to the root instead.
        xcb_translate_coordinates_reply_t *t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, g->root, 0, 0), nullptr);
        if (t)
            r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        free(t);
    }
    free(g);
    return r;
}

// Empty if the window has no complete hints. The sizes mean something only where the flags, the
// first value, say they are set.
QList<quint32> SizeHints(xcb_window_t window)
{
    xcb_connection_t *c = X();
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
    QList<quint32> hints;
    if (r && xcb_get_property_value_length(r) >= 9 * 4) {
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r));
        hints = {v[0], v[5], v[6], v[7], v[8]}; // flags, min w, min h, max w, max h
    }
    free(r);
    return hints;
}

// Asks the window to close as a window manager's close button does; the program decides what
// follows. On return the server has handled the message, but the program may not have acted on it
// yet.
void SendDeleteWindow(xcb_window_t window)
{
    xcb_connection_t *c = X();
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = Atom("WM_PROTOCOLS");
    ev.data.data32[0] = Atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the message goes to the client that created the window.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    // The message is on its way once the server has answered after it.
    Sync(c);
}

bool FocusWithin(xcb_window_t window)
{
    xcb_connection_t *c = X();
    xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t w = f ? f->focus : XCB_NONE;
    free(f);
    // The focus may sit on a descendant, so the search climbs from it until it meets the window or
    // runs out of parents below the root.
    while (w != XCB_NONE && w != window) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        w = tree && tree->parent != tree->root ? tree->parent : XCB_NONE;
        free(tree);
    }
    return w == window;
}

bool FirstButtonHeld()
{
    xcb_connection_t *c = X();
    xcb_query_pointer_reply_t *p = xcb_query_pointer_reply(c, xcb_query_pointer(c, RootWindow()), nullptr);
    const bool held = p && (p->mask & XCB_BUTTON_MASK_1);
    free(p);
    return held;
}

QString ClipboardAndFocus()
{
    xcb_connection_t *c = X();
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom("CLIPBOARD")), nullptr);
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // An owner or focus of 0 means there is none, or that the question failed.
    const QString seen = QStringLiteral("the clipboard's owner 0x%1, the focus on 0x%2")
                             .arg(owner ? owner->owner : 0, 0, 16)
                             .arg(focus ? focus->focus : 0, 0, 16);
    free(owner);
    free(focus);
    return seen;
}

ClipboardWatch::ClipboardWatch() : m_c(xcb_connect(nullptr, nullptr))
{
    // The extension expects a client to state its version before it makes other requests.
    free(xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 5, 0), nullptr));
    // Window and atom numbers hold for the whole server, so the root found over the shared
    // connection is valid on this one.
    xcb_xfixes_select_selection_input(m_c, RootWindow(), Atom(m_c, "CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The server watches from here on.
    Sync(m_c);
}

ClipboardWatch::~ClipboardWatch() { xcb_disconnect(m_c); }

// Changes since the constructor wait in the queue, so an owner that came before this call counts
// too. Each event is used up, and a later call needs a new one. With 0 ms it returns false without
// looking.
bool ClipboardWatch::waitForOwner(int ms)
{
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            // The top bit only marks events sent by another client and is masked off. The
            // extension's event numbers start where the server puts them. A clipboard that merely
            // lost its owner does not count.
            const bool taken = (e->response_type & 0x7f) == xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY
                               && reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(e)->owner != XCB_NONE;
            free(e);
            if (taken)
                return true;
        }
        QThread::msleep(5);
    }
    return false;
}

TopPanel::TopPanel(int height)
{
    xcb_connection_t *c = X();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, screen->width_in_pixels,
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // Type and reserved space are set before the window is mapped, so a window manager finds them
    // when it first handles the panel.
    const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then where along its edge each one lies
    const quint32 strut[12] = {0, 0, quint32(height), 0, 0, 0, 0, 0, 0, screen->width_in_pixels - 1u, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        12, strut);
    // The older property holds just the first four of the same numbers.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, Atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_map_window(c, m_window);
    Sync(c);
}

TopPanel::~TopPanel()
{
    // The reserved space is a property of the window and goes with it.
    xcb_destroy_window(X(), m_window);
    Sync(X());
}
