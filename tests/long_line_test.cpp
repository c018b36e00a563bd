// A mate line close to the longest the engine follows, through the walks of
// the solver: written into the table as a proof, read out whole into the
// result list and the info line, checked, recorded, and marked and restored
// as the reference of the alternative-solution search. (Consolidation needs
// the whole proof tree in the table, not just the line: the long problems
// themselves show it at this length, see the README.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "position/keys.h"
#include "report/info.h"
#include "report/notation.h"
#include "root_search.h"
#include "search/tt.h"
#include "solver/alternative.h"
#include "solver/lines.h"
#include "search/state.h"
#include "solver/state.h"
#include "test_position.h"

namespace {

struct LongLine {
    std::string sfen;
    std::string text;  // the moves in USI, separated by single blanks
    std::vector<int16_t> moves;
};

// The row of tests/data/long_lines.tsv with the id: id, sfen, moves, note.
LongLine loadLine(const std::string& id) {
    std::ifstream in(std::string(KARVELO_TEST_DATA) + "/long_lines.tsv");
    LongLine line;
    for (std::string row; std::getline(in, row);) {
        std::istringstream fields(row);
        std::string rowId;
        std::getline(fields, rowId, '\t');
        if (rowId != id) continue;
        std::getline(fields, line.sfen, '\t');
        std::getline(fields, line.text, '\t');
    }
    std::istringstream words(line.text);
    int k = 1;
    for (std::string m; words >> m; k++) line.moves.push_back(int16_t(usiMove(m.c_str(), (k & 1) ? 0 : 1)));
    return line;
}

// The list from entry 1 up to its first entry of 0 or below.
std::vector<int16_t> listed(const int16_t* list) {
    std::vector<int16_t> out;
    for (int k = 1; k < kPathSize && list[k] > 0; k++) out.push_back(list[k]);
    return out;
}

}  // namespace

TEST(LongLine, EveryWalkTakesTheWholeLine) {
    const LongLine line = loadLine("long-003");
    const int n = int(line.moves.size());
    ASSERT_EQ(n, 1585);
    ASSERT_LE(n, kMaxSearchPly);

    ttClear();
    setupSfen(line.sfen);
    TrPnt[1] = 0;
    const uint64_t rootKey = hashbd;
    global_mode = 1;
    global_domi = 0;
    InHenbetsu = 0;
    MaxSearchDepth = kNoDepthLimit;
    depthLimitOn = 0;
    lineWalk = 0;
    tsume_teban = 0;

    // The recorded solution written back as a proof.
    for (int k = 1; k <= n; k++) PrSol[k] = line.moves[k - 1];
    PrSol[n + 1] = 0;
    const int16_t mate = replaySolution();
    EXPECT_EQ(mate, mateScore(n, 0));

    // Read out whole into PrVar and the info line with the principal variation.
    ASSERT_EQ(extractSolution(), n);
    const std::string out = captureStdout([n] { printMateLine(PrVar + 1, n); });
    const std::vector<int16_t> got = listed(PrVar);
    ASSERT_EQ(got.size(), line.moves.size());
    for (int k = 0; k < n; k++) ASSERT_EQ(got[k], line.moves[k]) << "ply " << k + 1;
    EXPECT_EQ(PrVar[n + 1], kLineEnd);
    const std::string pv = "score mate " + std::to_string(n) + " multipv ";
    ASSERT_NE(out.find(pv), std::string::npos) << out.substr(0, 200);
    const size_t moves = out.find(" pv ") + 4;
    EXPECT_EQ(out.substr(moves), line.text + " \n");
    EXPECT_EQ(checkSolutionLine(), nullptr);

    // Recorded as it is.
    EXPECT_EQ(recordSolution(0), n);
    EXPECT_EQ(listed(PrSol), line.moves);

    // Marked as the reference and restored afterwards.
    num_yotsume = 0;
    EXPECT_EQ(markReferenceSolution(), kLineEnd);
    EXPECT_EQ(listed(PrIni), line.moves);
    EXPECT_EQ(PrIni[n + 1], 0);
    PrVar[1] = kNoLine;
    EXPECT_EQ(reportAlternative(mate, 1).ply, 0);
    EXPECT_EQ(extractSolution(), n);
    EXPECT_EQ(listed(PrVar), line.moves);

    EXPECT_EQ(GameCnt, 0);
    EXPECT_EQ(hashbd, rootKey);
}
