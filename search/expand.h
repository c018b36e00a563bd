// Node expansion: the generator's candidates, each looked up in the table and
// given starting proof and disproof numbers and an order key, or folded into
// the node's running results when it already decides the node's bounds.
#pragma once

#include <cstdint>

#include "position/board.h"

// --- The candidate being evaluated ---
extern thread_local constinit PnDn genPn, genDn;     // its numbers
extern thread_local constinit int16_t genOrder;      // its order key
extern thread_local constinit uint16_t simHint[2];   // mating moves of related positions while a simulation runs

// --- Node results left for the node searches (reset by the searches before generation) ---
extern thread_local constinit PnDn g_pnbak;          // attacker: smallest pn among the checks folded in
extern thread_local constinit PnDn g_dnbak;          // attacker: sum of the dn of the checks folded in
extern thread_local constinit int16_t g_dependence;  // smallest pathDependence of the disproved children read from the table
extern thread_local constinit uint8_t g_limitDependent;  // one of those disproofs rests on the refinement limit
extern thread_local constinit uint16_t g_bstmv;      // best folded (attacker) or best proven (defender) move
extern thread_local constinit int16_t g_score;       // attacker: value of the best folded check
extern thread_local constinit int16_t score;         // defender: value of the best proven evasion; node searches: stored value
extern thread_local constinit uint16_t g_dropMove;   // defender: the longest proven interposition drop, 0 if none (not in g_bstmv)
extern thread_local constinit int16_t g_dropScore;   // defender: its value
extern thread_local constinit uint8_t g_dropCaptured;  // defender: that drop's proof starts with its capture
extern thread_local constinit PnDn eneed;            // defender: sum of the stored evasions' pn (kPnInfinite: unprovable)
extern thread_local constinit uint64_t gcap;         // defender: union of the proof hands of the proven evasions
extern thread_local constinit int16_t droppawnmate;  // 1 when a child's entry carries MarkDropPawn
extern thread_local constinit uint64_t cphash;       // hand word of the last table look-up of an evaluator
extern thread_local constinit uint16_t longestDefence;  // defender node: the longest defence of a known mate beyond the limit, tried first

// Expands the node at ply for the side; its moves end up in
// Tree[TrPnt[ply]] .. Tree[TrPnt[ply + 1] - 1].
void generateMoves(int side, int ply);
// One candidate of the attacker (a check) or of the defender (an evasion),
// through the generator's rules and the evaluation: 1 if it was kept (for
// an evasion also when the node is already unprovable). generateMoves sets
// up the node first.
int tryAttackerMove(int fromByte, int toByte);
int tryDefenderMove(int fromByte, int toByte);
// The mating moves that related proofs suggest inside a futile-interposition
// simulation (simHint): the proof of this position, if any, and that of the
// position before the capture without the captured piece.
void prepareSimulationHints();
// True when the defender to move has a legal answer to the check other than
// a drop. Evaluates no candidate (no table look-ups, no estimates) and stops
// at the first one: for nodes where only a mate right here would count.
bool hasBoardEvasion();

// --- Estimates kept by position ---
// The estimates that the evaluators compute from the attack maps depend on
// the position alone (and, for a check, on its square), and the same
// positions come back: a node searched again evaluates its candidates again,
// and other orders of moves meet the same children. Three checks in ten and
// one evasion in five evaluated are found here (nmv-024). Each table is
// direct-mapped by a 64-bit key of the position; an entry whose key differs
// is computed and overwritten. Tables of 4096 entries (64 KB each) were
// faster than larger ones, which find a tenth more but crowd the cache.
constexpr int kEstimateBits = 12;
constexpr uint64_t kEstimateMask = (uint64_t(1) << kEstimateBits) - 1;
struct CheckEstimate {
    uint64_t key;
    uint16_t guards;  // the defender's unpinned guards of the check square, bits 0..8 of the attack entry
    uint8_t backed;   // the attacker also attacks the check square
    uint8_t pn;       // the proof-number estimate of the defender's room
};
struct EvasionEstimate {
    uint64_t key;
    PnDn dn;  // disproofEstimate of the position after the evasion
};
extern thread_local constinit CheckEstimate checkEstimates[kEstimateMask + 1];      // by the position after a check and its square
extern thread_local constinit EvasionEstimate evasionEstimates[kEstimateMask + 1];  // by the position after an evasion
// Empties both tables of estimates.
void clearEstimates();

// Added to the proof-number estimate of a child whose known mates all exceed
// the refinement limit.
constexpr PnDn kBeyondLimitPn = 4;
