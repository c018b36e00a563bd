// Test helpers: positions set up from SFEN text, and the position lists of the
// test data folder.
#pragma once

#include <string>
#include <vector>

struct TestPosition {
    std::string id;    // id of the row in the problem collection it was copied from
    std::string sfen;  // board, side to move, hands, move number
};

// Sets up the SFEN the way a solve does: positionCommand (turned when white is
// to move), then setupPosition, at the root (GameCnt 0, GamePly 1).
void setupSfen(const std::string& sfen);
// Rows (id, sfen, ...) of a tab-separated file in the test data folder, header skipped.
std::vector<TestPosition> loadPositions(const char* fileName);
// Square of a USI square text such as "5e" on the unturned board.
int usiSquare(const char* text);
