#pragma once

// Colours as the desktop class library writes them: a 32-bit value laid out
// 0x00BBGGRR, red in the low byte, and the few the program uses by name.

#include <QColor>

using TColor = quint32;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clGreen = 0x0000FF00; // clLime, full-intensity green
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clRed = 0x000000FF;

// The same colour as Qt spells it.
QColor ToQColor(TColor c);
