// generateMoves at an attacker node and at a defender node of a middle-game
// position.
//
// The position (gm3-001 of tests/data/positions.tsv, white to move, so it is
// turned) has 34 pieces on the board and three in each hand; its attacker
// node stores 12 checks. The defender node is the one after the check with the
// most stored evasions (a rook dropped at a distance, with interpositions).
// The table is empty and the threshold out of reach, as at a node met for the
// first time, so every candidate costs a light make/unmake, a look-up that
// misses and an estimate. The .../again:1 variants keep the estimates of the
// earlier iterations, as a node searched again finds its children's.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "search/expand.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "search/tt.h"
#include "search/state.h"
#include "solver/state.h"
#include "test_position.h"
#include "usi/position_command.h"

namespace {

constexpr const char* kPositionId = "gm3-001";

// Sets up the row kPositionId of positions.tsv; false if it is missing.
bool setupMiddleGame() { return setupDataRow("positions.tsv", kPositionId); }

// Generates at the node of the current ply in every iteration; reports the
// moves stored and the candidates accepted per call. With again = 0 every
// iteration first forgets the estimates this node's candidates left (a
// handful of entries, found after one generation into empty tables).
void generateLoop(benchmark::State& state, int side) {
    const bool again = state.range(0) != 0;
    const int ply = GamePly;
    clearEstimates();
    prepareGenerationNode();
    generateMoves(side, ply);
    std::vector<uint64_t> checkSlots, evasionSlots;
    for (uint64_t i = 0; i <= kEstimateMask; i++) {
        if (checkEstimates[i].key != 0) checkSlots.push_back(i);
        if (evasionEstimates[i].key != 0) evasionSlots.push_back(i);
    }
    const uint64_t nodes = NodeCnt;
    for (auto _ : state) {
        if (!again) {
            for (const uint64_t i : checkSlots) checkEstimates[i] = {};
            for (const uint64_t i : evasionSlots) evasionEstimates[i] = {};
        }
        prepareGenerationNode();
        generateMoves(side, ply);
        benchmark::DoNotOptimize(TrPnt[ply + 1]);
    }
    state.counters["stored"] = double(TrPnt[ply + 1] - TrPnt[ply]);
    state.counters["accepted"] = double(NodeCnt - nodes) / double(state.iterations());
}

void BM_GenerateChecks(benchmark::State& state) {
    if (!setupMiddleGame()) return state.SkipWithError("positions.tsv has no middle-game row");
    generateLoop(state, 0);
}

void BM_GenerateEvasions(benchmark::State& state) {
    if (!setupMiddleGame()) return state.SkipWithError("positions.tsv has no middle-game row");
    prepareGenerationNode();
    generateMoves(0, 1);
    const int checks = TrPnt[2];
    if (checks == 0) return state.SkipWithError("the position has no check");
    TreeEntry best{};
    int most = -1;
    for (int i = 0; i < checks; i++) {
        const TreeEntry e = Tree[i];
        int16_t ck, cs;
        doMove(0, e, ck, cs);
        prepareGenerationNode();
        generateMoves(1, 2);
        if (TrPnt[3] - TrPnt[2] > most) {
            most = TrPnt[3] - TrPnt[2];
            best = e;
        }
        undoMove(0, e, ck, cs);
    }
    int16_t ck, cs;
    doMove(0, best, ck, cs);
    generateLoop(state, 1);
    undoMove(0, best, ck, cs);
}

}  // namespace

BENCHMARK(BM_GenerateChecks)->ArgName("again")->Arg(0)->Arg(1);
BENCHMARK(BM_GenerateEvasions)->ArgName("again")->Arg(0)->Arg(1);
