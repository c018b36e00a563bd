// The walks that turn table proofs into solution lines: extraction,
// consolidation of the proof line, recording and replay of a solution, and
// the line shown after a disproof. Every walk takes back all its moves.
#pragma once

#include <cstdint>

#include "position/board.h"

// Longest line a walk follows: the result lists hold kPathSize entries and a
// line needs its terminator after the last move.
constexpr int kMaxLineMoves = kPathSize - 2;

extern TreeEntry* node;           // Tree entry of the move a walk is making
extern int16_t tmpb[kPathSize];   // captured kind of walk move k
extern int16_t tmpc[kPathSize];   // captured side of walk move k
// Outputs of the walks' table look-ups (lookupLine).
extern int16_t thisValue;         // value of the entry found
extern PnDn pnhash;               // its proof number
extern PnDn dnhash;               // its disproof number

// Side that plays move k of a line from the root: the attacker plays the odd moves.
inline int lineMover(int k) { return (k & 1) ? 0 : 1; }

// Looks up the current position for the side into cphash, thisValue, pnhash, dnhash and PV.
int lookupLine(int side);
// True when a table move can be played by the side in the current position.
bool isPlayable(int side, uint16_t move);
// The legal moves of the side in the current position, where it plays move k
// of a line (Tree[k] is used to try them): board moves, then drops; returns
// how many were written into moves, at most capacity.
int legalLineMoves(int side, int k, uint16_t* moves, int capacity);
// Writes move k of a walk into its Tree entry and makes it for the side.
void makeLineMove(int side, int entry, int k, uint16_t move);
void unmakeLineMove(int side, int entry, int k);

// Follows the table's best moves from the root into PrVar; returns how many.
int extractSolution();
// Replays the solution in PrVar from the root: nullptr when every move is
// legal, every attacker's move checks, the line ends with one (not with a
// pawn drop, which would mate by a pawn drop) and then the defender can move
// no piece and has only futile drops left, each of which the attacker takes
// with a mate at once (or with only such drops left again); else what is
// wrong, with the ply.
const char* checkSolutionLine();
// Walks, checks and repairs the proof line from the position after its first
// base moves (made, in Tree[1..base]); returns 1 when something changed.
int verifyProofLine(int base, int16_t& value, PnDn& pn);
// Copies the table's solution line from the position after the first base
// moves into PrSol[base + 1..]; returns the number of moves of the whole line.
int recordSolution(int base);
// Stores the line in PrSol in the table as proven; returns its mate score.
int16_t replaySolution();
// Takes the line in PrSol as the answer (into PrVar); returns its moves.
int takeRecordedSolution();
// Follows a line of the disproof from the root into PrVar, stores every
// position on it as disproven.
void buildNoMateLine();
