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

// [0] side 0's attacks at a defender node being expanded; [1] side 0's
// attacks after a trial move around the defender's king (computeAttacksNear,
// with x-ray behind the king in the attacker's evaluation). Written by move
// generation; side 1's attacks, which a trial move needs on one square only,
// come from the point queries.
extern thread_local constinit AttackMap attackMaps[2];

extern thread_local constinit uint8_t do_atak;       // when 1, computeAttacks for side 0 analyses the check on side 1's king
extern thread_local constinit uint8_t mv_sq[kSquares];  // sliding checkers and the squares between them and side 1's king
extern thread_local constinit int16_t check_piece;   // square of a non-sliding checker (caller sets -1 first)
extern thread_local constinit uint8_t cp_atak;       // when 1, computeAttacks records the pieces that attack check_piece
extern thread_local constinit uint8_t CpList[kSquares];  // 1 on every piece of the side that attacks check_piece

// Fills map with every attack of the side (its king only when it has one).
void computeAttacks(int side, AttackMap map);
// As computeAttacks, plus one attack behind the opponent's king on every
// checking ray, and marks the opponent pieces pinned directly in front of it.
void computeAttacksXray(int side, AttackMap map);
// As computeAttacks, leaving out the pieces marked by the last computeAttacksXray.
void computeAttacksUnpinned(int side, AttackMap map);
// As computeAttacksXray (xray true) or computeAttacks, but right only on the
// square centre, the squares next to it and the square extra; the other
// entries are left stale, and neither the check analysis nor the pins are made.
// What a trial move asks about the king's surroundings costs no full map.
void computeAttacksNear(int side, AttackMap map, int centre, int extra, bool xray);

// Point queries: what one square's entry of a map would hold, found without
// filling a map. They read the piece lists, so the position must be set up
// (as it is throughout a search).
//   attackEntry: as in computeAttacks (without the check analysis).
//   unpinnedAttackEntry: side 1's entry as in computeAttacksUnpinned, with the
//   pins that computeAttacksXray of side 0 would mark on the current board.
uint64_t attackEntry(int sq, int side);
uint64_t unpinnedAttackEntry(int sq);
// Sets CpList to 1 on every piece of the side that attacks the square, 0 elsewhere.
void markAttackersOf(int sq, int side);

// Returns 1 if any piece of the side attacks the square; reads the board only.
int isAttacked(int sq, int side);
// Returns 1 if the side's move from fromByte to toSquare, already on the
// board, leaves the king on kingSquare attacked, the king not having been
// attacked before it: the piece that moved attacks it, or the from-square
// opened a line onto it.
int givesCheck(int kingSquare, int side, int fromByte, int toSquare);
// Returns 1 if a piece of the side and kind, moved from fromByte to toSquare
// (not yet made: fromByte's square counts as empty), would itself attack the
// king on kingSquare. Lines it would open are not looked at.
int wouldAttack(int kingSquare, int side, int kind, int fromByte, int toSquare);
// Returns 1 if the first piece met walking from sq through square g (on one
// line with sq) is the side's and attacks sq along that line; 0 when the two
// squares are not on one line.
int attackedThrough(int sq, int g, int side);
// Sets marks to 1 on every square that a lance, bishop, rook, promoted
// bishop or promoted rook of the side attacks (with any of its moves), 0 elsewhere.
void markSliderAttacks(int side, uint8_t* marks);
// Sets marks to 2 on every piece of the side that stands first on a line from
// the king with one of the side's sliders right behind it on that line:
// moving it off the line uncovers an attack on the king. These squares are
// marked 1 by markSliderAttacks already.
void markDiscoverers(int king, int side, uint8_t* marks);
// Returns 0 if a piece of the kind may not stand unpromoted on the square.
int mayStayUnpromoted(int side, int sq, int kind);
