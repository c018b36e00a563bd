// Table look-up: a hit and a miss, in one hot window and spread over the table.
//
// The argument is the number of entries of other positions in front of the
// looked-up slot. The spread variants visit 131072 windows over the whole
// 64 MB table in a shuffled order, so most probes miss the caches.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "position/keys.h"
#include "search/tt.h"

namespace {

constexpr uint64_t kBoard = 0x5A17C3E9, kPath = 0x2D44B08F, kOtherBoard = 0x13579BDF;
constexpr uint64_t kHand = 0x101000;  // gold and pawn
constexpr int kSpread = 131072;

// Sets the keys of the looked-up position and gives them back afterwards.
struct PositionKeys {
    uint64_t saved[4] = {hashkey, hashbd, hashbd2, capbit};
    PositionKeys() {
        hashbd = kBoard;
        hashbd2 = kPath;
        capbit = kHand;
    }
    ~PositionKeys() {
        hashkey = saved[0];
        hashbd = saved[1];
        hashbd2 = saved[2];
        capbit = saved[3];
    }
};

// Fills the start of the window at home: others entries of another position,
// then for a hit a proof of the looked-up one, then an empty slot.
int fillWindow(uint64_t home, int others, bool hit) {
    TtEntry* w = ttable[0] + home;
    int n = 0;
    while (n < others) w[n++] = {kOtherBoard, uint32_t(kHand | MarkUsed), 0x1428, 1, 5, 5};
    if (hit) w[n++] = {kBoard, uint32_t(kHand | MarkUsed), 0x1428, 7, 0, kPnInfinite};
    w[n] = TtEntry{};
    return n + 1;
}

void clearWindow(uint64_t home, int used) { std::memset(ttable[0] + home, 0, sizeof(TtEntry) * size_t(used)); }

void lookupHot(benchmark::State& state, bool hit) {
    PositionKeys keys;
    hashkey = 12345;
    const uint64_t home = hashkey % ttblsize;
    const int used = fillWindow(home, int(state.range(0)), hit);
    uint64_t hand;
    int16_t value;
    PnDn pn, dn;
    if (ttLookup(0, hand, value, pn, dn) != int(hit)) state.SkipWithError("wrong look-up answer");
    for (auto _ : state) {
        int found = ttLookup(0, hand, value, pn, dn);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(value);
    }
    clearWindow(home, used);
}

void lookupSpread(benchmark::State& state, bool hit) {
    PositionKeys keys;
    const uint64_t stride = ttblsize / kSpread;
    if (stride < 10) {  // the windows would overlap
        state.SkipWithError("table too small");
        return;
    }
    std::vector<uint64_t> order(kSpread);
    uint32_t x = 1;
    for (int i = 0; i < kSpread; i++) order[i] = uint64_t(i) * stride;
    for (int i = kSpread - 1; i > 0; i--) {  // fixed-seed shuffle
        x = x * 1664525u + 1013904223u;
        std::swap(order[i], order[x % uint32_t(i + 1)]);
    }
    int used = 0;
    for (uint64_t home : order) used = fillWindow(home, int(state.range(0)), hit);
    uint64_t hand;
    int16_t value;
    PnDn pn, dn;
    size_t i = 0;
    for (auto _ : state) {
        hashkey = order[i];
        i = i + 1 == order.size() ? 0 : i + 1;
        int found = ttLookup(0, hand, value, pn, dn);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(value);
    }
    for (uint64_t home : order) clearWindow(home, used);
}

void BM_ttLookupHit(benchmark::State& state) { lookupHot(state, true); }
void BM_ttLookupMiss(benchmark::State& state) { lookupHot(state, false); }
void BM_ttLookupHitSpread(benchmark::State& state) { lookupSpread(state, true); }
void BM_ttLookupMissSpread(benchmark::State& state) { lookupSpread(state, false); }

BENCHMARK(BM_ttLookupHit)->Arg(0)->Arg(8);
BENCHMARK(BM_ttLookupMiss)->Arg(0)->Arg(8);
BENCHMARK(BM_ttLookupHitSpread)->Arg(0)->Arg(8);
BENCHMARK(BM_ttLookupMissSpread)->Arg(8);

}  // namespace
