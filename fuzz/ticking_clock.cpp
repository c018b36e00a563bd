#include "fuzz/ticking_clock.h"

#include "search/monitor.h"

namespace {

uint64_t ticks;
uint64_t limit;

uint64_t tickingClock() {
    // Raised again on every later check: a search that starts past the
    // budget, whose go command has just cleared the request, stops at once.
    if (++ticks > limit) stopRequest.store(1, std::memory_order_relaxed);
    return ticks;
}

}  // namespace

void startTickingClock(uint64_t budget) {
    searchClockMs = tickingClock;
    ticks = 0;
    limit = budget;
}
