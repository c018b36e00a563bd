// Random keys, incremental key updates, position setup and problem initialisation.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "position/board.h"
#include "position/keys.h"
#include "position/movement.h"
#include "search/tt.h"
#include "solver/problem.h"
#include "search/state.h"
#include "solver/state.h"
#include "tests/test_position.h"

// Reseeding replays the generator from its start, so the draws can be compared with the key table
// already in memory.
TEST(Keys, RandomSequenceAndKeyOrder) {
    seedRandom(1);
    EXPECT_EQ(random16(), 16838);
    EXPECT_EQ(random16(), 38526);
    EXPECT_EQ(random16(), 10113);
    EXPECT_EQ(random16(), 50283);
    // A key joins two 16-bit draws, the earlier one in the low half; the third and fourth draws
    // make the second key of the same piece and square.
    EXPECT_EQ(hashcode[0][1][0][0], 16838u + 38526u * 65536u);
    EXPECT_EQ(hashcode[0][1][0][1], 10113u + 50283u * 65536u);
    // Keys are drawn side by side, kind by kind, square by square: the last of
    // the 9072 values make the key of side 1's king on square 80.
    seedRandom(1);
    // 2 sides * 14 kinds * 81 squares * 4 draws = 9072, so skipping 9068 leaves exactly the four
    // draws of the last entry.
    for (int i = 0; i < 9068; i++) random16();
    uint64_t r[4];
    for (auto& v : r) v = random16();
    EXPECT_EQ(hashcode[1][14][80][0], r[0] + r[1] * 65536);
    EXPECT_EQ(hashcode[1][14][80][1], r[2] + r[3] * 65536);
    for (int s = 0; s < 2; s++)
        for (int sq = 0; sq < kSquares; sq++) {
            // Kind 0 has zero keys, so XORing it in leaves a position key unchanged. The keys of
            // real kinds stay below 2^32 although they are held in 64 bits.
            EXPECT_EQ(hashcode[s][0][sq][0] | hashcode[s][0][sq][1], 0u);
            for (int k = 1; k < KIND_NB; k++) EXPECT_EQ((hashcode[s][k][sq][0] | hashcode[s][k][sq][1]) >> 32, 0u);
        }
}

// capbit codes side 0's hand. Lances to rooks use one bit per piece, filled from the bottom of the
// kind's field: three lances are 0x7, and losing one gives 0x3. Pawns are a plain count from bit
// 20 up. A full field stays full and an empty one stays empty, without disturbing its neighbours.
TEST(Keys, HashMovePieceHandFields) {
    struct Case {
        // A from or to of 81 and above is a hand code (81 + kind for side 0, 96 + kind for side
        // 1); -1 means that end of the move touches nothing.
        const char* what;
        int side, kind, from, to;
        uint64_t before, after;
    } cases[] = {
        {"third lance leaves the hand", 0, LANCE, 83, -1, 0x7, 0x3},
        {"lance arrives at a full field", 0, LANCE, -1, 83, 0xF, 0xF},
        {"second knight arrives", 0, KNIGHT, -1, 84, 0x10, 0x30},
        {"fourth gold leaves", 0, GOLD, 86, -1, 0xF000, 0x7000},
        {"second bishop arrives", 0, BISHOP, -1, 87, 0x10000, 0x30000},
        {"bishop arrives at a full field", 0, BISHOP, -1, 87, 0x30000, 0x30000},
        {"last rook leaves", 0, ROOK, 88, -1, 0x40000, 0},
        {"silver leaves an empty field", 0, SILVER, 85, -1, 0x7, 0x7},
        {"eighteenth pawn arrives", 0, PAWN, -1, 82, 17 * 0x100000, 18 * 0x100000},
        {"pawn leaves", 0, PAWN, 82, -1, 0x300000 | 0xF, 0x200000 | 0xF},
        {"side 1's hand is not in the code", 1, LANCE, -1, 98, 0x7, 0x7},
    };
    for (const Case& c : cases) {
        capbit = c.before;
        // The board keys are taken before the call because a change in the hand must show in
        // capbit alone.
        const uint64_t key = hashkey, bd = hashbd;
        hashMovePiece(c.side, c.kind, c.from, c.to);
        EXPECT_EQ(capbit, c.after) << c.what;
        EXPECT_EQ(hashkey, key) << c.what;
        EXPECT_EQ(hashbd, bd) << c.what;
    }
}

TEST(Keys, HashMovePieceOnTheBoard) {
    // Starting from zero, the keys afterwards hold nothing but the XOR of the changes made here.
    hashkey = hashbd = capbit = 0;
    hashMovePiece(1, SILVER, 10, 20);
    // Moving XORs the piece out of its old square and into the new one; hashkey takes the first
    // key of each pair, hashbd the second.
    EXPECT_EQ(hashkey, hashcode[1][SILVER][10][0] ^ hashcode[1][SILVER][20][0]);
    EXPECT_EQ(hashbd, hashcode[1][SILVER][10][1] ^ hashcode[1][SILVER][20][1]);
    hashMovePiece(0, ROOK, -1, 88);  // a capture: off the board into the hand
    hashMovePiece(1, SILVER, 20, -1);
    // Taking the silver off square 20 cancels the key its arrival put there, so only the key of
    // square 10 is left. The rook's arrival in the hand added nothing to hashkey and set the
    // lowest rook bit of capbit.
    EXPECT_EQ(hashkey, hashcode[1][SILVER][10][0]);
    EXPECT_EQ(capbit, 0x40000u);
}

TEST(Keys, PathAndSequenceKeysOfAMove) {
    const uint64_t root = 0x123456789;
    // The change a move makes to the path key and to the sequence key.
    const auto deltas = [&](int gameCnt, int from) {
        // hashPath reads the ply from the global GameCnt, so it has to be set before the call.
        GameCnt = int16_t(gameCnt);
        hashbd2 = hashseq = root;
        hashPath(0, PAWN, from, 40);
        const std::pair<uint64_t, uint64_t> d = {hashbd2 ^ root, hashseq ^ root};
        // The same call at the same ply is its own inverse, which lets a move be taken back by
        // repeating it.
        hashPath(0, PAWN, from, 40);
        EXPECT_EQ(hashbd2, root) << "applied twice";
        EXPECT_EQ(hashseq, root) << "applied twice";
        return d;
    };
    const uint64_t v = hashcode[0][PAWN][40][1];
    // The origin's part and the destination key are added first, and the sum is then XORed into
    // the path key. For this drop at ply 1 the origin's part is 2.
    EXPECT_EQ(deltas(1, 82).first, 2 + v);
    EXPECT_NE(deltas(1, 82).first, deltas(2, 82).first) << "a drop at another depth";
    EXPECT_EQ(deltas(1, 31).first, deltas(2, 31).first) << "a board move at another depth";
    // A board move adds its two square keys, whereas hashbd XORs them one by one, so the two keys
    // drift apart once moves are played.
    EXPECT_EQ(deltas(1, 31).first, hashcode[0][PAWN][31][1] + v);
    EXPECT_NE(deltas(1, 82).second, deltas(2, 82).second);
    EXPECT_NE(deltas(1, 31).second, deltas(2, 31).second) << "the sequence key: a board move at another depth";

    // Two orders of the same two moves (at plies 1 and 3): one path key, two sequence keys.
    const auto twoMoves = [&](int goldPly, int silverPly) {
        // Both orders start from the same root value, so any difference comes from the plies
        // alone.
        hashbd2 = hashseq = root;
        GameCnt = int16_t(goldPly);
        hashPath(0, GOLD, 31, 40);
        GameCnt = int16_t(silverPly);
        hashPath(0, SILVER, 49, 50);
        return std::pair<uint64_t, uint64_t>{hashbd2, hashseq};
    };
    const auto one = twoMoves(1, 3), other = twoMoves(3, 1);
    // Both are board moves, whose path change ignores the ply, and XOR does not depend on order.
    // The sequence key mixes the ply in and tells the orders apart.
    EXPECT_EQ(one.first, other.first);
    EXPECT_NE(one.second, other.second);
    // GameCnt is shared by all tests, so it goes back to its root value.
    GameCnt = 0;
}

TEST(Keys, SetupPositionDerivesListsAndHand) {
    setupSfen("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    // sougyoku is 1 when both sides have a king on the board; the position below with a lone king
    // gives 0.
    EXPECT_EQ(sougyoku, 1);
    // Entry 0 of a piece list is the king's square. The other pieces follow from entry 1 by
    // increasing square, and PieceCnt leaves the king out, hence 19 of 20.
    EXPECT_EQ(PieceList[0][0], 4);
    EXPECT_EQ(PieceList[1][0], 76);
    EXPECT_EQ(Pindex[4], 0);
    std::vector<int16_t> expected0 = {0, 1, 2, 3, 5, 6, 7, 8, 10, 16};
    for (int sq = 18; sq < 27; sq++) expected0.push_back(int16_t(sq));
    EXPECT_EQ(std::vector<int16_t>(PieceList[0] + 1, PieceList[0] + 1 + PieceCnt[0]), expected0);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(PieceCnt[s], 19);
        // Pindex is the inverse of the lists: it gives a square's entry number, and one array
        // serves both sides because a square holds one piece.
        for (int i = 1; i <= PieceCnt[s]; i++) EXPECT_EQ(Pindex[PieceList[s][i]], i);
        for (int c = 0; c < 9; c++) EXPECT_EQ(PawnCnt[s][c], 1);
    }
    EXPECT_EQ(PieceList[1][1], 54);
    EXPECT_EQ(PieceList[1][PieceCnt[1]], 80);
    // The path and sequence keys start out equal to the board key and part from it only as moves
    // are made.
    EXPECT_EQ(hashbd2, hashbd);
    EXPECT_EQ(hashseq, hashbd);
    EXPECT_EQ(capbit, 0u);

    setupSfen("4k4/9/9/9/9/9/9/9/9 b 2R2B4G4S4N4L18P 1");
    EXPECT_EQ(sougyoku, 0);
    // All 18 pawns are counted from bit 20, and the 20 bits below are full: four each of lance,
    // knight, silver and gold, two each of bishop and rook.
    EXPECT_EQ(capbit, 18u * 0x100000 | 0xFFFFF);

    // White to move: the position is turned and white's hand is side 0's.
    setupSfen("ln1gkg1nl/6+P2/2sppps1p/2p3p2/p8/P1P1P3P/2NP1PP2/3s1KSR1/L1+b2G1NL w R2Pbgp 42");
    // White holds a pawn, a gold and a bishop, one term each; Black's rook and two pawns are side
    // 1's hand and do not appear.
    EXPECT_EQ(capbit, 0x100000u | 0x1000 | 0x10000);
    EXPECT_EQ(sougyoku, 1);
    EXPECT_EQ(board[PieceList[0][0]], KING);
}

TEST(Keys, InitProblemAgainKeepsTablesAndKeys) {
    // Marks in the keys, the movement tables and the table pointers show
    // whether anything is rebuilt.
    const uint64_t key = hashcode[0][1][0][0];
    const uint8_t step = nextpos[0][0][0];
    TtSlot* const tables[2] = {ttable[0], ttable[1]};
    // Without allocated tables the pointer comparisons below would hold for null and prove
    // nothing.
    ASSERT_TRUE(tables[0] && tables[1]);
    hashcode[0][1][0][0] = 7;
    nextpos[0][0][0] = 77;
    setupSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1");
    // A wrong count and nonzero plies are planted so that the checks below show they are derived
    // or reset anew.
    PieceCnt[0] = 5;
    GameCnt = 3;
    GamePly = 4;
    const int16_t depth = MaxSearchDepth;
    const uint8_t depthLimit = depthLimitOn;
    MaxSearchDepth = 7;
    depthLimitOn = 1;
    ASSERT_TRUE(initProblem());
    EXPECT_EQ(hashcode[0][1][0][0], 7u);
    EXPECT_EQ(nextpos[0][0][0], 77);
    EXPECT_EQ(ttable[0], tables[0]);
    EXPECT_EQ(ttable[1], tables[1]);
    // Recounted from the board, where side 0 has just the pawn; the gold in hand is the 0x1000 in
    // capbit.
    EXPECT_EQ(PieceCnt[0], 1);
    EXPECT_EQ(capbit, 0x1000u);
    EXPECT_EQ(GameCnt, 0);
    EXPECT_EQ(GamePly, 1);
    EXPECT_EQ(MaxSearchDepth, kNoDepthLimit);  // every limit lifted
    EXPECT_EQ(depthLimitOn, 0);
    // The tables and limits are global and initProblem does not rebuild the tables, so the marks
    // must be undone here for the other tests.
    hashcode[0][1][0][0] = key;
    nextpos[0][0][0] = step;
    MaxSearchDepth = depth;
    depthLimitOn = depthLimit;
}
