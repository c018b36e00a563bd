// Random keys, the incremental position keys and per-problem initialisation.
#pragma once

#include <bit>
#include <cstdint>

#include "position/board.h"

// Random keys per side, kind, square: [.][.][.][0] index key, [1] verification
// key, each a 32-bit value. Filled once per process with the fixed seed 1.
extern uint64_t hashcode[2][KIND_NB][kSquares][2];
// Fills hashcode unless it is filled already.
void ensureKeys();

extern thread_local constinit uint64_t hashkey;  // XOR of the index keys of all pieces: selects the table slot
extern thread_local constinit uint64_t hashbd;   // XOR of the verification keys of all pieces: the board key
extern thread_local constinit uint64_t hashbd2;  // path key: the board key at the root, then changed by every move
// Sequence key: the board key at the root, then changed by every move with a
// term mixed with its ply, so that two orders of the same moves differ (the
// path key's terms do not depend on the ply but for drops).
extern thread_local constinit uint64_t hashseq;
extern thread_local constinit uint64_t capbit;   // HandCode of side 0's hand, kept by make/unmake

// Linear congruential generator behind the keys (state starts at 1).
uint16_t random16();
void seedRandom(uint32_t seed);

// A packed hand with one more or one fewer piece of a hand kind; a full or
// empty unary field stays as it is. A unary field fills from its lowest bit:
// a piece more sets the lowest clear bit, a piece fewer clears the highest set one.
inline HandCode handAdd(HandCode hand, int kind) {
    if (kind == PAWN) return hand + kPawnUnit;
    const uint64_t clear = ~hand & capture[kind];
    return hand | (clear & (0 - clear));
}
inline HandCode handRemove(HandCode hand, int kind) {
    if (kind == PAWN) return hand - kPawnUnit;
    return hand & ~std::bit_floor(hand & capture[kind]);
}

// Puts a piece of the side and kind on the square into the board keys, or
// takes it out again (the same toggle).
inline void hashToggle(int side, int kind, int sq) {
    hashkey ^= hashcode[side][kind][sq][0];
    hashbd ^= hashcode[side][kind][sq][1];
}
// One piece of the kind more or fewer in the side's hand; only side 0's hand is kept (capbit).
inline void hashHandAdd(int side, int kind) {
    if (side == 0) capbit = handAdd(capbit, kind);
}
inline void hashHandRemove(int side, int kind) {
    if (side == 0) capbit = handRemove(capbit, kind);
}

// Moves one piece of the side and kind in the keys. from and to are squares
// 0..80, hand places (drop codes 81 and above) or negative for no place.
void hashMovePiece(int side, int kind, int from, int to);
// Applies one move to hashbd2 and hashseq; kind is what stands on the to-square after it.
void hashPath(int side, int kind, int from, int to);

// Derives piece lists, pawn counts, keys, capbit and sougyoku from board, color and Captured.
void setupPosition();
