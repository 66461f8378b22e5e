#pragma once

// The end of a test program that runs on a display server of its own: the
// environment pointed at that server, the application made there, the
// tests run, and the server stopped after them.

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTest>

#include <utility>

// Sets each variable (a null value removes it), runs Test's tests in an
// application on the display the environment then names, and stops the
// server where there is one of the test's own.
template<class Test>
int RunOnServer(QProcess *server, const QList<std::pair<const char *, QByteArray>> &environment, int argc,
                char *argv[])
{
    for (const auto &[name, value] : environment) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    int status;
    {
        QApplication app(argc, argv);
        Test test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (server) {
        server->terminate();
        server->waitForFinished(5000);
    }
    return status;
}
