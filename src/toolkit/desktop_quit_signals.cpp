// POSIX: SIGTERM, SIGINT and SIGHUP close the window from the event loop.

#include "desktop.h"

#include <QSocketNotifier>
#include <QWidget>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A self-pipe: a signal handler may only write, the event loop reads.
int quitPipe[2] = {-1, -1};

void OnQuitSignal(int signal)
{
    const char number = char(signal);
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(quitPipe[1], &number, 1);
    errno = saved;
}

} // namespace

void CloseOnQuitRequest(QWidget *window)
{
    if (quitPipe[0] < 0) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPipe) != 0)
            return;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // A read or write the signal interrupts goes on instead of failing
        // with EINTR. The pause is not restarted by it, but QThread::msleep
        // sleeps on for the time that is left; the close comes with the
        // move's next pass of the event loop.
        action.sa_flags = SA_RESTART;
        // nohup, or a shell that starts a program in the background, wants
        // a signal ignored from the start to stay ignored.
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction was {};
            if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
                sigaction(signal, &action, nullptr);
        }
    }
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char numbers[16];
        while (read(quitPipe[0], numbers, sizeof numbers) > 0) {
        }
        window->close();
    });
}
