/*
 * Gives each thread its own search limits, switches and counters; a helper copies only four of
 * them from the main thread when a search begins.
 */
#include "search/state.h"

thread_local constinit int16_t MaxSearchDepth;
thread_local constinit uint8_t depthLimitOn;
thread_local constinit uint8_t InHenbetsu;
thread_local constinit uint8_t disproofFirst;
// An absolute count: with NodeExp at 50000, a first turn of 200000 sets 250000.
thread_local constinit int64_t expansionLimit;
thread_local constinit int64_t ownSearchLimit;
thread_local constinit uint8_t global_domi;
thread_local constinit uint8_t master;
thread_local constinit uint8_t lineWalk;
thread_local constinit PnDn global_pn;
thread_local constinit int16_t siblingDivisor = 4;

thread_local constinit uint64_t NodeCnt;
thread_local constinit int64_t NodeExp;
thread_local constinit int64_t ReExp;

// While nonzero, table stores write unproved results as pn = dn = 1.
thread_local constinit int16_t muda_piece;
thread_local constinit uint16_t sim_black_move;
thread_local constinit uint16_t sim_black_piece;
