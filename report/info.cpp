#include "report/info.h"

#include <cinttypes>

#include "position/board.h"
#include "report/notation.h"
#include "report/output.h"
#include "search/monitor.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "solver/state.h"

int32_t pv_count;

namespace {

// The fields every line starts with: the first move of the line being
// searched (or shown), depth, seldepth, nodes, nps, hashfull and time.
void appendSearchFields(uint16_t firstMove, int seldepth, uint64_t elapsed) {
    const uint64_t nodes = NodeCnt + helperNodes();
    const uint64_t nps = elapsed == 0 ? 0 : uint64_t(double(nodes) * 1000.0 / double(elapsed));
    lineAppend("info currmove ");
    printMoveSfen(firstMove);
    lineAppendf(" depth %d seldepth %d ", SdepthBak != 0 ? SdepthBak : int32_t(Sdepth), seldepth);
    lineAppendf("nodes %" PRIu64 " nps %" PRIu64 " hashfull %d time %" PRIu64 " ", nodes, nps, ttHashfull(),
                elapsed);
}

// "te-zume" and the rest of the length lines in Shift_JIS.
constexpr const char* kMateProvedSjis = "\x8e\xe8\x8b\x6c\x81\x41\x8e\xe8\x90\x94\x82\xcd\x8f\xd8\x96\xbe\x8d\xcf\x82\xdd";
constexpr const char* kNoMateWithinSjis = "\x8e\xe8\x88\xc8\x93\xe0\x82\xcc\x8b\x6c\x82\xdd\x82\xcd\x82\xc8\x82\xb5\x81\x6a\x81\x42";
constexpr const char* kMateFoundSjis = "\x8e\xe8\x8b\x6c\x82\xf0\x94\xad\x8c\xa9\x81\x41\x8e\xe8\x90\x94\x82\xcd\x96\xa2\x8f\xd8\x96\xbe\x81\x69";
constexpr const char* kNotSettledSjis = "\x8e\xe8\x88\xc8\x93\xe0\x82\xcc\x8b\x6c\x82\xdd\x82\xcd\x96\xa2\x8a\x6d\x92\xe8\x81\x6a\x81\x42";
constexpr const char* kNoMateWithinCommaSjis = "\x8e\xe8\x88\xc8\x93\xe0\x82\xcc\x8b\x6c\x82\xdd\x82\xcd\x82\xc8\x82\xb5\x81\x41";
constexpr const char* kUnsettledSjis = "\x8e\xe8\x82\xcd\x96\xa2\x8a\x6d\x92\xe8\x81\x6a\x81\x42";

// Whether the length of a mate of n plies is proved, in English and in
// Japanese, and, when it is not, how far the proof got: no mate within
// ruledOut plies (-1 for none known).
void printLength(int n, bool proved, int ruledOut) {
    lineStart();
    if (proved && n <= 1) {
        lineAppendf("info string Mate in %d, length proved.  %d", n, n);
        lineAppend(kMateProvedSjis);
        lineAppend("\x81\x42");
    } else if (proved) {
        lineAppendf("info string Mate in %d, length proved: no mate within %d plies.  %d", n, n - 2, n);
        lineAppend(kMateProvedSjis);
        lineAppendf("\x81\x69%d", n - 2);
        lineAppend(kNoMateWithinSjis);
    } else if (ruledOut < 1) {
        lineAppendf("info string Mate in %d found, length not proved: a mate within %d plies not ruled out.  %d", n,
                    n - 2, n);
        lineAppend(kMateFoundSjis);
        lineAppendf("%d", n - 2);
        lineAppend(kNotSettledSjis);
    } else {
        lineAppendf("info string Mate in %d found, length not proved: no mate within %d plies, within %d not settled.  %d",
                    n, ruledOut, n - 2, n);
        // "te-zume wo hakken, tesuu wa mishoumei (" ... "te inai no tsumi wa nashi, " ... "te wa mikakutei)."
        lineAppend(kMateFoundSjis);
        lineAppendf("%d", ruledOut);
        lineAppend(kNoMateWithinCommaSjis);
        lineAppendf("%d", n - 2);
        lineAppend(kUnsettledSjis);
    }
    lineEnd();
}

// "Another solution was found at %d ply" with both moves, in USI text and in Japanese.
void printAlternative(const Alternative& a) {
    lineStart();
    lineAppendf("info string Another solution was found at %d ply.(", a.ply);
    printMoveSfen(a.reference);
    lineAppend(" -> ");
    printMoveSfen(a.alternative);
    lineAppendf(")  %d", a.ply);
    // "te-me ni yozume ga mitsukarimashita.(" in Shift_JIS
    lineAppend("\x8e\xe8\x96\xda\x82\xc9\x97\x5d\x8b\x6c\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81\x42(");
    printMoveJapanese(a.reference, a.referenceKind);
    lineAppend(" -> ");
    printMoveJapanese(a.alternative, a.alternativeKind);
    lineAppend(")");
    lineEnd();
}

}  // namespace

void printProgressLine(uint64_t elapsedMs) {
    lineStart();
    appendSearchFields(GameList[1].move, GameCnt, elapsedMs);
    if (bestMatePlies > 0) {
        // The shortest mate found so far, while the search goes on.
        lineAppendf("score mate %d pv", int(bestMatePlies));
        for (int i = 1; i <= bestMatePlies; i++) {
            lineAppend(" ");
            printMoveSfen(uint16_t(PrBest[i]));
        }
    }
    lineEnd();
}

void printMateLine(const int16_t* moves, int plies) {
    const uint64_t elapsed = noteProgressShown();
    lineStart();
    appendSearchFields(plies > 0 ? uint16_t(moves[0]) : GameList[1].move, plies, elapsed);
    pv_count++;
    lineAppendf("score mate %d multipv %d pv ", plies, pv_count);
    for (int i = 0; i < plies; i++) {
        printMoveSfen(uint16_t(moves[i]));
        lineAppend(" ");
    }
    lineEnd();
}

void printSolveReport(const SolveResult& r) {
    if (r.plies > 0) printMateLine(r.moves, r.plies);
    if (r.fault) {
        lineStart();
        lineAppendf("info string The mate found cannot be given: %s.", r.fault);
        lineEnd();
    }
    if (r.why) {
        lineStart();
        lineAppendf("info string No answer: %s.", r.why);
        lineEnd();
    }
    if (r.outcome == kMate && r.refines) printLength(r.plies, r.lengthProved, r.ruledOut);
    if (r.alternative.ply != 0) printAlternative(r.alternative);
}
