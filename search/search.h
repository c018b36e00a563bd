// The proof-number node searches: the attacker's OR node and the defender's
// AND node, calling each other under a proof-number threshold.
#pragma once

#include <cstdint>

// Search the current position with the attacker (side 0) or the defender
// (side 1) to move under threshold th. pn and dn receive the node's numbers,
// hand its proof hand and marks; the result is the mate score of a proved
// node, else a depth estimate. The position is unchanged on return.
int16_t searchAttacker(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand);
int16_t searchDefender(int16_t th, int16_t& pn, int16_t& dn, uint64_t& hand);

// Deepest ply a node search expands: the path arrays hold kPathSize entries
// and a node writes its child's entries one and two plies further.
constexpr int kMaxSearchPly = 1990;
