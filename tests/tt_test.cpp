// Look-up and store rules of the transposition table.
//
// Every case sets the position keys, the hand and the solver switches
// directly, places slots into one window of a freshly allocated small table,
// runs one look-up or store and checks its answer or the window afterwards.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "position/keys.h"
#include "search/path.h"
#include "search/state.h"
#include "search/tt.h"
#include "solver/state.h"

namespace {

// Board key, path key and sequence key of the position under test; X is another position
// whose entries share the window.
constexpr uint64_t B = 0x5A17C3E9, P = 0x2D44B08F, Q = 0x6E21F4A7D0C3B985, X = 0x13579BDF;
constexpr uint64_t kHashKey = 12345;

// Hands (HandCode).
constexpr uint64_t P1 = 0x100000, P2 = 0x200000, L1 = 0x1, L2 = 0x3, S1 = 0x100, G1 = 0x1000;

constexpr int16_t INF = kInfinite;     // a value beyond every mate score
constexpr PnDn PINF = kPnInfinite;     // an infinite proof or disproof number
constexpr int16_t kP = kPieceScore;                        // mate-score points per piece
constexpr int16_t kLimitAt4 = int16_t(4 * kPlyScore + 6);   // a mate-score limit at GameCnt 4
// A position deep down a long path, and the smallest stored value of a proof
// there whose mate from the root would be longer than a score can stand for.
constexpr int16_t kDeep = kMaxSearchPly - 10;
constexpr int16_t kPastRange = int16_t(mateScore(kMaxSearchPly, 0) - kPlyScore * kDeep + 1);
constexpr uint16_t kMove = 20 << 8 | 29;   // a board move
constexpr uint16_t kOther = 30 << 8 | 39;  // another board move
constexpr uint16_t drop(int side, int kind) { return uint16_t((dropBase(side) + kind) << 8 | 40); }

// A slot of the window. In the slots placed before the operation MarkUsed is
// added; an expected slot with key 0 must still be empty. index is the index
// key of the slot's position, age the number of problems since the slot was
// last written or read (0: the current one).
struct Slot {
    int at;
    uint64_t key;
    uint64_t handWord;
    PnDn pn, dn;
    int16_t value;
    uint16_t move;
    int age = 0;
    uint64_t index = kHashKey;
};

// Generation of the current problem in every case: an age of 2 or more
// reaches back across the wrap of the generation counter.
constexpr uint8_t kGeneration = 1;

// A position of the search path with the board under test.
struct OnPath {
    uint64_t hand;
    int16_t ply;
    int side = 0;
};

struct Context {
    uint64_t hand = G1;  // capbit; the attacker's Captured follows it
    int16_t defenderPawns = 0;
    int16_t gameCnt = 0;
    uint8_t inHenbetsu = 0;
    int16_t maxSearchDepth = kNoDepthLimit;
    uint8_t master = 0;
    int16_t lineWalk = 0;
    int16_t mudaPiece = 0;
    int16_t globalPn = 0;
    int16_t pathDependence = kNoDependence;  // what the stored result rests on
    uint8_t limitDependent = 0;              // the stored disproof rests on the refinement limit
    std::vector<OnPath> path{};              // positions of the search path with this board
};

enum Op { LOOKUP, STORE, STORE_RESULT };

struct StoreArgs {
    uint64_t a;
    int16_t value;
    PnDn pn, dn;
    uint16_t move;
};

struct Answer {
    int found;
    int16_t value;
    PnDn pn, dn;
    uint64_t handWord;
    uint16_t pv;
    uint8_t cycle = 0;
    int16_t dependence = kNoDependence;  // checked for a disproof
};

struct Case {
    const char* name = "";
    Context ctx{};
    std::vector<Slot> before{};
    bool fill = false;  // every other slot of the window holds the filler
    Slot filler = {0, X, 0, 0, PINF, 3000, kOther};  // a long mate of X: the dearest entry but a path one
    Op op = LOOKUP;
    int side = 0;
    StoreArgs store{};
    Answer answer{};  // LOOKUP
    int written = 1;  // STORE, STORE_RESULT
    std::vector<Slot> after{};
};

const Case kCases[] = {
    // Hand dominance.
    {.name = "SmallerHandProofAnswersWithStoredHand",
     .ctx = {.hand = G1 | P1},
     .before = {{0, B, G1, 0, PINF, 7, kMove}},
     .answer = {1, 7 - kP, 0, PINF, G1, kMove}},
    {.name = "SmallerHandFutileProofKeepsMark",
     .ctx = {.hand = G1 | P1},
     .before = {{0, B, G1 | MarkFutile, 0, PINF, 7, kMove}},
     .answer = {1, 7 - kP, 0, PINF, G1 | MarkFutile, kMove}},
    {.name = "LargerHandDisproofAnswers",
     .before = {{0, B, G1 | P1, PINF, 0, 9, kMove}},
     .answer = {1, 9 + kP, PINF, 0, G1, kMove}},
    {.name = "SequenceKeyDisproofAnswersWithWhatItRestsOn",
     .ctx = {.gameCnt = 4},
     .before = {{0, Q, G1, PINF, 0, 2, kMove}},
     .answer = {.found = 1, .value = 2, .pn = PINF, .dn = 0, .handWord = G1, .pv = kMove, .dependence = 2}},
    {.name = "PathKeyDisproofAnswersWithWhatItRestsOn",
     .ctx = {.gameCnt = 4},
     .before = {{0, P, G1, PINF, 0, 2, kMove}},
     .answer = {.found = 1, .value = 2, .pn = PINF, .dn = 0, .handWord = G1, .pv = kMove, .dependence = 2}},
    {.name = "IncomparableHandIgnored",
     .ctx = {.hand = S1},
     .before = {{0, B, G1 | P1, PINF, 0, 9, kMove}},
     .answer = {0, 0, 0, 0, S1, 0}},
    {.name = "NumericallySmallerIncomparableProofIgnored",
     .ctx = {.hand = S1 | P2},
     .before = {{0, B, G1 | P1, 0, PINF, 7, kMove}},
     .answer = {0, 0, 0, 0, S1 | P2, 0}},
    {.name = "NumericallyLargerIncomparableDisproofIgnored",
     .ctx = {.hand = G1 | P1},
     .before = {{0, B, P2, PINF, 0, 9, kMove}},
     .answer = {0, 0, 0, 0, G1 | P1, 0}},
    {.name = "OtherPositionIgnored",
     .before = {{0, X, G1, 0, PINF, 7, kMove}},
     .answer = {0, 0, 0, 0, G1, 0}},

    // Repetitions of the search path: the same board with the same or a
    // smaller attacker's hand, the same side to move. A repetition outweighs
    // a proof, which may pass through the path.
    {.name = "RepetitionReadsAsDisproofOfItsPly",
     .ctx = {.gameCnt = 6, .path = {{G1, 1}}},
     .before = {{0, B, G1, 0, PINF, 7, kOther}},
     .answer = {.found = 1, .value = 0, .pn = PINF, .dn = 0, .handWord = G1, .pv = kOther, .cycle = 1, .dependence = 1}},
    {.name = "RepetitionWithoutAnEntry",
     .ctx = {.gameCnt = 6, .path = {{G1, 3}}},
     .answer = {.found = 1, .value = 0, .pn = PINF, .dn = 0, .handWord = G1, .pv = 0, .cycle = 1, .dependence = 3}},
    {.name = "RepetitionOfTheHighestPositionCounts",
     .ctx = {.gameCnt = 6, .path = {{G1 | P1, 1}, {G1, 3}}},
     .answer = {.found = 1, .value = 0, .pn = PINF, .dn = 0, .handWord = G1, .pv = 0, .cycle = 1, .dependence = 1}},
    {.name = "LargerHandIsNoRepetition",
     .ctx = {.hand = G1 | P1, .gameCnt = 6, .path = {{G1, 1}}},
     .before = {{0, B, G1 | P1, 4, 6, 8, kMove}},
     .answer = {1, 8, 4, 6, G1 | P1, kMove}},
    {.name = "IncomparableHandIsNoRepetition",
     .ctx = {.hand = S1, .gameCnt = 6, .path = {{G1, 1}}},
     .answer = {0, 0, 0, 0, S1, 0}},
    {.name = "OtherSideToMoveIsNoRepetition",
     .ctx = {.gameCnt = 6, .path = {{G1, 1, 1}}},
     .answer = {0, 0, 0, 0, G1, 0}},

    // Entries that answer at once, or count like any other.
    {.name = "ForcedDisproofAnswersAtOnce",
     .before = {{0, B, G1, 0, PINF, 3, kOther}, {1, B, G1 | MarkForcedDisproof, 0, PINF, 5, kMove}},
     .answer = {.found = 1, .value = INF, .pn = PINF, .dn = 0, .handWord = G1, .pv = kMove, .dependence = -1}},
    {.name = "SolutionPathUnderPathKeyAnswersAtOnce",
     .before = {{0, B, G1, 0, PINF, 3, kOther}, {1, P, G1 | MarkSolutionPath, 0, 5, 9, kMove}},
     .answer = {1, 9, 0, 5, G1, kMove}},
    {.name = "SolutionPathUnderBoardKeyCountsLikeAnySlot",
     .before = {{0, B, G1, 0, 4, 3, kOther}, {1, B, G1 | MarkSolutionPath, 0, 5, 9, kMove}},
     .answer = {1, 3, 0, 5, G1, kOther}},

    // Refinement: its open entries and the mate-length limit.
    {.name = "RefinementEntryIgnoredOutsideRefinement",
     .before = {{0, B, G1 | MarkRefinement, 4, 6, 8, kMove}},
     .answer = {0, 0, 0, 0, G1, 0}},
    // Open numbers of refinement hold for the budget they were made with (their value).
    {.name = "RefinementEntryUsedInRefinement",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1 | MarkRefinement, 4, 6, 6, kMove}},
     .answer = {1, 6, 4, 6, G1, kMove}},
    {.name = "RefinementEntryOfAnotherBudgetIgnored",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1 | MarkRefinement, 4, 6, 8, kMove}},
     .answer = {0, 0, 0, 0, G1, 0}},
    // A disproof made under a limit holds for budgets up to its own (its value).
    {.name = "RefinementDisproofHoldsForSmallerBudget",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1 | MarkRefinement, PINF, 0, 7, kMove}},
     .answer = {1, 7, PINF, 0, G1, kMove}},
    // Under the path key its value is the budget, not what it rests on: it rests on the parent.
    {.name = "RefinementPathKeyDisproofRestsOnTheParent",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, P, G1 | MarkRefinement, PINF, 0, 7, kMove}},
     .answer = {.found = 1, .value = 7, .pn = PINF, .dn = 0, .handWord = G1, .pv = kMove, .dependence = 3}},
    {.name = "RefinementDisproofIgnoredForLargerBudget",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1 | MarkRefinement, PINF, 0, 5, kMove}},
     .answer = {0, 0, 0, 0, G1, 0}},
    {.name = "ProofBeyondDepthLimitSkippedEntirely",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1, 0, PINF, 7, kOther}, {1, B, G1, 3, 5, 2, kMove}},
     .answer = {1, 2, 3, 5, G1, kMove}},
    {.name = "ProofAtDepthLimitUsed",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1, 0, PINF, 6, kOther}, {1, B, G1, 3, 5, 2, kMove}},
     .answer = {1, 6, 0, PINF, G1, kOther}},
    {.name = "SmallerHandProofDepthLimitCountsExcess",
     .ctx = {.hand = G1 | P2, .gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1, 0, PINF, 6 + 2 * kP, kMove}},
     .answer = {1, 6, 0, PINF, G1, kMove}},
    {.name = "SmallerHandProofBeyondDepthLimitSkipped",
     .ctx = {.hand = G1 | P2, .gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4},
     .before = {{0, B, G1, 0, PINF, 7 + 2 * kP, kMove}},
     .answer = {0, 0, 0, 0, G1 | P2, 0}},

    // The longest mate a score can stand for.
    {.name = "ProofTooLongFromTheRootPassedOver",
     .ctx = {.gameCnt = kDeep},
     .before = {{0, B, G1, 0, PINF, kPastRange, kOther}, {1, B, G1, 3, 5, 2, kMove}},
     .answer = {1, 2, 3, 5, G1, kMove}},
    {.name = "ProofAtTheEndOfTheRangeUsed",
     .ctx = {.gameCnt = kDeep},
     .before = {{0, B, G1, 0, PINF, kPastRange - 1, kOther}},
     .answer = {1, kPastRange - 1, 0, PINF, G1, kOther}},
    {.name = "SmallerHandProofTooLongFromTheRootPassedOver",
     .ctx = {.hand = G1 | P1, .gameCnt = kDeep},
     .before = {{0, B, G1, 0, PINF, kPastRange + kP, kMove}},
     .answer = {0, 0, 0, 0, G1 | P1, 0}},

    // Choice among several usable entries.
    {.name = "SameHandProofTieGoesToLaterSlot",
     .before = {{0, B, G1, 0, PINF, 3, kOther}, {1, B, G1, 0, PINF, 3, kMove}},
     .answer = {1, 3, 0, PINF, G1, kMove}},
    {.name = "SmallerProofTieKeepsSmallerHand",
     .ctx = {.hand = G1 | P2},
     .before = {{0, B, G1, 0, PINF, 3 + 2 * kP, kOther}, {1, B, G1 | P1, 0, PINF, 3 + kP, kMove}},
     .answer = {1, 3, 0, PINF, G1, kOther}},
    {.name = "SmallerProofTieTakesSmallerHand",
     .ctx = {.hand = G1 | P2},
     .before = {{0, B, G1 | P1, 0, PINF, 3 + kP, kOther}, {1, B, G1, 0, PINF, 3 + 2 * kP, kMove}},
     .answer = {1, 3, 0, PINF, G1, kMove}},
    {.name = "DisproofPrefersLargerPn",
     .before = {{0, B, G1, 10, 0, 1, kOther}, {1, B, G1, 20, 0, 2, kMove}},
     .answer = {1, 2, PINF, 0, G1, kMove}},
    {.name = "DisproofKeepsEarlierOfEqualPn",
     .before = {{0, B, G1, 20, 0, 1, kOther}, {1, B, G1, 20, 0, 2, kMove}},
     .answer = {1, 2, PINF, 0, G1, kOther}},
    {.name = "ProofBeatsLaterDisproof",
     .before = {{0, B, G1, 0, PINF, 3, kOther}, {1, B, G1, 20, 0, 2, kMove}},
     .answer = {1, 3, 0, PINF, G1, kOther}},
    {.name = "SmallerHandOpenEntryRaisesOnlyDn",
     .ctx = {.hand = G1 | P1},
     .before = {{0, B, G1, 3, 9, 7, kOther}, {1, B, G1 | P1, 2, 4, 1, kMove}},
     .answer = {1, 1, 2, 9, G1 | P1, kMove}},
    {.name = "FutileMarkOfEarlierProofKept",
     .before = {{0, B, G1 | MarkFutile, 0, PINF, 5, kOther}, {1, B, G1, 0, PINF, 3, kMove}},
     .answer = {1, 3, 0, PINF, G1 | MarkFutile, kMove}},
    {.name = "DropPawnMarkReported",
     .before = {{0, B, G1 | MarkDropPawn, 3, 3, 1, kMove}},
     .answer = {1, 1, 3, 3, G1 | MarkDropPawn, kMove}},
    {.name = "ProofDropsDropPawnMarkKeepsFutile",
     .before = {{0, B, G1 | MarkDropPawn, 3, 3, 1, kOther}, {1, B, G1 | MarkFutile, 0, PINF, 4, kMove}},
     .answer = {1, 4, 0, PINF, G1 | MarkFutile, kMove}},

    // Best moves that cannot be played from the current hands.
    {.name = "LargerHandDisproofWithUnplayableDropDisprovesWithoutMove",
     .before = {{0, B, G1 | P1, PINF, 0, 9, drop(0, PAWN)}},
     .answer = {1, 9 + kP, PINF, 0, G1, 0}},
    {.name = "LargerHandDisproofWithPlayableDropUsed",
     .before = {{0, B, G1 | P1, PINF, 0, 9, drop(0, GOLD)}},
     .answer = {1, 9 + kP, PINF, 0, G1, drop(0, GOLD)}},
    {.name = "SmallerHandProofWithUnplayableDropIgnored",
     .ctx = {.hand = G1 | P1},
     .before = {{0, B, G1, 0, PINF, 7, drop(0, SILVER)}},
     .answer = {0, 0, 0, 0, G1 | P1, 0}},
    {.name = "SmallerHandProofWithUnplayableDropLeavesOpenNumbers",
     .ctx = {.hand = G1 | P1},
     .before = {{0, B, G1, 0, PINF, 7, drop(0, SILVER)}, {1, B, G1 | P1, 3, 5, 2, kMove}},
     .answer = {1, 2, 3, 5, G1 | P1, kMove}},
    {.name = "UnplayableDefenderDropGivesNoPv",
     .before = {{0, B, G1, 0, PINF, 3, drop(1, PAWN)}},
     .side = 1,
     .answer = {1, 3, 0, PINF, G1, 0}},
    {.name = "PlayableDefenderDropIsPv",
     .ctx = {.defenderPawns = 1},
     .before = {{0, B, G1, 0, PINF, 3, drop(1, PAWN)}},
     .side = 1,
     .answer = {1, 3, 0, PINF, G1, drop(1, PAWN)}},

    // Protection of proofs.
    {.name = "NonProofKeepsSameHandProof",
     .before = {{0, B, G1, 0, PINF, 5, kOther}},
     .op = STORE_RESULT,
     .store = {G1, 9, 3, 4, kMove},
     .written = 0,
     .after = {{0, B, G1, 0, PINF, 5, kOther}}},
    {.name = "LineWalkOverwritesProof",
     .ctx = {.lineWalk = 1},
     .before = {{0, B, G1, 0, PINF, 5, kOther}},
     .op = STORE_RESULT,
     .store = {G1, 9, 3, 4, kMove},
     .after = {{0, B, G1, 3, 4, 9, kMove}}},
    {.name = "SmallerHandProofNotProtected",
     .ctx = {.hand = G1 | P1},
     .before = {{0, B, G1, 0, PINF, 5, kOther}},
     .op = STORE_RESULT,
     .store = {G1 | P1, 9, 3, 4, kMove},
     .after = {{0, B, G1, 0, PINF, 5, kOther}, {1, B, G1 | P1, 3, 4, 9, kMove}}},

    // The drop test of the general store.
    {.name = "StoreRefusesGoldDropWithoutGold",
     .ctx = {.hand = S1 | P1},
     .op = STORE,
     .store = {S1 | P1, 3, 0, PINF, drop(0, GOLD)},
     .written = 0,
     .after = {{0, 0, 0, 0, 0, 0, 0}}},
    {.name = "StoreWritesGoldDropWithGold",
     .op = STORE,
     .store = {G1, 3, 0, PINF, drop(0, GOLD)},
     .after = {{0, B, G1, 0, PINF, 3, drop(0, GOLD)}}},
    {.name = "ResultStoreHasNoDropTest",
     .ctx = {.hand = S1 | P1},
     .op = STORE_RESULT,
     .store = {S1 | P1, 3, 0, PINF, drop(0, GOLD)},
     .after = {{0, B, S1 | P1, 0, PINF, 3, drop(0, GOLD)}}},

    // Verification: the index key must match as well as the board or path key.
    {.name = "OtherIndexKeySameBoardKeyIgnored",
     .before = {{.at = 0, .key = B, .handWord = G1, .pn = 0, .dn = PINF, .value = 7, .move = kMove, .index = kHashKey ^ 1}},
     .answer = {0, 0, 0, 0, G1, 0}},
    {.name = "OtherIndexKeySamePathKeyIgnored",
     .ctx = {.gameCnt = 4},
     .before = {{.at = 0, .key = P, .handWord = G1, .pn = PINF, .dn = 0, .value = 2, .move = kMove,
                 .index = kHashKey ^ 1 << 24}},
     .answer = {0, 0, 0, 0, G1, 0}},
    {.name = "StoreDoesNotMatchOtherIndexKey",
     .before = {{.at = 0, .key = B, .handWord = G1, .pn = 3, .dn = 3, .value = 1, .move = kOther, .index = kHashKey ^ 1}},
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{.at = 0, .key = B, .handWord = G1, .pn = 3, .dn = 3, .value = 1, .move = kOther, .index = kHashKey ^ 1},
               {1, B, G1, 7, 7, 2, kMove}}},

    // Generations: a look-up renews the slots of its position, a store writes the current one.
    {.name = "LookupRenewsItsPositionsSlotsOnly",
     .before = {{.at = 0, .key = X, .handWord = G1, .pn = 0, .dn = PINF, .value = 5, .move = kOther, .age = 3},
                {.at = 1, .key = B, .handWord = G1 | P1, .pn = PINF, .dn = 0, .value = 9, .move = kMove, .age = 3}},
     .answer = {1, 9 + kP, PINF, 0, G1, kMove},
     .after = {{.at = 0, .key = X, .handWord = G1, .pn = 0, .dn = PINF, .value = 5, .move = kOther, .age = 3},
               {1, B, G1 | P1, PINF, 0, 9, kMove}}},
    {.name = "MatchOfEarlierProblemRewrittenInThisOne",
     .before = {{.at = 0, .key = B, .handWord = G1, .pn = 3, .dn = 3, .value = 1, .move = kOther, .age = 5}},
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{0, B, G1, 7, 7, 2, kMove}}},

    // Replacement in a full window: earlier problems first, the oldest first;
    // then open entries and disproofs by pn (capped at 999), short mates,
    // long mates; entries of the path and of the solution line last.
    {.name = "EarlierProblemsSlotGoesFirst",
     .before = {{20, X, 0, 1, 1, 1, kOther}, {.at = 30, .key = X, .handWord = 0, .pn = 0, .dn = PINF, .value = 3000,
                                              .move = kOther, .age = 1}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{20, X, 0, 1, 1, 1, kOther}, {30, B, G1, 7, 7, 2, kMove}}},
    {.name = "OldestGenerationGoesFirstAcrossTheWrap",
     .before = {{.at = 20, .key = X, .handWord = 0, .pn = 1, .dn = 1, .value = 1, .move = kOther, .age = 1},
                {.at = 30, .key = X, .handWord = 0, .pn = 0, .dn = PINF, .value = 3000, .move = kOther, .age = 3},
                {.at = 40, .key = X, .handWord = MarkSolutionPath, .pn = 5, .dn = 0, .value = 1, .move = kOther, .age = 2}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{30, B, G1, 7, 7, 2, kMove}}},
    {.name = "SmallestProofNumberGoesFirst",
     .before = {{5, X, MarkSolutionPath, 5, 0, 1, kOther}, {10, X, 0, 0, PINF, 4, kOther}, {20, X, 0, PINF, 0, 1, kOther},
                {30, X, 0, 3, 1, 1, kOther}, {40, X, 0, 2, 9, 1, kOther}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{30, X, 0, 3, 1, 1, kOther}, {40, B, G1, 7, 7, 2, kMove}}},
    {.name = "DropPawnSlotCosts500More",
     .before = {{5, X, MarkDropPawn, 3, 3, 1, kOther}, {10, X, 0, 502, 3, 1, kOther}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{5, X, MarkDropPawn, 3, 3, 1, kOther}, {10, B, G1, 7, 7, 2, kMove}}},
    {.name = "DisproofGoesBeforeProof",
     .before = {{10, X, 0, 0, PINF, 4, kOther}, {20, X, 0, PINF, 0, 1, kOther}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{20, B, G1, 7, 7, 2, kMove}}},
    // The marks of the position replaced are not the new one's.
    {.name = "ReplacementTakesOverNoMark",
     .before = {{20, X, MarkDropPawn | MarkFutile, 3, 3, 1, kOther}, {30, X, 0, 999, 3, 1, kOther}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{20, B, G1, 7, 7, 2, kMove}}},
    {.name = "ShorterMateGoesFirst",
     .before = {{10, X, 0, 0, PINF, 40, kOther}, {20, X, 0, 0, PINF, -4, kOther}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{10, X, 0, 0, PINF, 40, kOther}, {20, B, G1, 7, 7, 2, kMove}}},
    {.name = "SolutionAndForcedSlotsKeptOverEveryProof",
     .before = {{6, X, MarkSolutionPath, 0, PINF, 1, kOther}, {7, X, MarkForcedDisproof, 0, PINF, 1, kOther},
                {60, X, 0, 0, PINF, 30000, kOther}},
     .fill = true,
     .filler = {0, X, MarkSolutionPath, 5, 0, 1, kOther},
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{6, X, MarkSolutionPath, 0, PINF, 1, kOther}, {60, B, G1, 7, 7, 2, kMove}}},
    {.name = "FirstSlotGoesOnTies",
     .before = {{20, X, 0, 3, 3, 1, kOther}, {40, X, 0, 3, 3, 1, kOther}},
     .fill = true,
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{20, B, G1, 7, 7, 2, kMove}, {40, X, 0, 3, 3, 1, kOther}}},
    {.name = "WindowOfSolutionEntriesGivesUpItsFirst",
     .fill = true,
     .filler = {0, X, MarkSolutionPath, 5, 0, 1, kOther},
     .op = STORE_RESULT,
     .store = {G1, 2, 7, 7, kMove},
     .after = {{0, B, G1, 7, 7, 2, kMove}, {1, X, MarkSolutionPath, 5, 0, 1, kOther}}},

    // Where a store goes: the board key, or the path or sequence key for
    // what holds on this path only.
    {.name = "ResultGoesToBoardKey",
     .op = STORE_RESULT,
     .store = {G1, 6, 0, PINF, kMove},
     .after = {{0, B, G1, 0, PINF, 6, kMove}, {1, 0, 0, 0, 0, 0, 0}}},
    {.name = "DisproofStoreGoesToPathKey",
     .op = STORE,
     .store = {G1, 3, PINF, 0, kMove},
     .after = {{0, P, G1, PINF, 0, 3, kMove}, {1, 0, 0, 0, 0, 0, 0}}},
    {.name = "OpenStoreStaysOnBoardKey",
     .op = STORE,
     .store = {G1, 3, 4, 6, kMove},
     .after = {{0, B, G1, 4, 6, 3, kMove}, {1, 0, 0, 0, 0, 0, 0}}},
    {.name = "DisproofResultRestingOnItselfStaysOnBoardKey",
     .ctx = {.gameCnt = 4, .pathDependence = 4},
     .op = STORE_RESULT,
     .store = {G1, 3, PINF, 0, kMove},
     .after = {{0, B, G1, PINF, 0, 3, kMove}, {1, 0, 0, 0, 0, 0, 0}}},
    // A disproof resting on a repetition of a position above the node holds
    // only on this path; the value keeps the ply it rests on.
    {.name = "PathDependentDisproofResultGoesToSequenceKey",
     .ctx = {.gameCnt = 4, .pathDependence = 2},
     .op = STORE_RESULT,
     .store = {G1, 3, PINF, 0, kMove},
     .after = {{0, Q, G1, PINF, 0, 2, kMove}, {1, 0, 0, 0, 0, 0, 0}}},
    // A disproof under the limit keeps its budget in the value: kept under
    // the sequence key when it rests on the parent, not kept when higher up.
    {.name = "RefinementPathDependentDisproofOnParentKept",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4, .pathDependence = 3, .limitDependent = 1},
     .op = STORE_RESULT,
     .store = {G1, 6, PINF, 0, kMove},
     .after = {{0, Q, G1 | MarkRefinement, PINF, 0, 6, kMove}}},
    {.name = "RefinementDisproofRestingHigherUpNotKept",
     .ctx = {.gameCnt = 4, .inHenbetsu = 1, .maxSearchDepth = kLimitAt4, .pathDependence = 2, .limitDependent = 1},
     .op = STORE_RESULT,
     .store = {G1, 6, PINF, 0, kMove},
     .written = 0,
     .after = {{0, 0, 0, 0, 0, 0, 0}}},
    {.name = "RefinementResultStaysOnBoardKey",
     .ctx = {.inHenbetsu = 1},
     .op = STORE_RESULT,
     .store = {G1, 3, 4, 6, kMove},
     .after = {{0, B, G1 | MarkRefinement, 4, 6, 3, kMove}}},
    {.name = "RefinementStoreGoesToPathKey",
     .ctx = {.inHenbetsu = 1},
     .op = STORE,
     .store = {G1, 3, 4, 6, kMove},
     .after = {{0, P, G1 | MarkRefinement, 4, 6, 3, kMove}}},
    {.name = "RefinementProofIsAnOrdinaryOne",
     .ctx = {.inHenbetsu = 1},
     .op = STORE_RESULT,
     .store = {G1, 7, 0, PINF, kMove},
     .after = {{0, B, G1, 0, PINF, 7, kMove}}},
    {.name = "RefinementDisproofForEveryLimitIsAnOrdinaryOne",
     .ctx = {.inHenbetsu = 1},
     .op = STORE_RESULT,
     .store = {G1, 3, PINF, 0, kMove},
     .after = {{0, B, G1, PINF, 0, 3, kMove}}},
    {.name = "MasterStoresUnderPathKey",
     .ctx = {.master = 1},
     .op = STORE,
     .store = {G1, 5, 0, PINF, kMove},
     .after = {{0, P, G1, 0, PINF, 5, kMove}}},

    // The solution line's proof under the board key.
    {.name = "SolutionPathProofKeptUnderBoardKey",
     .before = {{0, B, G1 | MarkSolutionPath, 0, PINF, 5, kOther}},
     .op = STORE_RESULT,
     .store = {G1, 3, 0, PINF, kMove},
     .after = {{0, B, G1 | MarkSolutionPath, 0, PINF, 5, kOther}, {1, P, G1 | MarkSolutionPath, 0, PINF, 3, kMove}}},
    {.name = "SolutionPathResultOverwritesPathEntry",
     .before = {{0, B, G1 | MarkSolutionPath, 0, PINF, 5, kOther}, {1, P, G1 | MarkSolutionPath, 5, 0, 1, kOther}},
     .op = STORE_RESULT,
     .store = {G1, 3, 0, PINF, kMove},
     .after = {{0, B, G1 | MarkSolutionPath, 0, PINF, 5, kOther}, {1, P, G1 | MarkSolutionPath, 0, PINF, 3, kMove}}},

    // Marks and numbers of the written slot.
    {.name = "NonProofKeepsDropPawnMark",
     .before = {{0, B, G1 | MarkDropPawn, 3, 3, 1, kOther}},
     .op = STORE_RESULT,
     .store = {G1, 2, 4, 4, kMove},
     .after = {{0, B, G1 | MarkDropPawn, 4, 4, 2, kMove}}},
    {.name = "ProofKeepsFutileDropsDropPawn",
     .before = {{0, B, G1 | MarkFutile | MarkDropPawn, 3, 3, 1, kOther}},
     .op = STORE_RESULT,
     .store = {G1, 2, 0, PINF, kMove},
     .after = {{0, B, G1 | MarkFutile, 0, PINF, 2, kMove}}},
    {.name = "SimulationForcesNumbersToOne",
     .ctx = {.mudaPiece = 3},
     .op = STORE_RESULT,
     .store = {G1, 5, 9, 7, kMove},
     .after = {{0, B, G1, 1, 1, 5, kMove}}},
    {.name = "SimulationKeepsProofNumbers",
     .ctx = {.mudaPiece = 3},
     .op = STORE_RESULT,
     .store = {G1, 5, 0, PINF, kMove},
     .after = {{0, B, G1, 0, PINF, 5, kMove}}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Pieces of a kind in a HandCode.
int16_t handCount(uint64_t hand, int kind) {
    return int16_t(kind == PAWN ? (hand & kPawnField) >> 20 : std::popcount(hand & capture[kind]));
}

class TtCaseTest : public ::testing::TestWithParam<Case> {
protected:
    // A small table of our own, fresh for this suite and again afterwards.
    static void SetUpTestSuite() { freshTable(); }
    static void TearDownTestSuite() { freshTable(); }
    static void freshTable() {
        releaseTables();
        allocTables(32768);
    }

    void SetUp() override {
        ASSERT_TRUE(ttable[0] && ttable[1]);
        savedKeys = {hashkey, hashbd, hashbd2, capbit, hashseq};
        std::memcpy(savedCaptured, Captured, sizeof Captured);
        savedGameCnt = GameCnt;
        savedInHenbetsu = InHenbetsu;
        savedMaxSearchDepth = MaxSearchDepth;
        savedMaster = master;
        savedLineWalk = lineWalk;
        savedMuda = muda_piece;
        savedGlobalPn = global_pn;
        savedGeneration = ttGeneration;
        clearWindows();
    }

    void TearDown() override {
        clearWindows();
        hashkey = savedKeys[0];
        hashbd = savedKeys[1];
        hashbd2 = savedKeys[2];
        capbit = savedKeys[3];
        hashseq = savedKeys[4];
        std::memcpy(Captured, savedCaptured, sizeof Captured);
        GameCnt = savedGameCnt;
        InHenbetsu = savedInHenbetsu;
        MaxSearchDepth = savedMaxSearchDepth;
        master = savedMaster;
        lineWalk = savedLineWalk;
        muda_piece = savedMuda;
        global_pn = savedGlobalPn;
        ttGeneration = savedGeneration;
    }

    static TtSlot* window(int side) { return ttable[side] + homeSlot(kHashKey); }
    static void clearWindows() {
        for (int s = 0; s < 2; s++) clearSlots(s, homeSlot(kHashKey), uint64_t(rehash) + 1);
    }

    std::vector<uint64_t> savedKeys;
    int16_t savedCaptured[2][KIND_NB];
    int16_t savedGameCnt, savedMaxSearchDepth, savedMuda;
    PnDn savedGlobalPn;
    uint8_t savedInHenbetsu, savedMaster, savedGeneration, savedLineWalk;
};

TEST_P(TtCaseTest, Window) {
    const Case& c = GetParam();
    hashkey = kHashKey;
    hashbd = B;
    hashbd2 = P;
    hashseq = Q;
    capbit = c.ctx.hand;
    std::memset(Captured, 0, sizeof Captured);
    for (int k = PAWN; k <= ROOK; k++) Captured[0][k] = handCount(c.ctx.hand, k);
    Captured[1][PAWN] = c.ctx.defenderPawns;
    GameCnt = c.ctx.gameCnt;
    InHenbetsu = c.ctx.inHenbetsu;
    MaxSearchDepth = c.ctx.maxSearchDepth;
    master = c.ctx.master;
    lineWalk = c.ctx.lineWalk;
    muda_piece = c.ctx.mudaPiece;
    global_pn = c.ctx.globalPn;
    ttGeneration = kGeneration;

    // What the slot holds: the key with the index key of its position and its generation.
    const auto slotKeyOf = [](const Slot& s) {
        const uint64_t generation = (kGeneration - uint64_t(s.age)) & kGenerationMask;
        return ((s.key ^ s.index << 32) & kSlotKeyMask) | generation << kGenerationShift;
    };
    TtSlot* w = window(c.side);
    const auto slot = [&](const Slot& s) {
        return TtEntry{slotKeyOf(s), uint32_t(s.handWord | MarkUsed), s.move, s.value, s.pn, s.dn};
    };
    if (c.fill)
        for (int i = 0; i <= rehash; i++) writeSlot(c.side, w[i], slot(c.filler));
    for (const Slot& s : c.before) writeSlot(c.side, w[s.at], slot(s));
    for (int i = 0; i <= rehash; i++) markSlotWritten(c.side, homeSlot(kHashKey) + uint64_t(i));
    for (const OnPath& o : c.ctx.path) {
        capbit = o.hand;
        GameCnt = o.ply;
        pathPush(o.side);
    }
    capbit = c.ctx.hand;
    GameCnt = c.ctx.gameCnt;
    struct PathCleared {
        size_t n;
        ~PathCleared() {
            for (size_t i = 0; i < n; i++) pathPop();
        }
    } pathCleared{c.ctx.path.size()};
    const auto checkAfter = [&] {
        for (const Slot& s : c.after) {
            SCOPED_TRACE("slot " + std::to_string(s.at));
            TtEntry e;
            ASSERT_TRUE(readSlot(w[s.at], e));
            EXPECT_EQ(e.key, s.key ? slotKeyOf(s) : 0);
            EXPECT_EQ(e.handWord, s.key ? s.handWord | MarkUsed : 0);
            EXPECT_EQ(e.pn, s.pn);
            EXPECT_EQ(e.dn, s.dn);
            EXPECT_EQ(e.value, s.value);
            EXPECT_EQ(e.move, s.move);
        }
    };

    if (c.op == LOOKUP) {
        uint64_t hand = 0;
        int16_t value = -1234;
        PnDn pn = -1234, dn = -1234;
        const int found = ttLookup(c.side, hand, value, pn, dn);
        const Answer& e = c.answer;
        ASSERT_EQ(found, e.found);
        EXPECT_EQ(hand, e.handWord);
        EXPECT_EQ(g_cycle, e.cycle);
        if (found) {
            EXPECT_EQ(value, e.value);
            EXPECT_EQ(pn, e.pn);
            EXPECT_EQ(dn, e.dn);
            EXPECT_EQ(PV, e.pv);
            if (pn != 0 && dn == 0) {
                EXPECT_EQ(pathDependence, e.dependence);
            }
        } else {
            EXPECT_EQ(value, -1234);  // out-values other than the hand stay unwritten
            EXPECT_EQ(pn, -1234);
            EXPECT_EQ(dn, -1234);
        }
        checkAfter();
        return;
    }

    const StoreArgs& a = c.store;
    pathDependence = c.ctx.pathDependence;
    limitDependent = c.ctx.limitDependent;
    const int written = c.op == STORE ? ttStore(c.side, a.a, a.value, a.pn, a.dn, a.move)
                                      : ttStoreResult(c.side, a.a, a.value, a.pn, a.dn, a.move);
    EXPECT_EQ(written, c.written);
    checkAfter();
}

INSTANTIATE_TEST_SUITE_P(Tt, TtCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A slot keeps only the low kIndexBits bits of the index key: index keys
// that differ in the others have home slots too far apart to share a window
// in every table of 1 MB or more, so a match of the kept bits is a match of
// the whole key.
TEST(TtKeys, IndexKeysDifferingOnlyInBitsNotKeptNeverShareAWindow) {
    const uint64_t saved = ttblsize;
    int shared = 0;
    for (const uint64_t slots : {slotsForMegabytes(1), slotsForMegabytes(64), slotsForMegabytes(4000)}) {
        ttblsize = slots - uint64_t(rehash);
        uint32_t x = 1;
        for (int i = 0; i < 2000; i++) {
            x = x * 1664525u + 1013904223u;
            for (uint64_t high = 1; high < uint64_t(1) << (32 - kIndexBits); high++) {
                const uint64_t a = homeSlot(x), b = homeSlot(x ^ high << kIndexBits);
                shared += (a > b ? a - b : b - a) <= uint64_t(rehash);
            }
        }
    }
    ttblsize = saved;
    EXPECT_EQ(shared, 0);
}

TEST(HandExcess, CountsEveryExtraPiece) {
    struct {
        uint64_t a, b;
        int16_t excess;
    } cases[] = {
        {P2 | L2, P1 | L1, 2 * kP},
        {P1 | L1, P2 | L2, 0},
        {P2 | L2, P2 | L2, 0},
        {P2 | L2 | MarkSolutionPath | MarkUsed, P1 | L1 | MarkFutile, 2 * kP},  // marks are not pieces
        {0x400000, 0x300000, kP},  // four pawns over three: a count, not bits
        {0x300000, 0, 3 * kP},
        {P2, P1 | L1, 0},  // b holds a lance that a lacks
        {G1 | S1, G1, kP},
        {0xFFFFF | uint64_t(18) << 20, 0, kP * (18 + 20)},  // the fullest hand
    };
    for (const auto& c : cases) EXPECT_EQ(handExcess(c.a, c.b), c.excess) << std::hex << c.a << " over " << c.b;
}

// A new problem starts with an empty table when earlier problems hold much
// of it and the new position is not among them; the same problem asked again
// keeps everything, and so does a table that is still nearly empty.
TEST(TtNewProblem, ClearsOnlyATableHeldByUnrelatedProblems) {
    const struct {
        const char* name;
        int everyNth;  // every n-th slot of both arrays in use
        bool rootThere;
        bool cleared;
    } cases[] = {
        {"a fifth used, unrelated", 5, false, true},
        {"a fifth used, the same root", 5, true, false},
        {"a tenth used", 10, false, false},
    };
    const uint64_t savedKeys[] = {hashkey, hashbd, hashbd2};
    const uint8_t savedGeneration = ttGeneration;
    releaseTables();
    allocTables(32768);
    hashkey = kHashKey;
    hashbd = hashbd2 = B;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t n = ttblsize + uint64_t(rehash);
        for (int side = 0; side < 2; side++)
            for (uint64_t i = 0; i < n; i++)
                writeSlot(side, ttable[side][i], i % uint64_t(c.everyNth) ? TtEntry{} : TtEntry{X + i, uint32_t(G1 | MarkUsed), kMove, 3, 0, PINF});
        TtSlot* home = ttable[0] + homeSlot(kHashKey);
        if (c.rootThere)
            writeSlot(0, home[0], TtEntry{slotKey(B) | uint64_t(ttGeneration) << kGenerationShift, uint32_t(P1 | MarkUsed),
                                       kMove, 5, 0, PINF});
        ttNewProblem();
        uint64_t used = 0;
        for (TtSlot* t : ttable)
            for (uint64_t i = 0; i < n; i++) used += (slotWord(t[i], 2) & MarkUsed) != 0;
        EXPECT_EQ(used == 0, c.cleared) << used;
    }
    releaseTables();
    allocTables(32768);
    hashkey = savedKeys[0];
    hashbd = savedKeys[1];
    hashbd2 = savedKeys[2];
    ttGeneration = savedGeneration;
}

}  // namespace
