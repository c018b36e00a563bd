// Walk orders of the movement tables.
#include <gtest/gtest.h>

#include <vector>

#include "position/board.h"
#include "position/movement.h"
#include "tests/test_position.h"

namespace {

// These are first indexes of nextdir and nextpos, not PieceKind values. Pieces whose moves depend
// on the side have one type for each side, 0 to 4 for side 0 and 10 to 14 for side 1. Types 5 to 9
// are shared by both sides.
constexpr int kKing = 9, kRook = 6, kBishop = 5, kHorse = 7, kDragon = 8;

// Collects the first square of each ray, whatever stands on the board. nextdir[t][f][x] leaves the
// ray that x lies on and gives the start of the next one. The origin f serves both as the starting
// index and as the end mark, so a piece without targets gives an empty vector.
std::vector<int> stepWalk(int t, int f) {
    std::vector<int> v;
    for (int x = nextdir[t][f][f]; x != f; x = nextdir[t][f][x]) v.push_back(x);
    return v;
}

// Sliding walk over the current board.
std::vector<int> slidingWalk(int t, int f) {
    std::vector<int> v;
    // An empty square goes on through nextpos, which at the end of a ray already leads to the next
    // ray. An occupied square is still listed, whichever side owns it, and nextdir then skips the
    // rest of its ray.
    for (int x = nextpos[t][f][f]; x != f; x = color[x] == kNoSide ? nextpos[t][f][x] : nextdir[t][f][x]) v.push_back(x);
    return v;
}

const char* kEmptyBoard = "9/9/9/9/9/9/9/9/9 b - 1";

}  // namespace

TEST(Movement, StepWalkOrders) {
    // The vectors are compared element by element, so the order counts too. Side-1 rows are side-0
    // rows turned by 80 - square: knight targets 57, 59 become 23, 21. On the left edge, 36 + 17 =
    // 53 would wrap to the far edge, which leaves only 55.
    struct Case {
        const char* piece;
        int type, from;
        std::vector<int> targets;
    } cases[] = {
        {"king", kKing, 40, {48, 49, 50, 39, 41, 30, 31, 32}},
        {"side-0 knight", 2, 40, {57, 59}},
        {"side-1 knight", 12, 40, {23, 21}},
        {"side-0 silver", 3, 40, {48, 49, 50, 30, 32}},
        {"side-1 silver", 13, 40, {32, 31, 30, 50, 48}},
        {"side-0 gold", 4, 40, {48, 49, 50, 39, 41, 31}},
        {"side-1 gold", 14, 40, {32, 31, 30, 41, 39, 49}},
        {"king in the corner", kKing, 0, {9, 10, 1}},
        {"side-0 knight on the left edge", 2, 36, {55}},
        {"promoted bishop: first square of every ray", kHorse, 40, {48, 49, 50, 39, 41, 30, 31, 32}},
    };
    for (const Case& c : cases) EXPECT_EQ(stepWalk(c.type, c.from), c.targets) << c.piece;
}

TEST(Movement, RookInTheCornerHasTwoRays) {
    EXPECT_EQ(nextpos[kRook][0][0], 9);
    EXPECT_EQ(nextdir[kRook][0][0], 9);
    // Square 72 ends the first ray, so nextpos moves on to the second ray at 1. Square 8 ends that
    // one and leads back to the origin 0.
    EXPECT_EQ(nextpos[kRook][0][72], 1);
    EXPECT_EQ(nextpos[kRook][0][8], 0);
    // A blocker may stand on any square of the first ray, and each must lead to the same place.
    for (int s = 9; s <= 72; s += 9) {
        EXPECT_EQ(nextdir[kRook][0][s], 1) << s;
        if (s < 72) {
            EXPECT_EQ(nextpos[kRook][0][s], s + 9) << s;
        }
    }
    for (int s = 1; s <= 8; s++) EXPECT_EQ(nextdir[kRook][0][s], 0) << s;
}

TEST(Movement, SlidingWalksOnAnEmptyBoard) {
    // slidingWalk reads color, so the board must be set before the walks.
    setupSfen(kEmptyBoard);
    struct Case {
        const char* piece;
        int type, from;
        std::vector<int> targets;
    } cases[] = {
        {"promoted bishop", kHorse, 40, {48, 56, 64, 72, 49, 50, 60, 70, 80, 39, 41, 30, 20, 10, 0, 31, 32, 24, 16, 8}},
        {"promoted rook", kDragon, 40, {48, 49, 58, 67, 76, 50, 39, 38, 37, 36, 41, 42, 43, 44, 30, 31, 22, 13, 4, 32}},
        {"bishop in the corner", kBishop, 0, {10, 20, 30, 40, 50, 60, 70, 80}},
        {"side-0 lance", 1, 58, {67, 76}},
        {"side-1 lance", 11, 22, {13, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(slidingWalk(c.type, c.from), c.targets) << c.piece;
}

TEST(Movement, SlidingWalkStopsOnTheFirstPieceOfEachRay) {
    // Rook on 5e (40) with pieces of either side on 5c (58) and 3e (42).
    setupSfen("9/9/4p4/9/4R1P2/9/9/9/9 b - 1");
    // The blockers 58 and 42 are listed, but 67, 76 and 43, 44 behind them are not.
    EXPECT_EQ(slidingWalk(kRook, 40), (std::vector<int>{49, 58, 39, 38, 37, 36, 41, 42, 31, 22, 13, 4}));
}

TEST(Movement, SquaresWithoutTargets) {
    struct Case {
        const char* piece;
        int type, firstSquare, lastSquare;
    } cases[] = {
        {"side-0 pawn", 0, 72, 80}, {"side-0 lance", 1, 72, 80}, {"side-0 knight", 2, 63, 80},
        {"side-1 pawn", 10, 0, 8},  {"side-1 lance", 11, 0, 8},  {"side-1 knight", 12, 0, 17},
    };
    for (const Case& c : cases)
        for (int f = 0; f < kSquares; f++) {
            // Without a target the entry points back to its own square. A side-0 knight has none
            // from 63 on, since two rows ahead of 63 is 81, past the last square 80.
            const bool none = f >= c.firstSquare && f <= c.lastSquare;
            EXPECT_EQ(nextdir[c.type][f][f] == f, none) << c.piece << " on " << f;
            EXPECT_EQ(nextpos[c.type][f][f], nextdir[c.type][f][f]) << c.piece << " on " << f;
        }
}

// Every walk of every type from every square, against rays stepped in rows and
// columns: catches rays that wrap around an edge or stop short of it.
TEST(Movement, WalksMatchRowColumnGeometry) {
    struct Dir {
        int dr, dc;
    };
    // Directions stand in the order the tables walk them, because whole vectors are compared.
    // Those of side 1 are the side-0 ones negated.
    const std::vector<Dir> gold0 = {{1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}};
    const std::vector<Dir> gold1 = {{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {0, -1}, {1, 0}};
    const std::vector<Dir> all8 = {{1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}};
    const std::vector<Dir> dirs[kMoveTypes] = {
        {{1, 0}}, {{1, 0}}, {{2, -1}, {2, 1}}, {{1, -1}, {1, 0}, {1, 1}, {-1, -1}, {-1, 1}}, gold0,
        {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}}, {{1, 0}, {0, -1}, {0, 1}, {-1, 0}}, all8, all8, all8,
        {{-1, 0}}, {{-1, 0}}, {{-2, 1}, {-2, -1}}, {{-1, 1}, {-1, 0}, {-1, -1}, {1, 1}, {1, -1}}, gold1,
    };
    // Eight steps is the longest possible ray on nine rows or columns; the board limits in the
    // loop below cut it shorter.
    const auto range = [](int t, Dir d) {
        const bool diagonal = d.dr != 0 && d.dc != 0;
        if (t == kHorse) return diagonal ? 8 : 1;
        if (t == kDragon) return diagonal ? 1 : 8;
        return t == 1 || t == 11 || t == kBishop || t == kRook ? 8 : 1;
    };
    setupSfen(kEmptyBoard);
    for (int t = 0; t < kMoveTypes; t++)
        for (int f = 0; f < kSquares; f++) {
            std::vector<int> all, firsts;
            for (const Dir d : dirs[t]) {
                int r = rowOf(f) + d.dr, c = colOf(f) + d.dc;
                // Bounds are checked on row and column because a square number hides a wrap: one
                // step left of 36 would be 35, a valid square at the other edge of another row.
                if (r < 0 || r > 8 || c < 0 || c > 8) continue;
                firsts.push_back(9 * r + c);
                for (int n = 0; n < range(t, d) && r >= 0 && r <= 8 && c >= 0 && c <= 8; n++, r += d.dr, c += d.dc)
                    all.push_back(9 * r + c);
            }
            ASSERT_EQ(slidingWalk(t, f), all) << "type " << t << " from " << f;
            ASSERT_EQ(stepWalk(t, f), firsts) << "type " << t << " from " << f;
        }
}
