#pragma once

// The fonts the window was designed with ("MS Sans Serif", "Arial",
// "Courier New") and what stands in for them where they are not installed.

#include <QFont>
#include <QString>
#include <QStringList>

// The installed family to use for a design family: the platform's own
// choice where it has one installed (on Windows the design family itself,
// then its TrueType twin), else a metric-compatible family where one is
// installed, else Qt's general or fixed system font. A family counts only
// where it draws Cyrillic itself, from outlines. It never asks Qt for a
// family that is not installed.
QString InstalledFamily(const QString &designFamily);

// Whether a family is one of those metric-compatible stand-ins, so that
// texts measure in it as the window was laid out for.
bool MetricCompatible(const QString &family);

// A font that keeps each of the texts whole in width pixels: the font
// itself where they fit, else its face narrowed, by its stretch, just
// enough that they do.
QFont FittingFont(const QFont &font, const QStringList &texts, int width);
