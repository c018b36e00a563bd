// The solve entry run in the test process, where a test can change what the
// table holds between two solves of one problem.
#include <gtest/gtest.h>

#include "position/keys.h"
#include "search/monitor.h"
#include "search/tt.h"
#include "solver/lines.h"
#include "solver/solve.h"
#include "solver/state.h"
#include "test_position.h"

namespace {

// A game position (gm3-045): G*3b 4b4c L*4d mates in 3. After G*3b 4b4c the
// attacker also mates in 3 more plies, by 3b4a N*3b L*4d.
const char* kMateInThree = "l2s3Bl/5k3/1p4npp/6p2/p3+R2P1/2PPN1P2/PPG5P/3S1G2+r/L1K2Ps2 b GL5Pbgs2n 111";

SolveResult solveOnce() {
    startSearchClock();
    startTimeLimit();
    return solveTsume(kSolve, 0);
}

}  // namespace

// The table's proof of a position on the line may not be its shortest mate:
// the shorter proof can be lost to replacement, or to another thread's write
// into the same slot. The line walk then records a line longer than the
// length the refinement proves; the line is searched again under that length.
TEST(Solve, ALineLongerThanTheProvedLengthIsRecordedAnew) {
    setupSfen(kMateInThree);
    SolveResult r = solveOnce();
    ASSERT_EQ(r.outcome, kMate);
    ASSERT_EQ(r.plies, 3);

    // The mate in one after G*3b 4b4c lost, the mate in three in its place.
    makeLineMove(0, 1, 1, usiMove("G*3b", 0));
    makeLineMove(1, 2, 2, usiMove("4b4c", 1));
    clearSlots(0, homeSlot(hashkey), uint64_t(rehash) + 1);
    ttStore(0, capbit, int16_t(mateScore(3, handPieces(0) - 1)), 0, kPnInfinite, usiMove("3b4a", 0));
    unmakeLineMove(1, 2, 2);
    unmakeLineMove(0, 1, 1);

    setupSfen(kMateInThree);
    r = solveOnce();
    ASSERT_EQ(r.outcome, kMate);
    EXPECT_EQ(r.plies, 3);
    EXPECT_TRUE(r.lengthProved);
}
