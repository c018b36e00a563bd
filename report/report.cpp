#include "report/report.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cinttypes>
#include <ctime>

#include "report/notation.h"
#include "report/output.h"
#include "search/tt.h"
#include "solver/state.h"

namespace {

// A monotonic clock rather than the wall clock: a wall clock set back during a
// search would make the unsigned differences below huge and stop the search
// at once whenever a time limit is set.
//
// On 32-bit, musl's clock_gettime falls back on the 64-bit-time system call
// when the kernel offers no vDSO clock, and Android's app sandbox kills that
// call before Android 11; the clock is read with the 32-bit-time call instead
// (it counts from boot, far inside 32 bits of seconds).
uint64_t monotonicClockMs() {
#ifdef SYS_clock_gettime32
    long ts[2];  // the kernel's 32-bit timespec: seconds, nanoseconds
    syscall(SYS_clock_gettime32, CLOCK_MONOTONIC, ts);
    return uint64_t(uint32_t(ts[0])) * 1000 + uint64_t(ts[1]) / 1000000;
#else
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
#endif
}

uint64_t searchStart;    // mode 0: start of the search, origin of "time" and nps
uint64_t limitBase;      // mode 1: origin of the time limit
uint64_t lastFullLine;   // last info line (or clock start)

void printFullLine(int16_t mode, uint64_t now, uint64_t elapsed) {
    lastFullLine = now;
    const uint64_t nps = elapsed == 0 ? 0 : uint64_t(double(NodeCnt) * 1000.0 / double(elapsed));

    lineStart();
    lineAppend("info currmove ");
    printRecordedMove(1);
    lineAppendf("depth %d seldepth %d ", SdepthBak != 0 ? SdepthBak : int32_t(Sdepth), int(GameCnt));
    lineAppendf("nodes %" PRIu64 " nps %" PRIu64 " hashfull %d time %" PRIu64 " ", NodeCnt, nps, ttHashfull(),
                elapsed);
    if (mode == 3) {
        pv_count++;
        lineAppendf("score mate %d multipv %d pv ", int(g_score), pv_count);
        for (int i = 1; i <= GameCnt && i <= g_score; i++) printRecordedMove(i);
    } else if (bestMatePlies > 0) {
        // The shortest mate found so far, while the search goes on.
        lineAppendf("score mate %d pv", int(bestMatePlies));
        for (int i = 1; i <= bestMatePlies; i++) {
            lineAppend(" ");
            printMoveSfen(uint16_t(PrBest[i]));
        }
    }
    lineEnd();
}

}  // namespace

uint64_t (*searchClockMs)() = monotonicClockMs;

void reportProgress(int16_t mode) {
    const uint64_t now = searchClockMs();
    if (mode == 0) {
        searchStart = lastFullLine = now;
        NodeCnt = 0;
        return;
    }
    if (mode == 1) {
        limitBase = lastFullLine = now;
        return;
    }

    if (isStopReceivedVandrel.load(std::memory_order_relaxed) == 1) flag.stop = 1;
    if (my_tsumeLimitTime != 0 && now - limitBase > uint64_t(my_tsumeLimitTime)) flag.stop = 1;

    // A line in the first 100 ms of each second, at least once a second, and
    // always for modes 3 and 4.
    const uint64_t elapsed = now - searchStart;
    const uint64_t sinceFull = now - lastFullLine;
    if (mode > 2 || sinceFull >= 1000 || (sinceFull > 100 && elapsed % 1000 < 100)) printFullLine(mode, now, elapsed);
}
