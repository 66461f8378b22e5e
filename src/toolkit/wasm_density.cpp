// The window's density in the browser. Qt 6.4's wasm platform reads the
// browser's device pixel ratio afresh for every paint but never hears that
// it changed (a zoom, another screen); the page's side (web/lib/density.js)
// says when it does, and this side draws the window again.

#include "wasm_setup.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>

extern "C" {
void WatchPageDensity();
}

namespace {

// Every window drawn again, whole: each control of it, since a control that
// paints all of itself (the journal's page) is otherwise left out.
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

void MeasureScreensAgain()
{
    emscripten::val::module_property("qtResizeAllScreens")(emscripten::val::null());
}

// Qt's wasm backing store takes a new density in a new image of which only
// that paint's region is drawn (the rest is whatever the memory held, red and
// blue swapped), and the canvas keeps its old size: before a window paints at
// a new density, the canvas is measured again and every window drawn whole.
// At a density that is not whole, a control that moves leaves a sliver of
// itself behind: there every paint is of the whole window.
// It starts at the density the screen was measured at, which the window's
// first paint is drawn at: only a change after that needs a second paint.
class DensityFollower : public QObject
{
public:
    DensityFollower(qreal density, QObject *parent) : QObject(parent), m_density(density) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            const qreal density = static_cast<QWidget *>(watched)->devicePixelRatioF();
            if (density != m_density) {
                m_density = density;
                MeasureScreensAgain();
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
    qreal m_density;
    bool m_whole = false;
};

} // namespace

void FollowPageDensity()
{
    WatchPageDensity();
    // The screen was measured at the browser's ratio when Qt started.
    MeasureScreensAgain();
    qApp->installEventFilter(new DensityFollower(qApp->devicePixelRatio(), qApp));
}

EMSCRIPTEN_BINDINGS(tivlon_density)
{
    emscripten::function("tivlonDensityChanged", &DrawWindowsAgain);
}
