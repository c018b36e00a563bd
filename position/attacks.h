// Attack maps and point tests of the current position.
//
// An AttackMap entry counts in bits 0..7 the pieces attacking the square and
// holds in bits 8..21 the OR of their kinds' control bits, so (e & 0xFE) != 0
// means attacked twice or more and (e & 0x1FF) == 0x101 attacked by the king
// alone.
#pragma once

#include <cstdint>

#include "position/board.h"

using AttackMap = uint64_t[kSquares];

// [0] side 0 and [1] side 1 at the node being expanded; [2] side 0 after a
// trial move (with x-ray behind the king); [3] side 1 without pinned pieces
// after a trial move. Written by move generation.
extern AttackMap attackMaps[4];

extern uint8_t do_atak;       // when 1, computeAttacks for side 0 analyses the check on side 1's king
extern uint8_t mv_sq[kSquares];  // sliding checkers and the squares between them and side 1's king
extern int16_t check_piece;   // square of a non-sliding checker (caller sets -1 first)
extern uint8_t cp_atak;       // when 1, computeAttacks records the pieces that attack check_piece
extern uint8_t CpList[kSquares];  // 1 on every piece of the side that attacks check_piece

// Fills map with every attack of the side (its king only when it has one).
void computeAttacks(int side, AttackMap map);
// As computeAttacks, plus one attack behind the opponent's king on every
// checking ray, and marks the opponent pieces pinned directly in front of it.
void computeAttacksXray(int side, AttackMap map);
// As computeAttacks, leaving out the pieces marked by the last computeAttacksXray.
void computeAttacksUnpinned(int side, AttackMap map);

// Returns 1 if any piece of the side attacks the square.
int isAttacked(int sq, int side);
// Returns 1 if the side's move from fromByte to toSquare, already on the
// board, leaves the king on kingSquare attacked; mapBefore is the side's map
// from before the move.
int givesCheck(int kingSquare, int side, int fromByte, int toSquare, const AttackMap mapBefore);
// Returns 0 if a piece of the kind may not stand unpromoted on the square.
int mayStayUnpromoted(int side, int sq, int kind);
