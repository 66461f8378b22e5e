// Windows: the system tells a window its frame itself, the design's own
// families (or their TrueType twins) are normally installed, a window
// always opens, the session's end reaches the window as a close, and the
// installer looks for a mutex to tell that the program runs.

#include "desktop.h"

#include <QThread>
#include <QWidget>
#include <QWindow>

#include <windows.h>

QMargins FrameBeforeMap(QWidget *window)
{
    window->winId();
    return window->windowHandle()->frameMargins();
}

QStringList PlatformFamilies(const QString &designFamily)
{
    // "MS Sans Serif" is a bitmap face whose Cyrillic depends on the system's
    // code page. Windows itself maps it to "Microsoft Sans Serif", a
    // TrueType face with Cyrillic and the same metrics, which is taken
    // where the design family is that bitmap face.
    if (designFamily == u"MS Sans Serif")
        return {designFamily, QStringLiteral("Microsoft Sans Serif")};
    return {designFamily};
}

void BlockingPause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

void CloseOnQuitRequest(QWidget *)
{
    // Qt closes the windows itself when the session ends (WM_ENDSESSION),
    // through the same close event as the close box.
}

void AnnounceRunning()
{
    // Held until the process ends, when the system releases it. The
    // installer and the uninstaller ask for Тивлон to be closed while it is
    // there, since Windows keeps a running program's files from being
    // replaced.
    CreateMutexW(nullptr, FALSE, L"Tivlon.Running");
}
