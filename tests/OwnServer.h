#pragma once

// The end of a test program that runs on a display server of its own: the
// environment pointed at that server, the application made there, the
// tests run, and the server stopped after them.

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTest>

#include <cstdio>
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
        // Each step of the end is named as it starts: a run that never ends
        // (one once outlived ctest's timeout after its tests had passed)
        // says which step held it.
        std::fprintf(stderr, "%s: the tests are done; the application closes\n", argv[0]);
    }
    if (server) {
        std::fprintf(stderr, "%s: the application is closed; the server stops\n", argv[0]);
        server->terminate();
        if (!server->waitForFinished(5000))
            std::fprintf(stderr, "%s: the server had not stopped 5 s after it was asked to\n", argv[0]);
    }
    std::fprintf(stderr, "%s: done\n", argv[0]);
    return status;
}
