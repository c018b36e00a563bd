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
};
extern int16_t stopCause;  // tested by the searches; the solve entry resets it

// Set by the input reader on stop, cleared before each search.
extern std::atomic<int32_t> stopRequest;
extern int64_t my_tsumeLimitTime;  // time limit of the running solve in ms, 0 = none

// Milliseconds of the search clock. Defaults to CLOCK_MONOTONIC; tests replace
// it to drive the clock by hand.
extern uint64_t (*searchClockMs)();
// Shows the search's progress, given the milliseconds since the search began;
// called on the searching thread. Null: nothing is shown.
extern void (*progressHook)(uint64_t elapsedMs);

// Starts the search clock and resets NodeCnt.
void startSearchClock();
// Starts (or restarts) the origin of the time limit.
void startTimeLimit();
// The check of every node: raises stopCause on a stop request or when the
// time limit has passed, and calls the progress hook when a line is due (in
// the first 100 ms of each second if the last is more than 100 ms old, and
// at least once a second).
void pollMonitor();
// As pollMonitor, and calls the progress hook at once.
void showProgress();
// For a line shown outside the hook: the stop checks, and the milliseconds
// since the search began; the next line falls due from now.
uint64_t noteProgressShown();
