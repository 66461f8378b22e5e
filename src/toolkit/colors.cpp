/*
 * Unpacks colour values into opaque QColors.
 */
#include "colors.h"

QColor ToQColor(TColor c)
{
    // The top byte is dropped: clBlue gives (0, 0, 255).
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
