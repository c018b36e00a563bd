// Successor tables for walking piece movements without direction arithmetic.
//
// For movement type t and origin f, nextpos[t][f][.] threads every target
// square of a piece on f into one chain, ray by ray, and nextdir[t][f][.]
// jumps from any square of a ray to the first square of the next ray. Both
// chains start at index f and end by returning to f.
//
//   step walk:    x = nextdir[t][f][f]; while (x != f) { visit x; x = nextdir[t][f][x]; }
//   sliding walk: x = nextpos[t][f][f]; while (x != f) { visit x;
//                     x = color[x] == 2 ? nextpos[t][f][x] : nextdir[t][f][x]; }
//
// The step walk visits every square one step away, the sliding walk every
// square up to and including the first occupied one of each ray.
#pragma once

#include <cstdint>

#include "position/board.h"

constexpr int kMoveTypes = 15;

extern uint8_t nextpos[kMoveTypes][kSquares][kSquares];  // chain through all rays (built once)
extern uint8_t nextdir[kMoveTypes][kSquares][kSquares];  // jump to the next ray (built once)

// Fills nextpos and nextdir for every movement type.
void buildMovementTables();
// Builds the tables unless they are built already.
void ensureMovementTables();
