// The stop monitor: the search clock, the time limit, the front end's stop
// request and the expansion budget of a search, polled by the node searches
// on every node. It words nothing: about once a second it calls the progress
// hook, which the front end sets to print its info line.
#pragma once

#include <atomic>
#include <cstdint>

// Why the running search must end, 0 while it runs on.
enum StopCause : int16_t {
    kRunOn = 0,
    kStopRequested = 1,  // the stop command or the time limit
    kBudgetSpent = 2,    // the expansion budget of the search (expansionLimit)
    kAbandoned = 3,      // its result is not needed: the nodes return without storing anything
    kOwnSearchSpent = 4, // a search of its own used up its budget (ownSearchLimit): nothing stored either
};
extern thread_local constinit int16_t stopCause;  // tested by the searches; the solve entry resets it

// The threads of a search: the main thread, which the front end runs, and
// the helper threads (search/threads.h), which search the same root beside it.
extern thread_local constinit bool helperThread;  // this thread is a helper
// Raised by the main thread when its root search ends: the helpers abandon theirs.
extern std::atomic<bool> searchAbort;
// Raised by a helper that has proved or disproved the root: the main thread
// abandons its search, and reads the answer from the table.
extern std::atomic<bool> rootSettled;
// Where a helper shows its node count to the main thread (null on the main thread).
extern thread_local constinit std::atomic<uint64_t>* nodeSink;

// Set by the input reader on stop, cleared before each search.
extern std::atomic<int32_t> stopRequest;
extern int64_t my_tsumeLimitTime;  // time limit of the running solve in ms, 0 = none

// Milliseconds of the search clock. Defaults to CLOCK_MONOTONIC; tests replace
// it to drive the clock by hand.
extern uint64_t (*searchClockMs)();
// Shows the search's progress, given the milliseconds since the search began;
// called on the searching thread. Null: nothing is shown.
extern void (*progressHook)(uint64_t elapsedMs);

// Starts the search clock and resets the node counts (NodeCnt, helperNodes).
void startSearchClock();
// Starts (or restarts) the origin of the time limit.
void startTimeLimit();
// The check of every node. On the main thread it raises stopCause on a stop
// request or when the time limit has passed (kStopRequested) or when a
// helper settled the root (kAbandoned), and calls the progress hook when a
// line is due (in the first 100 ms of each second if the last is more than
// 100 ms old, and at least once a second). On a helper it takes the main
// thread's abort (kAbandoned) and shows its node count.
void pollMonitor();
// As pollMonitor, and calls the progress hook at once.
void showProgress();
// For a line shown outside the hook: the stop checks, and the milliseconds
// since the search began; the next line falls due from now.
uint64_t noteProgressShown();

// Within its scope the stop request, the time limit, a settled root and the
// expansion budget stop no search: for the short searches that check a line
// once the search is over, each bounded by its own length limit, which must
// run to their end whatever ended the search before them.
class StopsSuspended {
public:
    StopsSuspended();
    ~StopsSuspended();
    StopsSuspended(const StopsSuspended&) = delete;
    StopsSuspended& operator=(const StopsSuspended&) = delete;

private:
    int16_t cause;
    int64_t budget;
};
