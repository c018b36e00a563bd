// Benchmark entry: builds the engine's tables once, then runs every benchmark.
#include <benchmark/benchmark.h>

#include "position/keys.h"
#include "search/tt.h"
#include "solver/problem.h"

int main(int argc, char** argv) {
    allocTables(32768 * 64);
    initProblem();  // movement tables and keys
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
