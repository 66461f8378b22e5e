#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

// A file the build names for a test relative to the folder of the test's
// own program, as a whole path. The build writes no path of the checkout
// into a test, so that a test compiles the same wherever the checkout lies
// and a clone elsewhere takes it from the compiler cache.
inline QString FromTestFolder(const char *relative)
{
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf8(relative)));
}
