// The search clock, the stop checks and the USI information lines.
#pragma once

#include <cstdint>

// Milliseconds of the search clock. Defaults to CLOCK_MONOTONIC; tests replace
// it to drive the clock by hand.
extern uint64_t (*searchClockMs)();

// Called by the go commands, the node searches and the solve entry.
//   0: starts the search clock and resets NodeCnt (prints nothing)
//   1: starts (or restarts) the origin of the time limit (prints nothing)
//   2: sets the stop field from a stop request or the time limit and prints
//      an info line when one is due (about once a second), with the shortest
//      mate found so far once there is one; runs on every node
//   3: as 2, and always prints a full line with the g_score moves of the
//      recorded line as its principal variation
//   4: as 2, and always prints a line
void reportProgress(int16_t mode);
