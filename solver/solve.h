// The solve entry: threshold control, refinement passes for a shorter mate,
// and the solution read out of the table.
#pragma once

#include <cstdint>

#include "solver/alternative.h"
#include "solver/state.h"

// What a solve found.
enum Solved : uint8_t { kNoAnswer = 0, kMate = 1, kNoMate = 2 };

struct SolveResult {
    Solved outcome;
    const int16_t* moves;  // PrVar + 1: the mate's moves (or the line shown) ended by kLineEnd, or a status
    int plies;             // moves of the line to show as the principal variation, 0 for none
    bool refines;          // a solve that proves the length of its mate (not the alternative-solution solve)
    bool lengthProved;     // kMate of a solve that refines: the length is proved
    int ruledOut;          // no mate within this many plies is known, -1 for none
    const char* fault;     // a mate that cannot be given, and why (the outcome is then kNoAnswer)
    const char* why;       // an unsolved search that no stop ended, and why
    Alternative alternative;  // where the alternative-solution solve left the reference line
};

// Solves the set-up position, the attacker to move. kSolve solves;
// kMarkReference prepares the alternative-solution search on the solution
// the previous call left in the table (moves[0] is kLineEnd when done).
// limitMs is the time limit in milliseconds (0 = none), measured from the
// last startTimeLimit.
SolveResult solveTsume(SolveMode mode, uint32_t limitMs);
