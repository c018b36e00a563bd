// Look-up and store rules of the transposition table.
#include <bit>
#include <cstring>

#include "position/keys.h"
#include "search/path.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"

thread_local constinit uint8_t g_cycle;
thread_local constinit uint8_t g_beyondLimit;
thread_local constinit uint16_t g_beyondMove;
thread_local constinit uint16_t PV;
thread_local constinit int16_t pathDependence = kNoDependence;
thread_local constinit uint8_t limitDependent;
uint8_t ttGeneration;

namespace {

inline uint64_t handOf(uint64_t w) { return w & kHandMask; }
inline PnDn maxPnDn(PnDn a, PnDn b) { return a > b ? a : b; }
inline int16_t max16(int a, int b) { return int16_t(a > b ? a : b); }
inline int16_t min16(int a, int b) { return int16_t(a < b ? a : b); }

// The mix of a slot's words that word 0 holds XORed with the key's low bits:
// a product by an odd constant per word, folded to 32 bits.
inline uint32_t slotMix(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5) {
    const uint64_t x = uint64_t(w1 & kIndexWordMask) * 0x9E3779B97F4A7C15 ^ uint64_t(w2) * 0xC2B2AE3D27D4EB4F ^
                       uint64_t(w3) * 0x165667B19E3779F9 ^ uint64_t(w4) * 0xD6E8FEB86659FD93 ^
                       uint64_t(w5) * 0xFF51AFD7ED558CCD;
    return uint32_t(x ^ x >> 32);
}

inline std::atomic_ref<uint32_t> wordRef(const TtSlot& s, int i) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(s.word[i]));
}

// A drop of a kind the side has none of in hand cannot be played from here.
inline bool unplayableDrop(uint16_t move, int side) {
    const int from = moveFrom(move);
    return from >= 82 && Captured[side][droppedKind(from)] == 0;
}

// A proof whose mate, counted from the root, would be longer than the
// searches can go: its score would not fit.
inline bool beyondMateRange(int value) { return kPlyScore * GameCnt + value > mateScore(kMaxSearchPly, 0); }

// The window of the current position in ttable[side]: its home slot, its slots and their tags.
struct Window {
    uint64_t home;
    TtSlot* slots;
    const uint16_t* tags;
};
inline Window windowOf(int side) {
    const uint64_t home = homeSlot(hashkey);
    return {home, ttable[side] + home, ttTags[side] + home};
}

inline uint64_t generationBits() { return uint64_t(ttGeneration) << kGenerationShift; }
inline uint64_t keyOf(const TtEntry& e) { return e.key & kSlotKeyMask; }

// A result made during refinement holds its budget: a disproof holds for
// every budget up to that one, proof and disproof numbers only for the same
// budget (the same position is much nearer a proof with more plies left).
inline bool refinementSlotUnusable(const TtEntry& e) {
    if (!(e.handWord & MarkRefinement) || e.pn == 0) return false;
    return e.dn == 0 ? budgetHere() > e.value : budgetHere() != e.value;
}

// The highest path position a disproof slot rests on: a slot under the
// sequence or the path key holds the position it rests on. Refinement slots
// hold their budget there instead; only those that rest on the parent are
// kept (see store), so the parent it is.
int16_t slotDependence(const TtEntry& e) {
    if (e.handWord & MarkForcedDisproof) return -1;
    if (keyOf(e) == slotKey(hashbd) || (keyOf(e) != slotKey(hashseq) && keyOf(e) != slotKey(hashbd2)))
        return kNoDependence;
    return (e.handWord & MarkRefinement) ? int16_t(GameCnt - 1) : e.value;
}

// The answer of a look-up that meets a repetition of the path at that ply and
// nothing in the table.
int repetition(int16_t ply, PnDn& pn, PnDn& dn, int16_t& value) {
    PV = 0;
    pn = kPnInfinite;
    dn = 0;
    value = 0;
    pathDependence = ply;
    return 1;
}

enum class Probe { Empty, Match, Full };

// Scans the window for a slot to write: the first empty one or a matching
// one, whose content goes to found.
Probe probe(const Window& w, uint64_t key, uint64_t a, bool proof, bool refining, TtSlot*& slot, TtEntry& found) {
    const uint32_t keyHigh = uint32_t(key >> 32);
    const uint16_t tag = slotTag(keyHigh);
    for (int i = 0; i <= rehash; i++) {
        TtSlot& s = w.slots[i];
        const uint16_t t = tagAt(w.tags + i);
        if (t == 0) {
            slot = &s;
            return Probe::Empty;
        }
        if (t != tag || ((slotWord(s, 1) ^ keyHigh) & kIndexWordMask) != 0 || !readSlot(s, found)) continue;
        if (keyOf(found) != key || handOf(found.handWord) != handOf(a)) continue;
        const bool refinementEntry = found.handWord & MarkRefinement;
        if (proof ? !refinementEntry : refinementEntry == refining) {
            slot = &s;
            return Probe::Match;
        }
    }
    return Probe::Full;
}

// What a slot is worth keeping when a full window must give one up; the
// cheapest goes.
//   - Slots of earlier problems first, the oldest first: the current problem
//     needs them only where it meets their positions again, and a look-up
//     renews those.
//   - Then open entries and disproofs by proof number, capped at 999 (a
//     disproof counts as the cap): small numbers are cheap to find again.
//   - Then proofs, shorter mates first (value + 1000): the solution tree is
//     made of them, and the line walks read it back from the table. A result
//     that rests on the pawn-drop rule counts 500 more.
//   - Last the entries of the recorded solution line and the forced
//     disproofs of the alternative-solution search.
// docs/tuning.md has the measurements behind this order.
uint64_t keepCost(const TtEntry& e) {
    constexpr uint64_t kCurrent = uint64_t(1) << 32;  // above every slot of an earlier problem
    constexpr uint64_t kPath = uint64_t(1) << 33;     // above every other slot of this problem
    const uint64_t age = (ttGeneration - slotGeneration(e)) & kGenerationMask;
    if (age != 0) return kGenerationMask - age;
    if (e.handWord & (MarkSolutionPath | MarkForcedDisproof)) return kPath;
    const int64_t cost = (e.pn != 0 ? (e.pn < 1000 ? e.pn : 999) : e.value + 1000) +
                         ((e.handWord & MarkDropPawn) ? 500 : 0);
    return kCurrent + uint64_t(cost + kInfinite);
}

// The cheapest slot of a full window, the first one on ties; a slot being
// written is passed over.
TtSlot* replacementSlot(TtSlot* w) {
    TtSlot* best = w;
    uint64_t bestCost = UINT64_MAX;
    for (int i = 0; i <= rehash; i++) {
        TtEntry e;
        if (!readSlot(w[i], e)) continue;
        const uint64_t cost = keepCost(e);
        if (cost < bestCost) {
            best = &w[i];
            bestCost = cost;
        }
    }
    return best;
}

int writeEntry(int side, TtSlot& slot, const TtEntry* matched, bool refining, uint64_t key, uint64_t a, int16_t value,
               PnDn pn, PnDn dn, uint16_t move) {
    const bool proof = pn == 0;
    if (muda_piece != 0 && !proof) pn = dn = 1;  // inside a simulation only proofs are kept
    uint64_t w = a | MarkUsed;
    if (matched && !proof && (matched->handWord & MarkDropPawn)) w |= MarkDropPawn;
    if (matched && (matched->handWord & MarkFutile)) w |= MarkFutile;
    if (refining) w |= MarkRefinement;
    writeSlot(side, slot, {key | generationBits(), uint32_t(w), move, value, pn, dn});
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
    const Window w = windowOf(side);
    uint64_t key = slotKey(hashbd);
    bool boardKey = true;
    if (master == 1) {
        key = slotKey(hashbd2);
        boardKey = false;
    } else if (!proof && (result ? dn == 0 && pathDependence < GameCnt : (dn == 0 || InHenbetsu != 0))) {
        // Results that hold only on this path are kept under the path key,
        // disproofs that rest on a repetition under the sequence key (another
        // order of the same moves passes other positions).
        key = slotKey(result ? hashseq : hashbd2);
        boardKey = false;
        if (result && !refining) value = pathDependence;
        // A refinement disproof keeps its budget in the value, and its reader
        // takes the parent for what it rests on. One that rests higher up is
        // not kept: the parent would pass it off as its own disproof.
        else if (result && pathDependence < GameCnt - 1) return 0;
    }
    TtSlot* slot = nullptr;
    TtEntry old;
    Probe p = probe(w, key, a, proof, refining, slot, old);
    if (p == Probe::Match) {
        if (boardKey && (old.handWord & MarkSolutionPath)) {
            // Keep the solution line's proof under the board key; write under the path key.
            key = slotKey(hashbd2);
            a |= MarkSolutionPath;
            p = probe(w, key, a, proof, refining, slot, old);
        } else if (!proof && !(a & MarkSolutionPath) && old.pn == 0 && lineWalk != 1) {
            if ((a & MarkDropPawn) && !(old.handWord & MarkDropPawn)) {
                old.handWord |= uint32_t(MarkDropPawn);
                writeSlot(side, *slot, old);
            }
            return 0;
        } else if (proof && old.pn == 0 && old.value < value && !(a & MarkSolutionPath)) {
            // A proof is never replaced by a longer one of the same position and
            // hand: the shorter mate still exists, and the lines through it stay whole.
            return 0;
        }
    }
    if (p == Probe::Full) slot = replacementSlot(w.slots);
    markSlotWritten(side, uint64_t(slot - ttable[side]));
    return writeEntry(side, *slot, p == Probe::Match ? &old : nullptr, refining, key, a, value, pn, dn, move);
}

}  // namespace

bool readSlot(const TtSlot& s, TtEntry& e) {
    const uint32_t h = wordRef(s, 2).load(std::memory_order_acquire);
    if (h & kSlotBusy) return false;
    const uint32_t w0 = slotWord(s, 0), w1 = slotWord(s, 1), w3 = slotWord(s, 3), w4 = slotWord(s, 4),
                   w5 = slotWord(s, 5);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slotWord(s, 2) != h) return false;
    e.key = uint64_t(w1) << 32 | (w0 ^ slotMix(w1, h, w3, w4, w5));
    e.handWord = h;
    e.move = uint16_t(w3);
    e.value = int16_t(w3 >> 16);
    e.pn = PnDn(w4);
    e.dn = PnDn(w5);
    return true;
}

void writeSlot(int side, TtSlot& s, const TtEntry& e) {
    std::atomic_ref<uint32_t> hand = wordRef(s, 2);
    uint32_t h = hand.load(std::memory_order_relaxed);
    while ((h & kSlotBusy) || !hand.compare_exchange_weak(h, h | kSlotBusy, std::memory_order_acquire)) {
        if (h & kSlotBusy) h = hand.load(std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_release);
    // The tag first: a scan that meets the slot meanwhile goes on past it,
    // as it did past the busy hand word.
    std::atomic_ref<uint16_t>(ttTags[side][&s - ttable[side]])
        .store(e.handWord & MarkUsed ? slotTag(uint32_t(e.key >> 32)) : 0, std::memory_order_relaxed);
    const uint32_t w1 = uint32_t(e.key >> 32), w3 = uint32_t(e.move) | uint32_t(uint16_t(e.value)) << 16,
                   w4 = uint32_t(e.pn), w5 = uint32_t(e.dn);
    wordRef(s, 0).store(uint32_t(e.key) ^ slotMix(w1, e.handWord, w3, w4, w5), std::memory_order_relaxed);
    wordRef(s, 1).store(w1, std::memory_order_relaxed);
    wordRef(s, 3).store(w3, std::memory_order_relaxed);
    wordRef(s, 4).store(w4, std::memory_order_relaxed);
    wordRef(s, 5).store(w5, std::memory_order_relaxed);
    hand.store(e.handWord, std::memory_order_release);
}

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
    const auto [home, w, tags] = windowOf(side);
    // The window's tags and its home slot are asked for before the home
    // slot's occupancy bit is read: where the bits do not stay in the cache
    // (tables of 256 MB and more), the misses then overlap instead of
    // following each other. A short window's entries are near its home slot.
    for (int i = 0; i <= rehash; i += 32) __builtin_prefetch(tags + i);
    __builtin_prefetch(tags + rehash);
    __builtin_prefetch(w);
    // A repetition of the path: the attacker fails here, on this path.
    const int16_t repeated = repetitionPly(side);
    if (repeated >= 0) g_cycle = 1;
    if (!slotMayBeUsed(side, home) || tagAt(tags) == 0) return g_cycle ? repetition(repeated, pn, dn, value) : 0;

    enum { NONE, PROOF, DISPROOF, OPEN } kind = NONE;
    TtEntry best{};
    int16_t minValue = kInfinite, maxValue = -kInfinite;
    PnDn maxPn = 1, maxDn = 1;
    int16_t dependence = kNoDependence;  // of the disproof slots met
    bool limited = false;                // a disproof slot met holds for a limit only
    const uint64_t Hc = handOf(capbit);
    const uint64_t boardKey = slotKey(hashbd), pathKey = slotKey(hashbd2), seqKey = slotKey(hashseq);
    const uint32_t boardHigh = uint32_t(boardKey >> 32), pathHigh = uint32_t(pathKey >> 32),
                   seqHigh = uint32_t(seqKey >> 32);
    const uint64_t generation = generationBits();
    // An open or disproved slot that holds for this hand: the first open one
    // stands unless a disproof comes, the disproof with the smallest pn unless
    // a proof comes.
    const auto noteUnproved = [&](const TtEntry& e) {
        if (e.dn != 0) {
            if (kind == NONE) {
                kind = OPEN;
                best = e;
            }
            return;
        }
        dependence = min16(dependence, slotDependence(e));
        if (e.handWord & MarkRefinement) limited = true;
        if (!(kind == PROOF || (kind == DISPROOF && e.pn <= best.pn))) {
            kind = DISPROOF;
            best = e;
        }
    };

    const uint16_t boardTag = slotTag(boardHigh), pathTag = slotTag(pathHigh), seqTag = slotTag(seqHigh);
    for (int i = 0; i <= rehash; i++) {
        const uint16_t t = tagAt(tags + i);
        if (t == 0) break;
        if (t != boardTag && t != pathTag && t != seqTag) continue;
        const uint32_t high = slotWord(w[i], 1) & kIndexWordMask;
        if (high != (boardHigh & kIndexWordMask) && high != (pathHigh & kIndexWordMask) &&
            high != (seqHigh & kIndexWordMask))
            continue;
        TtEntry e;
        if (!readSlot(w[i], e)) continue;
        if (keyOf(e) != boardKey && keyOf(e) != pathKey && keyOf(e) != seqKey) continue;
        if ((e.key & ~kSlotKeyMask) != generation) {
            // Read in this problem: its own. The generation is outside word
            // 0's mix, so it is renewed alone (unless the slot changed meanwhile).
            uint32_t before = uint32_t(e.key >> 32);
            wordRef(w[i], 1).compare_exchange_strong(before, uint32_t((keyOf(e) | generation) >> 32),
                                                     std::memory_order_relaxed);
        }
        if ((e.handWord & MarkRefinement) && e.pn != 0 && (InHenbetsu == 0 || refinementSlotUnusable(e))) continue;
        const uint64_t Hs = handOf(e.handWord);
        if (Hs == Hc) {
            if (e.handWord & MarkDropPawn) handWord |= MarkDropPawn;
            if (e.handWord & MarkForcedDisproof) {
                PV = e.move;
                pn = kPnInfinite;
                value = kInfinite;
                dn = 0;
                pathDependence = -1;
                return 1;
            }
            if ((e.handWord & MarkSolutionPath) && keyOf(e) == pathKey) {
                PV = e.move;
                pn = e.pn;
                value = e.value;
                dn = e.dn;
                return 1;
            }
            if (e.pn == 0) {
                if (beyondMateRange(e.value)) continue;
                if (InHenbetsu && kPlyScore * GameCnt + e.value > MaxSearchDepth) {
                    g_beyondLimit = 1;
                    g_beyondMove = e.move;
                    continue;
                }
                if (!(kind == PROOF && e.value > minValue)) {
                    kind = PROOF;
                    best = e;
                    minValue = e.value;
                    handWord = Hc | ((handWord | e.handWord) & MarkFutile);
                }
            } else {
                noteUnproved(e);
            }
            maxPn = maxPnDn(maxPn, e.pn);
            maxDn = maxPnDn(maxDn, e.dn);
            if (e.pn != 0) maxValue = max16(maxValue, e.value);
        } else if (Hs > Hc && !(Hc & ~Hs & kUnaryMask)) {
            // The slot holds more pieces: its disproof also disproves this hand.
            if (e.handWord & MarkDropPawn) handWord |= MarkDropPawn;
            noteUnproved(e);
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
                best = e;
                minValue = int16_t(v);
                handWord = Hs | ((handWord | e.handWord) & MarkFutile);
            }
            maxDn = maxPnDn(maxDn, e.dn);
        }
    }
    if (kind == NONE) return g_cycle ? repetition(repeated, pn, dn, value) : 0;
    if (g_cycle) {
        // A repetition outweighs what the table holds, a proof too: that
        // proof may pass through this path's positions.
        kind = DISPROOF;
        dependence = min16(dependence, repeated);
    }
    PV = unplayableDrop(best.move, side) ? 0 : best.move;
    switch (kind) {
    case PROOF:
        pn = 0;
        value = minValue;
        dn = maxDn;
        break;
    case DISPROOF:
        pn = kPnInfinite;
        value = g_cycle ? 0 : maxValue;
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

void clearSlots(int side, uint64_t first, uint64_t count) {
    std::memset(static_cast<void*>(ttable[side] + first), 0, sizeof(TtSlot) * size_t(count));
    std::memset(ttTags[side] + first, 0, sizeof(uint16_t) * size_t(count));
}

void ttNewGeneration() { ttGeneration = uint8_t((ttGeneration + 1) & kGenerationMask); }

namespace {

// Used slots per mille, of the current generation only or of any, from the
// first slots of each array after the first rehash (which take only the keys
// homed there, fewer than the rest).
int usedPerMille(bool currentOnly) {
    if (!ttable[0] || !ttable[1]) return 0;
    const uint64_t first = uint64_t(rehash);
    const uint64_t n = ttblsize < 1000 ? ttblsize : 1000;
    const uint64_t generation = uint64_t(ttGeneration);
    uint64_t used = 0;
    for (const TtSlot* t : ttable)
        for (uint64_t i = first; i < first + n; i++)
            used += (slotWord(t[i], 2) & MarkUsed) &&
                    (!currentOnly || slotWord(t[i], 1) >> (kGenerationShift - 32) == generation);
    return int(used * 1000 / (2 * n));
}

// The current position has a slot for the attacker to move, with any hand.
bool rootInTable() {
    const Window w = windowOf(0);
    const uint64_t key = slotKey(hashbd);
    TtEntry e;
    for (int i = 0; i <= rehash && tagAt(w.tags + i) != 0; i++)
        if (readSlot(w.slots[i], e) && keyOf(e) == key) return true;
    return false;
}

}  // namespace

void ttClear() {
    if (!ttable[0] || !ttable[1]) return;
    // A share of both arrays for each thread: a large table clears that much faster.
    onEveryThread([](int i, int n) {
        const uint64_t slots = ttblsize + uint64_t(rehash), words = (slots + 31) / 32;
        for (int side = 0; side < 2; side++) {
            const uint64_t from = slots * uint64_t(i) / uint64_t(n), to = slots * uint64_t(i + 1) / uint64_t(n);
            clearSlots(side, from, to - from);
            const uint64_t wordFrom = words * uint64_t(i) / uint64_t(n), wordTo = words * uint64_t(i + 1) / uint64_t(n);
            std::memset(ttOccupied[side] + wordFrom, 0, sizeof(uint32_t) * size_t(wordTo - wordFrom));
        }
    });
}

void ttNewProblem() {
    ttNewGeneration();
    if (ttable[0] && ttable[1] && usedPerMille(false) >= kClearPerMille && !rootInTable()) ttClear();
}

int ttHashfull() { return usedPerMille(true); }

bool proofCaptures(int sq) {
    uint64_t hand;
    int16_t value;
    PnDn pn, dn;
    return ttLookup(0, hand, value, pn, dn) && pn == 0 && moveTo(PV) == sq;
}
