// Defence selection and the proof hand of a defender node.
#pragma once

#include <cstdint>

#include "position/board.h"

// Chooses which of the unproved evasions Tree[a..b] is searched next and
// moves it into entry a; returns the second-smallest disproof number among
// the evasions of its order (kPnInfinite if there is none), the bound of the
// chosen evasion's disproof threshold.
PnDn selectDefence(int a, int b);
// The smallest attacker's hand that proves the defender node, from the union
// of its evasions' proof hands; never more than capbit.
HandCode defenderProofHand(HandCode unionOfProofs);
