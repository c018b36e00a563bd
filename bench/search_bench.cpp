// Root proof searches of a 5-ply mate (hm-063) and an 11-ply mate (hm-003) of
// tests/data/search_mates.tsv, with the threshold growing as in a solve and the
// table and the tables of estimates cleared before every solve (the clearing
// is not timed), as in a new process. The counter
// nps is NodeCnt, the legal checks and evasions the generator accepted, per
// second of searching.
#include <benchmark/benchmark.h>

#include <string>

#include "movegen/movegen.h"
#include "search/expand.h"
#include "search/monitor.h"
#include "tests/root_search.h"
#include "tests/test_position.h"

namespace {

// The SFEN of a row of search_mates.tsv, empty if it is missing.
std::string mateSfen(const char* id) {
    for (const auto& row : loadPositions("search_mates.tsv"))
        if (row.id == id) return row.sfen;
    return "";
}

void proveMate(benchmark::State& state, const char* id) {
    const std::string sfen = mateSfen(id);
    if (sfen.empty()) {
        state.SkipWithError("problem missing from the test data");
        return;
    }
    my_tsumeLimitTime = 0;
    uint64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ttClear();
        clearEstimates();
        prepareRoot(sfen);
        startSearchClock();  // clock origin (no info line falls due in a short solve), NodeCnt = 0
        startTimeLimit();
        state.ResumeTiming();
        const RootResult r = searchRoot();
        state.PauseTiming();
        if (r.pn != 0) state.SkipWithError("not proved");
        nodes += NodeCnt;
        state.ResumeTiming();
    }
    state.counters["nps"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
    state.counters["nodes"] = benchmark::Counter(double(nodes), benchmark::Counter::kAvgIterations);
}

void BM_ProveMate5(benchmark::State& state) { proveMate(state, "hm-063"); }
void BM_ProveMate11(benchmark::State& state) { proveMate(state, "hm-003"); }

BENCHMARK(BM_ProveMate5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProveMate11)->Unit(benchmark::kMillisecond);

}  // namespace
