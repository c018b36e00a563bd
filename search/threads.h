// The search threads. The main thread, which the front end runs, does every
// search; while it searches a root, the helper threads search the same root
// under the same limits beside it. They share the transposition table and
// nothing else: each thread has its own position, node stack, path and
// scratch (the state the layers declare thread_local), and a helper takes the
// main thread's over when a search begins. What one thread proves or
// disproves serves the others at once, through the table; a helper that
// settles the root ends the main thread's search (rootSettled).
//
// The helpers do other work than the main thread: half of them begin with a
// turn towards a disproof where the main thread begins towards a proof, and
// each gives a chosen child another margin over its second-best sibling
// (siblingDivisor), so that their paths part from the main thread's and from
// each other's (per-thread threshold factors, after Kaneko's parallel
// df-pn, 2010).
#pragma once

#include <cstdint>

#include "position/board.h"

constexpr int kMaxThreads = 64;

// 4, or the number of cores the process may use when fewer.
int defaultThreadCount();
// Makes the helper threads for n threads in all (1 .. kMaxThreads), ending
// those there were. No search may run meanwhile.
void setThreadCount(int n);
int threadCount();

// Searches the current position, the attacker to move, to the end: proved,
// disproved or stopped, on every thread. It takes turns: for a budget of
// expansions it works towards a proof (the attacker nodes share their
// threshold out among the checks), then for the same budget towards a
// disproof (each check searched to its end, as every check has to fail),
// and so on with budgets that grow by half; the table carries the work from
// turn to turn. Returns what searchAttacker returns for the position.
int16_t searchRoot(PnDn& pn, PnDn& dn, uint64_t& hand);

// Runs part(i, n) for every thread i of the n, the main thread's 0 among
// them, and returns when every part is done: work that splits into shares.
void onEveryThread(void (*part)(int i, int n));

// Nodes the helpers counted since the last resetHelperNodes.
uint64_t helperNodes();
void resetHelperNodes();
