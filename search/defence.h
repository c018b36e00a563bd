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
// Among mated defences, the move of Tree entry e (its value in e.score) lasts
// longer than move a of value v, whose proof hand word is h: a non-capturing
// interposition whose proof shows it futile never does.
int isLongerDefence(const TreeEntry& e, uint16_t a, int16_t v, uint64_t h);
// Of two defences that last equally long, e is the one shown.
int defencePreferred(const TreeEntry& e, uint16_t otherMove);
