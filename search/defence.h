// Defence selection and the proof hand of a defender node.
#pragma once

#include <cstdint>

#include "position/board.h"

// Chooses which of the unsearched evasions Tree[a..b] is searched next and
// moves it into entry a; returns the disproof-number bound passed on when it
// is refuted.
int16_t selectDefence(int a, int b);
// The smallest attacker's hand that proves the defender node, from the union
// of its evasions' proof hands; never more than capbit.
HandCode defenderProofHand(HandCode unionOfProofs);
