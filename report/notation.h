// Move texts for the information and result lines: USI text and the
// Japanese notation (Shift_JIS). All of them append to the line being built
// (report/output.h); the callers start and end the lines.
//
// Coordinates are turned back with tsume_teban: 0 = stored unturned (file
// 9 - col, rank 9 - row), 1 = turned (file col + 1, rank row + 1).
#pragma once

#include "position/board.h"

// Appends the USI text of a move ("7g7f", "3c2b+", "P*5e"), nothing after it.
void printMoveSfen(Move m);
// Appends the USI text of the move of GameList entry i, then one blank.
void printRecordedMove(int i);
// Appends the Japanese notation of a move in Shift_JIS ("７六歩(77)"). A board
// move names the kind standing on its origin, so print before making it.
void printMoveJapanese(Move m);
