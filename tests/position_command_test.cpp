// Position setup from USI position lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "position/board.h"
#include "usi/position_command.h"

namespace {

// Holds just the board, the owners and the hands. The arrays must keep the types and sizes of the
// globals, since they are filled with memcpy by the size of the global.
struct Snapshot {
    int16_t b[kSquares], c[kSquares], h[2][KIND_NB];
};

Snapshot snapshot() {
    Snapshot s;
    std::memcpy(s.b, board, sizeof board);
    std::memcpy(s.c, color, sizeof color);
    std::memcpy(s.h, Captured, sizeof Captured);
    return s;
}

bool sameArrays(const Snapshot& a, const Snapshot& b) {
    // Comparing raw bytes works because every member is an int16_t array, which leaves no padding
    // with undefined content.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Board, owners and hands all within their ranges.
void expectSane() {
    for (int sq = 0; sq < kSquares; sq++) {
        EXPECT_GE(board[sq], 0);
        EXPECT_LT(board[sq], KIND_NB);
        // Owners are 0 and 1 for the sides and 2 for an empty square.
        EXPECT_GE(color[sq], 0);
        EXPECT_LE(color[sq], 2);
    }
    for (auto& side : Captured)
        for (int k = 0; k < KIND_NB; k++) EXPECT_GE(side[k], 0);
}

}  // namespace

TEST(PositionCommand, StartPosition) {
    // The result tells who is to move: 16 for black, 32 for white. With black to move the board
    // stays unturned and black is side 0, its king on square 4.
    EXPECT_EQ(positionCommand("position startpos"), 16);
    EXPECT_EQ(board[4], KING);
    EXPECT_EQ(color[4], 0);
    EXPECT_EQ(board[76], KING);
    EXPECT_EQ(color[76], 1);
    for (auto& side : Captured)
        for (int k = 0; k < KIND_NB; k++) EXPECT_EQ(side[k], 0);
}

TEST(PositionCommand, StartPositionWithOneMoveIsTurned) {
    EXPECT_EQ(positionCommand("position startpos moves 7g7f"), 32);
    // Black's pawn went from square 20 to 29 unturned; turned it stands on 80 - 29.
    EXPECT_EQ(board[51], PAWN);
    // The side to move becomes side 0, so after one move black's pieces belong to side 1 and
    // white's king has come from 76 to 4.
    EXPECT_EQ(color[51], 1);
    EXPECT_EQ(board[4], KING);
    EXPECT_EQ(color[4], 0);
    // The origin 20 turns into 80 - 20 = 60 and must have been emptied.
    EXPECT_EQ(board[60], EMPTY);
}

TEST(PositionCommand, WhiteToMoveReadDirectlyOrTurnedAtTheEnd) {
    const std::string sfen = "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w 2Pb3p 2";
    EXPECT_EQ(positionCommand(sfen.c_str()), 32);
    const Snapshot direct = snapshot();
    // A moves keyword with nothing after it adds no ply, so white is still to move. Board, owners
    // and hands must come out the same as without it.
    EXPECT_EQ(positionCommand((sfen + " moves ").c_str()), 32);
    EXPECT_TRUE(sameArrays(direct, snapshot()));
    EXPECT_EQ(Captured[0][BISHOP], 1) << "white's bishop is the attacker's";
    // White is side 0 here, so its three pawns are in Captured[0] and black's two in Captured[1].
    EXPECT_EQ(Captured[0][PAWN], 3);
    EXPECT_EQ(Captured[1][PAWN], 2);
}

TEST(PositionCommand, HandFields) {
    // A count may have two digits and applies only to the next letter: 2PG is two pawns and one
    // gold. A letter without a count means one piece.
    struct Case {
        const char* hands;
        int blackPawns, whitePawns, blackGolds;
    } cases[] = {
        {"10p", 0, 10, 0},
        {"2P", 2, 0, 0},
        {"2PG", 2, 0, 1},
        {"G2p", 0, 2, 1},
        {"-", 0, 0, 0},
        {"18P", 18, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string line = std::string("position sfen 4k4/9/9/9/9/9/9/9/4K4 b ") + c.hands + " 1";
        // The rows share the global hands, so each call has to clear what the previous one left:
        // the row with a dash follows one with a gold and two pawns and still expects zeros.
        positionCommand(line.c_str());
        EXPECT_EQ(Captured[0][PAWN], c.blackPawns) << c.hands;
        EXPECT_EQ(Captured[1][PAWN], c.whitePawns) << c.hands;
        EXPECT_EQ(Captured[0][GOLD], c.blackGolds) << c.hands;
    }
}

TEST(PositionCommand, MovesAndDrops) {
    positionCommand("position sfen 4k4/9/9/9/9/9/9/9/4K4 b P 1");
    // Called directly on the position just set up, with 16 as the code for black to move. The
    // board is not turned here, so the dropped pawn belongs to side 0 and leaves that side's hand.
    EXPECT_EQ(applyMoveText("P*5e ", 5, 16), 5);
    EXPECT_EQ(board[40], PAWN);
    EXPECT_EQ(color[40], 0);
    EXPECT_EQ(Captured[0][PAWN], 0);

    // 8h2b+ captures white's bishop.
    positionCommand("position startpos moves 7g7f 3c3d 8h2b+");
    // White is to move after three moves, so the board is turned: 70 -> 10.
    EXPECT_EQ(board[80 - 70], HORSE);
    EXPECT_EQ(color[80 - 70], 1);
    EXPECT_EQ(Captured[1][BISHOP], 1);

    // A king drop is passed over but still counts as played.
    EXPECT_EQ(positionCommand("position sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1 moves K*5e"), 32);
    EXPECT_EQ(board[80 - 40], EMPTY);
}

TEST(PositionCommand, IllegalMovesEndTheMoveList) {
    struct Case {
        const char* line;
        // Each played ply switches between 16 and 32. A rejected first move therefore leaves 16,
        // and so does a rejected third move after 7g7f 3c3d, where playing it would have given 32.
        int turnCode;
    } cases[] = {
        {"position sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1 moves P*5e 5a5b", 16},       // no pawn in hand
        {"position sfen 4k4/9/9/9/9/9/9/9/4K4 b P 1 moves P*5a", 16},            // onto the king
        {"position sfen 4k4/9/9/9/9/9/9/4G4/4K4 b - 1 moves 5i5h", 16},          // own piece
        {"position startpos moves 7g7f 3c3d 0g7f", 16},                          // off the board
        {"position startpos moves 7g7f 3c3d 7z7f", 16},
        {"position startpos moves 5e5d", 16},                                    // empty origin
        {"position startpos moves 7g7", 16},                                     // too short
        {"position startpos moves 7g7f 3c3d 2h7h 8b7b", 16},                     // four plies
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionCommand(c.line), c.turnCode) << c.line;
        // The code alone says nothing about the arrays, so their ranges are checked after each
        // line as well.
        expectSane();
    }
}

TEST(PositionCommand, MalformedLinesStayInBounds) {
    // With its 14-character prefix this line is 9999 characters long, and nothing in it ends the
    // board field.
    const std::string huge = "position sfen " + std::string(9985, '+');
    const std::string longHand = "position sfen 4k4/9/9/9/9/9/9/9/4K4 b " + std::string(9950, '9');
    const std::string manyMoves = "position startpos moves" + [] {
        // Each round adds ten characters, so the loop stops after 990 rounds, or 1980 move texts.
        std::string s;
        while (s.size() < 9900) s += " 7g7f 7f7g";
        return s;
    }();
    // The last three entries point into the strings above, which must outlive the loop.
    const char* lines[] = {
        "position",
        "position sfen",
        "position sfen ",
        "position sfen 4k4/9",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4 b",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4 b 9",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4 b 99",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4 b 2",
        "position sfen 99999999999/9/9/9/9/9/9/9/9 b - 1",
        "position sfen lnsgkgsnlxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/9/9 b - 1",
        "position sfen ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++",
        "position sfen +K+G+k+g5/9/9/9/9/9/9/9/9 b - 1",
        "position sfen ?!@#$%^&*()_=[]{};:'\"<>,.|\\~`/9/9/9/9/9/9/9/9 w Q?K-- 1",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4 w - 1 moves",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4 w - 1 moves P*",
        "position sfen 4k4/9/9/9/9/9/9/9/4K4 b 2P 1 moves P*5e P*",
        "position startpos moves 1a1a+",
        "position startpos moves 9a9b+ 1i1h+",
        huge.c_str(),
        longHand.c_str(),
        manyMoves.c_str(),
    };
    for (const char* line : lines) {
        // The result is ignored, as malformed lines have no expected turn code here; what counts
        // is that the arrays stay within their ranges. Position state carries over from line to
        // line.
        positionCommand(line);
        expectSane();
    }
}
