// Look-up and store rules of the transposition table.
#include <bit>

#include "position/keys.h"
#include "search/tt.h"
#include "solver/state.h"

uint8_t g_cycle;
uint8_t g_beyondLimit;
uint16_t g_beyondMove;
uint16_t PV;
int16_t pathDependence = kNoDependence;
uint8_t limitDependent;

namespace {

inline uint64_t handOf(uint64_t w) { return w & kHandMask; }
inline bool isUsed(const TtEntry& e) { return e.handWord & MarkUsed; }
inline PnDn maxPnDn(PnDn a, PnDn b) { return a > b ? a : b; }
inline int16_t max16(int a, int b) { return int16_t(a > b ? a : b); }
inline int16_t min16(int a, int b) { return int16_t(a < b ? a : b); }

// A drop of a kind the side has none of in hand cannot be played from here.
inline bool unplayableDrop(uint16_t move, int side) {
    const int from = moveFrom(move);
    return from >= 82 && Captured[side][droppedKind(from)] == 0;
}

// A proof whose mate, counted from the root, would be longer than the
// searches can go: its score would not fit.
inline bool beyondMateRange(int value) { return kPlyScore * GameCnt + value > mateScore(kMaxSearchPly, 0); }

inline TtEntry* window(int side) { return ttable[side] + hashkey % ttblsize; }

// A result made during refinement holds its budget: a disproof holds for
// every budget up to that one, proof and disproof numbers only for the same
// budget (the same position is much nearer a proof with more plies left).
inline bool refinementSlotUnusable(const TtEntry& e) {
    if ((e.handWord & (MarkRefinement | MarkOnPath)) != MarkRefinement || e.pn == 0) return false;
    return e.dn == 0 ? budgetHere() > e.value : budgetHere() != e.value;
}

// The highest path position a disproof slot rests on: an on-path slot is
// that position itself; a slot under the path key holds the position it
// rests on (refinement slots hold their budget there instead, so the one
// above is assumed).
int16_t slotDependence(const TtEntry& e) {
    if (e.handWord & MarkOnPath) return e.pn == 0 ? 0 : e.value;
    if (e.handWord & MarkForcedDisproof) return -1;
    if (e.key != hashbd2 || e.key == hashbd) return kNoDependence;
    return (e.handWord & MarkRefinement) ? int16_t(GameCnt - 1) : e.value;
}

// A look-up meets a position of the current path: a repetition. An on-path
// slot holds the ply of its node; a proof that was kept when its node
// marked it does not, so the root is assumed.
inline void onPathMet(const TtEntry& e, int16_t& dependence) {
    g_cycle = 1;
    const int16_t ply = e.pn == 0 ? 0 : e.value;
    if (ply < dependence) dependence = ply;
}

// First slot of the window with the key, MarkOnPath and the hand of a.
TtEntry* findOnPath(TtEntry* w, uint64_t key, uint64_t a) {
    for (int i = 0; i <= rehash && isUsed(w[i]); i++)
        if (w[i].key == key && (w[i].handWord & MarkOnPath) && handOf(w[i].handWord) == handOf(a)) return &w[i];
    return nullptr;
}

// Turns the node's own on-path slot into a neutral one when its result is
// written elsewhere. A proof that merely carried the mark keeps its numbers.
void neutraliseOnPath(TtEntry* w, uint64_t a, PnDn pn) {
    if (TtEntry* e = findOnPath(w, hashbd, a)) {
        e->handWord &= ~uint32_t(MarkOnPath);
        if (e->pn == 0) return;
        e->dn = 1;
        e->pn = pn;
    }
}

enum class Probe { Empty, Match, Full };

// Scans the window for a slot to write: the first empty one or a matching one.
Probe probe(TtEntry* w, uint64_t key, uint64_t a, bool proof, bool refining, TtEntry*& slot) {
    for (int i = 0; i <= rehash; i++) {
        TtEntry& e = w[i];
        if (!isUsed(e)) {
            slot = &e;
            return Probe::Empty;
        }
        if (e.key != key || handOf(e.handWord) != handOf(a)) continue;
        const bool refinementEntry = e.handWord & MarkRefinement;
        if (proof ? !refinementEntry : refinementEntry == refining) {
            slot = &e;
            return Probe::Match;
        }
    }
    return Probe::Full;
}

// The cheapest slot of a full window, the first one on ties.
TtEntry* replacementSlot(TtEntry* w) {
    TtEntry* best = w;
    long bestCost = 0;
    for (int i = 0; i <= rehash; i++) {
        const TtEntry& e = w[i];
        long cost = e.pn != 0 ? (e.pn < 1000 ? e.pn : 999) : e.value + 1000;
        if (e.handWord & MarkOnPath) cost += 3000;
        if (e.handWord & MarkDropPawn) cost += 500;
        if (e.handWord & MarkForcedDisproof) cost += 2000;
        if (i == 0 || cost < bestCost) {
            best = &w[i];
            bestCost = cost;
        }
    }
    return best;
}

int writeSlot(TtEntry& e, bool matched, bool refining, uint64_t key, uint64_t a, int16_t value, PnDn pn, PnDn dn,
              uint16_t move) {
    const bool proof = pn == 0;
    if (muda_piece != 0 && !proof && !(a & MarkOnPath)) pn = dn = 1;  // inside a simulation only proofs are kept
    uint64_t w = a | MarkUsed;
    if (!proof && (e.handWord & MarkDropPawn)) w |= MarkDropPawn;
    if (matched && (e.handWord & MarkFutile)) w |= MarkFutile;
    if (refining) w |= MarkRefinement;
    e.key = key;
    e.handWord = uint32_t(w);
    e.move = move;
    e.pn = pn;
    e.dn = dn;
    e.value = value;
    return 1;
}

int store(bool result, int side, uint64_t a, int16_t value, PnDn pn, PnDn dn, uint16_t move) {
    const bool proof = pn == 0;
    // What refinement learns holds for its limit only, but for a disproof that
    // never met the limit.
    const bool refining = !proof && InHenbetsu && !(result && dn == 0 && !limitDependent);
    if (!result && side == 0) {
        const int from = moveFrom(move);
        if (from >= 82 && from <= 88 && (a & capture[droppedKind(from)]) == 0) return 0;
    }
    TtEntry* w = window(side);
    uint64_t key = hashbd;
    bool boardKey = true;
    if (master == 1) {
        key = hashbd2;
        boardKey = false;
    } else if (!proof && !(a & MarkOnPath) &&
               (result ? dn == 0 && pathDependence < GameCnt : (dn == 0 || InHenbetsu != 0))) {
        // Results that hold only on this path are kept under the path key;
        // the position's own on-path entry is turned into a neutral one.
        neutraliseOnPath(w, a, result || InHenbetsu ? 1 : global_pn);
        key = hashbd2;
        boardKey = false;
        if (result && !refining) value = pathDependence;
    }
    if (InHenbetsu && (proof || (result && !refining))) {
        // The refinement entry of the node's own path mark cannot be
        // overwritten by a proof or by a disproof that holds for every limit:
        // it is turned into a neutral one, or the mark would outlive the node.
        if (TtEntry* e = findOnPath(w, key, a)) {
            e->handWord &= ~uint32_t(MarkOnPath);
            if (e->pn != 0) e->pn = e->dn = 1;
        }
    }

    TtEntry* slot = nullptr;
    Probe p = probe(w, key, a, proof, refining, slot);
    if (p == Probe::Match) {
        if (boardKey && (slot->handWord & MarkSolutionPath)) {
            // Keep the solution line's proof under the board key; write under the path key.
            if ((a | slot->handWord) & MarkOnPath)
                slot->handWord = uint32_t((slot->handWord & ~MarkOnPath) | (a & MarkOnPath));
            key = hashbd2;
            a |= MarkSolutionPath;
            p = probe(w, key, a, proof, refining, slot);
        } else if (!proof && !(a & MarkSolutionPath) && slot->pn == 0 && flag.lineWalk != 1) {
            slot->handWord = uint32_t((slot->handWord & ~MarkOnPath) | (a & MarkOnPath));
            if (a & MarkDropPawn) slot->handWord |= uint32_t(MarkDropPawn);
            return 0;
        } else if (proof && slot->pn == 0 && slot->value < value && !(a & MarkSolutionPath)) {
            // A proof is never replaced by a longer one of the same position and
            // hand: the shorter mate still exists, and the lines through it stay whole.
            return 0;
        }
    }
    if (p == Probe::Full) slot = replacementSlot(w);
    return writeSlot(*slot, p == Probe::Match, refining, key, a, value, pn, dn, move);
}

}  // namespace

int16_t handExcess(uint64_t a, uint64_t b) {
    if ((a & kPawnField) < (b & kPawnField) || (b & ~a & kUnaryMask)) return 0;
    const int pawns = int((a & kPawnField) >> 20) - int((b & kPawnField) >> 20);
    return int16_t(kPieceScore * (pawns + std::popcount((a ^ b) & kUnaryMask)));
}

int ttStore(int side, uint64_t a, int16_t value, PnDn pn, PnDn dn, uint16_t move) {
    return store(false, side, a, value, pn, dn, move);
}

int ttStoreResult(int side, uint64_t a, int16_t value, PnDn pn, PnDn dn, uint16_t move) {
    return store(true, side, a, value, pn, dn, move);
}

int ttLookup(int side, uint64_t& handWord, int16_t& value, PnDn& pn, PnDn& dn) {
    g_cycle = 0;
    g_beyondLimit = 0;
    g_beyondMove = 0;
    pathDependence = kNoDependence;
    limitDependent = 0;
    handWord = capbit;
    TtEntry* w = window(side);
    if (!isUsed(w[0])) return 0;

    enum { NONE, PROOF, DISPROOF, OPEN } kind = NONE;
    const TtEntry* best = w;
    int16_t minValue = kInfinite, maxValue = -kInfinite;
    PnDn maxPn = 1, maxDn = 1;
    int16_t dependence = kNoDependence;  // of the disproof slots met
    bool limited = false;                // a disproof slot met holds for a limit only
    const uint64_t Hc = handOf(capbit);

    for (int i = 0; i <= rehash && isUsed(w[i]); i++) {
        const TtEntry& e = w[i];
        if (e.key != hashbd && e.key != hashbd2) continue;
        if ((e.handWord & MarkRefinement) && e.pn != 0 && (InHenbetsu == 0 || refinementSlotUnusable(e))) continue;
        const uint64_t Hs = handOf(e.handWord);
        if (Hs == Hc) {
            if (e.handWord & MarkOnPath) onPathMet(e, dependence);
            if (e.handWord & MarkDropPawn) handWord |= MarkDropPawn;
            if (e.handWord & MarkForcedDisproof) {
                PV = e.move;
                pn = kPnInfinite;
                value = kInfinite;
                dn = 0;
                pathDependence = -1;
                return 1;
            }
            if ((e.handWord & MarkSolutionPath) && e.key == hashbd2) {
                PV = e.move;
                pn = e.pn;
                value = e.value;
                dn = e.dn;
                return 1;
            }
            if (e.pn == 0 && !g_cycle) {
                if (beyondMateRange(e.value)) continue;
                if (InHenbetsu && kPlyScore * GameCnt + e.value > MaxSearchDepth) {
                    g_beyondLimit = 1;
                    g_beyondMove = e.move;
                    continue;
                }
                if (!(kind == PROOF && e.value > minValue)) {
                    kind = PROOF;
                    best = &e;
                    minValue = e.value;
                    handWord = Hc | ((handWord | e.handWord) & MarkFutile);
                }
            } else if (e.dn != 0) {
                if (kind == NONE) {
                    kind = OPEN;
                    best = &e;
                }
            } else {
                dependence = min16(dependence, slotDependence(e));
                if ((e.handWord & (MarkRefinement | MarkOnPath)) == MarkRefinement) limited = true;
                if (!(kind == PROOF || (kind == DISPROOF && e.pn <= best->pn))) {
                    kind = DISPROOF;
                    best = &e;
                }
            }
            maxPn = maxPnDn(maxPn, e.pn);
            maxDn = maxPnDn(maxDn, e.dn);
            if (e.pn != 0) maxValue = max16(maxValue, e.value);
        } else if (Hs > Hc && !(Hc & ~Hs & kUnaryMask)) {
            // The slot holds more pieces: its disproof also disproves this hand.
            if (e.handWord & MarkOnPath) onPathMet(e, dependence);
            if (e.handWord & MarkDropPawn) handWord |= MarkDropPawn;
            if (e.dn != 0) {
                if (kind == NONE) {
                    kind = OPEN;
                    best = &e;
                }
            } else {
                dependence = min16(dependence, slotDependence(e));
                if ((e.handWord & (MarkRefinement | MarkOnPath)) == MarkRefinement) limited = true;
                if (!(kind == PROOF || (kind == DISPROOF && e.pn <= best->pn))) {
                    kind = DISPROOF;
                    best = &e;
                }
            }
            maxPn = maxPnDn(maxPn, e.pn);
            if (e.pn != 0) maxValue = max16(maxValue, e.value + handExcess(Hs, Hc));
        } else if (Hs < Hc && !(Hs & ~Hc & kUnaryMask)) {
            // The slot holds fewer pieces: its proof also proves this hand.
            if (e.pn != 0) {
                maxDn = maxPnDn(maxDn, e.dn);
                continue;
            }
            const int v = e.value - handExcess(Hc, Hs);
            if (beyondMateRange(v)) continue;
            if (InHenbetsu && kPlyScore * GameCnt + v > MaxSearchDepth) {
                g_beyondLimit = 1;
                g_beyondMove = e.move;
                continue;
            }
            // A proof whose best move is a drop the current hands do not allow
            // is passed over, and lends an open answer no numbers either.
            if (unplayableDrop(e.move, side)) continue;
            const bool worse = kind == PROOF && (v > minValue || (v == minValue && Hs >= handOf(handWord)));
            if (!worse) {
                kind = PROOF;
                best = &e;
                minValue = int16_t(v);
                handWord = Hs | ((handWord | e.handWord) & MarkFutile);
            }
            maxDn = maxPnDn(maxDn, e.dn);
        }
    }
    if (kind == NONE) return 0;
    if (g_cycle && kind != PROOF) kind = DISPROOF;  // a repetition: the attacker fails on this path
    PV = unplayableDrop(best->move, side) ? 0 : best->move;
    switch (kind) {
    case PROOF:
        pn = 0;
        value = minValue;
        dn = maxDn;
        break;
    case DISPROOF:
        pn = kPnInfinite;
        value = maxValue;
        dn = 0;
        pathDependence = dependence;
        limitDependent = limited;
        break;
    default:
        pn = maxPn;
        value = maxValue;
        dn = maxDn;
        break;
    }
    return 1;
}
