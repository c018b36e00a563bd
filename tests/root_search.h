// The root search as the solve entry drives it, without refinement or
// solution extraction: for the node search tests and benchmarks.
#pragma once

#include <cstring>
#include <string>

#include "position/keys.h"
#include "search/search.h"
#include "search/tt.h"
#include "solver/problem.h"
#include "search/state.h"
#include "solver/state.h"
#include "usi/position_command.h"


// Sets up the SFEN and the solver state of a first search at the root:
// no depth limit, no refinement, proofs also stored under their proof hands.
inline void prepareRoot(const std::string& sfen) {
    positionCommand(("position sfen " + sfen).c_str());
    MaxSearchDepth = 0;  // initProblem then sets no limit and switches the depth limit off
    initProblem();       // derives the position state, GameCnt 0, GamePly 1
    TrPnt[1] = 0;
    stopCause = 0;
    InHenbetsu = 0;
    muda_piece = 0;
    global_domi = 1;
    global_mode = 1;
    symmetry = 0;
}

struct RootResult {
    PnDn pn, dn;
    int16_t result;
    uint64_t hand;
};

// Searches the root once with no thresholds, as the solve entry's first
// search does: it ends proved, disproved or stopped.
inline RootResult searchRoot() {
    RootResult r{};
    r.result = searchAttacker(kPnMax, kPnMax, r.pn, r.dn, r.hand);
    return r;
}
