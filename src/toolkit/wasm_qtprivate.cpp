// Every use of Qt's private headers in the browser platform (linked through
// Qt6::GuiPrivate, which promises nothing from one Qt release to the next).
// A Qt upgrade must check here: that setActive(true) on the platform's
// accessibility still makes the widgets raise their updates (web/test/mirror.test.mjs).

#include "wasm_setup.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

void ListenAsAssistiveTechnology()
{
    // Qt 6.4's wasm platform has no bridge to a screen reader of its own.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
}
