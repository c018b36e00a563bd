#include "usi/go.h"

#include <cstring>

#include "position/attacks.h"
#include "position/board.h"
#include "position/movement.h"
#include "report/info.h"
#include "report/notation.h"
#include "report/output.h"
#include "search/monitor.h"
#include "search/tt.h"
#include "solver/solve.h"
#include "solver/state.h"
#include "usi/loop.h"
#include "usi/position_command.h"

uint8_t isInfinite;
int64_t tsumeLimitTime;

namespace {

constexpr int kMaxPasses = 20;  // alternative-solution searches per problem

// What makes the position unsearchable, or nullptr when it can be searched.
const char* positionProblem() {
    if (!positionReceived) return "info string No position has been set up.";
    int kings[2] = {0, 0};
    int pieces[KIND_NB] = {};
    for (int sq = 0; sq < kSquares; sq++) {
        if (board[sq] == EMPTY || color[sq] == kNoSide) continue;
        if (board[sq] == KING) kings[color[sq]]++;
        // Promoted pieces count under their unpromoted kind. With the hands added below, a pawn on
        // the board, a promoted pawn and a pawn in hand make three pawns.
        pieces[unpromoted[board[sq]]]++;
    }
    for (int k = PAWN; k <= ROOK; k++) pieces[k] += Captured[0][k] + Captured[1][k];
    // Side 1 needs exactly one king, while side 0 may have none, as is usual in composed problems.
    if (kings[1] == 0) return "info string The position has no king of the defender.";
    if (kings[0] > 1 || kings[1] > 1) return "info string The position has more than one king of a side.";
    for (int k = PAWN; k <= ROOK; k++)
        if (pieces[k] > kMaxPieces[k]) return "info string The position has more pieces of a kind than the game has.";
    // The tables have to be ready before isAttacked is asked about the king.
    ensureMovementTables();
    for (int sq = 0; sq < kSquares; sq++)
        if (board[sq] == KING && color[sq] == 1 && isAttacked(sq, 0))
            return "info string The defender's king is already in check with the attacker to move.";
    return nullptr;
}

// Appends the moves of a list (ended by a value of 0 or below).
void appendMoves(const int16_t* list) {
    for (int i = 0; i < kPathSize - 1 && list[i] > 0; i++) {
        lineAppend(" ");
        printMoveSfen(uint16_t(list[i]));
    }
}

// One solve, and the info lines it calls for.
SolveResult solve(SolveMode mode, uint32_t limitMs) {
    const SolveResult r = solveTsume(mode, limitMs);
    printSolveReport(r);
    return r;
}

// The alternative-solution passes after a mate; returns the list to print.
const int16_t* alternativePasses(const int16_t* list, uint32_t limit) {
    // The first solution, kept in case the recording call declines.
    static int16_t first[kPathSize];
    int n = 0;
    while (n < kPathSize - 1 && list[n] > 0) {
        first[n] = list[n];
        n++;
    }
    first[n] = 0;

    startTimeLimit();
    num_yotsume = 0;
    const uint32_t budget = uint32_t(int64_t(yoTsumeSecond) * 1000);
    uint32_t t = limit;
    for (;;) {
        if (solve(kMarkReference, t).moves[0] != kLineEnd) return first;
        if (num_yotsume == 0)
            printLine("info string Now start to search another solution.  "
                      "\u3053\u306e\u624b\u9806\u3092\u4f5c\u610f\u3068\u3057\u3066\u4f59\u8a70\u691c\u7d22\u3092\u958b\u59cb\u3057\u307e\u3059\u3002");
        if (solve(kSolve, budget).outcome != kMate || num_yotsume == kMaxPasses - 1) {
            if (num_yotsume == 0)
                printLine("info string Another solution was not found.  "
                          "\u4f59\u8a70\u306f\u898b\u3064\u304b\u308a\u307e\u305b\u3093\u3067\u3057\u305f\u3002");
            return &PrIni[1];
        }
        num_yotsume++;
        t = budget;
    }
}

// Allocates the table if it is missing and says what it got. False when
// there is no table to search with.
bool ensureTable() {
    if (tablesAllocated()) return true;
    const uint64_t slots = allocTables(hashSlots);
    if (slots == 0) {
        printLine("info string The hash memory could not be allocated.");
        return false;
    }
    const int mb = tableMegabytes(slots);
    lineStart();
    lineAppendf("info string allocated HashMemory=%dMB.  ", mb);
    lineAppend("\x83\x6e\x83\x62\x83\x56\x83\x85\x83\x81\x83\x82\x83\x8a\x82\xcd");  // "hash memory is" in Shift_JIS
    lineAppendf(" %dMB ", mb);
    lineAppend("\x82\xc5\x82\xb7\x81\x42");  // "desu." in Shift_JIS
    lineEnd();
    return true;
}

// Starts the search clock and its time limit, clears a stale stop request and
// sets the orientation of the move texts.
void startSearch() {
    progressHook = printProgressLine;
    startSearchClock();
    stopRequest.store(0, std::memory_order_relaxed);
    startTimeLimit();
    tsume_teban = turnCode == kWhiteToMove ? 1 : 0;
}

}  // namespace

void parseGoMate(const char* line) {
    if (std::strstr(line, "infinite")) {
        isInfinite = 1;
        return;
    }
    isInfinite = 0;
    // In "go mate 10000" the match starts at index 2, and six characters further on the number
    // begins. A bare "go mate" has no blank after the word, so the limit becomes 0.
    const char* mate = std::strstr(line, " mate ");
    tsumeLimitTime = mate ? leadingInteger(mate + 6) : 0;
}

Solved goMateCommand(const char* line) {
    parseGoMate(line);
    startSearch();
    const uint32_t limit = isInfinite ? 0 : uint32_t(uint64_t(tsumeLimitTime));
    if (const char* problem = positionProblem()) {
        printLine(problem);
        printLine("checkmate nomate");
        return kNoMate;
    }
    ensureTable();
    const SolveResult r = solve(kSolve, limit);
    lineStart();
    if (r.outcome == kNoMate) {
        lineAppend("checkmate nomate");
    } else if (r.outcome == kMate) {
        const int16_t* list = doYoTsume ? alternativePasses(r.moves, limit) : r.moves;
        lineAppend("checkmate");
        appendMoves(list);
    } else {
        lineAppend("checkmate timeout");
    }
    lineEnd();
    return r.outcome;
}

void goCommand(const char*) {
    isInfinite = 1;
    pv_count = 0;
    startSearch();
    if (const char* problem = positionProblem()) {
        printLine(problem);
        printLine("bestmove resign");
    } else {
        ensureTable();
        const SolveResult r = solve(kSolve, 0);
        lineStart();
        if (r.outcome != kMate) {
            lineAppend("bestmove resign");
        } else {
            const int16_t* list = doYoTsume ? alternativePasses(r.moves, 0) : r.moves;
            lineAppend("bestmove");
            if (list[0] > 0) {
                lineAppend(" ");
                printMoveSfen(uint16_t(list[0]));
            }
        }
        lineEnd();
    }
    // A plain go gives the table back; the next search allocates it anew.
    releaseTables();
}
