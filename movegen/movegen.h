// Move generation: expands one search node into Tree. The attacker gets only
// checking moves, the defender only evasions; every candidate is tried with
// the light make, looked up in the table and given starting proof and
// disproof numbers and an order key, or folded into the node's running
// results when it already decides the node's bounds.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "position/keys.h"
#include "position/makemove.h"

// --- Generator state, set by generateMoves at the start of every call ---
extern int genSide;           // side to move at the node
extern int genOpp;            // genSide ^ 1
extern int genOwnKing;        // square of the moving side's king
extern int genOppKing;        // square of the other side's king
extern TreeEntry* genCursor;  // Tree entry being filled
extern int genCount;          // TrPnt entry of ply + 1, grows with every stored move
extern PnDn genPn, genDn;     // numbers of the candidate being evaluated
extern int16_t genOrder;      // order key of the candidate being evaluated
extern uint16_t simHint[2];   // mating moves of related positions while a simulation runs
extern uint8_t treeFull;      // set when a node's moves would run past the end of Tree
// Attacker node: 1 on the squares the attacker's sliders attack, 2 on those
// of its pieces whose move off the line uncovers a check.
extern uint8_t sliderReach[kSquares];
extern uint8_t ownKingChecked;         // attacker node with both kings: the attacker's king is in check
// 1 while a defender node only asks whether it has a legal evasion: the
// candidates are not evaluated, and the first legal one sets 2. 0 otherwise.
extern uint8_t genExistenceOnly;

// --- Node results left for the node searches (reset by the searches before generation) ---
extern PnDn g_pnbak;          // attacker: smallest pn among the checks folded in
extern PnDn g_dnbak;          // attacker: sum of the dn of the checks folded in
extern int16_t g_dependence;  // smallest pathDependence of the disproved children read from the table
extern uint8_t g_limitDependent;  // one of those disproofs rests on the refinement limit
extern uint16_t g_bstmv;      // best folded (attacker) or best proven (defender) move
extern int16_t score;         // defender: value of the best proven evasion; node searches: stored value
extern PnDn eneed;            // defender: sum of the stored evasions' pn (kPnInfinite: unprovable)
extern uint64_t gcap;         // defender: union of the proof hands of the proven evasions
extern int16_t droppawnmate;  // 1 when a child's entry carries MarkDropPawn
extern int16_t droppawnblack; // cleared by every candidate that passes the own-king test
extern uint8_t tumiagari;     // defender: stays 1 only when no legal evasion exists
extern uint64_t cphash;       // hand word of the last table look-up of an evaluator
extern uint16_t longestDefence;  // defender node: the longest defence of a known mate beyond the limit, tried first

// Expands the node at ply for the side; its moves end up in
// Tree[TrPnt[ply]] .. Tree[TrPnt[ply + 1] - 1].
void generateMoves(int side, int ply);
// True when the defender to move has a legal answer to the check. Evaluates
// no candidate (no table look-ups, no estimates) and stops at the first one:
// for nodes where only a mate right here would count.
bool hasLegalEvasion();
// Applies the drop rules for genSide and evaluates the drop if they pass.
int tryDrop(int kind, int sq);
// The drop rules for any side, without evaluating.
int isDropLegal(int kind, int side, int sq);
// Tries every candidate check of the attacker's piece on the square.
void genPieceChecks(int sq);

// Defender candidates; generateEvasions is the defender branch of
// generateMoves for the check class (0 double, 1 line, 2 contact).
void generateEvasions(int checkClass);
void genCapturesOfChecker(int sq);
void genLineMoves(int sq);
void genKingMoves();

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
extern CheckEstimate checkEstimates[kEstimateMask + 1];      // by the position after a check and its square
extern EvasionEstimate evasionEstimates[kEstimateMask + 1];  // by the position after an evasion
// Empties both tables of estimates.
void clearEstimates();

// The key of the current position with its attacker's hand and an extra square.
inline uint64_t estimateKey(int square) {
    return (hashkey << 32 | (hashbd & 0xFFFFFFFF)) ^ capbit * 0xC2B2AE3D27D4EB4F ^ uint64_t(square + 1) * 0x9E3779B97F4A7C15;
}

// Added to the proof-number estimate of a child whose known mates all exceed
// the refinement limit.
constexpr PnDn kBeyondLimitPn = 4;

// False, with treeFull set, when Tree has no room for another candidate.
inline bool treeHasRoom() {
    if (genCursor < Tree + kTreeSize) return true;
    treeFull = 1;
    return false;
}

// Writes the candidate's move into the entry at genCursor and makes it with the light make.
inline void tryCandidate(int f, int t, int16_t& capturedKind, int16_t& capturedSide) {
    genCursor->from = uint8_t(f);
    genCursor->to = uint8_t(t);
    genCursor->reply = 0;
    doMoveLight(genSide, f, t, capturedKind, capturedSide);
}

// Writes the numbers of the candidate at genCursor and keeps it in Tree.
inline int keepCandidate(int16_t value, PnDn pn, PnDn dn, int16_t order) {
    genCursor->score = value;
    genCursor->pn = pn;
    genCursor->dn = dn;
    genCursor->order = order;
    genCursor++;
    genCount++;
    return 1;
}

// Evaluators: 1 if the move was stored (defender: or the node is already unprovable).
int tryAttackerMove(int fromByte, int toByte);
void prepareSimulationHints();
int tryDefenderMove(int fromByte, int toByte);

// Defence comparison among mated defences.
int isLongerDefence(const TreeEntry& e, uint16_t bestMove, int16_t bestScore, uint64_t handWord);
int defencePreferred(const TreeEntry& e, uint16_t otherMove);
