// Make/unmake pairs, attack maps and point queries on a middle-game position.
//
// The position (gm3-005 of tests/data/positions.tsv, white to move, so it is
// turned) has 36 pieces on the board and pieces in both hands. The make/unmake
// benchmarks cycle through every board move and drop of side 0 that does not
// take a king (legality does not matter to make/unmake), so captures,
// promotions and drops come in their natural mix.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/attacks.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movement.h"
#include "test_position.h"
#include "usi/position_command.h"

namespace {

constexpr const char* kPositionId = "gm3-005";

// Sets up the row kPositionId of positions.tsv; false if it is missing.
bool setupMiddleGame() { return setupDataRow("positions.tsv", kPositionId); }

// Board moves (promoting where the zone allows) and drops of side 0.
std::vector<TreeEntry> sideZeroMoves() {
    std::vector<TreeEntry> moves;
    const auto add = [&](int from, int to) {
        TreeEntry e{};
        e.from = uint8_t(from);
        e.to = uint8_t(to);
        moves.push_back(e);
    };
    for (int i = PieceCnt[0]; i >= 0; i--) {
        const int f = PieceList[0][i], k = board[f], t = ptype[0][k];
        for (int x = sweep[k] ? nextpos[t][f][f] : nextdir[t][f][f]; x != f;
             x = sweep[k] && color[x] == kNoSide ? nextpos[t][f][x] : nextdir[t][f][x]) {
            if (color[x] == 0 || board[x] == KING) continue;
            add(f, x);
            if (canPromote(k) && (inPromotionZone(0, f) || inPromotionZone(0, x))) add(f, x | kPromoteBit);
        }
    }
    for (int k = PAWN; k <= ROOK; k++)
        if (Captured[0][k] > 0)
            for (int x = 0; x < kSquares; x++)
                if (color[x] == kNoSide) add(kDropBase0 + k, x);
    return moves;
}

void BM_DoUndoMove(benchmark::State& state) {
    if (!setupMiddleGame()) return state.SkipWithError("positions.tsv has no middle-game row");
    const std::vector<TreeEntry> moves = sideZeroMoves();
    size_t i = 0;
    for (auto _ : state) {
        const TreeEntry& e = moves[i];
        int16_t kind, side;
        doMove(0, e, kind, side);
        benchmark::DoNotOptimize(hashkey);
        undoMove(0, e, kind, side);
        if (++i == moves.size()) i = 0;
    }
    state.counters["moves"] = double(moves.size());
}

void BM_DoUndoMoveLight(benchmark::State& state) {
    if (!setupMiddleGame()) return state.SkipWithError("positions.tsv has no middle-game row");
    const std::vector<TreeEntry> moves = sideZeroMoves();
    size_t i = 0;
    for (auto _ : state) {
        const TreeEntry& e = moves[i];
        int16_t kind, side;
        doMoveLight(0, e.from, e.to, kind, side);
        benchmark::DoNotOptimize(hashkey);
        undoMoveLight(0, e.from, e.to, kind, side);
        if (++i == moves.size()) i = 0;
    }
}

// Argument: the side whose map is filled (side 1's includes its king).
void BM_ComputeAttacks(benchmark::State& state) {
    if (!setupMiddleGame()) return state.SkipWithError("positions.tsv has no middle-game row");
    const int side = int(state.range(0));
    do_atak = cp_atak = 0;
    AttackMap map;
    for (auto _ : state) {
        computeAttacks(side, map);
        benchmark::ClobberMemory();
    }
}

// The point query of every square for one side: what a full map costs when
// asked square by square (a node asks for a handful).
void BM_AttackEntryAllSquares(benchmark::State& state) {
    if (!setupMiddleGame()) return state.SkipWithError("positions.tsv has no middle-game row");
    const int side = int(state.range(0));
    for (auto _ : state)
        for (int sq = 0; sq < kSquares; sq++) benchmark::DoNotOptimize(attackEntry(sq, side));
}

}  // namespace

BENCHMARK(BM_DoUndoMove);
BENCHMARK(BM_DoUndoMoveLight);
BENCHMARK(BM_ComputeAttacks)->Arg(0)->Arg(1);
BENCHMARK(BM_AttackEntryAllSquares)->Arg(0)->Arg(1);
