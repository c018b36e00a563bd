// The solver's state between the calls of the solve entry and the lists it
// hands to the front end. All start at 0 unless a start value is given.
#pragma once

#include <cstdint>

#include "position/board.h"

// What the solve entry is asked to do.
enum SolveMode : uint8_t {
    kSolve = 4,          // solve the position
    kMarkReference = 6,  // take the mate the previous call left in the table as the reference solution
};

// Ends of the move lists that the solve entry hands over (PrVar).
constexpr int16_t kNoLine = -1;      // no moves: stopped, or no proof to mark
constexpr int16_t kLineEnd = -2;     // after the moves of a solution; alone: the reference is marked
constexpr int16_t kNoMateLine = -4;  // after the moves of a line without a mate

extern int16_t Sdepth;           // current root search of the solve: 1 the first, then one more per refinement pass
extern int32_t SdepthBak;        // root search at which the first solution was recorded, 0 before
extern SolveMode global_is_new;  // mode of the previous solve-entry call
extern uint8_t global_mode;      // 0 in the alternative-solution solve right after a kMarkReference call, else 1
extern int32_t num_yotsume;      // current alternative-solution pass, 0..19 (set by the front end)

// Solution lists, moves from entry 1, ended by a sentinel.
extern int16_t PrVar[kPathSize];   // result of the last solve, ended by kLineEnd, kNoLine or kNoMateLine
extern int16_t PrSol[kPathSize];   // the recorded solution, ended by 0
extern int16_t PrIni[kPathSize];   // reference solution of the alternative search, ended by 0
// The shortest mate found so far in this solve (a copy of PrSol once its
// recording is complete), ended by 0: shown on the progress lines, and the
// answer when the time runs out before its length is proved.
extern int16_t PrBest[kPathSize];
extern int16_t bestMatePlies;      // moves of PrBest, 0 before the first mate of a solve
