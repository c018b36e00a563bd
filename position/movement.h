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

// --- Geometry behind the tables ---

// 11-column board with a border: square (row, col) sits at 23 + 11 * row + col,
// every other slot is off the board (-1). Walks in one direction step through it.
constexpr int kMailboxSize = 143;
constexpr int kMailboxOrigin = 23;
inline constexpr int mailboxOf(int sq) { return kMailboxOrigin + 11 * rowOf(sq) + colOf(sq); }
inline constexpr auto kMailbox = [] {
    struct { int8_t v[kMailboxSize]; } m{};
    for (int i = 0; i < kMailboxSize; i++) m.v[i] = -1;
    for (int sq = 0; sq < kSquares; sq++) m.v[mailboxOf(sq)] = int8_t(sq);
    return m;
}();
static_assert(kMailbox.v[23] == 0 && kMailbox.v[119] == 80);

// Mailbox offsets per movement type (0 = empty slot), in walk order. Side 0
// moves towards higher rows (+11).
inline constexpr int8_t kOffsets[kMoveTypes][8] = {
    {11},                                   // side-0 pawn
    {11},                                   // side-0 lance
    {21, 23},                               // side-0 knight
    {10, 11, 12, -12, -10},                 // side-0 silver
    {10, 11, 12, -1, 1, -11},               // side-0 gold
    {10, 12, -12, -10},                     // bishop
    {11, -1, 1, -11},                       // rook
    {10, 11, 12, -1, 1, -12, -11, -10},     // promoted bishop
    {10, 11, 12, -1, 1, -12, -11, -10},     // promoted rook
    {10, 11, 12, -1, 1, -12, -11, -10},     // king
    {-11},                                  // side-1 pawn
    {-11},                                  // side-1 lance
    {-21, -23},                             // side-1 knight
    {-10, -11, -12, 12, 10},                // side-1 silver
    {-10, -11, -12, 1, -1, 11},             // side-1 gold
};
inline constexpr int kRange[kMoveTypes] = {1, 8, 1, 1, 1, 8, 8, 8, 8, 1, 1, 8, 1, 1, 1};

inline constexpr bool isDiagonal(int offset) { return offset == 10 || offset == 12 || offset == -10 || offset == -12; }

// Range of one direction of a type, with the one-step cut of the promoted
// bishop (orthogonal steps) and the promoted rook (diagonal steps).
inline constexpr int directionRange(int type, int offset) {
    if (type == 7 && !isDiagonal(offset)) return 1;
    if (type == 8 && isDiagonal(offset)) return 1;
    return kRange[type];
}

// The eight directions as mailbox offsets; direction 7 - d is the opposite of d.
inline constexpr int8_t kDirOffset[8] = {10, 11, 12, -1, 1, -12, -11, -10};

// Per movement type, bit d set when the type attacks the square one step in
// direction d (stepDirs: every piece's first step, knights none) or slides on
// beyond it (slideDirs).
inline constexpr auto kDirTables = [] {
    struct { uint8_t step[kMoveTypes], slide[kMoveTypes]; } d{};
    for (int t = 0; t < kMoveTypes; t++)
        for (int i = 0; i < 8; i++)
            for (int k = 0; k < 8; k++)
                if (kOffsets[t][i] != 0 && kOffsets[t][i] == kDirOffset[k]) {
                    d.step[t] |= uint8_t(1 << k);
                    if (directionRange(t, kOffsets[t][i]) > 1) d.slide[t] |= uint8_t(1 << k);
                }
    return d;
}();
inline constexpr const uint8_t* stepDirs = kDirTables.step;
inline constexpr const uint8_t* slideDirs = kDirTables.slide;
static_assert(stepDirs[9] == 0xFF && slideDirs[9] == 0 && stepDirs[2] == 0 && slideDirs[1] == 0x02);
static_assert(slideDirs[7] == 0xA5 && slideDirs[8] == 0x5A);

// Movement type of a king (either side): its one step in every direction.
constexpr int kKingType = 9;
static_assert(stepDirs[kKingType] == 0xFF);

extern uint8_t nextpos[kMoveTypes][kSquares][kSquares];  // chain through all rays (built once)
extern uint8_t nextdir[kMoveTypes][kSquares][kSquares];  // jump to the next ray (built once)

// Fills nextpos and nextdir for every movement type.
void buildMovementTables();
// Builds the tables unless they are built already.
void ensureMovementTables();
