// Transposition table with hand dominance.
//
// Implementation details
// ----------------------
// Two arrays of TtEntry: ttable[0] for positions with the attacker to move
// (OR nodes), ttable[1] for the defender to move (AND nodes). A position's home
// slot is hashkey % ttblsize; every probe examines the window home ..
// home + rehash (101 slots) and stops at the first empty slot. ttblsize is the
// array length minus rehash, so a window never runs off the array end.
//
// A slot is identified by its key (hashbd, or the path key hashbd2 for path
// entries) and qualified by the attacker's hand (the HandCode in bits 0..24 of
// handWord). Bits 25..31 hold the marks below; bits 32..63 stay 0.
//
//   key       8 bytes   board key or path key
//   handWord  8 bytes   HandCode | marks
//   move      2 bytes   best move of the side to move, 0 for none
//   pn, dn    2+2 bytes proof and disproof numbers, 32700 = infinite
//   value     2 bytes   proof: mate score minus GameCnt; else the depth estimate
//
// A slot without MarkUsed is empty; once written a slot is only overwritten.
//
// Hand dominance: a proof made with hand Hs proves the same board for every
// hand that holds at least Hs (each unary field a superset, at least as many
// pawns), two mate-score points dearer per extra piece; a disproof made with
// Hs disproves every hand that holds at most Hs. Hands that are incomparable
// never meet. The comparisons are one numeric compare plus a subset test on
// bits 0..19, so dominance costs no more than an exact match.
//
// Proofs are protected: a store that is not a proof does not overwrite a proof
// of the same position and hand, unless a line walk asks for it (the
// line-walk switch) or it carries MarkSolutionPath. Replacement, when the
// whole window is in use, takes the cheapest slot: open entries by pn, proofs
// at value + 1000, and on-path, pawn-drop and forced-disproof entries dearer
// still.
#pragma once

#include <cstddef>
#include <cstdint>

#include "position/board.h"

struct TtEntry {
    uint64_t key;
    uint64_t handWord;
    uint16_t move;
    int16_t pn;
    int16_t dn;
    int16_t value;
};
static_assert(sizeof(TtEntry) == 24);
static_assert(offsetof(TtEntry, handWord) == 8 && offsetof(TtEntry, move) == 16 && offsetof(TtEntry, value) == 22);

constexpr uint64_t MarkOnPath = 0x80000000;          // position is on the current search path
constexpr uint64_t MarkUsed = 0x40000000;            // slot in use
constexpr uint64_t MarkSolutionPath = 0x20000000;    // entry of the recorded solution line
constexpr uint64_t MarkDropPawn = 0x10000000;        // result depends on the pawn-drop mate rule
constexpr uint64_t MarkRefinement = 0x8000000;       // non-proof written during refinement
constexpr uint64_t MarkFutile = 0x4000000;           // proof shows the preceding interposition futile
constexpr uint64_t MarkForcedDisproof = 0x2000000;   // read the position as not mating

constexpr int16_t kInfinite = 32700;

// Mate score: kPlyScore points per ply from the root to the mated position,
// minus kPieceScore per piece left in the attacker's hand there. The defender
// maximises it, the attacker minimises it. A ply outweighs every difference in
// pieces (a hand holds at most 38, and two mates of one position differ by two
// plies or more), so the attacker's shortest mate and the defender's longest
// resistance always decide, and the pieces left only break ties between lines
// of equal length.
constexpr int kPlyScore = 20;
constexpr int kPieceScore = 1;
constexpr int16_t kNoDepthLimit = 30000;  // MaxSearchDepth when no mate-score limit applies
constexpr int16_t kDominantScore = -600 * kPlyScore;  // proof through a dominated position of the path

inline constexpr int mateScore(int plies, int pieces) { return kPlyScore * plies - kPieceScore * pieces; }

extern TtEntry* ttable[2];  // [side to move]; null while not allocated
extern uint64_t ttblsize;   // requested slot count before allocation, the home-slot modulus after
extern int16_t rehash;      // extent of the probe window (100)

extern uint8_t g_cycle;     // last look-up met an on-path entry of this board with the same or a larger hand
extern uint8_t dominant;    // last look-up met an on-path entry of this board with a smaller hand
extern uint16_t PV;         // best move of the entry that decided the last look-up

constexpr uint64_t kMegabyte = uint64_t(1) << 20;
constexpr int64_t kMaxHashMegabytes = 4000;  // largest table USI_Hash can ask for
constexpr uint64_t kAllocatorReserve = 64;   // bytes of each array's share left to the C library's own header

// Slot count of each array for a table of mb megabytes (USI_Hash): each array
// takes half of mb x 2^20 bytes less the reserve, so that with the C library's
// header and its rounding to whole pages both together take at most mb
// megabytes. Above the cap, and for a negative value read as unsigned, the
// cap; 0 stays 0, which the allocation raises to its smallest table.
constexpr uint64_t slotsForMegabytes(int64_t mb) {
    const uint64_t m = uint64_t(mb) > uint64_t(kMaxHashMegabytes) ? uint64_t(kMaxHashMegabytes) : uint64_t(mb);
    return m == 0 ? 0 : (m * kMegabyte / 2 - kAllocatorReserve) / sizeof(TtEntry);
}

// Allocation seam: obtains zero-filled memory (calloc by default); tests
// replace it to simulate failures. Memory is released with free.
extern void* (*tableAllocator)(size_t count, size_t size);

// Allocates both arrays at the requested size or the largest that fits and
// prints the size line. Returns false, leaving both arrays missing, when no
// usable size can be obtained.
bool allocTables();
// Frees both arrays and sets ttblsize back to the given request.
void releaseTables(uint64_t request);

// Looks up the current position for the side to move: 1 if the window held a
// usable entry. handWord receives the hand the answer holds for (with marks).
int ttLookup(int side, uint64_t& handWord, int16_t& value, int16_t& pn, int16_t& dn);
// The general store. Returns 1 if an entry was written.
int ttStore(int side, uint64_t a, int16_t value, int16_t pn, int16_t dn, uint16_t move);
// The store that ends every node search.
int ttStoreResult(int side, uint64_t a, int16_t value, int16_t pn, int16_t dn, uint16_t move);
// kPieceScore for every piece that hand a holds beyond hand b; 0 unless a holds b.
int16_t handExcess(uint64_t a, uint64_t b);
