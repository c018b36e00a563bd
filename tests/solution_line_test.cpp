// The check of a solution line before it is given: every move legal from the
// root, every attacker's move a check, the last one too, no piece of the
// defender left that can move, and only futile drops.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "search/monitor.h"
#include "solver/lines.h"
#include "solver/state.h"
#include "test_position.h"

namespace {

// Writes the USI moves into PrVar from entry 1, ended by -2.
void setLine(const std::string& moves) {
    std::istringstream in(moves);
    std::string m;
    int k = 1;
    for (; in >> m; k++) PrVar[k] = int16_t(usiMove(m.c_str(), (k & 1) ? 0 : 1));
    PrVar[k] = -2;
}

}  // namespace

TEST(SolutionLine, OnlySoundLinesPass) {
    const struct {
        const char* what;
        const char* sfen;
        const char* moves;
        const char* fault;  // nullptr: the line is sound
    } cases[] = {
        {"a mate in one", "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", "G*5b", nullptr},
        {"a mate in three", "7pk/7p1/7s1/7N1/9/9/9/9/9 b R 1", "R*1c 2c1b 1c1b+", nullptr},
        {"a moved interposition left", "7pk/7p1/7s1/7N1/9/9/9/9/9 b R 1", "R*1e",
         "the defender can still move a piece after ply 1"},
        {"even length", "7pk/7p1/7s1/7N1/9/9/9/9/9 b R 1", "R*1c 2c1b",
         "the line does not end with the attacker's move"},
        {"no check", "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", "G*5i", "an attacker's move that gives no check at ply 1"},
        {"a piece that cannot move there", "7pk/7p1/7s1/7N1/9/9/9/9/9 b R 1", "R*1c 2c3c 1c1b+",
         "a move the piece cannot make at ply 2"},
        {"a pawn-drop mate", "7nk/9/8G/9/9/9/9/9/9 b P2r2b3g4s3n4l17p 1", "P*1b", "a mate by a pawn drop at ply 1"},
        {"onto its own piece", "7pk/7p1/7s1/7N1/9/9/9/9/9 b R 1", "R*1c 2c2b 1c1b+",
         "a move the position does not allow at ply 2"},
        {"nothing", "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", "", "the line has no moves"},
        // Each pawn dropped on the file is taken with a mate, or with only such drops left.
        {"futile drops left", "7lk/7p1/7S1/9/9/9/9/9/9 b R2p 1", "R*1i", nullptr},
        {"a drop that holds", "7lk/7p1/9/9/9/9/9/9/9 b R2p 1", "R*1i",
         "the defender can still drop a piece that holds after ply 1"},
    };
    // The line is checked once its search is over, often because the time ran out.
    struct StopSent {
        StopSent() { stopRequest = 1; }
        ~StopSent() { stopRequest = 0; }
    } stop;
    for (const auto& c : cases) {
        setupSfen(c.sfen);
        setLine(c.moves);
        const char* fault = checkSolutionLine();
        if (c.fault) {
            ASSERT_NE(fault, nullptr) << c.what;
            EXPECT_STREQ(fault, c.fault) << c.what;
        } else {
            EXPECT_EQ(fault, nullptr) << c.what << ": " << fault;
        }
    }
}
