// Test helpers: positions set up from SFEN text, and the position lists of the
// test data folder.
#pragma once

#include <string>
#include <vector>

#include "position/board.h"

struct TestPosition {
    std::string id;    // id of the row in the problem collection it was copied from
    std::string sfen;  // board, side to move, hands, move number
    int plies = -1;    // the length column (0 = no mate), -1 where the file has none
};

// Sets up the SFEN the way a solve does: positionCommand (turned when white is
// to move), then setupPosition, at the root (GameCnt 0, GamePly 1).
void setupSfen(const std::string& sfen);
// Rows (id, sfen, length, ...) of a tab-separated file in the test data folder, header skipped.
std::vector<TestPosition> loadPositions(const char* fileName);
// Sets up the row with the id of a file in the test data folder at the root
// (TrPnt[1] = 0 as well); false if the file has no such row.
bool setupDataRow(const char* fileName, const std::string& id);
// Square of a USI square text such as "5e" on the unturned board.
int usiSquare(const char* text);
// A move in USI text on the unturned board ("2d4b+", "P*5c") for the side.
Move usiMove(const char* text, int side);
// The node results and solver switches as the node searches set them before
// generating, with a threshold that no estimate reaches.
void prepareGenerationNode();
