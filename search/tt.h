// Transposition table with hand dominance.
//
// Implementation details
// ----------------------
// Two arrays of TtSlot: ttable[0] for positions with the attacker to move
// (OR nodes), ttable[1] for the defender to move (AND nodes). A position's home
// slot is (hashkey x ttblsize) >> 32, the index key scaled to the table by a
// multiply and a shift instead of a 64-bit division; every probe examines the
// window home .. home + rehash (101 slots) and stops at the first empty slot.
// ttblsize is the array's usable slots minus rehash, so a window never runs
// into the tags and the occupancy bits that follow the slots (ttTags,
// ttOccupied).
//
// Tags: 16 bits per slot, 0 while the slot is empty, else a hash of the
// index bits of the slot's key (slotTag). A scan reads the window's tags
// (four cache lines) and only the slots whose tag is one of the position's
// keys', instead of two words of all 101 slots (38 lines): in a full table,
// where every window is in use, that scan was half of the search's time.
// With 16 bits a scan reads another position's slot about once in 200.
//
// A slot is identified by its key and qualified by the attacker's hand (the
// HandCode in bits 0..24 of handWord). Bits 25..30 hold the marks below. Its
// content, as TtEntry holds it:
//
//   key       bits 0..31 the board key hashbd (or the path key hashbd2 or
//             the sequence key hashseq for path entries), bits 32..56 the low
//             25 bits of the index key hashkey (path and sequence keys, 33
//             and 64 bits wide, are XORed in whole), bits 57..63 the generation
//   handWord  HandCode | marks
//   move      best move of the side to move, 0 for none
//   value     proof: mate score minus GameCnt; see below for the others
//   pn, dn    proof and disproof numbers, kPnInfinite = infinite
//
// A slot without MarkUsed is empty; once written a slot is only overwritten.
//
// Threads: the search threads share the table without a lock around it. A
// slot is six 32-bit words (TtSlot), each read and written at once:
//
//   word 0    key bits 0..31 XOR a mix of words 1 (its index bits) to 5
//   word 1    key bits 32..63: index bits and generation
//   word 2    handWord, with kSlotBusy while a writer holds the slot
//   word 3    move | value << 16
//   word 4    pn
//   word 5    dn
//
// A writer sets kSlotBusy (waiting while another holds it), writes the other
// words and then the new hand word. A reader takes a slot only when its hand
// word, read before and after the other words, is the same and not busy. A
// slot written again in between with the same hand word (the same position
// with new numbers) is caught by word 0: the words of two writes make the
// key of no position but with odds of 2^-32. So a reader never sees half an
// entry; it may miss one being written, as it may miss one replaced. Two
// writers that choose one slot write one after the other, and the table
// keeps the second (it is a cache: the first is found again).
//
// Verification: the board key alone is 32 bits, and a search whose table is
// full compares some 150 million slots a second (every window in use), so
// it would take another position for this one about every half minute. A
// match therefore needs the index key as well. Its top 7 bits need no room
// in the slot: keys that differ only there have home slots at least
// ttblsize / 128 - 1 apart, more than a window's length in every table of
// 1 MB or more, so they never meet in one window. Two positions of a window
// then pass for each other with a chance of about ttblsize / (101 x 2^64)
// per comparison: one false match in some 100 days at 64 MB, in some 40
// hours at 4000 MB. At the root the path and sequence keys are the board
// key, so all three give the same slot key.
//
// Generation: the solve entry advances ttGeneration (7 bits, wrapping) for
// every new problem, not for the alternative-solution solves of the same
// problem; a store writes it into the slot, and a look-up renews it in every
// slot of the position it reads, so the slots of earlier problems that this
// one still uses count as its own.
//
// What value holds besides a proof's score: a result made during
// refinement (MarkRefinement) holds the mate-score budget it was made with: a
// disproof disproves the position for every budget up to that one, open
// numbers count only for the same budget; a disproof that rests on a
// repetition of a position above its own node is stored under the sequence
// key and holds the GameCnt of that position; any other entry holds the depth
// estimate of its search.
//
// Disproofs and repetitions (the graph-history interaction): a repetition,
// found on the search thread's own path (search/path.h) by every look-up,
// counts as a failure of the attacker (perpetual check does not mate). That
// failure is sound for the repeated position itself, since a mate of it
// never has to pass through it again, but not for the positions between:
// they fail only on this path. Every disproof therefore carries the ply of
// the highest path position it rests on (pathDependence); a node whose
// disproof rests on nothing above it stores it under the board key, any other
// under the sequence key: the key of this very order of moves, as another
// order of the same moves passes through other positions.
//
// Hand dominance: a proof made with hand Hs proves the same board for every
// hand that holds at least Hs (each unary field a superset, at least as many
// pawns), two mate-score points dearer per extra piece; a disproof made with
// Hs disproves every hand that holds at most Hs. Hands that are incomparable
// never meet. The comparisons are one numeric compare plus a subset test on
// bits 0..19, so dominance costs no more than an exact match.
//
// Proofs are protected: a store that is not a proof does not overwrite a proof
// of the same position and hand, unless a line walk asks for it (the
// line-walk switch) or it carries MarkSolutionPath. Replacement, when the
// whole window is in use, takes the cheapest slot (see keepCost in tt.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "position/board.h"
#include "position/keys.h"
#include "search/state.h"

constexpr uint64_t MarkUsed = 0x40000000;            // slot in use
constexpr uint64_t MarkSolutionPath = 0x20000000;    // entry of the recorded solution line
constexpr uint64_t MarkDropPawn = 0x10000000;        // result depends on the pawn-drop mate rule
constexpr uint64_t MarkRefinement = 0x8000000;       // non-proof written during refinement
constexpr uint64_t MarkFutile = 0x4000000;           // proof shows the preceding interposition futile
constexpr uint64_t MarkForcedDisproof = 0x2000000;   // read the position as not mating

// The content of a slot.
struct TtEntry {
    uint64_t key;
    uint32_t handWord;
    uint16_t move;
    int16_t value;
    PnDn pn;
    PnDn dn;
};

// A slot as memory (see above).
struct TtSlot {
    uint32_t word[6];
};
static_assert(sizeof(TtSlot) == 24);

constexpr uint32_t kSlotBusy = 0x80000000;  // in word 2 while a writer holds the slot
constexpr uint32_t kIndexWordMask = 0x1FFFFFF;  // index bits of word 1

inline uint32_t slotWord(const TtSlot& s, int i) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(s.word[i])).load(std::memory_order_relaxed);
}
// Reads the slot whole into e; false when it is being written (or was, while read).
bool readSlot(const TtSlot& s, TtEntry& e);
// Writes e whole into a slot of ttable[side] and its tag, after any writer
// that holds it.
void writeSlot(int side, TtSlot& s, const TtEntry& e);

constexpr int16_t kInfinite = 32700;  // a value beyond every mate score (and "no value yet" as -kInfinite)

// Mate score: kPlyScore points per ply from the root to the mated position,
// minus kPieceScore per piece left in the attacker's hand there. The defender
// maximises it, the attacker minimises it. A ply outweighs every difference in
// pieces (a hand holds at most 38, and two mates of one position differ by two
// plies or more), so the attacker's shortest mate and the defender's longest
// resistance always decide, and the pieces left only break ties between lines
// of equal length.
constexpr int kPlyScore = 20;
constexpr int kPieceScore = 1;
constexpr int16_t kNoDepthLimit = 32767;  // MaxSearchDepth when no mate-score limit applies

inline constexpr int mateScore(int plies, int pieces) { return kPlyScore * plies - kPieceScore * pieces; }

// Deepest ply a node search expands, and the longest mate from the root that
// a mate score stands for: its score still fits the 16-bit value fields (with
// room for the two plies a futile-interposition simulation adds). A proof met
// so deep that its mate would be longer from the root is passed over.
constexpr int kMaxSearchPly = 1600;
static_assert(mateScore(kMaxSearchPly + 2, 0) < 32767);

// The mate-score budget left to the current position while a limit applies:
// a mate from here counts only if its score, measured from here, is at most
// this. Stored with the disproofs made under the limit.
inline int16_t budgetHere() { return int16_t(MaxSearchDepth - kPlyScore * GameCnt); }

extern TtSlot* ttable[2];  // [side to move]; null while not allocated
// [side to move]: one bit per slot of the array, set when the slot is
// written. A look-up whose home slot's bit is clear has nothing to read and
// ends without touching the slots: about three look-ups in four meet an
// empty home slot, and these bits (1/192 of the table) stay in the cache,
// where the slots miss it. They lie in the array's own allocation, after
// its slots. A set bit only says "maybe used": clearing slots may leave it.
extern uint32_t* ttOccupied[2];
extern uint16_t* ttTags[2];  // [side to move]: a tag per slot (see above), in the array's allocation
extern uint64_t ttblsize;   // home-slot range of the allocated arrays
constexpr int16_t rehash = 100;  // slots after the home slot that a probe examines
extern uint8_t ttGeneration;  // generation of the current problem, 0..kGenerationMask

constexpr int kIndexBits = 25;                                         // low bits of hashkey kept in a slot key
constexpr int kGenerationShift = 32 + kIndexBits;                      // slot key bits of the generation
constexpr uint64_t kGenerationMask = 0x7F;                             // generations wrap after 128 problems
constexpr uint64_t kSlotKeyMask = (uint64_t(1) << kGenerationShift) - 1;  // slot key bits that identify

// Slots of an array of n allocated slots that hold entries; the rest hold
// their tags and occupancy bits (two bytes and a bit for each, 1/12 of the
// slots with room to spare).
constexpr uint64_t usableSlots(uint64_t n) { return n - n / 12 - 2; }
// Byte offset of the occupancy bits behind an array's tags, from the tags.
constexpr uint64_t occupancyOffset(uint64_t usable) { return (2 * usable + 7) & ~uint64_t(7); }
inline std::atomic_ref<uint32_t> occupancyWord(int side, uint64_t slot) {
    return std::atomic_ref<uint32_t>(ttOccupied[side][slot >> 5]);
}
inline bool slotMayBeUsed(int side, uint64_t slot) {
    return occupancyWord(side, slot).load(std::memory_order_relaxed) >> (slot & 31) & 1;
}
inline void markSlotWritten(int side, uint64_t slot) {
    if (!slotMayBeUsed(side, slot)) occupancyWord(side, slot).fetch_or(uint32_t(1) << (slot & 31), std::memory_order_relaxed);
}

// The tag of a slot key's high word: a hash of its index bits, never 0.
inline uint16_t slotTag(uint32_t keyHigh) {
    const uint16_t t = uint16_t((keyHigh & kIndexWordMask) * 0x9E3779B1u >> 16);
    return t ? t : 1;
}
inline uint16_t tagAt(const uint16_t* tag) {
    return std::atomic_ref<uint16_t>(*const_cast<uint16_t*>(tag)).load(std::memory_order_relaxed);
}
// Empties count slots of ttable[side] from first, with their tags. No
// search may read them meanwhile.
void clearSlots(int side, uint64_t first, uint64_t count);

// Home slot of an index key: the key scaled to 0 .. ttblsize - 1.
inline uint64_t homeSlot(uint64_t key) { return (key & 0xFFFFFFFF) * ttblsize >> 32; }
// The slot key of the current position under a board or path key.
inline uint64_t slotKey(uint64_t key) { return (key ^ hashkey << 32) & kSlotKeyMask; }
// Generation a slot was last written or read in.
inline uint64_t slotGeneration(const TtEntry& e) { return e.key >> kGenerationShift; }

extern thread_local constinit uint8_t g_cycle;     // the last look-up's position repeats one of the path (search/path.h)
extern thread_local constinit uint8_t g_beyondLimit;  // last look-up passed over a proof whose mate exceeds the refinement limit
extern thread_local constinit uint16_t g_beyondMove;  // the best move of that proof: at a defender node, its longest defence
// Ply (GameCnt) of the highest position of the current path that the last
// disproof rests on, kNoDependence when it rests on none. Set by ttLookup for
// the disproof it answers and by the node searches for the numbers they return.
extern thread_local constinit int16_t pathDependence;
constexpr int16_t kNoDependence = 32767;
// 1 when the last disproof (as pathDependence) rests on the refinement limit
// somewhere below; a disproof that does not holds for every budget and is
// stored as an ordinary one.
extern thread_local constinit uint8_t limitDependent;
extern thread_local constinit uint16_t PV;         // best move of the entry that decided the last look-up

constexpr uint64_t kMegabyte = uint64_t(1) << 20;
constexpr int64_t kMaxHashMegabytes = 4000;  // largest table USI_Hash can ask for
constexpr uint64_t kAllocatorReserve = 64;   // bytes of each array's share left to the C library's own header

// Slot count of each array for a table of mb megabytes (USI_Hash): each array
// takes half of mb x 2^20 bytes less the reserve, so that with the C library's
// header and its rounding to whole pages both together take at most mb
// megabytes. Above the cap, and for a negative value read as unsigned, the
// cap; 0 stays 0, which the allocation raises to its smallest table.
constexpr uint64_t slotsForMegabytes(int64_t mb) {
    const uint64_t m = uint64_t(mb) > uint64_t(kMaxHashMegabytes) ? uint64_t(kMaxHashMegabytes) : uint64_t(mb);
    return m == 0 ? 0 : (m * kMegabyte / 2 - kAllocatorReserve) / sizeof(TtSlot);
}

// Allocation seam: obtains zero-filled memory (calloc by default); tests
// replace it to simulate failures. Memory is released with free.
extern void* (*tableAllocator)(size_t count, size_t size);
// Called with each array once its size is settled (not with the trials of
// the size search, which may be given back): advises huge pages and has the
// kernel map the whole array, on a thread of its own. Tests whose allocator
// only pretends to give the size replace it too.
extern void (*tablePreparer)(void* array, size_t bytes);

// Allocates both arrays at the requested number of slots each (within the
// smallest and the largest table) or the largest size that fits. Returns the
// slots each array got, or 0, leaving both arrays missing, when no usable
// size can be obtained.
uint64_t allocTables(uint64_t requestedSlots);
// The size of a table of arrays of that many slots in whole megabytes: the
// largest USI_Hash whose table is no larger.
int tableMegabytes(uint64_t slots);
// Frees both arrays.
void releaseTables();
bool tablesAllocated();
// Empties both arrays. No search may run meanwhile.
void ttClear();
// Starts the generation of a new problem: the slots of earlier ones become
// the first to be replaced.
void ttNewGeneration();
// Share of used slots (per mille) from which a new problem unrelated to the
// table's content starts with an empty table.
constexpr int kClearPerMille = 125;
// Starts a new problem: a new generation, and an empty table when the table
// is held by earlier problems (kClearPerMille of it or more) and the new
// problem's position is not among them. Their slots would lengthen every
// probe (a table half full of them made the next problem about a third
// slower) and an unrelated problem rarely meets their positions; the same
// problem asked again (after a timeout, say) keeps all of its work.
void ttNewProblem();
// Per mille of the slots in use by the current generation, from a sample of
// up to 1000 slots of each array (0 without a table).
int ttHashfull();

// Looks up the current position for the side to move: 1 if the window held a
// usable entry. handWord receives the hand the answer holds for (with marks).
int ttLookup(int side, uint64_t& handWord, int16_t& value, PnDn& pn, PnDn& dn);
// The current position, the attacker to move, is proved and its proof's
// move goes to the square (captures what stands there).
bool proofCaptures(int sq);
// The general store. Returns 1 if an entry was written.
int ttStore(int side, uint64_t a, int16_t value, PnDn pn, PnDn dn, uint16_t move);
// The store that ends every node search. A disproof goes under the sequence key
// when pathDependence lies above the node.
int ttStoreResult(int side, uint64_t a, int16_t value, PnDn pn, PnDn dn, uint16_t move);
// kPieceScore for every piece that hand a holds beyond hand b; 0 unless a holds b.
int16_t handExcess(uint64_t a, uint64_t b);
