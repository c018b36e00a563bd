// The root search as the solve entry drives it, without refinement or
// solution extraction: for the node search tests and benchmarks.
#pragma once

#include <cstring>
#include <string>

#include "position/keys.h"
#include "search/search.h"
#include "search/tt.h"
#include "solver/state.h"
#include "usi/position_command.h"

constexpr int16_t kThresholdCap = 32699;

// Empties both arrays of the table.
inline void clearTable() {
    for (TtEntry* t : ttable) std::memset(t, 0, sizeof(TtEntry) * size_t(ttblsize + uint64_t(rehash)));
}

// Sets up the SFEN and the solver state of a first search at the root:
// no depth limit, no refinement, proofs also stored under their proof hands.
inline void prepareRoot(const std::string& sfen) {
    positionCommand(("position sfen " + sfen).c_str());
    MaxSearchDepth = 0;  // initProblem then sets no limit and switches the depth limit off
    initProblem();       // derives the position state, GameCnt 0, GamePly 1
    TrPnt[1] = 0;
    flag.stop = 0;
    InHenbetsu = 0;
    muda_piece = 0;
    global_domi = 1;
    global_mode = 1;
    symmetry = 0;
}

struct RootResult {
    int16_t pn, dn, result;
    uint64_t hand;
    int passes;
};

// Searches the root with a threshold of 1, then pn + 1 plus a tenth of the
// pn above 50 after every unproved pass, until the root is proved, disproved,
// stopped, the threshold cap is reached or maxPasses passes have run.
inline RootResult searchRoot(int maxPasses = 300) {
    RootResult r{};
    int16_t th = 1;
    for (r.passes = 1;; r.passes++) {
        r.result = searchAttacker(th, r.pn, r.dn, r.hand);
        if (r.pn == 0 || (r.pn >= kInfinite && r.dn == 0) || flag.stop != 0) break;
        if (r.passes == maxPasses || th >= kThresholdCap || r.pn >= kThresholdCap) break;
        const int next = r.pn + 1 + (r.pn > 50 ? (r.pn - 50) / 10 : 0);
        th = int16_t(next < kThresholdCap ? next : kThresholdCap);
    }
    return r;
}
