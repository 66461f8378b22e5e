// The browser (WebAssembly): the window fills its canvas with no frame, a
// move's frames come from the event loop, which hands the browser its turn
// in each pause, the page always has its canvas and is never asked to
// quit. A browser gives Qt no fonts, and Qt's wasm compositor does not
// draw a popup opened while the right button is held: both are seen to as
// soon as the application object exists, as are the glyphs' hinting and
// what a copy hands the browser's clipboard. So is the window's density:
// Qt 6.4's wasm platform reads the browser's device pixel ratio afresh for
// every paint but never hears that it changed (a zoom, another screen),
// and draws nothing right below 1. And Qt 6.4's wasm platform gives the
// page nothing of what the window tells a screen reader: the window's
// controls are mirrored into the page from what it tells.

#include "desktop.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

QMargins FrameBeforeMap(QWidget *window)
{
    window->winId();
    return {};
}

QStringList PlatformFamilies(const QString &)
{
    return {};
}

void BlockingPause(int)
{
    // The page's one thread is the browser's and never blocks.
}

namespace {

// What is left of a walk between two of its frames.
struct TFrames
{
    int frames;
    int pauseMs;
    std::function<bool(int)> step;
    std::function<void()> finish;
};

void PlayFrom(int i, const std::shared_ptr<const TFrames> &walk)
{
    if (i < walk->frames && walk->step(i)) {
        QTimer::singleShot(walk->pauseMs, Qt::PreciseTimer, [next = i + 1, walk] { PlayFrom(next, walk); });
        return;
    }
    walk->finish();
}

} // namespace

void PlayFrames(int frames, int pauseMs, void (*)(int ms), const std::function<bool(int)> &step,
                const std::function<void()> &finish)
{
    // The browser draws each frame when it next paints, during the pause,
    // and input that comes meanwhile meets the locked panel.
    PlayFrom(0, std::make_shared<const TFrames>(TFrames{frames, pauseMs, step, finish}));
}

QString DisplayProblem()
{
    return {};
}

bool StartWaitsOnDisplay()
{
    return false;
}

QString SilentDisplay()
{
    return {};
}

void CloseOnQuitRequest(QWidget *)
{
    // A page is not asked to quit: closing its tab ends it at once.
}

void AnnounceRunning()
{
    // Nothing is installed: each page load fetches the program anew.
}

namespace {

// The faces the window is drawn in, built in as resources, cut down to
// Latin and Cyrillic. Registered before the window asks which families are
// installed.
void RegisterBuiltInFonts()
{
    for (const char *face : {"LiberationSans-Regular", "LiberationSans-Bold", "LiberationMono-Regular",
                             "LiberationMono-Bold"}) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(face))) < 0)
            std::fprintf(stderr, "tivlon: the built-in font %s did not load\n", face);
    }
}

// Qt asks for a context menu on the right button's press. That request is
// held back and sent again once the button is released, as Windows itself
// opens context menus, so that the menu's popup is drawn.
class ContextMenuOnRelease : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ContextMenu && event->spontaneous() && watched->isWidgetType()) {
            const auto *request = static_cast<QContextMenuEvent *>(event);
            if (request->reason() == QContextMenuEvent::Mouse) {
                m_target = static_cast<QWidget *>(watched);
                m_pos = request->pos();
                m_globalPos = request->globalPos();
                m_modifiers = request->modifiers();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease && m_target
                   && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // Sent after the release has been handled, from the event loop.
            QTimer::singleShot(0, m_target, [target = m_target, pos = m_pos, globalPos = m_globalPos,
                                             modifiers = m_modifiers] {
                QContextMenuEvent again(QContextMenuEvent::Mouse, pos, globalPos, modifiers);
                QCoreApplication::sendEvent(target, &again);
            });
            m_target = nullptr;
        }
        return false;
    }

private:
    QPointer<QWidget> m_target;
    QPoint m_pos;
    QPoint m_globalPos;
    Qt::KeyboardModifiers m_modifiers;
};

// The density the window is drawn at: the device pixels of one of its
// pixels as the page shows it, the browser's ratio times the scale the page
// shows the canvas at where it scales it down to fit. Qt's widgets do not
// draw below one device pixel a pixel (each control then paints part of
// itself, the rest left black): there Qt is given 1, and the browser scales
// the canvas down. Qt measures the canvas by its box on the page, which a
// scale shrinks: it is told the canvas's own size. The pointer's place it
// takes in the canvas's own coordinates already; a touch's and the wheel's
// it takes from the page less the canvas's corner, which a scale shrinks
// too: those reach it again with their places in the canvas's own
// coordinates (the original goes no further). The browser's ratio
// stays readable to the watch, which says when it no longer holds, as the
// page does when its size changes. Qt asks for the ratio many times in one
// paint, and each measure of the canvas's box may lay the page out: the
// ratio is measured once in each run of the program's code, which changes
// nothing of the page's layout, and again in the next.
EM_JS(void, WatchPageDensity, (), {
    var own = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio')
        || Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), 'devicePixelRatio');
    var canvas = Module['qtContainerElements'] && Module['qtContainerElements'][0];
    if (!own || !own.get || !canvas)
        return;
    var browser = function () { return own.get.call(window); };
    var box = Element.prototype.getBoundingClientRect;
    var shown = function () {
        var width = canvas.offsetWidth;
        return width > 0 ? box.call(canvas).width / width : 1;
    };
    var held;
    Object.defineProperty(window, 'devicePixelRatio', {
        configurable: true, enumerable: true,
        get: function () {
            if (held === undefined) {
                held = Math.max(1, browser() * shown());
                Promise.resolve().then(function () { held = undefined; });
            }
            return held;
        },
    });
    canvas.getBoundingClientRect = function () {
        var r = box.call(canvas);
        return new DOMRect(r.left, r.top, canvas.offsetWidth, canvas.offsetHeight);
    };
    var unscaled = function (event, scale, corner) {
        return { x: corner.left + (event.clientX - corner.left) / scale,
                 y: corner.top + (event.clientY - corner.top) / scale };
    };
    var again = function (event, make) {
        var scale = shown();
        if (!event.isTrusted || Math.abs(scale - 1) < 1e-6)
            return;
        var made = make(scale, box.call(canvas));
        if (!made)
            return;
        event.stopPropagation();
        if (!canvas.dispatchEvent(made))
            event.preventDefault();
    };
    var keys = function (event) {
        return { bubbles: true, cancelable: true, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey,
                 altKey: event.altKey, metaKey: event.metaKey };
    };
    ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
        canvas.parentNode.addEventListener(type, function (event) {
            again(event, function (scale, corner) {
                if (typeof Touch !== 'function')
                    return null;
                var touches = function (list) {
                    return Array.prototype.map.call(list, function (t) {
                        var p = unscaled(t, scale, corner);
                        return new Touch({ identifier: t.identifier, target: canvas, clientX: p.x, clientY: p.y,
                                           pageX: p.x + window.scrollX, pageY: p.y + window.scrollY,
                                           screenX: t.screenX, screenY: t.screenY, radiusX: t.radiusX,
                                           radiusY: t.radiusY, rotationAngle: t.rotationAngle, force: t.force });
                    });
                };
                var init = keys(event);
                init.touches = touches(event.touches);
                init.targetTouches = touches(event.targetTouches);
                init.changedTouches = touches(event.changedTouches);
                return new TouchEvent(type, init);
            });
        }, { capture: true, passive: false });
    });
    canvas.parentNode.addEventListener('wheel', function (event) {
        again(event, function (scale, corner) {
            var p = unscaled(event, scale, corner);
            var init = keys(event);
            init.clientX = p.x;
            init.clientY = p.y;
            init.screenX = event.screenX;
            init.screenY = event.screenY;
            init.deltaX = event.deltaX;
            init.deltaY = event.deltaY;
            init.deltaZ = event.deltaZ;
            init.deltaMode = event.deltaMode;
            return new WheelEvent('wheel', init);
        });
    }, { capture: true, passive: false });
    var watch = function () {
        matchMedia('(resolution: ' + browser() + 'dppx)').addEventListener('change', function () {
            watch();
            Module['tivlonDensityChanged']();
        }, { once: true });
    };
    watch();
    window.addEventListener('resize', function () { Module['tivlonDensityChanged'](); });
});

// Emscripten's WebGL layer is linked not to ask the browser for every
// extension it has as a context is made, which costs a tenth of a second
// and more before the first frame. Qt's compositor draws in WebGL 1, and
// takes three of its extensions for calls of GLES 2 that emscripten makes
// through them: vertex array objects, instancing and draw buffers (in
// WebGL 2 these are the context's own). A context gets just those three.
EM_JS(void, EnableDrawingExtensions, (), {
    var make = GL.createContext;
    GL.createContext = function (canvas, attributes) {
        var handle = make(canvas, attributes);
        var gl = handle && GL.contexts[handle] && GL.contexts[handle].GLctx;
        if (!gl)
            return handle;
        var arrays = gl.getExtension('OES_vertex_array_object');
        if (arrays) {
            gl['createVertexArray'] = function () { return arrays['createVertexArrayOES'](); };
            gl['deleteVertexArray'] = function (vao) { arrays['deleteVertexArrayOES'](vao); };
            gl['bindVertexArray'] = function (vao) { arrays['bindVertexArrayOES'](vao); };
            gl['isVertexArray'] = function (vao) { return arrays['isVertexArrayOES'](vao); };
        }
        var instanced = gl.getExtension('ANGLE_instanced_arrays');
        if (instanced) {
            gl['vertexAttribDivisor'] = function (index, divisor) { instanced['vertexAttribDivisorANGLE'](index, divisor); };
            gl['drawArraysInstanced'] = function (mode, first, count, primcount) {
                instanced['drawArraysInstancedANGLE'](mode, first, count, primcount);
            };
            gl['drawElementsInstanced'] = function (mode, count, type, indices, primcount) {
                instanced['drawElementsInstancedANGLE'](mode, count, type, indices, primcount);
            };
        }
        var buffers = gl.getExtension('WEBGL_draw_buffers');
        if (buffers)
            gl['drawBuffers'] = function (n, bufs) { buffers['drawBuffersWEBGL'](n, bufs); };
        return handle;
    };
});

// Every window drawn again, whole: each control of it, since a control
// that paints all of itself (the journal's page) is otherwise left out.
void DrawWindowsAgain()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        window->update();
        for (QWidget *control : window->findChildren<QWidget *>())
            control->update();
    }
}

// Qt's wasm backing store takes a new density at the next paint, in a new
// image of which only that paint's region is drawn: the rest is whatever
// the memory held, and its texture, made afresh, has red and blue swapped
// outside that region. The canvas keeps the size it was given for the old
// density. So before a window paints at a density it has not painted at,
// the canvas is measured again and the whole of every window is drawn.
// At a density that is not whole, Qt's widgets and backing store round the
// edges of what they paint and upload, and a control that moves leaves a
// sliver of itself behind: there every paint is of the whole window.
class DensityFollower : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            const qreal density = static_cast<QWidget *>(watched)->devicePixelRatioF();
            if (density != m_density) {
                m_density = density;
                emscripten::val::module_property("qtResizeAllScreens")(emscripten::val::null());
                DrawWindowsAgain();
            } else if (density != std::floor(density)) {
                // The request that drawing the whole asks for, which finds
                // nothing left to draw, is let by.
                m_whole = !m_whole;
                if (m_whole)
                    DrawWindowsAgain();
            }
        }
        return false;
    }

private:
    qreal m_density = 0;
    bool m_whole = false;
};

// A copy that Qt hands the browser's clipboard API can be overtaken: the
// text alone follows a copy of many formats at once (see below), and Ctrl+C
// goes on to the browser's own copy event, which Qt fills. Firefox refuses
// a write that a later one overtook, and Qt reports the refusal as a
// clipboard error, though the later copy put the text on the clipboard.
// So a write that fails once another copy came after it is not reported;
// the last one's failure still is.
EM_JS(void, ForgiveOvertakenWrites, (), {
    var clipboard = navigator.clipboard;
    if (!clipboard || !clipboard.write)
        return;
    var write = clipboard.write.bind(clipboard);
    var copies = 0;
    document.addEventListener('copy', function () { ++copies; }, true);
    clipboard.write = function (items) {
        var mine = ++copies;
        return write(items).catch(function (error) {
            if (copies === mine)
                throw error;
        });
    };
});

// Qt's wasm clipboard reports every copy that went through as a warning,
// "copy succeeeded": nothing went wrong, so it stays out of the browser's
// console. Every other message goes on as before.
QtMessageHandler PassOn = nullptr;

void QuietCopies(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == u"copy succeeeded")
        return;
    PassOn(type, context, message);
}


// The window's controls, mirrored into the page for the browser's own
// accessibility tree, and so for a screen reader, a switch, a magnifier and
// the keyboard. Each part is an element over the place where the canvas
// draws its control: the buttons as buttons, the check boxes as check
// boxes with their ticks, a read-only text of many lines (the journal) as
// a log of its lines, a group box as a group labelled by its caption, and
// one that has a description (the scene) as a status that says it, with
// the descriptions of its parts. The mirror is drawn only as the focus
// ring the page puts on a part; the mouse goes through it to the canvas.
//   ShowMirror(update): update is JSON, {parts, lines}. parts lists what is
// mirrored, in the order of the window's accessibility tree: each with its
// id, its parent's id (0: the window), kind, name, rect [x, y, w, h] in the
// window's pixels, and as its kind has them caption (a rect), disabled,
// checked, text. lines gives for a log's id {from, add}: its lines from
// line from on, those before staying as they are in the page.
// A press on a part goes back as Module.tivlonMirrorPress(id).
EM_JS(void, ShowMirror, (const char *text), {
    var update = JSON.parse(UTF8ToString(text));
    var canvas = Module['qtContainerElements'] && Module['qtContainerElements'][0];
    if (!canvas)
        return;
    var mirror = Module['tivlonMirror'];
    if (!mirror) {
        var root = document.createElement('div');
        root.id = 'mirror';
        // Right after the canvas, which has the focus as the page opens:
        // the page's Tab goes from it to the window's controls.
        canvas.parentNode.insertBefore(root, canvas.nextSibling);
        // Qt keeps the browser from moving the focus on a press in the
        // canvas: once a part has had the focus, a press in the window
        // gives the keyboard back to the window.
        canvas.addEventListener('pointerdown', function () {
            if (document.activeElement !== canvas)
                canvas.focus({ preventScroll: true });
        }, { capture: true });
        mirror = Module['tivlonMirror'] = { root: root, parts: new Map() };
    }
    var place = function (element, rect, origin) {
        element.style.left = (rect[0] - origin[0]) + 'px';
        element.style.top = (rect[1] - origin[1]) + 'px';
        element.style.width = rect[2] + 'px';
        element.style.height = rect[3] + 'px';
    };
    var make = function (p) {
        var part = { kind: p.kind, rect: p.rect };
        var element;
        if (p.kind === 'button' || p.kind === 'checkbox') {
            element = document.createElement('button');
            element.type = 'button';
            if (p.kind === 'checkbox')
                element.setAttribute('role', 'checkbox');
            element.addEventListener('click', function () {
                if (element.getAttribute('aria-disabled') !== 'true')
                    Module['tivlonMirrorPress'](p.id);
            });
            part.content = element;
        } else if (p.kind === 'log') {
            element = document.createElement('div');
            element.setAttribute('role', 'log');
            element.setAttribute('aria-live', 'polite');
            part.content = element;
        } else {
            element = document.createElement('div');
            var caption = document.createElement('span');
            caption.id = 'mirror-caption-' + p.id;
            caption.className = 'part';
            element.appendChild(caption);
            part.caption = caption;
            if (p.kind === 'status') {
                var status = document.createElement('div');
                status.className = 'part';
                status.setAttribute('role', 'status');
                status.setAttribute('aria-labelledby', caption.id);
                element.appendChild(status);
                part.content = status;
            } else {
                element.setAttribute('role', 'group');
                element.setAttribute('aria-labelledby', caption.id);
            }
        }
        element.className = 'part';
        part.element = element;
        // The parts inside it follow what it is made with.
        part.fixed = element.lastChild;
        return part;
    };
    var seen = new Set();
    var placed = new Map();
    update.parts.forEach(function (p) {
        seen.add(p.id);
        var part = mirror.parts.get(p.id);
        if (part && part.kind !== p.kind) {
            part.element.remove();
            part = null;
        }
        if (!part) {
            part = make(p);
            mirror.parts.set(p.id, part);
        }
        var parent = mirror.parts.get(p.parent);
        var into = parent ? parent.element : mirror.root;
        // In the tree's order: each part goes after those before it. A part
        // in its place stays, and with it the keyboard's focus.
        var before = placed.has(into) ? placed.get(into) : (parent ? parent.fixed : null);
        var want = before ? before.nextSibling : into.firstChild;
        if (part.element !== want)
            into.insertBefore(part.element, want);
        placed.set(into, part.element);
        part.rect = p.rect;
        place(part.element, p.rect, parent ? parent.rect : [0, 0]);
        if (part.caption) {
            if (part.caption.textContent !== p.name)
                part.caption.textContent = p.name;
            if (p.caption)
                place(part.caption, p.caption, p.rect);
            part.caption.hidden = !p.caption;
            if (!p.caption)
                part.element.setAttribute('aria-label', p.name);
        }
        if (p.kind === 'button' || p.kind === 'checkbox') {
            if (part.content.textContent !== p.name)
                part.content.textContent = p.name;
            if (p.disabled)
                part.content.setAttribute('aria-disabled', 'true');
            else
                part.content.removeAttribute('aria-disabled');
        }
        if (p.kind === 'checkbox')
            part.content.setAttribute('aria-checked', p.checked ? 'true' : 'false');
        if (p.kind === 'log')
            part.content.setAttribute('aria-label', p.name);
        if (p.kind === 'status') {
            place(part.content, [0, 0, p.rect[2], p.rect[3]], [0, 0]);
            if (part.content.textContent !== p.text)
                part.content.textContent = p.text;
        }
    });
    mirror.parts.forEach(function (part, id) {
        if (!seen.has(id)) {
            part.element.remove();
            mirror.parts.delete(id);
        }
    });
    Object.keys(update.lines).forEach(function (id) {
        var part = mirror.parts.get(Number(id));
        if (!part)
            return;
        var log = part.content;
        var change = update.lines[id];
        while (log.childNodes.length > change.from)
            log.removeChild(log.lastChild);
        change.add.forEach(function (line) {
            var row = document.createElement('div');
            row.textContent = line;
            log.appendChild(row);
        });
    });
});

// Keeps the page's mirror in step with the window: it hears every update
// the window's controls raise for a screen reader, as a desktop's bridge
// to its screen reader does, and once the updates of a turn of the event
// loop are in, tells the page what has changed.
class PageMirror
{
public:
    static void Start()
    {
        // Qt raises updates only while an assistive technology listens:
        // the page is one from the start.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QAccessible::installUpdateHandler(&Heard);
        Mirror().Schedule();
    }

    // A press on a part, as a screen reader's press on its control: only
    // while the control takes input, and run from the event loop, since an
    // event sent may start a move.
    static void Press(QAccessible::Id id)
    {
        QTimer::singleShot(0, qApp, [id] {
            QAccessibleInterface *part = QAccessible::accessibleInterface(id);
            if (!part || !part->isValid() || part->state().disabled)
                return;
            QAccessibleActionInterface *actions = part->actionInterface();
            const QString action = part->role() == QAccessible::CheckBox
                                       ? QAccessibleActionInterface::toggleAction()
                                       : QAccessibleActionInterface::pressAction();
            if (actions && actions->actionNames().contains(action))
                actions->doAction(action);
        });
    }

private:
    static PageMirror &Mirror()
    {
        static PageMirror mirror;
        return mirror;
    }

    static void Heard(QAccessibleEvent *event)
    {
        switch (event->type()) {
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::ValueChanged:
            Mirror().m_textChanged = true;
            break;
        default:
            break;
        }
        Mirror().Schedule();
    }

    void Schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, qApp, [this] {
            m_scheduled = false;
            Send();
        });
    }

    // The program's window: its one top-level widget that is a window to
    // a screen reader, not a menu.
    static QAccessibleInterface *Window()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            QAccessibleInterface *window = QAccessible::queryAccessibleInterface(widget);
            if (window && window->role() == QAccessible::Window)
                return window;
        }
        return nullptr;
    }

    static QString Kind(QAccessibleInterface *node, const QAccessible::State &state)
    {
        switch (node->role()) {
        case QAccessible::Button:
            return QStringLiteral("button");
        case QAccessible::CheckBox:
            return QStringLiteral("checkbox");
        case QAccessible::EditableText:
            return state.readOnly && state.multiLine ? QStringLiteral("log") : QString();
        case QAccessible::Grouping:
            return node->text(QAccessible::Description).isEmpty() ? QStringLiteral("group") : QStringLiteral("status");
        case QAccessible::List:
            return QStringLiteral("group");
        default:
            return {};
        }
    }

    static QJsonArray Rect(const QRect &r)
    {
        return QJsonArray{r.x(), r.y(), r.width(), r.height()};
    }

    // What a status says: its description, then each described part's
    // name and description.
    static void Said(QAccessibleInterface *node, QStringList &said)
    {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child || !child->isValid() || child->state().invisible)
                continue;
            const QString description = child->text(QAccessible::Description);
            if (!description.isEmpty())
                said.append(child->text(QAccessible::Name).trimmed() + QStringLiteral(": ") + description);
            Said(child, said);
        }
    }

    void Walk(QAccessibleInterface *node, const QPoint &origin, QAccessible::Id parent, QJsonArray &parts,
              QList<QAccessibleInterface *> &logs)
    {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child || !child->isValid())
                continue;
            const QAccessible::State state = child->state();
            if (state.invisible)
                continue;
            const QString kind = Kind(child, state);
            if (kind.isEmpty()) {
                Walk(child, origin, parent, parts, logs);
                continue;
            }
            const QAccessible::Id id = QAccessible::uniqueId(child);
            QJsonObject part{
                {QStringLiteral("id"), double(id)},
                {QStringLiteral("parent"), double(parent)},
                {QStringLiteral("kind"), kind},
                {QStringLiteral("name"), child->text(QAccessible::Name).trimmed()},
                {QStringLiteral("rect"), Rect(child->rect().translated(-origin))},
            };
            if (kind == u"button" || kind == u"checkbox")
                part.insert(QStringLiteral("disabled"), bool(state.disabled));
            if (kind == u"checkbox")
                part.insert(QStringLiteral("checked"), bool(state.checked));
            if (kind == u"status") {
                QStringList said{child->text(QAccessible::Description)};
                Said(child, said);
                part.insert(QStringLiteral("text"), said.join(QStringLiteral(". ")));
            }
            if (auto *box = qobject_cast<QGroupBox *>(child->object()); box && !box->title().isEmpty()) {
                QStyleOptionGroupBox option;
                option.initFrom(box);
                option.text = box->title();
                option.textAlignment = box->alignment();
                option.lineWidth = 1;
                option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                                 QStyle::SC_GroupBoxLabel, box);
                part.insert(QStringLiteral("caption"), Rect(label.translated(box->mapToGlobal(QPoint()) - origin)));
            }
            if (kind == u"log")
                logs.append(child);
            parts.append(part);
            Walk(child, origin, id, parts, logs);
        }
    }

    void Send()
    {
        QAccessibleInterface *window = Window();
        if (!window)
            return;
        QJsonArray parts;
        QList<QAccessibleInterface *> logs;
        Walk(window, window->rect().topLeft(), 0, parts, logs);
        QJsonObject lines;
        if (std::exchange(m_textChanged, false)) {
            for (QAccessibleInterface *log : std::as_const(logs)) {
                const QString text = log->text(QAccessible::Value);
                const QStringList now = text.isEmpty() ? QStringList() : text.split(u'\n');
                QStringList &sent = m_lines[QAccessible::uniqueId(log)];
                // The journal only grows: the lines in the page stay, and
                // the new ones follow them.
                qsizetype from = 0;
                while (from < sent.size() && from < now.size() && sent[from] == now[from])
                    ++from;
                if (from == sent.size() && from == now.size())
                    continue;
                lines.insert(QString::number(QAccessible::uniqueId(log)),
                             QJsonObject{{QStringLiteral("from"), double(from)},
                                         {QStringLiteral("add"), QJsonArray::fromStringList(now.mid(from))}});
                sent = now;
            }
        }
        const QByteArray shown = QJsonDocument(parts).toJson(QJsonDocument::Compact);
        if (shown == m_shown && lines.isEmpty())
            return;
        m_shown = shown;
        const QByteArray update = QJsonDocument(QJsonObject{{QStringLiteral("parts"), parts},
                                                            {QStringLiteral("lines"), lines}})
                                      .toJson(QJsonDocument::Compact);
        ShowMirror(update.constData());
    }

    bool m_scheduled = false;
    bool m_textChanged = true;
    QByteArray m_shown;
    QHash<QAccessible::Id, QStringList> m_lines; // each log's lines as the page has them
};

void PressInMirror(unsigned int id)
{
    PageMirror::Press(id);
}

// What waits for the window's first frame to be on the page, and whether
// it is: the page's loader tells (Module.tivlonFirstFrame, a promise), at
// once where no loader tells.
struct FirstFrameWait
{
    QPointer<QObject> context;
    void (*then)();
};
QList<FirstFrameWait> FirstFrameWaits;
bool FirstFrameShown = false;

void RunAfterFirstFrame()
{
    FirstFrameShown = true;
    for (const FirstFrameWait &wait : std::exchange(FirstFrameWaits, {}))
        if (wait.context)
            QMetaObject::invokeMethod(wait.context, wait.then, Qt::QueuedConnection);
}

EM_JS(void, WatchForFirstFrame, (), {
    var shown = function () { setTimeout(function () { Module['tivlonFirstFrameShown'](); }, 0); };
    var first = Module['tivlonFirstFrame'];
    if (first && typeof first.then === 'function')
        first.then(shown);
    else
        shown();
});

void SetUpBrowser()
{
    // Once the event loop runs: the start puts back the handler it found.
    QTimer::singleShot(0, [] { PassOn = qInstallMessageHandler(QuietCopies); });
    WatchPageDensity();
    EnableDrawingExtensions();
    // The screen was measured at the browser's ratio when Qt started.
    emscripten::val::module_property("qtResizeAllScreens")(emscripten::val::null());
    qApp->installEventFilter(new DensityFollower(qApp));
    RegisterBuiltInFonts();
    // Qt's wasm platform names a face of its own as the application's,
    // which is not built in: what the window does not give a font of its
    // own (the journal's context menu) is drawn in the built-in Liberation
    // Sans. Without fontconfig Qt renders glyphs unhinted. A desktop's
    // fontconfig (Debian's among them) asks for slight hinting, vertical
    // only: the window's texts are drawn so here too, and every font the
    // window sets inherits it from the application's.
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Liberation Sans"));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
    // The browser's clipboard takes one item at a time, and Qt's wasm
    // clipboard hands it one for each of a copy's formats, which Chromium
    // refuses whole. What the window copies is its journal's text: the
    // clipboard is given that text alone, a single item that goes through.
    ForgiveOvertakenWrites();
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] {
        const QMimeData *data = clipboard->mimeData();
        if (data && data->hasText() && data->formats().size() > 1)
            clipboard->setText(data->text());
    });
    qApp->installEventFilter(new ContextMenuOnRelease(qApp));
    // The mirror is made once the first frame is on the page, so that
    // making it does not hold that frame up.
    WatchForFirstFrame();
    AfterFirstFrame(qApp, &PageMirror::Start);
}

} // namespace

void AfterFirstFrame(QObject *context, void (*then)())
{
    if (FirstFrameShown)
        QMetaObject::invokeMethod(context, then, Qt::QueuedConnection);
    else
        FirstFrameWaits.append({context, then});
}

EMSCRIPTEN_BINDINGS(tivlon_page)
{
    emscripten::function("tivlonDensityChanged", &DrawWindowsAgain);
    emscripten::function("tivlonMirrorPress", &PressInMirror);
    emscripten::function("tivlonFirstFrameShown", &RunAfterFirstFrame);
}

// Run by Qt right after the application object is made, before main goes on.
Q_COREAPP_STARTUP_FUNCTION(SetUpBrowser)
