/*
 * Turns text into engine state for the tests: SFEN strings and data rows become a root position,
 * USI squares and moves become the engine's numbers. The setup functions write the engine's
 * globals, so a later setup replaces the earlier position.
 */
#include "tests/test_position.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "movegen/movegen.h"
#include "search/expand.h"
#include "position/board.h"
#include "position/keys.h"
#include "search/tt.h"
#include "search/state.h"
#include "solver/state.h"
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
        // Without a second tab, npos as the length takes the rest of the line as the SFEN.
        TestPosition row{line.substr(0, tab1), line.substr(tab1 + 1, tab2 == std::string::npos ? tab2 : tab2 - tab1 - 1)};
        // A third column that does not start with a digit leaves plies at -1.
        if (tab2 != std::string::npos && std::isdigit(static_cast<unsigned char>(line[tab2 + 1])))
            row.plies = std::atoi(line.c_str() + tab2 + 1);
        rows.push_back(row);
    }
    return rows;
}

bool setupDataRow(const char* fileName, const std::string& id) {
    for (const auto& row : loadPositions(fileName)) {
        if (row.id != id) continue;
        setupSfen(row.sfen);
        TrPnt[1] = 0;
        return true;
    }
    return false;
}

// Squares run from 9i = 0 to 1i = 8 and on up to 1a = 80; 5e gives 9 * 4 + 4 = 40.
int usiSquare(const char* text) { return 9 * ('i' - text[1]) + (9 - (text[0] - '0')); }

void prepareGenerationNode() {
    global_pn = 32000;
    g_pnbak = kInfinite;
    g_dnbak = 0;
    g_score = 0;
    g_bstmv = 0;
    score = -kInfinite;
    eneed = 0;
    gcap = 0;
    droppawnmate = 0;
    tumiagari = 1;
    muda_piece = 0;
    InHenbetsu = 0;
}

Move usiMove(const char* text, int side) {
    static const char kinds[] = "PLNSGBR";
    // A drop holds its piece code above the low eight bits, where a board move holds its origin:
    // G*5b has index 4, so dropBase(side) + 5.
    if (text[1] == '*') return Move((dropBase(side) + 1 + int(std::strchr(kinds, text[0]) - kinds)) << 8 | usiSquare(text + 2));
    // In a four-character move text[4] is the terminating null, so the promotion bit stays clear.
    return Move(usiSquare(text) << 8 | usiSquare(text + 2) | (text[4] == '+' ? kPromoteBit : 0));
}
