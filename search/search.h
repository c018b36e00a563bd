// The proof-number node searches: the attacker's OR node and the defender's
// AND node, calling each other under a proof-number threshold.
#pragma once

#include <cstdint>

#include "search/expand.h"
#include "movegen/movegen.h"
#include "position/board.h"
#include "position/keys.h"
#include "search/monitor.h"
#include "search/tt.h"
#include "search/state.h"

// Search the current position with the attacker (side 0) or the defender
// (side 1) to move, depth-first, until it is proved or disproved or its
// proof number reaches th or its disproof number thDn (depth-first
// proof-number search, Nagai 2002). pn and dn receive the node's numbers,
// hand its proof hand and marks, pathDependence what a disproof rests on;
// the result is the mate score of a proved node, else a depth estimate. The
// position is unchanged on return.
int16_t searchAttacker(PnDn th, PnDn thDn, PnDn& pn, PnDn& dn, uint64_t& hand);
int16_t searchDefender(PnDn th, PnDn thDn, PnDn& pn, PnDn& dn, uint64_t& hand);

// Right after an interposition drop on x, the attacker to move: the mate
// score of a mate within the mate score given (from the root, as
// MaxSearchDepth) that starts with a capture on x, found by a search under
// that limit with its moves in Tree from freeEntry on; 0 if there is none.
// The mate is stored as this position's proof.
int captureMatesWithin(int limitScore, int x, int freeEntry);
// The defender to move with no defence but drops: the drop m is futile, its
// capture mating at once or leaving only such drops (searched with its moves
// in Tree from freeEntry on).
bool dropOnlyDelaysMate(uint16_t m, int freeEntry);
// For the line walks, after the defender's generation (its moves in Tree up
// to freeEntry): g_bstmv and score take the drop g_dropMove when it counts,
// weighed as the node search weighs it.
void takeDropIfItCounts(int freeEntry);

// More than the interposition drops of one check (7 squares, 7 kinds).
constexpr int kMaxInterpositionDrops = 64;

static_assert(kMaxSearchPly < kPathSize - 10, "the path arrays hold every node a search expands");

// Most pieces the attacker can hold at a mate: every piece but the kings.
constexpr int kMaxHandPieces = 38;

// The mate-score limit of the searches: MaxSearchDepth and depthLimitOn.
struct SearchLimit {
    int16_t depth;
    uint8_t applies;
};
constexpr SearchLimit kNoSearchLimit{kNoDepthLimit, 0};

// Puts the limit in force and returns the one it replaces, to be put back.
inline SearchLimit swapSearchLimit(SearchLimit next) {
    const SearchLimit previous{MaxSearchDepth, depthLimitOn};
    MaxSearchDepth = next.depth;
    depthLimitOn = next.applies;
    return previous;
}

// While a mate-score limit applies (refinement), no mate within the limit
// can start here if even a mate after the given number of further plies, with
// every piece in the attacker's hand, would exceed it.
inline bool beyondLimit(int plies) {
    return depthLimitOn == 1 && kPlyScore * (GameCnt + plies) - kPieceScore * kMaxHandPieces > MaxSearchDepth;
}

// A node that cannot reach a mate within the limit: disproved for this budget.
inline int16_t disprovedByLimit(PnDn& pn, PnDn& dn, uint64_t& hand) {
    pn = kPnInfinite;
    dn = 0;
    hand = capbit;
    pathDependence = kNoDependence;
    limitDependent = 1;
    return 0;
}

// The threshold a chosen child gets from the second-best sibling's number:
// a quarter more than it (on the main thread), not just one more, so that the search does not
// keep switching between two children that grow by one at a time (the
// "1 + epsilon" trick, Pawlewicz and Lew 2007).
inline PnDn siblingThreshold(PnDn second, PnDn th) {
    if (second >= kPnMax) return th;
    const PnDn t = second < 1 ? 1 : second + second / siblingDivisor + 1;
    return t < th ? t : th;
}

// The numbers an unsolved node keeps: no more than the thresholds it was
// searched with. A node returns once a number reaches its threshold; a value
// far beyond it comes from a child's stored number, and stored numbers feed
// back through transpositions and repeated positions off the current path,
// so without the clamp they grow without bound (the over-estimation of
// proof numbers in graphs with cycles).
inline void clampUnsolved(PnDn th, PnDn thDn, PnDn& pn, PnDn& dn) {
    if (pn < kPnInfinite && pn > th) pn = th > 1 ? th : 1;
    if (dn != 0 && dn < kPnInfinite && dn > thDn) dn = thDn > 1 ? thDn : 1;
}

// Leaves a node unsolved without storing anything: a path too long for the
// path arrays, or moves that would not fit into Tree.
inline int16_t leaveUnsolved(PnDn th, PnDn& pn, PnDn& dn, uint64_t& hand) {
    pn = th >= kPnMax ? kPnInfinite : th;  // out of reach, but not disproved (dn stays 1)
    dn = 1;
    hand = capbit;
    return 0;
}

// The answers of a node's table look-up, other than a proof, that end the
// node without expanding it: a disproof (a repetition of the current path
// among them), or numbers at or over a threshold. Returns true with the
// result set; counts a re-expansion otherwise.
inline bool tableEndsNode(PnDn th, PnDn thDn, PnDn& pn, PnDn& dn, int16_t& result) {
    if (dn == 0 || g_cycle == 1) {
        pn = kPnInfinite;
        dn = 0;
        result = int16_t(score + 1);
        return true;
    }
    if (reached(pn, th) || reached(dn, thDn)) {
        result = int16_t(score + 1);
        return true;
    }
    ReExp++;
    return false;
}

// Common entry of both node searches: the clock and the stop request, and the
// path-length guard. Returns true, with the outputs set, when the node must
// not be expanded.
inline bool nodeMustReturn(PnDn th, PnDn& pn, PnDn& dn, uint64_t& hand) {
    pathDependence = kNoDependence;
    limitDependent = 0;
    pollMonitor();
    if (expansionLimit != 0 && NodeExp >= expansionLimit && stopCause == kRunOn) stopCause = kBudgetSpent;
    if (ownSearchLimit != 0 && NodeExp >= ownSearchLimit && stopCause == kRunOn) stopCause = kOwnSearchSpent;
    if (stopCause) {
        pn = dn = 1;
        hand = capbit;
        return true;
    }
    if (GamePly > kMaxSearchPly) {
        leaveUnsolved(th, pn, dn, hand);
        return true;
    }
    return false;
}
