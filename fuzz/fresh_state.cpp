/*
 * Copies the engine's globals into one static struct and writes them back, so that inputs run one
 * after another in the same process do not see each other's changes. saveFreshState must run
 * before restoreFreshState: the struct starts as zeros, and a color of 0 means side 0, not an
 * empty square. A global added to one function needs its counterpart in the other, except the stop
 * flags, which are cleared rather than saved.
 */
#include "fuzz/fresh_state.h"

#include <cstring>

#include "position/board.h"
#include "search/tt.h"
#include "solver/state.h"
#include "usi/loop.h"
#include "usi/reader.h"

namespace {

struct FreshState {
    int16_t board[kSquares], color[kSquares], captured[2][KIND_NB];
    bool doYoTsume, positionReceived;
    int32_t yoTsumeSecond, pvCount;
    uint64_t savedHashSize, ttblsize;
    int16_t turnCode;
    uint8_t canPonder, globalIsNew;
} fresh;

}  // namespace

void saveFreshState() {
    std::memcpy(fresh.board, board, sizeof board);
    std::memcpy(fresh.color, color, sizeof color);
    std::memcpy(fresh.captured, Captured, sizeof Captured);
    fresh.doYoTsume = doYoTsume;
    fresh.positionReceived = positionReceived;
    fresh.yoTsumeSecond = yoTsumeSecond;
    fresh.pvCount = pv_count;
    fresh.savedHashSize = savedHashSize;
    fresh.ttblsize = ttblsize;
    fresh.turnCode = turnCode;
    fresh.canPonder = canPonder;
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
    savedHashSize = fresh.savedHashSize;
    releaseTables(fresh.ttblsize);
    turnCode = fresh.turnCode;
    canPonder = fresh.canPonder;
    global_is_new = fresh.globalIsNew;
    isStopReceived = 0;
    // A stop raised by the ticking clock during one input would otherwise still be set when the
    // next one starts.
    isStopReceivedVandrel.store(0, std::memory_order_relaxed);
}
