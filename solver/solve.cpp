#include "solver/solve.h"

#include "movegen/movegen.h"
#include "position/keys.h"
#include "report/report.h"
#include "search/search.h"
#include "search/tt.h"
#include "solver/alternative.h"
#include "solver/lines.h"
#include "solver/state.h"

namespace {

int16_t solutionValue;  // mate score of the current solution

// Bounds of a refinement pass: its threshold may grow to twice the one that
// found the first proof, and it may expand MaxExp * Sdepth plus about 100000
// nodes. Tighter bounds often end refinement before a shorter mate is found.
constexpr int kRefinementThresholdFactor = 2;
constexpr int64_t kRefinementBaseBudget = 99999;

// Every piece has its mirror image on the mirrored square (hands are not compared).
bool isSymmetric() {
    for (int s = 0; s < 2; s++) {
        const int firstEntry = s == 0 && sougyoku == 0 ? 1 : 0;
        for (int i = firstEntry; i <= PieceCnt[s]; i++) {
            const int q = PieceList[s][i];
            const int mirror = q - 2 * colOf(q) + 8;
            if (board[mirror] != board[q] || color[mirror] != s) return false;
        }
    }
    return true;
}

int16_t rootSearch(int side, int16_t threshold, int16_t& pn, int16_t& dn) {
    uint64_t hand;
    muda_piece = 0;
    on_search = 1;
    const int16_t result = side == 0 ? searchAttacker(threshold, pn, dn, hand) : searchDefender(threshold, pn, dn, hand);
    on_search = 0;
    return result;
}

// The next threshold after an unsuccessful pass: pn + 1, and about a tenth more beyond 50.
inline int16_t nextThreshold(int pn) {
    const int grown = pn + 1 + (pn > 50 ? (pn - 50) / 10 : 0);
    return int16_t(grown < MaxSearchPN ? grown : MaxSearchPN);
}

}  // namespace

int16_t* solveTsume(int side, int mode, uint32_t limitMs) {
    my_tsumeLimitTime = limitMs;
    ReExp = 0;
    NodeExp = 0;
    SdepthBak = 0;
    flag.stop = 0;
    flag.lineWalk = 0;
    PV = 0;
    InHenbetsu = 0;
    rehash = 100;
    if (!initProblem()) {
        // No table memory: the search cannot run.
        solved = 0;
        PrVar[1] = -1;
        MaxSearchDepth = 0;
        return &PrVar[1];
    }
    uint64_t hand;
    int16_t v, p, d;
    const bool rootKnownMate = ttLookup(side, hand, v, p, d) && p == 0;
    if (global_is_new == 6) {
        global_mode = global_domi = 0;
        flag.afterMode6 = 1;
    } else {
        global_mode = global_domi = 1;
        flag.afterMode6 = 0;
    }
    global_is_new = uint8_t(mode);
    master = 0;
    if (mode == 6) {
        PrVar[1] = markReferenceSolution(mode, side);
        MaxSearchDepth = 0;
        return &PrVar[1];
    }
    TrPnt[1] = 0;
    symmetry = isSymmetric();
    Sdepth = 1;
    droppawnmate = 0;
    droppawnblack = 0;
    solved = 0;

    enum Step { SEARCH, GROW, GROW_CAP, PROOF, ACCEPT, FINISH, EXTRACT, REPORT } step = SEARCH;
    int16_t threshold = 1, pn = 1, dn = 1;
    bool confirmed = false;
    while (step != REPORT) {
        switch (step) {
        case SEARCH:
            solutionValue = rootSearch(side, threshold, pn, dn);
            if (flag.stop == 0 && pn == 0) {
                step = PROOF;
            } else if (InHenbetsu != 0 && (Sdepth >= MaxCheck || flag.stop == 2 || InHenbetsu > 99 ||
                                           NodeExp > int64_t(MaxExp) * Sdepth + kRefinementBaseBudget)) {
                step = ACCEPT;  // the refinement pass failed: the recorded solution stands
            } else {
                step = GROW;
            }
            break;
        case GROW:
            if (pn == 0 || (pn >= kInfinite && dn == 0)) {
                step = FINISH;
                break;
            }
            [[fallthrough]];
        case GROW_CAP:
            if (Sdepth >= MaxSearchPN || pn >= MaxSearchPN) {
                step = FINISH;
                break;
            }
            Sdepth = nextThreshold(pn);
            reportProgress(2);
            if (flag.stop != 0) {
                step = FINISH;
                break;
            }
            threshold = Sdepth;
            step = SEARCH;
            break;
        case PROOF: {
            solved = 1;
            if (InHenbetsu == 0) MaxCheck = uint16_t(kRefinementThresholdFactor * Sdepth + 1);
            // Consolidate the proof line until it stands.
            int passes = 0;
            for (;;) {
                const int changed = verifyProofLine(side, solutionValue, pn);
                if (pn != 0) {
                    NodeExp = 0;
                    break;
                }
                if (changed == 0) break;
                reportProgress(2);
                if (flag.stop == 1) {
                    pn = 1;
                    dn = 1;
                    break;
                }
                if (passes >= 1000) break;
                passes++;
            }
            if (InHenbetsu != 0 && (passes >= 1000 || pn != 0)) {
                step = ACCEPT;
            } else if (passes > 99 || (pn == 0 && rootKnownMate && Sdepth < 3 && SdepthBak == 0) ||
                       InHenbetsu > 99 || (global_mode == 0 && pn == 0)) {
                step = FINISH;
            } else if (pn != 0) {
                step = GROW;  // the proof line had a hole: search on
            } else {
                // Record the solution and refine: look for a mate at least 2 shorter.
                if (SdepthBak == 0) SdepthBak = Sdepth;
                const int changed = recordSolution(side);
                if (changed || InHenbetsu <= 1) {
                    InHenbetsu++;
                    confirmed = false;
                } else if (!confirmed) {
                    confirmed = true;
                } else {
                    solutionValue = replaySolution(side);
                    step = FINISH;
                    break;
                }
                NodeExp = 0;
                flag.depthLimit = 1;
                pn = 1;
                Sdepth = 1;
                step = GROW_CAP;
            }
            break;
        }
        case ACCEPT:
            solutionValue = replaySolution(side);
            pn = 0;
            MaxSearchDepth = kNoDepthLimit;
            step = EXTRACT;
            break;
        case FINISH:
            MaxSearchDepth = kNoDepthLimit;
            if (pn == 0) {
                step = EXTRACT;
            } else {
                reportProgress(4);
                step = REPORT;
            }
            break;
        case EXTRACT:
            extractSolution(side);
            step = REPORT;
            break;
        case REPORT:
            break;
        }
    }

    // A proof was found earlier in this call, but the search ended open
    // without a stop: the recorded solution is the answer, if there is one.
    const bool open = pn != 0 && dn != 0 && pn < MaxSearchPN && Sdepth < MaxSearchPN;
    if (flag.stop != 1 && open && SdepthBak != 0) {
        solutionValue = replaySolution(side);
        pn = 0;
        MaxSearchDepth = kNoDepthLimit;
        extractSolution(side);
    }
    if (global_mode == 0) reportAlternative(side, solutionValue, pn);
    if (flag.stop == 1) {
        PrVar[1] = -1;
        solved = 0;
    } else if (pn != 0 && (dn == 0 || pn >= MaxSearchPN || Sdepth >= MaxSearchPN)) {
        solved = 2;
        buildNoMateLine(side);
    } else if (pn == 0) {
        solved = 1;
    } else {
        PrVar[1] = -1;
        solved = 0;
    }
    MaxSearchDepth = 0;
    return &PrVar[1];
}
