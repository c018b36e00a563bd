// Control values of the solver, shared by the solve entry, the node searches,
// move generation, the table and the progress reports. All start at 0 unless
// a different start value is given.
#pragma once

#include <atomic>
#include <cstdint>

#include "position/board.h"

struct FlagRecord {
    int16_t stop;        // 0 run on, 1 stop (stop command or time limit), 2 expansion budget of a search spent
    int16_t depthLimit;  // 1 = the defender node applies MaxSearchDepth
    int16_t lineWalk;    // 1 while a line walk may overwrite proofs in the table
    int16_t afterMode6;  // 1 in a solve whose previous solve-entry call was mode 6
};
static_assert(sizeof(FlagRecord) == 8);

extern FlagRecord flag;  // written by reportProgress (stop), the solve entry and the line walks

extern uint8_t solved;           // last solve: 0 no answer, 1 mate, 2 no mate (solve entry)
extern int16_t Sdepth;           // current root search of the solve: 1 the first, then one more per refinement pass
extern int32_t SdepthBak;        // root search at which the first solution was recorded, 0 before
extern PnDn MaxSearchPN;         // threshold of every root search, kPnMax (initProblem)
extern int16_t MaxSearchDepth;   // mate-score limit while refining; kNoDepthLimit = none, 0 between solves
extern uint8_t InHenbetsu;       // refinement pass counter, 0 in the first search of a solve
extern uint8_t disproofFirst;    // 1 while a refinement search works towards a disproof: no threshold split at attacker nodes
extern int64_t expansionLimit;   // NodeExp at which the running search stops with stop field 2; 0 = none
extern uint8_t global_is_new;    // mode of the previous solve-entry call
extern uint8_t global_mode;      // 0 in the alternative-solution solve right after mode 6, else 1
extern uint8_t global_domi;      // 1 = node searches also store each proof under its proof hand
extern uint8_t master;           // 1 around a store that must use the path key hashbd2
extern int64_t my_tsumeLimitTime;  // time limit of the running solve in ms, 0 = none
extern PnDn global_pn;           // proof-number threshold of the node being expanded

extern uint64_t NodeCnt;         // candidates accepted as legal checks or evasions
extern int64_t NodeExp;          // node expansions
extern int64_t ReExp;            // expansions of positions found unproved below the threshold

// Futile-interposition simulation, set by the defender node for one child
// search. Only a dropped piece can be a futile interposition: a piece moved
// onto the line leaves another board behind, so it always counts as a defence.
extern int16_t muda_piece;       // kind of the interposed (dropped) piece the attacker captured, 0 = none
extern uint16_t sim_black_move;  // the attacker's check that captured it
extern uint16_t sim_black_piece; // kind on that check's to-square after it

// Solution lists, moves from entry 1, ended by a sentinel.
extern int16_t PrVar[kPathSize];   // result of the last solve, ended by -2, -1 or -4
extern int16_t PrSol[kPathSize];   // the recorded solution, ended by 0
extern int16_t PrIni[kPathSize];   // reference solution of the alternative search, ended by 0
// The shortest mate found so far in this solve (a copy of PrSol once its
// recording is complete), ended by 0: shown on the progress lines, and the
// answer when the time runs out before its length is proved.
extern int16_t PrBest[kPathSize];
extern int16_t bestMatePlies;      // moves of PrBest, 0 before the first mate of a solve

// Front-end values read by the solver and the reports.
extern int32_t tsume_teban;      // 1 when the stored position is turned (white attacks)
extern int32_t num_yotsume;      // current alternative-solution pass, 0..19
extern int32_t pv_count;         // principal-variation info lines printed
extern int16_t g_score;          // generation summary value; moves printed by a mate info line

// Stop request of the input reader; polled by reportProgress on every node.
extern std::atomic<int32_t> isStopReceivedVandrel;
