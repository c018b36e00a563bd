// The engine's info lines: the progress of a search, the line of a mate, and
// the messages of a solve.
#pragma once

#include <cstdint>

#include "solver/solve.h"

extern int32_t pv_count;  // principal-variation lines printed; the multipv number of the next is one more

// The progress hook of the stop monitor: depth, nodes, nps, hashfull and
// time, with the shortest mate found so far once there is one.
void printProgressLine(uint64_t elapsedMs);
// The principal-variation line of a mate: the moves of the list, the first
// plies of them.
void printMateLine(const int16_t* moves, int plies);
// The info lines that follow a solve: the line shown, why a mate cannot be
// given, why the search ended unsolved, whether the length is proved, and an
// alternative solution found.
void printSolveReport(const SolveResult& r);
