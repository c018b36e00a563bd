// Making and unmaking moves, in strictly nested matched pairs.
//
// The full pair keeps every part of the position exact and records the move
// in GameList; the light pair, used only inside move generation to try a
// candidate, keeps the board, lists and keys exact but leaves Captured,
// PawnCnt, GamePly and GameList untouched. Neither tests legality.
#pragma once

#include <cstdint>

#include "position/board.h"

void doMove(int side, const TreeEntry& e, int16_t& capturedKind, int16_t& capturedSide);
void undoMove(int side, const TreeEntry& e, int16_t capturedKind, int16_t capturedSide);
// The drop half of doMove.
void dropFromHand(int side, int kind, int sq);

// The light pair plays for the side given; a capture takes a piece of the other side.
void doMoveLight(int side, int from, int to, int16_t& capturedKind, int16_t& capturedSide);
void undoMoveLight(int side, int from, int to, int16_t capturedKind, int16_t capturedSide);
// What a light pair of a capture on sq leaves behind without making it: the
// captured piece moved to the end of its side's list (the lists' order is
// the order in which the defender's evasions are generated).
void reorderAsCaptured(int side, int sq);
