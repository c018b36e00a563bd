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

// At the defender's move k of a line of the proved length n (the first k - 1
// moves made), a defence other than `shown` that is mated within n plies but
// not within n - 2, and whose proof does not show it a futile interposition
// (only a drop can be one); it is left made as move k. 0 when the searches
// stop first or there is none.
uint16_t longestDefence(int k, int n, uint16_t shown) {
    uint16_t moves[kMaxDefences];
    const int count = legalLineMoves(1, k, moves, kMaxDefences);
    for (int i = 0; i < count; i++) {
        const uint16_t m = moves[i];
        if (m == shown) continue;
        // With both kings, a pawn dropped in front of the attacker's king may
        // mate it, which no drop may do; the search plays another piece there.
        if (sougyoku == 1 && moveFrom(m) == kDropBase1 + PAWN && moveTo(m) == PieceList[0][0] + 9) continue;
        makeLineMove(1, k, k, m);
        uint64_t hand = 0;
        if (mateWithin(k, n - 2, hand) == Limited::NoMate && mateWithin(k, n, hand) == Limited::Mate &&
            !(isDropFrom(moveFrom(m)) && (hand & MarkFutile)))
            return m;
        unmakeLineMove(1, k, k);
        if (stopCause) return 0;
    }
    return 0;
}

// The recorded solution has the proved length, but its defences need not be
// the longest: a pass records the first mate within its limit, and after a
// defence that is refuted faster the line may go on with a slower attack.
// Every defence of the line is tested by a search for a mate two plies
// shorter after it; one that fails the test is replaced by a longest defence
// and the line is recorded anew from there, from the proof that the
// replacement's test left in the table. The walk goes on below the change,
// so that the line ends up with the longest defence at every move. If the
// searches stop first or disagree, the recorded solution stays as it was.
void settleMainLine() {
    int n = 0;
    while (n < kMaxLineMoves && PrSol[n + 1] != 0) n++;
    static int16_t kept[kPathSize];
    for (int k = 1; k <= n + 1; k++) kept[k] = PrSol[k];
    // The tests from the end of the line backwards first: each then finds
    // the disproofs of the tests below it in the table.
    int made = 0;
    uint64_t hand = 0;
    for (; made < n - 1; made++) makeLineMove(lineMover(made + 1), made + 1, made + 1, uint16_t(PrSol[made + 1]));
    for (; made >= 1; made--) {
        if (lineMover(made) == 1) mateWithin(made, n - 2, hand);
        unmakeLineMove(lineMover(made), made, made);
    }
    int length = n;
    bool settled = true;
    for (int k = 1; k < length && settled; k++) {
        const int mover = lineMover(k);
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
        for (int k = 1; k <= n + 1; k++) PrSol[k] = kept[k];
}

enum class Outcome { Mate, NoMate, Unknown };

// The recorded solution of n moves becomes the shortest mate found, and is
// shown at once.
void keepBestMate(int n) {
    for (int k = 1; k <= n + 1; k++) PrBest[k] = PrSol[k];
    bestMatePlies = int16_t(n);
    showProgress();
}

// The first search and, unless this is the alternative-solution solve, the
// refinement: a search for a mate at least two plies shorter than the one
// recorded, under that mate-score limit, until such a search disproves the
// root. Only then is the recorded solution the shortest. An unknown outcome
// that no stop caused gets its reason in why.
Outcome solveRoot(const char*& why) {
    PnDn pn = 1, dn = 1;
    uint64_t hand = 0;
    int previous = kPathSize, repairs = 0;
    solutionValue = searchRoot(pn, dn, hand);
    for (;;) {
        if (stopCause) return Outcome::Unknown;
        if (pn != 0) {
            if (dn != 0) {
                why = "the search of the root ended unsolved (lines longer than the engine follows, or numbers out of range)";
                return Outcome::Unknown;
            }
            if (InHenbetsu == 0) return Outcome::NoMate;
            // No mate within the limit: the recorded solution is the shortest.
            settleMainLine();
            solutionValue = replaySolution();
            return Outcome::Mate;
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
        if (n <= 0 || n >= previous) {
            // The walks disagree with the search.
            why = n <= 0 ? "no proof line can be read from the table"
                         : "the proof line read from the table is no shorter than the one it refines";
            return Outcome::Unknown;
        }
        keepBestMate(n);
        if (n <= 1) return Outcome::Mate;
        previous = n;
        if (InHenbetsu < UINT8_MAX) InHenbetsu++;  // a pass count that must not wrap back to "not refining"
        Sdepth++;
        MaxSearchDepth = int16_t(mateScore(n - 2, 0));
        depthLimitOn = 1;
        solutionValue = searchRoot(pn, dn, hand);
    }
}

}  // namespace

SolveResult solveTsume(SolveMode mode, uint32_t limitMs) {
    SolveResult r{kNoAnswer, &PrVar[1], 0, false, false, nullptr, nullptr, {}};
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
