#include "rounding.h"

#include <cmath>

int Round(double v)
{
    // The default floating-point rounding mode goes to the even neighbour.
    return static_cast<int>(std::nearbyint(v));
}
