// Look-up and store rules of the transposition table.
#include <bit>

#include "position/keys.h"
#include "search/tt.h"
#include "solver/state.h"

uint8_t g_cycle;
uint8_t dominant;
uint16_t PV;

namespace {

inline uint64_t handOf(uint64_t w) { return w & kHandMask; }
inline bool isUsed(const TtEntry& e) { return e.handWord & MarkUsed; }
inline int16_t max16(int a, int b) { return int16_t(a > b ? a : b); }

// A drop of a kind the side has none of in hand cannot be played from here.
inline bool unplayableDrop(uint16_t move, int side) {
    const int from = moveFrom(move);
    return from >= 82 && Captured[side][droppedKind(from)] == 0;
}

inline TtEntry* window(int side) { return ttable[side] + hashkey % ttblsize; }

// First slot of the window with the key, MarkOnPath and the hand of a.
TtEntry* findOnPath(TtEntry* w, uint64_t key, uint64_t a) {
    for (int i = 0; i <= rehash && isUsed(w[i]); i++)
        if (w[i].key == key && (w[i].handWord & MarkOnPath) && handOf(w[i].handWord) == handOf(a)) return &w[i];
    return nullptr;
}

enum class Probe { Empty, Match, Full };

// Scans the window for a slot to write: the first empty one or a matching one.
Probe probe(TtEntry* w, uint64_t key, uint64_t a, bool proof, TtEntry*& slot) {
    const bool refining = InHenbetsu != 0;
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
        long cost = e.pn != 0 ? e.pn : e.value + 1000;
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

int writeSlot(TtEntry& e, bool matched, uint64_t key, uint64_t a, int16_t value, int16_t pn, int16_t dn, uint16_t move) {
    const bool proof = pn == 0;
    if (muda_piece != 0 && !proof && !(a & MarkOnPath)) pn = dn = 1;  // inside a simulation only proofs are kept
    uint64_t w = a | MarkUsed;
    if (!proof && (e.handWord & MarkDropPawn)) w |= MarkDropPawn;
    if (matched && (e.handWord & MarkFutile)) w |= MarkFutile;
    if (!proof && InHenbetsu) w |= MarkRefinement;
    e.key = key;
    e.handWord = w;
    e.move = move;
    e.pn = pn;
    e.dn = dn;
    e.value = value;
    return 1;
}

int store(bool result, int side, uint64_t a, int16_t value, int16_t pn, int16_t dn, uint16_t move) {
    const bool proof = pn == 0;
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
    } else if (!proof && !(a & MarkOnPath) && (result ? InHenbetsu != 0 : (dn == 0 || InHenbetsu != 0))) {
        // Such results are kept under the path key; the position's own
        // on-path entry is turned into a neutral one.
        if (TtEntry* e = findOnPath(w, hashbd, a)) {
            e->handWord &= ~MarkOnPath;
            e->dn = 1;
            e->pn = result || InHenbetsu ? 1 : global_pn;
        }
        key = hashbd2;
        boardKey = false;
    }
    if (proof && InHenbetsu)
        if (TtEntry* e = findOnPath(w, key, a)) e->handWord &= ~MarkOnPath;

    TtEntry* slot = nullptr;
    Probe p = probe(w, key, a, proof, slot);
    if (p == Probe::Match) {
        if (boardKey && (slot->handWord & MarkSolutionPath)) {
            // Keep the solution line's proof under the board key; write under the path key.
            if ((a | slot->handWord) & MarkOnPath) slot->handWord = (slot->handWord & ~MarkOnPath) | (a & MarkOnPath);
            key = hashbd2;
            a |= MarkSolutionPath;
            p = probe(w, key, a, proof, slot);
        } else if (!proof && !(a & MarkSolutionPath) && slot->pn == 0 && flag.lineWalk != 1) {
            slot->handWord = (slot->handWord & ~MarkOnPath) | (a & MarkOnPath);
            if (a & MarkDropPawn) slot->handWord |= MarkDropPawn;
            return 0;
        }
    }
    if (p == Probe::Full) slot = replacementSlot(w);
    return writeSlot(*slot, p == Probe::Match, key, a, value, pn, dn, move);
}

}  // namespace

int16_t handExcess(uint64_t a, uint64_t b) {
    if ((a & kPawnField) < (b & kPawnField) || (b & ~a & kUnaryMask)) return 0;
    const int pawns = int((a & kPawnField) >> 20) - int((b & kPawnField) >> 20);
    return int16_t(kPieceScore * (pawns + std::popcount((a ^ b) & kUnaryMask)));
}

int ttStore(int side, uint64_t a, int16_t value, int16_t pn, int16_t dn, uint16_t move) {
    return store(false, side, a, value, pn, dn, move);
}

int ttStoreResult(int side, uint64_t a, int16_t value, int16_t pn, int16_t dn, uint16_t move) {
    return store(true, side, a, value, pn, dn, move);
}

int ttLookup(int side, uint64_t& handWord, int16_t& value, int16_t& pn, int16_t& dn) {
    dominant = 0;
    g_cycle = 0;
    handWord = capbit;
    TtEntry* w = window(side);
    if (!isUsed(w[0])) return 0;

    enum { NONE, PROOF, DISPROOF, OPEN } kind = NONE;
    const TtEntry* best = w;
    int16_t minValue = kInfinite, maxPn = 1, maxDn = 1, maxValue = -kInfinite;
    const uint64_t Hc = handOf(capbit);

    for (int i = 0; i <= rehash && isUsed(w[i]); i++) {
        const TtEntry& e = w[i];
        if (e.key != hashbd && e.key != hashbd2) continue;
        if ((e.handWord & MarkRefinement) && e.pn != 0 && InHenbetsu == 0) continue;
        const uint64_t Hs = handOf(e.handWord);
        if (Hs == Hc) {
            if (e.handWord & MarkOnPath) g_cycle = 1;
            if (e.handWord & MarkDropPawn) handWord |= MarkDropPawn;
            if (e.handWord & MarkForcedDisproof) {
                PV = e.move;
                pn = kInfinite;
                value = kInfinite;
                dn = 0;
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
                if (InHenbetsu && kPlyScore * GameCnt + e.value > MaxSearchDepth) continue;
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
            } else if (!(kind == PROOF || (kind == DISPROOF && e.pn <= best->pn))) {
                kind = DISPROOF;
                best = &e;
            }
            maxPn = max16(maxPn, e.pn);
            maxDn = max16(maxDn, e.dn);
            if (e.pn != 0) maxValue = max16(maxValue, e.value);
        } else if (Hs > Hc && !(Hc & ~Hs & kUnaryMask)) {
            // The slot holds more pieces: its disproof also disproves this hand.
            if (e.handWord & MarkOnPath) g_cycle = 1;
            if (e.handWord & MarkDropPawn) handWord |= MarkDropPawn;
            if (e.dn != 0) {
                if (kind == NONE) {
                    kind = OPEN;
                    best = &e;
                }
            } else if (!(kind == PROOF || (kind == DISPROOF && e.pn <= best->pn) || unplayableDrop(e.move, side))) {
                kind = DISPROOF;
                best = &e;
            }
            maxPn = max16(maxPn, e.pn);
            if (e.pn != 0) maxValue = max16(maxValue, e.value + handExcess(Hs, Hc));
        } else if (Hs < Hc && !(Hs & ~Hc & kUnaryMask)) {
            // The slot holds fewer pieces: its proof also proves this hand.
            if (e.handWord & MarkOnPath) dominant = 1;
            if (e.pn != 0) {
                maxDn = max16(maxDn, e.dn);
                continue;
            }
            const int v = e.value - handExcess(Hc, Hs);
            if (InHenbetsu && kPlyScore * GameCnt + v > MaxSearchDepth) continue;
            const bool worse = kind == PROOF && (v > minValue || (v == minValue && Hs >= handOf(handWord)));
            if (!worse && !unplayableDrop(e.move, side)) {
                kind = PROOF;
                best = &e;
                minValue = int16_t(v);
                handWord = Hs | ((handWord | e.handWord) & MarkFutile);
            }
            maxDn = max16(maxDn, e.dn);
        }
    }
    if (kind == NONE) return 0;
    PV = unplayableDrop(best->move, side) ? 0 : best->move;
    switch (kind) {
    case PROOF:
        pn = 0;
        value = minValue;
        dn = maxDn;
        break;
    case DISPROOF:
        pn = maxPn;
        value = maxValue;
        dn = 0;
        break;
    default:
        pn = maxPn;
        value = maxValue;
        dn = maxDn;
        break;
    }
    return 1;
}
