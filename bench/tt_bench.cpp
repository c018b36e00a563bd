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

// Fills the start of the window of the index key in hashkey: others entries
// of another position, then for a hit a proof of the looked-up one, then an
// empty slot.
int fillWindow(int others, bool hit) {
    TtSlot* w = ttable[0] + homeSlot(hashkey);
    const uint64_t generation = uint64_t(ttGeneration) << kGenerationShift;
    int n = 0;
    while (n < others) writeSlot(0, w[n++], {slotKey(kOtherBoard) | generation, uint32_t(kHand | MarkUsed), 0x1428, 1, 5, 5});
    if (hit) writeSlot(0, w[n++], {slotKey(kBoard) | generation, uint32_t(kHand | MarkUsed), 0x1428, 7, 0, kPnInfinite});
    writeSlot(0, w[n], TtEntry{});
    for (int i = 0; i <= n; i++) markSlotWritten(0, homeSlot(hashkey) + uint64_t(i));
    return n + 1;
}

void clearWindow(int used) { clearSlots(0, homeSlot(hashkey), uint64_t(used)); }

void lookupHot(benchmark::State& state, bool hit) {
    PositionKeys keys;
    hashkey = 12345;
    const int used = fillWindow(int(state.range(0)), hit);
    uint64_t hand;
    int16_t value;
    PnDn pn, dn;
    if (ttLookup(0, hand, value, pn, dn) != int(hit)) state.SkipWithError("wrong look-up answer");
    for (auto _ : state) {
        int found = ttLookup(0, hand, value, pn, dn);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(value);
    }
    clearWindow(used);
}

void lookupSpread(benchmark::State& state, bool hit) {
    PositionKeys keys;
    if (ttblsize / kSpread < 10) {  // the windows would overlap
        state.SkipWithError("table too small");
        return;
    }
    // Index keys whose home slots lie evenly over the table.
    std::vector<uint64_t> order(kSpread);
    uint32_t x = 1;
    for (int i = 0; i < kSpread; i++) order[i] = (uint64_t(i) << 32) / kSpread;
    for (int i = kSpread - 1; i > 0; i--) {  // fixed-seed shuffle
        x = x * 1664525u + 1013904223u;
        std::swap(order[i], order[x % uint32_t(i + 1)]);
    }
    int used = 0;
    for (uint64_t key : order) {
        hashkey = key;
        used = fillWindow(int(state.range(0)), hit);
    }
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
    for (uint64_t key : order) {
        hashkey = key;
        clearWindow(used);
    }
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
