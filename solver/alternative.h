// Alternative-solution search: the solution found first becomes the
// reference, its line is marked in the table so that it no longer serves as
// a proof, and every further mate found is reported and excluded.
#pragma once

#include <cstdint>

#include "position/board.h"

// Marks the table's solution line as the reference; returns -2 when done, -1
// when the root is not proven (or not in the table), -4 when it is disproven.
int16_t markReferenceSolution(int mode, int side);
// Reports where the solve just ended left the reference line, excludes that
// alternative and stores the reference line's proof again.
int16_t reportAlternative(int side, int16_t value, PnDn pn);
