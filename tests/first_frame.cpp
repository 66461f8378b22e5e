// Saves the window's first frame on the desktop as a PNG, for the browser
// edition's tests to compare the page's first frame with: made as the
// program makes it, shown, and grabbed once it has painted.
//   first_frame FILE.png

#include "MainUnit.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: first_frame FILE.png\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    TMainForm form;
    form.show();
    int status = 1;
    // Once the shown window's first paint has been handled.
    QTimer::singleShot(200, &form, [&] {
        status = form.grab().save(file, "PNG") ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
