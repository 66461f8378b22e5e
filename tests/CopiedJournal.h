#pragma once

// The journal as the end-to-end test copies it out of the program: lines
// whose stamps follow the regional settings of the system the program runs
// on, which may be Wine's rather than the test's own.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>

// A line as its stamp and its text. The stamp's form is not matched against
// a pattern: every text starts with a Cyrillic letter or with "..", and the
// stamp is what stands before it.
QPair<QString, QString> SplitStamp(const QString &line);

// The texts of the lines, their stamps split off.
QStringList Texts(const QStringList &lines);

// The lines as copied, one a line in quotes, for a failure to show.
QString Quoted(const QStringList &lines);

// The time of day a stamp shows: hours, minutes and seconds in that order
// whatever the separator, with a morning or afternoon designator if any.
QTime StampTime(const QString &stamp);
