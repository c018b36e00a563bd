// Worked cases of the full and light make/unmake.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "position/board.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "tests/test_position.h"

namespace {

// Plays single moves on small positions with the full and the light make, compares the shared
// globals (board, hands, piece lists, hash keys, game record) with worked values, then unmakes the
// move and expects the starting values back. The captured kind and side that the make writes out
// must go to the matching unmake. The full pair takes a packed entry, while the light pair takes
// bare squares and leaves some of the state alone.
TreeEntry entry(int from, int to) {
    TreeEntry e{};
    e.from = uint8_t(from);
    e.to = uint8_t(to);
    return e;
}

// A side-0 pawn on 5d (49) that takes a promoted silver on 5c (58) and
// promotes; side 1 also has a pawn on 9a (72), listed after the silver.
const char* kPawnTakes = "p3k4/9/4+s4/4P4/9/9/9/9/4K4 b - 1";
// Squares count nine to a rank from the bottom left: 5d is 5 * 9 + 4 = 49 and 5c is 6 * 9 + 4 =
// 58.
constexpr int kFrom = 49, kTo = 58;

}  // namespace

TEST(MakeMove, PawnPromotingOnCapture) {
    setupSfen(kPawnTakes);
    // The silver must hold slot 1 with the pawn behind it, or the capture would not show the last
    // piece moving into the freed slot.
    ASSERT_EQ(PieceList[1][1], kTo);
    const uint64_t key = hashkey, bd = hashbd, bd2 = hashbd2;
    const TreeEntry e = entry(kFrom, kTo | kPromoteBit);
    int16_t ck, cs;
    doMove(0, e, ck, cs);
    // The promoted kind is kept for the unmake, although the hand receives a plain silver.
    EXPECT_EQ(ck, PSILVER);
    EXPECT_EQ(cs, 1);
    EXPECT_EQ(board[kTo], PPAWN);
    EXPECT_EQ(color[kTo], 0);
    EXPECT_EQ(color[kFrom], kNoSide);
    // Only unpromoted pawns count on a file, so promoting empties it.
    EXPECT_EQ(PawnCnt[0][colOf(kFrom)], 0);
    EXPECT_EQ(Captured[0][SILVER], 1);
    EXPECT_EQ(capbit, 0x100u);
    EXPECT_EQ(PieceCnt[1], 1);
    EXPECT_EQ(PieceList[1][1], 72);
    EXPECT_EQ(Pindex[72], 1);
    EXPECT_EQ(GameCnt, 1);
    EXPECT_EQ(GamePly, 2);
    // The origin sits in the high byte and the target with its promotion bit in the low one: 49 <<
    // 8 | 0x80 | 58 = 12730.
    EXPECT_EQ(GameList[1].move, kFrom << 8 | 0x80 | kTo);
    EXPECT_EQ(GameList[1].capturedKind, PSILVER);
    EXPECT_EQ(GameList[1].capturedSide, 1);

    undoMove(0, e, ck, cs);
    EXPECT_EQ(board[kTo], PSILVER);
    EXPECT_EQ(color[kTo], 1);
    EXPECT_EQ(board[kFrom], PAWN);
    EXPECT_EQ(color[kFrom], 0);
    EXPECT_EQ(PawnCnt[0][colOf(kFrom)], 1);
    EXPECT_EQ(Captured[0][SILVER], 0);
    EXPECT_EQ(PieceCnt[1], 2);
    EXPECT_EQ(PieceList[1][2], kTo);  // the restored piece goes to the end
    EXPECT_EQ(Pindex[kTo], 2);
    EXPECT_EQ(Pindex[72], 1);
    EXPECT_EQ(hashkey, key);
    EXPECT_EQ(hashbd, bd);
    EXPECT_EQ(hashbd2, bd2);
    EXPECT_EQ(capbit, 0u);
    EXPECT_EQ(GameCnt, 0);
    EXPECT_EQ(GamePly, 1);
}

TEST(MakeMove, LightCaptureLeavesHandAndPawnFiles) {
    setupSfen(kPawnTakes);
    const uint64_t key = hashkey, bd = hashbd, bd2 = hashbd2;
    int16_t ck, cs;
    doMoveLight(0, kFrom, kTo | kPromoteBit, ck, cs);
    EXPECT_EQ(board[kTo], PPAWN);
    EXPECT_EQ(Captured[0][SILVER], 0);
    EXPECT_EQ(PawnCnt[0][colOf(kFrom)], 1);
    // The packed hand does follow the capture, so until the unmake it disagrees with Captured.
    EXPECT_EQ(capbit, 0x100u);
    EXPECT_NE(hashbd2, bd2);
    EXPECT_EQ(GameCnt, 1);
    // The light make adds a game record but does not advance the ply, unlike the full one.
    EXPECT_EQ(GamePly, 1);
    undoMoveLight(0, kFrom, kTo | kPromoteBit, ck, cs);
    EXPECT_EQ(board[kTo], PSILVER);
    EXPECT_EQ(Captured[0][SILVER], 0);
    EXPECT_EQ(PawnCnt[0][colOf(kFrom)], 1);
    EXPECT_EQ(capbit, 0u);
    EXPECT_EQ(hashkey, key);
    EXPECT_EQ(hashbd, bd);
    EXPECT_EQ(hashbd2, bd2);
    EXPECT_EQ(GameCnt, 0);
}

TEST(MakeMove, DropsAndTheirRecords) {
    struct Case {
        const char* what;
        int side, fromByte, square;
        // Packs only side 0's hand: 0x100000 is its pawn and 0x1000 its gold, so dropping the gold
        // leaves 0x100000.
        uint64_t capbitAfter;
    } cases[] = {
        {"side-1 pawn drop: the packed hand stays", 1, 97, 40, 0x100000 | 0x1000},
        {"side-0 gold drop", 0, 86, 40, 0x100000},
    };
    for (const Case& c : cases) {
        setupSfen("4k4/9/9/9/9/9/9/9/4K4 b GPp 1");
        const uint64_t key = hashkey, bd = hashbd, bd2 = hashbd2;
        const int kind = droppedKind(c.fromByte);
        const TreeEntry e = entry(c.fromByte, c.square);
        int16_t ck, cs;
        doMove(c.side, e, ck, cs);
        EXPECT_EQ(capbit, c.capbitAfter) << c.what;
        EXPECT_NE(hashkey, key) << c.what;
        EXPECT_NE(hashbd, bd) << c.what;
        EXPECT_NE(hashbd2, bd2) << c.what;
        EXPECT_EQ(board[c.square], kind) << c.what;
        EXPECT_EQ(color[c.square], c.side) << c.what;
        EXPECT_EQ(Captured[c.side][kind], 0) << c.what;
        // The comparison gives the expected count: 1 after the pawn drop, 0 after the gold.
        EXPECT_EQ(PawnCnt[c.side][colOf(c.square)], kind == PAWN) << c.what;
        // The king in slot 0 is not counted, so the count is also the index of the last piece.
        EXPECT_EQ(PieceList[c.side][PieceCnt[c.side]], c.square) << c.what;
        EXPECT_EQ(GameList[1].move, c.fromByte << 8 | c.square) << c.what;
        EXPECT_EQ(GameList[1].capturedKind, 0) << c.what;
        EXPECT_EQ(GameList[1].capturedSide, kNoSide) << c.what;
        undoMove(c.side, e, ck, cs);
        EXPECT_EQ(Captured[c.side][kind], 1) << c.what;
        EXPECT_EQ(color[c.square], kNoSide) << c.what;
        EXPECT_EQ(hashkey, key) << c.what;
        EXPECT_EQ(hashbd, bd) << c.what;
        EXPECT_EQ(hashbd2, bd2) << c.what;
        EXPECT_EQ(capbit, 0x100000u | 0x1000) << c.what;
    }
}
