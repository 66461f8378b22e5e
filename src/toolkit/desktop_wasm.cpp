// The browser (WebAssembly): the window fills its canvas with no frame, the
// page always has its canvas and is never asked to quit. What the browser
// lacks is seen to as soon as the application object exists, each in a file
// of its own (wasm_*.cpp, with the page's side in web/lib/).

#include "desktop.h"
#include "wasm_setup.h"

#include <QCoreApplication>
#include <QWidget>

QMargins FrameBeforeMap(QWidget *window)
{
    window->winId();
    return {};
}

QStringList PlatformFamilies(const QString &)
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

void SetUpBrowser()
{
    FitCopiesToBrowserClipboard();
    FollowPageDensity();
    UseBuiltInFonts();
    OpenContextMenusOnRelease();
    // The mirror is made once the first frame is on the page, so that making
    // it does not hold that frame up.
    WatchFirstFrameOnPage();
    AfterFirstFrame(qApp, &StartPageMirror);
}

} // namespace

// Run by Qt right after the application object is made, before main goes on.
Q_COREAPP_STARTUP_FUNCTION(SetUpBrowser)
