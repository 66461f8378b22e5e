// Every use of Qt's private headers in the browser platform, kept here.
// A Qt upgrade must check here that QGuiApplicationPrivate::platformIntegration()
// and QPlatformAccessibility::setActive() still exist and still make Qt's
// widgets raise their accessibility updates (web/test/mirror.test.mjs fails if not).

#include "wasm_setup.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

void ListenAsAssistiveTechnology()
{
    // Qt 6.4's wasm platform has no bridge to a screen reader of its own.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
}
