// A slow, simple legal move generator for tests.
//
// It reads only board, color and Captured (no piece lists, no pawn counts):
// every piece's targets come from a walk of the movement tables, every drop
// from a scan of the empty squares, and each candidate is played on a raw copy
// of the two board squares it touches and kept when the mover's king is then
// not attacked (isAttacked). Tests cross-check the position model and the real
// move generator against it.
#pragma once

#include "position/board.h"

constexpr int kMaxLegalMoves = 600;  // shogi positions have at most 593 legal moves

// Writes every legal move of the side into out and returns their number:
// board moves by increasing from-square (the unpromoted form before the
// promoted one), then drops by kind and square. Move codes as everywhere:
// from-byte a square or a drop code (81 + kind for side 0, 96 + kind for
// side 1), to-byte the square plus 0x80 for a promotion.
//
// Legal means: the mover's king (when it has one) is not left attacked; pawns
// and lances promote on the last row and knights on the last two; a move may
// promote when its from- or to-square lies in the promotion zone; drops go on
// empty squares, not where the piece could never move again, and no pawn on a
// file already holding an unpromoted pawn of the side; kings are never
// captured. Mate by a pawn drop is not excluded: it is a search rule here.
int bruteForceMoves(int side, Move* out);

// Fills map (81 entries) as an attack map of every piece of the side found on
// the board: attacker count in bits 0..7, the OR of their kinds' control bits above.
void bruteForceAttacks(int side, uint64_t* map);

// True if the piece on square f attacks square x.
bool pieceAttacks(int f, int x);

// Square of the side's king found on the board, -1 if it has none.
int kingSquareOnBoard(int side);
