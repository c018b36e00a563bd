// The proof-number node searches: the attacker's OR node and the defender's
// AND node, calling each other under a proof-number threshold.
#pragma once

#include <cstdint>

#include "movegen/movegen.h"
#include "position/board.h"
#include "position/keys.h"
#include "report/report.h"
#include "search/tt.h"
#include "solver/state.h"

// Search the current position with the attacker (side 0) or the defender
// (side 1) to move under threshold th. pn and dn receive the node's numbers,
// hand its proof hand and marks; the result is the mate score of a proved
// node, else a depth estimate. The position is unchanged on return.
int16_t searchAttacker(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand);
int16_t searchDefender(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand);

// Deepest ply a node search expands: the path arrays hold kPathSize entries
// and a node writes its child's entries one and two plies further.
constexpr int kMaxSearchPly = 1990;

// Leaves a node unsolved without storing anything: a path too long for the
// path arrays, or moves that would not fit into Tree.
inline int16_t leaveUnsolved(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand) {
    pn = th;
    dn = 1;
    hand = capbit;
    return 0;
}

// The answers of a node's table look-up, other than a proof, that end the
// node without expanding it: a repetition of the current path, or numbers at
// or over the threshold. Returns true with the result set; counts a
// re-expansion otherwise.
inline bool tableEndsNode(int16_t th, int16_t& pn, int16_t& dn, int16_t& result) {
    if (g_cycle == 1) {
        pn = th;
        dn = 0;
        result = 1;
        return true;
    }
    if (pn >= th) {
        result = int16_t(score + 1);
        return true;
    }
    ReExp++;
    return false;
}

// Common entry of both node searches: the clock and the stop request, and the
// path-length guard. Returns true, with the outputs set, when the node must
// not be expanded.
inline bool nodeMustReturn(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand) {
    reportProgress(2);
    if (flag.stop) {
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
