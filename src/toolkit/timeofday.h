#pragma once

// TimeToStr: the time of day in the locale's long time format without its
// time zone. The hour keeps the format's padding and 12- or 24-hour clock,
// minutes and seconds have two digits, the three are joined by the
// format's separator (a colon where it has none that is plain punctuation),
// and the AM/PM designator stands before or after, one blank away, where
// the format has one.

#include <QLocale>
#include <QString>
#include <QTime>

// The Qt time format of such a stamp in the locale.
QString StampFormat(const QLocale &locale);
// The stamp of a time in the locale.
QString TimeStamp(const QLocale &locale, QTime time);
