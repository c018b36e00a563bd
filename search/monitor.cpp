#include "search/monitor.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

#include "search/state.h"
#include "search/threads.h"

thread_local constinit int16_t stopCause;
thread_local constinit bool helperThread;
std::atomic<bool> searchAbort;
std::atomic<bool> rootSettled;
thread_local constinit std::atomic<uint64_t>* nodeSink;
std::atomic<int32_t> stopRequest;
int64_t my_tsumeLimitTime;
void (*progressHook)(uint64_t elapsedMs);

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

uint64_t searchStart;   // origin of the search clock
uint64_t limitBase;     // origin of the time limit
uint64_t lastProgress;  // last call of the progress hook (or clock start)
thread_local constinit bool stopsSuspended;

// The stop checks of the main thread; returns the time.
uint64_t checkStop() {
    const uint64_t now = searchClockMs();
    if (stopsSuspended) return now;
    if (stopRequest.load(std::memory_order_relaxed) == 1) stopCause = kStopRequested;
    if (my_tsumeLimitTime != 0 && now - limitBase > uint64_t(my_tsumeLimitTime)) stopCause = kStopRequested;
    if (stopCause == kRunOn && rootSettled.load(std::memory_order_relaxed)) stopCause = kAbandoned;
    return now;
}

void callHook(uint64_t now) {
    lastProgress = now;
    if (progressHook) progressHook(now - searchStart);
}

}  // namespace

uint64_t (*searchClockMs)() = monotonicClockMs;

void startSearchClock() {
    searchStart = lastProgress = searchClockMs();
    NodeCnt = 0;
    resetHelperNodes();
}

void startTimeLimit() { limitBase = lastProgress = searchClockMs(); }

void pollMonitor() {
    if (helperThread) {
        if (searchAbort.load(std::memory_order_relaxed)) stopCause = kAbandoned;
        nodeSink->store(NodeCnt, std::memory_order_relaxed);
        return;
    }
    const uint64_t now = checkStop();
    const uint64_t sinceLast = now - lastProgress;
    if (sinceLast >= 1000 || (sinceLast > 100 && (now - searchStart) % 1000 < 100)) callHook(now);
}

void showProgress() { callHook(checkStop()); }

uint64_t noteProgressShown() {
    lastProgress = checkStop();
    return lastProgress - searchStart;
}

StopsSuspended::StopsSuspended() : cause(stopCause), budget(expansionLimit) {
    stopCause = kRunOn;
    expansionLimit = 0;
    stopsSuspended = true;
}

StopsSuspended::~StopsSuspended() {
    stopsSuspended = false;
    expansionLimit = budget;
    stopCause = cause;
}
