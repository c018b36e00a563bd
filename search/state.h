// What the node searches are told and what they count: the limits and
// switches the solver sets for a search, the futile-interposition simulation
// and the counters. All start at 0 unless a start value is given.
#pragma once

#include <cstdint>

#include "position/board.h"

extern thread_local constinit int16_t MaxSearchDepth;   // mate-score limit while one applies; kNoDepthLimit = none
extern thread_local constinit uint8_t depthLimitOn;     // 1 = the defender node applies MaxSearchDepth
extern thread_local constinit uint8_t InHenbetsu;       // refinement pass, 0 in the first search of a solve (the table then reads no limit)
extern thread_local constinit uint8_t disproofFirst;    // 1 while a search works towards a disproof: no threshold split at attacker nodes
extern thread_local constinit int64_t expansionLimit;   // NodeExp at which the running search stops with kBudgetSpent; 0 = none
extern thread_local constinit int64_t ownSearchLimit;   // NodeExp at which a search of its own stops with kOwnSearchSpent; 0 = none
extern thread_local constinit uint8_t global_domi;      // 1 = node searches also store each proof under its proof hand
extern thread_local constinit uint8_t master;           // 1 around a store that must use the path key hashbd2
extern thread_local constinit uint8_t lineWalk;         // 1 while a line walk may overwrite proofs in the table
extern thread_local constinit PnDn global_pn;
// A chosen child's threshold is its second-best sibling's number and this
// part of it more: 4 on the main thread, other parts on the helpers.
extern thread_local constinit int16_t siblingDivisor;           // proof-number threshold of the node being expanded

extern thread_local constinit uint64_t NodeCnt;         // candidates accepted as legal checks or evasions
extern thread_local constinit int64_t NodeExp;          // node expansions
extern thread_local constinit int64_t ReExp;            // expansions of positions found unproved below the threshold

// Futile-interposition simulation, set by the defender node for one child
// search. Only a dropped piece can be a futile interposition: a piece moved
// onto the line leaves another board behind, so it always counts as a defence.
extern thread_local constinit int16_t muda_piece;       // kind of the interposed (dropped) piece the attacker captured, 0 = none
extern thread_local constinit uint16_t sim_black_move;  // the attacker's check that captured it
extern thread_local constinit uint16_t sim_black_piece; // kind on that check's to-square after it
