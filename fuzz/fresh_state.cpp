#include "fuzz/fresh_state.h"

#include <cstdlib>
#include <cstring>

#include "position/board.h"
#include "report/info.h"
#include "search/monitor.h"
#include "search/threads.h"
#include "search/tt.h"
#include "solver/state.h"
#include "usi/loop.h"

namespace {

struct FreshState {
    int16_t board[kSquares], color[kSquares], captured[2][KIND_NB];
    bool doYoTsume, positionReceived;
    int32_t yoTsumeSecond, pvCount;
    uint64_t hashSlots;
    int32_t threadsOption;
    int16_t turnCode;
    SolveMode globalIsNew;
} fresh;

// The fuzzer stops at 2 GB of memory, and an input may ask for a table of
// 4000 MB, which would be mapped whole at once: each array is refused above
// 64 MB, and the allocation falls back on the largest size below that, as on
// a machine short of memory. The arrays are mapped on first use.
constexpr size_t kMaxFuzzArrayBytes = size_t(64) << 20;

void* cappedAllocator(size_t count, size_t size) {
    return count * size > kMaxFuzzArrayBytes ? nullptr : std::calloc(count, size);
}

void mapOnFirstUse(void*, size_t) {}

}  // namespace

void saveFreshState() {
    tableAllocator = cappedAllocator;
    tablePreparer = mapOnFirstUse;
    std::memcpy(fresh.board, board, sizeof board);
    std::memcpy(fresh.color, color, sizeof color);
    std::memcpy(fresh.captured, Captured, sizeof Captured);
    fresh.doYoTsume = doYoTsume;
    fresh.positionReceived = positionReceived;
    fresh.yoTsumeSecond = yoTsumeSecond;
    fresh.pvCount = pv_count;
    fresh.hashSlots = hashSlots;
    fresh.threadsOption = threadsOption;
    fresh.turnCode = turnCode;
    fresh.globalIsNew = global_is_new;
}

void restoreFreshState() {
    std::memcpy(board, fresh.board, sizeof board);
    std::memcpy(color, fresh.color, sizeof color);
    std::memcpy(Captured, fresh.captured, sizeof Captured);
    doYoTsume = fresh.doYoTsume;
    positionReceived = fresh.positionReceived;
    yoTsumeSecond = fresh.yoTsumeSecond;
    pv_count = fresh.pvCount;
    hashSlots = fresh.hashSlots;
    // One search thread, as the input's own setoption may have asked for more:
    // with one, an input does the same on every run.
    threadsOption = fresh.threadsOption;
    setThreadCount(1);
    releaseTables();
    turnCode = fresh.turnCode;
    global_is_new = fresh.globalIsNew;
    stopRequest.store(0, std::memory_order_relaxed);
}
