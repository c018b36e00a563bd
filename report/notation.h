// Move texts for the information and result lines: USI text and the
// Japanese notation (Shift_JIS). All of them append to the line being built
// (report/output.h); the callers start and end the lines.
//
// Coordinates are turned back with tsume_teban: 0 = stored unturned (file
// 9 - col, rank 9 - row), 1 = turned (file col + 1, rank row + 1).
#pragma once

#include <cstdint>

#include "position/board.h"

extern int32_t tsume_teban;  // 1 when the stored position is turned (white attacks); set by the go commands

// Appends the USI text of a move ("7g7f", "3c2b+", "P*5e"), nothing after it.
void printMoveSfen(Move m);
// Appends the Japanese notation of a move in Shift_JIS ("７六歩(77)"), for a
// board move naming kindMoved, the kind that stood on its origin.
void printMoveJapanese(Move m, int kindMoved);
