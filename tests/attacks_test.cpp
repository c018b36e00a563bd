// Attack maps, check analysis, pins and the point tests.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "position/attacks.h"
#include "position/board.h"
#include "tests/test_position.h"

namespace {

std::set<int> squares(const std::vector<const char*>& usi) {
    std::set<int> s;
    for (const char* t : usi) s.insert(usiSquare(t));
    return s;
}

std::set<int> marked(const uint8_t* flags) {
    std::set<int> s;
    for (int sq = 0; sq < kSquares; sq++)
        if (flags[sq]) s.insert(sq);
    return s;
}

// Side 0's map with the check on side 1's king analysed.
void analyseCheck(AttackMap map) {
    check_piece = -1;
    cp_atak = 0;
    do_atak = 1;
    computeAttacks(0, map);
    do_atak = 0;
}

}  // namespace

TEST(Attacks, MapEntryCountsPiecesAndJoinsKinds) {
    // 5e (40) is attacked by the golds on 4f and 6f, the bishops on 9a and 1a
    // and the knight on 4g; the second piece of a kind adds to the count only.
    setupSfen("B7B/9/9/9/9/3G1G3/5N3/9/9 b - 1");
    AttackMap map;
    do_atak = cp_atak = 0;
    computeAttacks(0, map);
    EXPECT_EQ(map[40], 5 | control[GOLD] | control[BISHOP] | control[KNIGHT]);
}

TEST(Attacks, CheckAnalysis) {
    struct Case {
        const char* what;
        const char* sfen;
        std::vector<const char*> lineSquares;  // expected mv_sq
        const char* contactChecker;            // expected check_piece, nullptr for none
        int checkers;                          // attack count on the king
    } cases[] = {
        {"rook next to the king", "4k4/4R4/9/9/9/9/9/9/9 b - 1", {"5b"}, nullptr, 1},
        {"promoted bishop next to the king on its file", "4k4/4+B4/9/9/9/9/9/9/9 b - 1", {"5b"}, nullptr, 1},
        {"bishop four squares away", "9/4k4/9/9/9/8B/9/9/9 b - 1", {"1f", "2e", "3d", "4c"}, nullptr, 1},
        {"knight and rook", "4k4/9/5N3/9/4R4/9/9/9/9 b - 1", {"5e", "5d", "5c", "5b"}, "4c", 2},
        {"gold and knight: the last in list order counts", "4k4/4G4/5N3/9/9/9/9/9/9 b - 1", {}, "4c", 2},
        {"no check", "4k4/9/9/5R3/9/9/9/9/9 b - 1", {}, nullptr, 0},
    };
    for (const Case& c : cases) {
        setupSfen(c.sfen);
        AttackMap map;
        analyseCheck(map);
        EXPECT_EQ(marked(mv_sq), squares(c.lineSquares)) << c.what;
        EXPECT_EQ(check_piece, c.contactChecker ? usiSquare(c.contactChecker) : -1) << c.what;
        EXPECT_EQ(map[PieceList[1][0]] & 0xFF, uint64_t(c.checkers)) << c.what;
        // Only side 0's map analyses a check: side 1's leaves the results alone.
        const int checker = check_piece;
        do_atak = 1;
        computeAttacks(1, map);
        do_atak = 0;
        EXPECT_EQ(marked(mv_sq), squares(c.lineSquares)) << c.what << ", after side 1's map";
        EXPECT_EQ(check_piece, checker) << c.what << ", after side 1's map";
    }
}

TEST(Attacks, XrayAddsOneAttackBehindTheKing) {
    struct Case {
        const char* what;
        const char* sfen;
        const char* behind;  // nullptr when the ray ends at the king
        uint64_t bit;
    } cases[] = {
        {"bishop four squares away", "9/4k4/9/9/9/8B/9/9/9 b - 1", "6a", 0x1000},
        {"lance with a gap", "9/4k4/9/9/4L4/9/9/9/9 b - 1", "5a", 0x80000},
        {"rook next to the king on the edge", "4k4/4R4/9/9/9/9/9/9/9 b - 1", nullptr, 0},
    };
    for (const Case& c : cases) {
        setupSfen(c.sfen);
        AttackMap plain, xray;
        do_atak = cp_atak = 0;
        computeAttacks(0, plain);
        computeAttacksXray(0, xray);
        for (int sq = 0; sq < kSquares; sq++) {
            const bool isBehind = c.behind && sq == usiSquare(c.behind);
            EXPECT_EQ(xray[sq], isBehind ? (plain[sq] + 1) | c.bit : plain[sq]) << c.what << ", square " << sq;
        }
    }
}

TEST(Attacks, OnlyAPieceRightInFrontOfItsKingIsPinned) {
    struct Case {
        const char* what;
        const char* sfen;
        const char* withoutPinned;  // the same position without the pinned piece, nullptr if none is pinned
    } cases[] = {
        {"silver in front of the king on a rook's file", "4k4/4s4/9/9/4R4/9/9/9/9 b - 1", "4k4/9/9/9/4R4/9/9/9/9 b - 1"},
        {"silver with a gap to its king", "4k4/9/4s4/9/4R4/9/9/9/9 b - 1", nullptr},
        {"gold in front of the king on a bishop's diagonal", "4k4/5g3/9/9/8B/9/9/9/9 b - 1", "4k4/9/9/9/8B/9/9/9/9 b - 1"},
        {"two defenders on the line", "4k4/4s4/4g4/9/4R4/9/9/9/9 b - 1", nullptr},
    };
    for (const Case& c : cases) {
        AttackMap expected, unpinned, scratch;
        do_atak = cp_atak = 0;
        setupSfen(c.withoutPinned ? c.withoutPinned : c.sfen);
        computeAttacks(1, expected);
        setupSfen(c.sfen);
        computeAttacksXray(0, scratch);
        computeAttacksUnpinned(1, unpinned);
        EXPECT_EQ(std::memcmp(unpinned, expected, sizeof(AttackMap)), 0) << c.what;
    }
}

TEST(Attacks, CpListMarksThePiecesThatReachTheChecker) {
    // Knight check from 4c; the gold on 4b and the bishop on 1f reach it, the
    // rook on 4e is blocked by the pawn on 4d, the king does not reach it.
    setupSfen("4k4/5g3/5N3/5P3/5r3/8b/9/9/9 b - 1");
    AttackMap map;
    analyseCheck(map);
    ASSERT_EQ(check_piece, usiSquare("4c"));
    cp_atak = 1;
    computeAttacks(1, map);
    cp_atak = 0;
    EXPECT_EQ(marked(CpList), squares({"4b", "1f"}));
}

TEST(Attacks, IsAttackedAroundAPromotedRook) {
    setupSfen("8k/9/9/9/4+R4/9/9/9/9 b - 1");
    const int dragon = usiSquare("5e");
    const std::set<int> diagonal = squares({"4d", "6d", "4f", "6f"});
    for (int sq = 0; sq < kSquares; sq++) {
        const bool expected = sq != dragon && (colOf(sq) == colOf(dragon) || rowOf(sq) == rowOf(dragon) || diagonal.count(sq));
        EXPECT_EQ(isAttacked(sq, 0), expected) << "square " << sq;
    }
}

TEST(Attacks, MayStayUnpromoted) {
    struct Case {
        int side, square, kind, expected;
    } cases[] = {
        {0, 71, PAWN, 1},   {0, 72, PAWN, 0},   {0, 80, LANCE, 0},  {0, 71, LANCE, 1},
        {0, 62, KNIGHT, 1}, {0, 63, KNIGHT, 0}, {1, 9, PAWN, 1},    {1, 8, PAWN, 0},
        {1, 0, LANCE, 0},   {1, 18, KNIGHT, 1}, {1, 17, KNIGHT, 0}, {0, 80, SILVER, 1},
        {1, 0, GOLD, 1},    {0, 80, BISHOP, 1}, {1, 0, ROOK, 1},    {0, 80, PPAWN, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayStayUnpromoted(c.side, c.square, c.kind), c.expected)
            << "side " << c.side << " kind " << c.kind << " on " << c.square;
}
