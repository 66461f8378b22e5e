#include "DisplayUnit.h"
#include "MainUnit.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    const QString problem = DisplayProblem();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "tivlon: %s\n", qPrintable(problem));
        return 1;
    }
    WatchPlatformStart(true);
    QApplication app(argc, argv);
    WatchPlatformStart(false);
    TMainForm form;
    form.show();
    return app.exec();
}
