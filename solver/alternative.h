// Alternative-solution search: the solution found first becomes the
// reference, its line is marked in the table so that it no longer serves as
// a proof, and every further mate found is reported and excluded.
#pragma once

#include <cstdint>

#include "position/board.h"

// Where a mate leaves the reference solution: at the attacker's move of the
// given ply, with the kinds standing on both moves' origins (a drop's kind
// for a drop), for the move texts.
struct Alternative {
    int ply;  // 0: none
    Move reference, alternative;
    int16_t referenceKind, alternativeKind;
};

// Marks the table's solution line as the reference; returns kLineEnd when
// done, kNoLine when the root is not proven (or not in the table),
// kNoMateLine when it is disproven.
int16_t markReferenceSolution();
// Finds where the mate in PrVar (of mate score value; none when pn is not 0)
// leaves the reference line, excludes that alternative and stores the
// reference line's proof again.
Alternative reportAlternative(int16_t value, PnDn pn);
