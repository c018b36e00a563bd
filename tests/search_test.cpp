// The node searches driven from the root as the solve entry's first search
// drives them: proofs and their lines in the table, proof hands and mate
// scores, disproofs, stops, the mate-score limit and the threshold shares of
// a defender node's evasions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_stdout.h"
#include "position/makemove.h"
#include "search/monitor.h"
#include "search/path.h"
#include "root_search.h"
#include "test_position.h"

namespace {

// Table entries, in both arrays, whose hand word carries every bit of `bits`.
int countEntries(uint64_t bits) {
    int n = 0;
    for (const TtSlot* t : ttable)
        for (uint64_t i = 0; i < ttblsize + uint64_t(rehash); i++)
            if ((slotWord(t[i], 2) & bits) == bits) n++;
    return n;
}

TreeEntry entryOf(Move m) {
    TreeEntry e{};
    e.from = uint8_t(moveFrom(m));
    e.to = uint8_t(m & 0xFF);
    return e;
}

Move boardMove(const char* from, const char* to, bool promote = false) {
    return Move(usiSquare(from) << 8 | usiSquare(to) | (promote ? kPromoteBit : 0));
}
Move dropMove(int side, int kind, const char* to) { return Move((dropBase(side) + kind) << 8 | usiSquare(to)); }

struct Line {
    int plies;
    int piecesLeft;  // in the attacker's hand at the end of the line
};

// Follows the table's best moves from the root while the positions are
// proved, then takes the moves back.
Line provedLine() {
    static TreeEntry moves[kPathSize];
    static int16_t capturedKind[kPathSize], capturedSide[kPathSize];
    Line line{0, 0};
    for (int side = 0; line.plies < 200; side ^= 1) {
        uint64_t hand;
        int16_t value;
        PnDn pn, dn;
        if (!ttLookup(side, hand, value, pn, dn) || pn != 0 || PV == 0) break;
        moves[line.plies] = entryOf(PV);
        doMove(side, moves[line.plies], capturedKind[line.plies], capturedSide[line.plies]);
        line.plies++;
    }
    line.piecesLeft = handPieces(0);
    for (int i = line.plies - 1; i >= 0; i--) undoMove(i & 1, moves[i], capturedKind[i], capturedSide[i]);
    return line;
}

// The table's answer for the position after the given moves, made by the
// sides in turn from `side`, the side to move now.
struct Answer {
    int found;
    PnDn pn, dn;
    Move move;
};
Answer answerAfter(int side, const std::vector<Move>& line) {
    std::vector<TreeEntry> moves;
    std::vector<int16_t> capturedKind(line.size()), capturedSide(line.size());
    for (Move m : line) moves.push_back(entryOf(m));
    for (size_t i = 0; i < moves.size(); i++) doMove(side ^ int(i & 1), moves[i], capturedKind[i], capturedSide[i]);
    uint64_t hand;
    int16_t value;
    Answer a{};
    a.found = ttLookup(side ^ int(line.size() & 1), hand, value, a.pn, a.dn);
    a.move = a.found ? PV : 0;
    for (size_t i = moves.size(); i-- > 0;) undoMove(side ^ int(i & 1), moves[i], capturedKind[i], capturedSide[i]);
    return a;
}

// The proof hand asks for no piece the attacker does not hold.
bool withinHand(uint64_t proofHand, uint64_t hand) {
    return (proofHand & ~hand & kUnaryMask) == 0 && (proofHand & kPawnField) <= (hand & kPawnField);
}

uint64_t fixedClock() { return 1000; }

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ttable[0] && ttable[1]);
        savedClock = searchClockMs;
        searchClockMs = fixedClock;  // a clock that stands still: no info line falls due
        startSearchClock();
        startTimeLimit();
        my_tsumeLimitTime = 0;
        stopRequest = 0;
        stopCause = kRunOn;
        depthLimitOn = 0;
        lineWalk = 0;
        ttClear();
    }
    void TearDown() override {
        searchClockMs = savedClock;
        stopRequest = 0;
        my_tsumeLimitTime = 0;
        stopCause = kRunOn;
        depthLimitOn = 0;
        lineWalk = 0;
        MaxSearchDepth = kNoDepthLimit;
        muda_piece = 0;
    }

    // Solves the problem and checks what every search must leave: no
    // position marked on the path, and for a proof a line of the expected
    // length in the table whose mate score is the result.
    RootResult solve(const std::string& sfen, int expectedPlies) {
        prepareRoot(sfen);
        const uint64_t rootHand = capbit;
        const RootResult r = searchRoot();
        EXPECT_EQ(searchPath.depth, 0);
        if (expectedPlies > 0) {
            EXPECT_EQ(r.pn, 0);
            EXPECT_EQ(r.dn, kPnInfinite);
            const Line line = provedLine();
            EXPECT_EQ(line.plies, expectedPlies);
            EXPECT_EQ(r.result, mateScore(line.plies, line.piecesLeft));
            EXPECT_TRUE(withinHand(r.hand, rootHand)) << std::hex << r.hand << " " << rootHand;
        } else {
            EXPECT_EQ(r.pn, kPnInfinite);
            EXPECT_EQ(r.dn, 0);
        }
        return r;
    }

    uint64_t (*savedClock)();
};

// Mates of 3, 5 and 11 plies from the problem collection, chosen among those
// whose first proof already has the collection's length (in others a futile
// interposition that the collection counts makes the line shorter here).
TEST_F(SearchTest, CollectionMatesHaveTheirLength) {
    const std::vector<TestPosition> rows = loadPositions("search_mates.tsv");
    ASSERT_GE(rows.size(), 10u);
    for (const TestPosition& row : rows) {
        SCOPED_TRACE(row.id);
        ttClear();
        solve(row.sfen, row.plies);
    }
}

struct Problem {
    const char* name;
    const char* sfen;
    int plies;  // length of the mate; 0 when there is none
};

const Problem kProblems[] = {
    {"MateInOneByDrop", "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", 1},
    // R9i-1i: every interposition on the 1-file is captured with mate, so the
    // mate counts one ply (three with an interposition).
    {"FutileInterpositions", "7lk/9/7G1/9/9/9/9/9/R8 b r2b3g4s4n3l18p 1", 1},
    // L*1b mates; P*1b would too, but a pawn drop may not mate (below).
    {"MateByLanceDrop", "7nk/9/8G/9/9/9/9/9/9 b L2r2b3g4s3n3l18p 1", 1},
    // Both kings. 5h5g discovers the bishop's check; P*5h would mate the
    // attacker's king (the bishop is pinned), so that defence is lost, and
    // the only other one, 1i4i+, is answered by 2g4i with mate.
    {"DefenderPawnDropWouldMate", "9/9/9/9/9/9/3k3+B1/2N1PP3/2GNKB2r b 16p 1", 3},
    // A knight may not be dropped on 5h either.
    {"DefenderKnightCannotReplacePawn", "9/9/9/9/9/9/3k3+B1/2N1PP3/2GNKB2r b n16p 1", 3},
};

TEST_F(SearchTest, ProofsAndDisproofs) {
    for (const Problem& p : kProblems) {
        SCOPED_TRACE(p.name);
        ttClear();
        solve(p.sfen, p.plies);
    }
}

// Disproofs: the only mate is a pawn drop, which does not count; checks that
// only repeat the position; a king that escapes for good.
TEST_F(SearchTest, NoMateIsDisproved) {
    const struct {
        const char* name;
        const char* sfen;
    } cases[] = {
        {"OnlyAPawnDropWouldMate", "7nk/9/8G/9/9/9/9/9/9 b P2r2b3g4s3n4l17p 1"},
        {"RepetitionOfChecks", "8k/9/9/6g+RG/9/9/9/9/K8 b - 1"},
        {"KingEscapesIntoOpenSpace", "9/9/9/9/4k4/9/9/9/9 b G2r2b3g4s4n4l18p 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ttClear();
        solve(c.sfen, 0);
    }
    ttClear();
    EXPECT_TRUE(solve(cases[0].sfen, 0).hand & MarkDropPawn);
}

TEST_F(SearchTest, DefenderReplacesMatingPawnDrop) {
    // The node after 5h5g of the both-kings problem above. A lance or a silver
    // on 5h checks the attacker's king as the pawn would, and holds.
    const char* position = "9/9/9/9/9/9/3k3+B1/2N1PP3/2GNKB2r b ";
    const Move rookTakes = boardMove("1i", "4i", true);
    const struct {
        const char* hand;
        bool proved;
        Move defence;  // stored as the node's best move
    } cases[] = {
        {"16p 1", true, rookTakes},
        {"n16p 1", true, rookTakes},
        {"l16p 1", false, dropMove(1, LANCE, "5h")},
        {"s16p 1", false, dropMove(1, SILVER, "5h")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hand);
        ttClear();
        prepareRoot(std::string(position) + c.hand);
        TreeEntry discovery = entryOf(boardMove("5h", "5g"));
        int16_t capturedKind, capturedSide;
        doMove(0, discovery, capturedKind, capturedSide);
        TrPnt[GamePly] = 0;
        PnDn pn, dn;
        uint64_t hand;
        searchDefender(100, kPnMax, pn, dn, hand);
        EXPECT_EQ(pn == 0, c.proved);
        if (!c.proved) {
            EXPECT_EQ(pn, kPnInfinite);
            EXPECT_EQ(dn, 0);
        }
        const Answer node = answerAfter(1, {});
        ASSERT_TRUE(node.found);
        EXPECT_EQ(node.move, c.defence);
        // The pawn drop itself is never searched.
        EXPECT_FALSE(answerAfter(1, {dropMove(1, PAWN, "5h")}).found);
        EXPECT_EQ(searchPath.depth, 0);
        undoMove(0, discovery, capturedKind, capturedSide);
    }
}

TEST_F(SearchTest, ProofHandAndMateScore) {
    const struct {
        const char* sfen;
        uint64_t hand;
        int16_t result;
    } cases[] = {
        // G*5b with the attacker's only piece.
        {"4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", 0x1000, int16_t(mateScore(1, 0))},
        // The silver left over scores against the mate but is no part of the proof.
        {"4k4/9/4P4/9/9/9/9/9/9 b GS2r2b3g3s4n4l17p 1", 0x1000, int16_t(mateScore(1, 1))},
        // The defender holds no pawn: the proof keeps the attacker's pawn.
        {"4k4/9/4G4/9/9/9/9/9/9 b GP 1", 0x1000 | kPawnUnit, int16_t(mateScore(1, 1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sfen);
        ttClear();
        const RootResult r = solve(c.sfen, 1);
        EXPECT_EQ(r.hand, c.hand);
        EXPECT_EQ(r.result, c.result);
    }
}

TEST_F(SearchTest, NodeWithoutSearchableCheckStoresNothing) {
    const struct {
        const char* name;
        const char* sfen;
    } cases[] = {
        {"NoCheckSingleKing", "4k4/9/9/9/P8/9/9/9/9 b 2r2b4g4s4n4l17p 1"},
        {"NoCheckStartPosition", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ttClear();
        prepareRoot(c.sfen);
        NodeExp = 0;
        const RootResult r = searchRoot();
        EXPECT_EQ(r.pn, kPnInfinite);
        EXPECT_EQ(r.dn, 0);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.hand, 0u);
        EXPECT_EQ(NodeExp, 1);
        EXPECT_EQ(countEntries(MarkUsed), 0);
    }

    // P5c-5b+ is a check, but its estimate already reaches the threshold 1.
    ttClear();
    prepareRoot("4k4/9/4P4/9/9/9/9/9/9 b 2r2b4g4s4n4l17p 1");
    NodeExp = 0;
    PnDn pn, dn;
    uint64_t hand;
    searchAttacker(1, kPnMax, pn, dn, hand);
    EXPECT_GE(pn, 1);
    EXPECT_GE(dn, 1);
    EXPECT_EQ(NodeExp, 1);
    EXPECT_EQ(countEntries(MarkUsed), 0);
}

int clockCalls, stopAtCall;
uint64_t stopRequestClock() {
    if (++clockCalls == stopAtCall) stopRequest = 1;
    return 1000;
}
uint64_t tickingClock() { return 1000 + uint64_t(++clockCalls); }

TEST_F(SearchTest, StopLeavesNoPathMark) {
    const char* sfen = "4k4/9/PPPPPPPPP/9/9/9/9/9/9 b B4L2rb4g4s4n9p 1";  // mate in 11, thousands of nodes
    for (const bool byTime : {false, true}) {
        SCOPED_TRACE(byTime ? "time limit" : "stop request");
        ttClear();
        prepareRoot(sfen);
        clockCalls = 0;
        stopAtCall = 500;
        RootResult r{};
        captureStdout([&] {
            if (byTime) {
                searchClockMs = tickingClock;
                startSearchClock();
                startTimeLimit();
                my_tsumeLimitTime = 500;
            } else {
                searchClockMs = stopRequestClock;
            }
            r = searchRoot();
        });
        searchClockMs = fixedClock;
        EXPECT_EQ(stopCause, 1);
        EXPECT_GT(clockCalls, 400);
        EXPECT_LT(clockCalls, 600);  // the search ends soon after the stop
        EXPECT_EQ(searchPath.depth, 0);
        // The stopped root stores a neutral entry.
        const Answer root = answerAfter(0, {});
        ASSERT_TRUE(root.found);
        EXPECT_EQ(root.pn, 1);
        EXPECT_EQ(root.dn, 1);
        stopRequest = 0;
        my_tsumeLimitTime = 0;
        stopCause = 0;
    }
}

// Under a mate-score limit a node is disproved, and stores nothing, as soon
// as no mate within the limit can pass through it.
TEST_F(SearchTest, MateScoreLimit) {
    // G*5b mates, with two silvers left in the attacker's hand: score 18.
    // G*5c checks without mating: the king takes it or steps aside.
    const int16_t mate = int16_t(mateScore(1, 2));
    const struct {
        const char* name;
        const char* check;
        int16_t depthLimit, maxSearchDepth;
        bool proved;
    } cases[] = {
        {"MateBeyondTheLimit", "5b", 1, int16_t(mate - 1), false},
        {"MateAtTheLimit", "5b", 1, mate, true},
        {"SwitchOff", "5b", 0, int16_t(mate - 1), true},
        // Any mate after a further defence scores 20 * 3 - 38 at least.
        {"OnlyAMateHereWouldFit", "4b", 1, int16_t(kPlyScore * 3 - 38 - 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ttClear();
        prepareRoot("4k4/9/4P4/9/9/9/9/9/9 b G2S2r2b3g2s4n4l17p 1");
        TreeEntry check = entryOf(dropMove(0, GOLD, c.check));
        int16_t capturedKind, capturedSide;
        doMove(0, check, capturedKind, capturedSide);
        TrPnt[GamePly] = 0;
        depthLimitOn = c.depthLimit;
        MaxSearchDepth = c.maxSearchDepth;
        PnDn pn, dn;
        uint64_t hand;
        const int16_t result = searchDefender(5, kPnMax, pn, dn, hand);
        if (c.proved) {
            EXPECT_EQ(result, mate);
            EXPECT_EQ(pn, 0);
            EXPECT_EQ(dn, kPnInfinite);
        } else {
            EXPECT_EQ(pn, kPnInfinite);
            EXPECT_EQ(dn, 0);
            EXPECT_EQ(hand, capbit);
        }
        EXPECT_EQ(countEntries(MarkUsed), 0);
        undoMove(0, check, capturedKind, capturedSide);
    }
}

// Thresholds of the attacker nodes below the defender node under test: an
// attacker node sets global_pn to its threshold before it expands, and the
// clock shows it when the node first searches a child.
std::vector<PnDn> childThresholds;
bool childEntered;
uint64_t thresholdProbeClock() {
    if (GamePly == 3) childEntered = true;
    if (GamePly == 4 && childEntered) {
        childEntered = false;
        childThresholds.push_back(global_pn);
    }
    return 1000;
}

TEST_F(SearchTest, EvasionsShareTheThreshold) {
    // L*5e leaves the king two evasions, 5a4a and 5a6a, each mated by a gold drop.
    prepareRoot("4k4/9/3G1G3/9/9/9/9/9/9 b 2GL 1");
    TreeEntry check = entryOf(dropMove(0, LANCE, "5e"));
    int16_t capturedKind, capturedSide;
    doMove(0, check, capturedKind, capturedSide);
    // The table gives the two evasions pn 3 and 4; the smaller dn puts 5a4a first.
    const struct {
        const char* to;
        int16_t pn, dn;
    } evasions[] = {{"4a", 3, 1}, {"6a", 4, 2}};
    for (const auto& e : evasions) {
        TreeEntry king = entryOf(boardMove("5a", e.to));
        int16_t k, s;
        doMove(1, king, k, s);
        ttStore(0, capbit, 0, e.pn, e.dn, 0);
        undoMove(1, king, k, s);
    }
    TrPnt[GamePly] = 0;
    childThresholds.clear();
    childEntered = false;
    searchClockMs = thresholdProbeClock;
    PnDn pn, dn;
    uint64_t hand;
    searchDefender(10, kPnMax, pn, dn, hand);
    searchClockMs = fixedClock;
    undoMove(0, check, capturedKind, capturedSide);
    EXPECT_EQ(pn, 0);
    // 10 - (3 + 4) + 3 for the first; once it is proved, 10 - 4 + 4 for the second.
    EXPECT_EQ(childThresholds, (std::vector<PnDn>{6, 10}));
}

}  // namespace
