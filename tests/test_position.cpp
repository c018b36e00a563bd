#include "tests/test_position.h"

#include <fstream>

#include "position/board.h"
#include "position/keys.h"
#include "usi/position_command.h"

void setupSfen(const std::string& sfen) {
    positionCommand(("position sfen " + sfen).c_str());
    setupPosition();
    GameCnt = 0;
    GamePly = 1;
}

std::vector<TestPosition> loadPositions(const char* fileName) {
    std::vector<TestPosition> rows;
    std::ifstream in(std::string(KARVELO_TEST_DATA) + "/" + fileName);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const size_t tab1 = line.find('\t');
        if (tab1 == std::string::npos) continue;
        const size_t tab2 = line.find('\t', tab1 + 1);
        rows.push_back({line.substr(0, tab1), line.substr(tab1 + 1, tab2 == std::string::npos ? tab2 : tab2 - tab1 - 1)});
    }
    return rows;
}

int usiSquare(const char* text) { return 9 * ('i' - text[1]) + (9 - (text[0] - '0')); }
