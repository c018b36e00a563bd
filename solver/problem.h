// Preparing a set-up position for a solve.
#pragma once

// Builds the movement tables and keys on first use, lifts every limit of the
// searches and derives the position state (lists, keys, hand) from board,
// color and Captured at the root. Returns false when the transposition table
// is missing: the front end allocates it.
bool initProblem();
