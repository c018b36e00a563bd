#include "solver/solve.h"

#include <algorithm>

#include "position/keys.h"
#include "search/monitor.h"
#include "search/search.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "solver/alternative.h"
#include "solver/lines.h"
#include "solver/problem.h"
#include "solver/state.h"

namespace {

int16_t solutionValue;  // mate score of the current solution

// Consolidation passes of one proof line before it is taken as it stands.
constexpr int kMaxConsolidationPasses = 1000;
// Searches of the root that may each leave a proof line with a hole that
// the line walk cannot close, before the solve gives up.
constexpr int kMaxProofRepairs = 8;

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

// Walks the proof line from the position after the line's first base moves
// until it stands, every position on it stored with its exact value and the
// defender's longest reply, and records it in PrSol; returns the number of
// moves of the whole line. pn becomes non-zero when the line has a hole
// that the walk could not close. The walks see every proof, whatever the
// limit of the search that found it: the simulation of a futile
// interposition deeper down had no limit.
int consolidate(int base, PnDn& pn) {
    const SearchLimit limit = swapSearchLimit(kNoSearchLimit);
    for (int passes = 0; passes < kMaxConsolidationPasses; passes++) {
        const int changed = verifyProofLine(base, solutionValue, pn);
        if (pn != 0 || changed == 0) break;
        pollMonitor();
        if (stopCause) break;
    }
    // A line whose consolidation was stopped may not show the longest
    // defences yet: it is not recorded.
    const int n = pn == 0 && global_mode != 0 && !stopCause ? recordSolution(base) : 0;
    swapSearchLimit(limit);
    return n;
}

// More than the legal moves of a king's side in check.
constexpr int kMaxDefences = 600;

enum class Limited { Mate, NoMate, Stopped };

// A search from the position after the line's first `made` moves (made, the
// attacker to move) for a mate that ends within `plies` plies from the root;
// hand gets the proof's hand and marks.
Limited mateWithin(int made, int plies, uint64_t& hand) {
    const SearchLimit limit = swapSearchLimit({int16_t(mateScore(plies, 0)), 1});
    TrPnt[made + 1] = int16_t(made + 1);
    PnDn pn = 1, dn = 1;
    searchRoot(pn, dn, hand);
    swapSearchLimit(limit);
    if (stopCause) return Limited::Stopped;
    return pn == 0 ? Limited::Mate : dn == 0 ? Limited::NoMate : Limited::Stopped;
}

// After a defence made as move k: an interposition drop whose mate within
// the given plies starts with its capture.
bool capturedWithin(int k, int plies, uint16_t drop) {
    uint64_t hand = 0;
    if (!isDropFrom(moveFrom(drop)) || mateWithin(k, plies, hand) != Limited::Mate) return false;
    const SearchLimit limit = swapSearchLimit({int16_t(mateScore(plies, 0)), 1});
    const bool captures = proofCaptures(moveTo(drop));
    swapSearchLimit(limit);
    return captures;
}

// At the defender's move k of a line of the proved length n (the first k - 1
// moves made), a defence other than `shown` that is mated within n plies but
// not within n - 2, and whose proof does not show it a futile interposition
// (only a drop can be one); it is left made as move k. An interposition drop
// whose mate starts with its capture counts only when it outlasts the other
// defences by more than itself and its capture: when every defence but such
// drops is mated within n - 4. 0 when the searches stop first or there is none.
uint16_t longestDefence(int k, int n, uint16_t shown) {
    uint16_t moves[kMaxDefences];
    const int count = legalLineMoves(1, k, moves, kMaxDefences);
    // With both kings, a pawn dropped in front of the attacker's king may
    // mate it, which no drop may do; the search plays another piece there.
    const auto matesTheAttacker = [](uint16_t m) {
        return sougyoku == 1 && moveFrom(m) == kDropBase1 + PAWN && moveTo(m) == PieceList[0][0] + 9;
    };
    uint16_t drop = 0;
    for (int i = 0; i < count; i++) {
        const uint16_t m = moves[i];
        if (m == shown || matesTheAttacker(m)) continue;
        makeLineMove(1, k, k, m);
        uint64_t hand = 0;
        if (mateWithin(k, n - 2, hand) == Limited::NoMate && mateWithin(k, n, hand) == Limited::Mate &&
            !(isDropFrom(moveFrom(m)) && (hand & MarkFutile))) {
            if (!capturedWithin(k, n, m)) return m;
            if (drop == 0) drop = m;
        }
        unmakeLineMove(1, k, k);
        if (stopCause) return 0;
    }
    if (drop == 0) return 0;
    for (int i = 0; i < count; i++) {
        const uint16_t m = moves[i];
        if (m == drop || matesTheAttacker(m)) continue;
        makeLineMove(1, k, k, m);
        uint64_t hand = 0;
        const bool outlasted = mateWithin(k, n - 4, hand) == Limited::Mate || capturedWithin(k, n, m);
        unmakeLineMove(1, k, k);
        if (!outlasted || stopCause) return 0;
    }
    makeLineMove(1, k, k, drop);
    return drop;
}

// Moves of the recorded solution.
int recordedLength() {
    int n = 0;
    while (n < kMaxLineMoves && PrSol[n + 1] != 0) n++;
    return n;
}

// The mate has the proved length n, but the recorded solution's defences
// need not be the longest: a pass records the first mate within its limit,
// and after a defence that is refuted faster the line may go on with a
// slower attack, or end before n where the line walk did not settle.
// Every defence of the line is tested by a search for a mate two plies
// shorter after it; one that fails the test is replaced by a longest defence
// and the line is recorded anew from there, from the proof that the
// replacement's test left in the table. The walk goes on below the change,
// so that the line ends up with the longest defence at every move. If the
// searches stop first or disagree, the recorded solution stays as it was.
// True when the recorded solution then has n moves.
bool settleMainLine(int n) {
    const int recorded = recordedLength();
    static int16_t kept[kPathSize];
    for (int k = 1; k <= recorded + 1; k++) kept[k] = PrSol[k];
    // The tests from the end of the line backwards first: each then finds
    // the disproofs of the tests below it in the table.
    int made = 0;
    uint64_t hand = 0;
    for (; made < recorded - 1; made++) makeLineMove(lineMover(made + 1), made + 1, made + 1, uint16_t(PrSol[made + 1]));
    for (; made >= 1; made--) {
        if (lineMover(made) == 1) mateWithin(made, n - 2, hand);
        unmakeLineMove(lineMover(made), made, made);
    }
    int length = recorded;
    bool settled = true;
    for (int k = 1; k < length && settled; k++) {
        const int mover = lineMover(k);
        if (mover == 0 && length > n) {
            // The line is longer than the proved length: the table's proof of
            // this position need not be its shortest (a shorter one may have
            // been lost to replacement or to another thread's write). A search
            // under the limit passes over proofs that are too long, and the
            // line is recorded anew from the proof it leaves.
            PnDn pn = 1;
            if (mateWithin(k - 1, n, hand) == Limited::Mate) length = consolidate(k - 1, pn);
            if (pn != 0 || stopCause) {
                settled = false;
                break;
            }
        }
        makeLineMove(mover, k, k, uint16_t(PrSol[k]));
        made = k;
        if (mover == 0) continue;
        const Limited r = mateWithin(k, n - 2, hand);
        if (r == Limited::NoMate) continue;
        unmakeLineMove(1, k, k);
        made = k - 1;
        const uint16_t m = r == Limited::Mate ? longestDefence(k, n, uint16_t(PrSol[k])) : 0;
        if (m == 0) {
            settled = false;
            break;
        }
        // The defence's mate within n is in the table from its test.
        made = k;
        PrSol[k] = int16_t(m);
        PnDn pn = 1;
        length = consolidate(k, pn);
        if (pn != 0 || length > n || stopCause) settled = false;
    }
    for (int k = made; k >= 1; k--) unmakeLineMove(lineMover(k), k, k);
    if (!settled || length != n)
        for (int k = 1; k <= recorded + 1; k++) PrSol[k] = kept[k];
    return recordedLength() == n;
}

// The most plies of a mate whose score is at most the given one: a mate of
// n plies scores at least mateScore(n, kMaxHandPieces), and every mate from
// the root has an odd number of plies.
int pliesWithin(int score) {
    int n = (score + kPieceScore * kMaxHandPieces) / kPlyScore;
    if (n % 2 == 0) n--;
    return n;
}

// A length between lo and hi (both excluded) that halves the range.
inline int halfway(int lo, int hi) { return lo + 2 * std::max(1, (hi - lo) / 4); }

enum class Outcome { Mate, NoMate, Unknown };

// What the refinement knows of the length: no mate within ruledOut plies
// (-1 before the first search under a limit fails).
int ruledOut;

// The recorded solution of n moves becomes the shortest mate found, and is
// shown at once.
void keepBestMate(int n) {
    for (int k = 1; k <= n + 1; k++) PrBest[k] = PrSol[k];
    bestMatePlies = int16_t(n);
    showProgress();
}

// The shortest mate has n plies: the recorded solution is settled at that
// length and written back into the table as the proof.
Outcome settledMate(int n, const char*& why) {
    if (!settleMainLine(n)) {
        why = "no line of the proved length could be recorded";
        return Outcome::Unknown;
    }
    solutionValue = replaySolution();
    return Outcome::Mate;
}

// The first search and, unless this is the alternative-solution solve, the
// refinement: searches for a mate within a length, under that mate-score
// limit, until the shortest length with a mate is known (a mate within it,
// none within two plies less). An unknown outcome that no stop caused gets
// its reason in why.
//
// A mate within a length is shown by a search under that limit, or by the
// line walk's value of a proof: the walk stores each position of the line
// with the longest of its defences' known mates, so its value at the root
// bounds the mate. The length of the line itself shows nothing where the
// walk did not settle within its passes (the defences' known mates still
// disagree with the line): its defences are then not all the longest, and
// the line can be far shorter than the mate. It is only tested first, and it
// is no best mate to answer with.
Outcome solveRoot(const char*& why) {
    PnDn pn = 1, dn = 1;
    uint64_t hand = 0;
    int repairs = 0;
    // No mate within lo plies, a mate within hi; target is the limit of the last search.
    int hi = kPathSize, target = kPathSize;
    int& lo = ruledOut;
    lo = -1;
    const auto searchWithin = [&](int plies) {
        target = plies;
        if (InHenbetsu < UINT8_MAX) InHenbetsu++;  // a pass count that must not wrap back to "not refining"
        Sdepth++;
        MaxSearchDepth = int16_t(mateScore(plies, 0));
        depthLimitOn = 1;
        solutionValue = searchRoot(pn, dn, hand);
    };
    solutionValue = searchRoot(pn, dn, hand);
    for (;;) {
        if (stopCause) return Outcome::Unknown;
        if (pn != 0) {
            if (dn != 0) {
                why = "the search of the root ended unsolved (lines longer than the engine follows, or numbers out of range)";
                return Outcome::Unknown;
            }
            if (InHenbetsu == 0) return Outcome::NoMate;
            lo = target;
            if (hi - lo <= 2) return settledMate(hi, why);
            searchWithin(halfway(lo, hi));
            continue;
        }
        const int n = consolidate(0, pn);
        if (stopCause) return Outcome::Unknown;
        if (pn != 0) {
            // A hole in the proof line: search the root again.
            if (++repairs > kMaxProofRepairs) {
                why = "the proof line keeps a hole that the search does not close";
                return Outcome::Unknown;
            }
            solutionValue = searchRoot(pn, dn, hand);
            continue;
        }
        if (global_mode == 0) return Outcome::Mate;  // the alternative-solution solve does not refine
        if (SdepthBak == 0) SdepthBak = Sdepth;
        if (n <= 0) {
            // The walks disagree with the search.
            why = "no proof line can be read from the table";
            return Outcome::Unknown;
        }
        const int bound = pliesWithin(solutionValue);
        hi = std::min(target, bound);
        if (n == bound && (bestMatePlies == 0 || n < bestMatePlies)) keepBestMate(n);
        if (hi - lo <= 2) return InHenbetsu == 0 ? Outcome::Mate : settledMate(hi, why);
        searchWithin(n == hi ? hi - 2 : n > lo && n < hi ? n : halfway(lo, hi));
    }
}

}  // namespace

SolveResult solveTsume(SolveMode mode, uint32_t limitMs) {
    SolveResult r{kNoAnswer, &PrVar[1], 0, false, false, -1, nullptr, nullptr, {}};
    my_tsumeLimitTime = limitMs;
    ReExp = 0;
    NodeExp = 0;
    SdepthBak = 0;
    stopCause = kRunOn;
    lineWalk = 0;
    PV = 0;
    InHenbetsu = 0;
    if (!initProblem()) {
        // No table: the search cannot run.
        PrVar[1] = kNoLine;
        return r;
    }
    global_mode = global_domi = global_is_new == kMarkReference ? 0 : 1;
    // The alternative-solution passes go on with the problem of the solve before them.
    if (mode != kMarkReference && global_mode != 0) ttNewProblem();
    global_is_new = mode;
    master = 0;
    if (mode == kMarkReference) {
        PrVar[1] = markReferenceSolution();
        return r;
    }
    TrPnt[1] = 0;
    symmetry = isSymmetric();
    Sdepth = 1;
    bestMatePlies = 0;
    droppawnmate = 0;
    droppawnblack = 0;

    Outcome outcome = solveRoot(r.why);
    InHenbetsu = 0;
    depthLimitOn = 0;
    MaxSearchDepth = kNoDepthLimit;
    // Out of time (or stopped) before the length was proved: the answer is
    // the shortest mate found.
    r.refines = global_mode != 0;
    r.lengthProved = outcome == Outcome::Mate;
    r.ruledOut = ruledOut;
    if (outcome == Outcome::Unknown && global_mode != 0 && bestMatePlies > 0) {
        for (int k = 1; k <= bestMatePlies + 1; k++) PrSol[k] = PrBest[k];
        solutionValue = replaySolution();
        outcome = Outcome::Mate;
    }
    if (outcome == Outcome::Mate) {
        // A refined mate is the recorded solution itself, not the line of the
        // table's best moves: the table may by then hold shorter mates of
        // positions on it (from later passes), and following them would cut
        // the line short where the defender had a longer answer than the one
        // the line shows. The alternative-solution solve reads its line.
        r.plies = global_mode != 0 ? takeRecordedSolution() : extractSolution();
        r.why = nullptr;
        // No answer without its moves: a line that does not replay is a failure of the search.
        r.fault = checkSolutionLine();
        if (r.fault) outcome = Outcome::Unknown;
    } else {
        showProgress();
        // Only a failure of the search needs a reason; the alternative-solution
        // solve has no report of its own here.
        if (stopCause == kStopRequested || global_mode == 0) r.why = nullptr;
    }
    if (global_mode == 0) r.alternative = reportAlternative(solutionValue, outcome == Outcome::Mate ? 0 : 1);
    if (outcome == Outcome::Mate) {
        r.outcome = kMate;
    } else if (outcome == Outcome::NoMate) {
        r.outcome = kNoMate;
        // In the alternative-solution solve "no mate" only means no other
        // mate: nothing is stored as disproven there.
        if (global_mode != 0) buildNoMateLine();
    } else {
        if (r.plies == 0) PrVar[1] = kNoLine;
        r.lengthProved = false;
    }
    return r;
}
