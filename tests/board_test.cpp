// Move codes and packed hands.
#include <gtest/gtest.h>

#include "position/board.h"

TEST(Board, MoveCodes) {
    EXPECT_EQ(dropBase(0) + GOLD, 86);
    EXPECT_EQ(dropBase(1) + PAWN, 97);
    EXPECT_EQ(droppedKind(86), GOLD);
    EXPECT_EQ(droppedKind(97), PAWN);
    EXPECT_EQ(droppedKind(103), ROOK);
    // Board squares end at 80, so 81 is the lowest from-value meaning a drop.
    EXPECT_TRUE(isDropFrom(81));
    EXPECT_FALSE(isDropFrom(80));
    const Move promoting = Move(56 << 8 | kPromoteBit | 65);
    // The promotion bit shares the low byte with the target, 128 + 65 = 193, so moveTo must mask
    // it off.
    EXPECT_EQ(promoting & 0xFF, 193);
    EXPECT_EQ(moveFrom(promoting), 56);
    EXPECT_EQ(moveTo(promoting), 65);
}

// The union keeps the larger count of each kind. Unary fields can simply be ORed, but pawns are a
// binary number: ORing 1 and 2 would give 3, not 2.
TEST(Board, HandUnion) {
    struct Case {
        const char* what;
        HandCode a, b, expected;
    } cases[] = {
        {"one pawn and two lances with two pawns and one lance", 0x100000 | 0x3, 0x200000 | 0x1, 0x200000 | 0x3},
        {"marks above the hand are dropped", 0x4000000 | 0x100000 | 0x3, 0x10000000 | 0x200000 | 0x1, 0x200000 | 0x3},
        {"unary fields of different kinds are joined", 0x10, 0x100 | 0x10000, 0x10 | 0x100 | 0x10000},
        {"the larger pawn field wins whatever the rest", 0x300000 | 0x1, 0x100000 | 0xFFFFF, 0x300000 | 0xFFFFF},
        {"empty hands", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handUnion(c.a, c.b), c.expected) << c.what;
        // Either argument may hold the larger pawn field, so order must not matter.
        EXPECT_EQ(handUnion(c.b, c.a), c.expected) << c.what << ", swapped";
    }
}
