// Saves the window's first frame on the desktop as a PNG, for the browser
// edition's tests to compare the page's first frame with: made as the
// program makes it, shown, and grabbed once it has painted. Its stamps
// read the time given (H:mm:ss), or the time of day: the page compares
// its frame with the one whose stamps are as long as its own, since a
// stamp longer by a digit moves the rest of its line.
//   first_frame FILE.png [TIME]

#include "Journal.h"
#include "MainUnit.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

QTime Given;

// Calls back once, after the first paint of the watched widget has been
// handled: the next pass of the event loop after the paint event.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *widget, std::function<void()> then) : m_then(std::move(then)) { widget->installEventFilter(this); }

    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, m_then);
        }
        return false;
    }

private:
    std::function<void()> m_then;
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3)
        Given = QTime::fromString(QString::fromLatin1(argv[2]), u"H:mm:ss");
    if (argc < 2 || argc > 3 || (argc == 3 && !Given.isValid())) {
        std::fprintf(stderr, "usage: first_frame FILE.png [H:mm:ss]\n");
        return 2;
    }
    if (Given.isValid())
        JournalClock = [] { return Given; };
    const QString file = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    TMainForm form;
    int status = 1;
    const FirstPaint first(&form, [&] {
        status = form.grab().save(file, "PNG") ? 0 : 1;
        if (status != 0)
            std::fprintf(stderr, "first_frame: cannot write %s\n", qPrintable(file));
        app.quit();
    });
    form.show();
    // A window that never paints is told, with what the platform said of it.
    QTimer::singleShot(10000, &app, [&] {
        std::fprintf(stderr, "first_frame: no paint of the window in 10 s on the %s platform; it is %s, %s\n",
                     qPrintable(QGuiApplication::platformName()), form.isVisible() ? "shown" : "not shown",
                     form.windowHandle() && form.windowHandle()->isExposed() ? "exposed" : "not exposed");
        app.quit();
    });
    app.exec();
    return status;
}
