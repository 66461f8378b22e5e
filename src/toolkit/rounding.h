#pragma once

// Round as the class library's run time has it: to the nearest integer, an
// exact half to the even neighbour (12.5 gives 12, 1.5 gives 2). Not
// qRound, which takes halves away from 0.

int Round(double v);
