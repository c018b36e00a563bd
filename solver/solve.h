// The solve entry: threshold control, refinement passes for a shorter mate,
// and the solution read out of the table.
#pragma once

#include <cstdint>

// Solves the set-up position with the side to move at the root (0: the
// attacker). Mode 4 solves; mode 6 prepares the alternative-solution search
// on the solution the previous call left in the table. limitMs is the time
// limit in milliseconds (0 = none), measured from the last reportProgress(1).
// Returns PrVar + 1: the solution's moves ended by -2, or a status.
int16_t* solveTsume(int side, int mode, uint32_t limitMs);
