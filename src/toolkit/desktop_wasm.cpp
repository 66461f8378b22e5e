// The browser (WebAssembly): the window fills its canvas with no frame, the
// pause hands the browser its turn, the page always has its canvas and is
// never asked to quit. A
// browser gives Qt no fonts, and Qt's wasm compositor does not draw a popup
// opened while the right button is held: both are seen to as soon as the
// application object exists, as are the glyphs' hinting and what a copy
// hands the browser's clipboard. So is the window's density: Qt 6.4's wasm
// platform reads the browser's device pixel ratio afresh for every paint
// but never hears that it changed (a zoom, another screen), and draws
// nothing right below 1.

#include "desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontDatabase>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdio>

QMargins FrameBeforeMap(QWidget *window)
{
    window->winId();
    return {};
}

QStringList PlatformFamilies(const QString &)
{
    return {};
}

void BlockingPause(int ms)
{
    // The page's one thread is the browser's: it must get its turn to draw
    // each frame of a move and to take input, which then meets the locked
    // panel. The program's stack is set aside (asyncify) and taken up again
    // after ms.
    emscripten_sleep(static_cast<unsigned int>(ms));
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
// page does when its size changes.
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
    Object.defineProperty(window, 'devicePixelRatio', {
        configurable: true, enumerable: true,
        get: function () { return Math.max(1, browser() * shown()); },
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

void SetUpBrowser()
{
    // Once the event loop runs: the start puts back the handler it found.
    QTimer::singleShot(0, [] { PassOn = qInstallMessageHandler(QuietCopies); });
    WatchPageDensity();
    // The screen was measured at the browser's ratio when Qt started.
    emscripten::val::module_property("qtResizeAllScreens")(emscripten::val::null());
    qApp->installEventFilter(new DensityFollower(qApp));
    RegisterBuiltInFonts();
    // Without fontconfig Qt renders glyphs unhinted. A desktop's fontconfig
    // (Debian's among them) asks for slight hinting, vertical only: the
    // window's texts are drawn so here too, and every font the window sets
    // inherits it from the application's.
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
    // The browser's clipboard takes one item at a time, and Qt's wasm
    // clipboard hands it one for each of a copy's formats, which Chromium
    // refuses whole. What the window copies is its journal's text: the
    // clipboard is given that text alone, a single item that goes through.
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] {
        const QMimeData *data = clipboard->mimeData();
        if (data && data->hasText() && data->formats().size() > 1)
            clipboard->setText(data->text());
    });
    qApp->installEventFilter(new ContextMenuOnRelease(qApp));
}

} // namespace

EMSCRIPTEN_BINDINGS(tivlon_density)
{
    emscripten::function("tivlonDensityChanged", &DrawWindowsAgain);
}

// Run by Qt right after the application object is made, before main goes on.
Q_COREAPP_STARTUP_FUNCTION(SetUpBrowser)
