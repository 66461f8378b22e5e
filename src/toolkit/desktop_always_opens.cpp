// Windows and the browser: the window always opens (Windows always has its
// desktop, a page its canvas), so there is no display to name or wait on.

#include "desktop.h"

QString DisplayProblem()
{
    return {};
}

bool StartWaitsOnDisplay()
{
    return false;
}

QString SilentDisplay()
{
    return {};
}
