#include "DisplayUnit.h"
#include "MainUnit.h"
#include "toolkit/desktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The program takes no command line: Qt sees the program's name alone,
    // so that none of its options (-reverse, -qwindowgeometry, -style, ...)
    // apply. Its environment variables still choose the platform.
    int qtArgc = argc > 0 ? 1 : 0;
    WatchPlatformStart(true);
    QApplication app(qtArgc, argv);
    WatchPlatformStart(false);
    AnnounceRunning();
    // A desktop matches the window to its launcher by these: the window
    // class and, on Wayland, the desktop file's name.
    QGuiApplication::setApplicationName(QStringLiteral("tivlon"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.tivlon.tivlon"));
    TMainForm form;
    CloseOnQuitRequest(&form);
    ShowFirstTime(&form);
    return app.exec();
}
