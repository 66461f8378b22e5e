// What a copy in the window hands the browser's clipboard.

#include "wasm_setup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

extern "C" {
// web/lib/clipboard.js
void ForgiveOvertakenWrites();
}

namespace {

// Qt's wasm clipboard reports every copy that went through as a warning,
// "copy succeeeded": nothing went wrong, so it stays out of the browser's
// console.
QtMessageHandler PassOn = nullptr;

void QuietCopies(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == u"copy succeeeded")
        return;
    PassOn(type, context, message);
}

} // namespace

void FitCopiesToBrowserClipboard()
{
    // Once the event loop runs: the start puts back the handler it found.
    QTimer::singleShot(0, [] { PassOn = qInstallMessageHandler(QuietCopies); });
    ForgiveOvertakenWrites();
    // The browser's clipboard takes one item at a time, and Qt's hands it one
    // for each of a copy's formats, which Chromium refuses whole. The window
    // copies its journal's text: the clipboard is given that text alone.
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [clipboard] {
        const QMimeData *data = clipboard->mimeData();
        if (data && data->hasText() && data->formats().size() > 1)
            clipboard->setText(data->text());
    });
}
