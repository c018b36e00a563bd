// The stop monitor and the info lines it calls for, with a driven clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture_stdout.h"
#include "position/board.h"
#include "report/info.h"
#include "report/notation.h"
#include "search/monitor.h"
#include "search/state.h"
#include "search/tt.h"
#include "solver/state.h"

namespace {

uint64_t fakeNow;
uint64_t fakeClock() { return fakeNow; }

constexpr Move mv(int from, int to) { return Move(from << 8 | to); }

class Report : public ::testing::Test {
protected:
    void SetUp() override {
        savedClock = searchClockMs;
        searchClockMs = fakeClock;
        savedHook = progressHook;
        progressHook = printProgressLine;
        savedTtblsize = ttblsize;
        std::memcpy(savedGameList, GameList, sizeof GameList);
        savedGameCnt = GameCnt;

        ttblsize = 1000;
        savedGeneration = ttGeneration;
        clearSample();
        stopCause = kRunOn;
        stopRequest = 0;
        my_tsumeLimitTime = 0;
        InHenbetsu = 0;
        Sdepth = 7;
        SdepthBak = 0;
        bestMatePlies = 0;
        pv_count = 0;
        tsume_teban = 0;
        // A recorded line of five moves: 7g7f 3c3d 7f7e P*5e 3c2b+.
        const Move line[] = {mv(20, 29), mv(60, 51), mv(29, 38), mv(97, 40), mv(60, 198)};
        for (int i = 0; i < 5; i++) GameList[i + 1].move = line[i];
        GameCnt = 5;
        startClock(0);
    }
    void TearDown() override {
        clearSample();
        ttGeneration = savedGeneration;
        searchClockMs = savedClock;
        progressHook = savedHook;
        ttblsize = savedTtblsize;
        std::memcpy(GameList, savedGameList, sizeof GameList);
        GameCnt = savedGameCnt;
        stopCause = kRunOn;
        stopRequest = 0;
        my_tsumeLimitTime = 0;
        InHenbetsu = 0;
        bestMatePlies = 0;
    }

    // The search clock and the time limit started at time t, as a go command starts its search.
    static void startClock(uint64_t t) {
        fakeNow = t;
        startSearchClock();
        startTimeLimit();
    }
    // What is printed at time t by the node check (POLL), by a line asked
    // for at once (SHOW), by a mate line of the three moves recorded first
    // (MATE), or by a restart of the time limit (LIMIT) or of the clock (CLOCK).
    enum Call { POLL, SHOW, MATE, LIMIT, CLOCK };
    static std::string at(uint64_t t, Call call = POLL) {
        fakeNow = t;
        return captureStdout([call] {
            if (call == POLL) pollMonitor();
            else if (call == SHOW) showProgress();
            else if (call == LIMIT) startTimeLimit();
            else if (call == CLOCK) startClock(fakeNow);
            else printMateLine(kLine, 3);
        });
    }
    static constexpr int16_t kLine[] = {int16_t(mv(20, 29)), int16_t(mv(60, 51)), int16_t(mv(29, 38))};
    // Slots 0 .. 1199 of both arrays, beyond the hashfull sample on both sides.
    static void clearSample() {
        for (int side = 0; side < 2; side++) clearSlots(side, 0, 1200);
    }
    // Puts used slots of the generation into slots first .. first + n - 1 of an array.
    static void useSlots(int side, int first, int n, uint8_t generation) {
        for (int i = first; i < first + n; i++)
            writeSlot(side, ttable[side][i], {uint64_t(generation) << kGenerationShift | 0x1234, uint32_t(MarkUsed), 0, 0, 1, 1});
    }
    // The number after "name " in a line, or -1.
    static long long field(const std::string& line, const std::string& name) {
        size_t p = line.find(" " + name + " ");
        return p == std::string::npos ? -1 : std::atoll(line.c_str() + p + name.size() + 2);
    }

    uint64_t (*savedClock)();
    void (*savedHook)(uint64_t);
    uint64_t savedTtblsize;
    uint8_t savedGeneration;
    GameRecord savedGameList[kPathSize];
    int16_t savedGameCnt;
};

}  // namespace

TEST_F(Report, Cadence) {
    struct Step {
        uint64_t t;
        Call call;
        bool printed;
    };
    const Step steps[] = {
        {50, POLL, false},
        {150, POLL, false},   // nothing but the clock to say in the first second
        {999, POLL, false},
        {1020, POLL, true},   // first 100 ms of a second, last line > 100 ms old
        {1100, POLL, false},
        {1950, SHOW, true},   // asked for: printed at once
        {2050, POLL, false},  // in the window, but only 100 ms since the last line
        {2051, POLL, true},
        {2500, MATE, true},   // a mate line is printed at once
        {3499, POLL, false},
        {3500, POLL, true},   // 1000 ms since the last line
        {4990, LIMIT, false}, // the time limit restarts, and so does the wait
        {5050, POLL, false},
        {5095, POLL, true},   // time still counts from the search start
        {10000, CLOCK, false},  // a new search
        {10950, SHOW, true},
        {11000, POLL, false},   // a second in, and the last line is recent
    };
    uint64_t start = 0;
    for (const Step& s : steps) {
        if (s.call == CLOCK) start = s.t;
        const std::string out = at(s.t, s.call);
        if (!s.printed) {
            EXPECT_EQ(out, "") << "t=" << s.t;
            continue;
        }
        EXPECT_EQ(out.rfind("info currmove 7g7f depth ", 0), 0u) << "t=" << s.t << ": " << out;
        EXPECT_EQ(field(out, "time"), (long long)(s.t - start)) << out;
    }
}

TEST_F(Report, StartingTheClockResetsTheNodeCount) {
    NodeCnt = 123;
    startClock(0);
    EXPECT_EQ(NodeCnt, 0u);
}

TEST_F(Report, LinesByteForByte) {
    NodeCnt = 500;
    useSlots(0, 100, 990, ttGeneration);  // 990 of the 2000 slots sampled
    EXPECT_EQ(at(2000, SHOW), "info currmove 7g7f depth 7 seldepth 5 nodes 500 nps 250 hashfull 495 time 2000 \n");

    SdepthBak = 12;  // the threshold of the first solution wins over Sdepth
    EXPECT_EQ(at(2000, MATE),
              "info currmove 7g7f depth 12 seldepth 3 nodes 500 nps 250 hashfull 495 time 2000 "
              "score mate 3 multipv 1 pv 7g7f 3c3d 7f7e \n");
    EXPECT_EQ(at(2000, MATE),
              "info currmove 7g7f depth 12 seldepth 3 nodes 500 nps 250 hashfull 495 time 2000 "
              "score mate 3 multipv 2 pv 7g7f 3c3d 7f7e \n");
    EXPECT_EQ(pv_count, 2);

    EXPECT_EQ(field(at(2000, SHOW), "multipv"), -1);  // a progress line has no pv and counts nothing
    EXPECT_EQ(pv_count, 2);

    // Once a mate is found, every progress line shows it, the moves made aside.
    const Move best[] = {0, mv(20, 29), mv(60, 198), 0};
    for (int i = 0; i < 4; i++) PrBest[i] = int16_t(best[i]);
    bestMatePlies = 2;
    EXPECT_EQ(at(2000), "");
    EXPECT_EQ(at(3000, SHOW),
              "info currmove 7g7f depth 12 seldepth 5 nodes 500 nps 166 hashfull 495 time 3000 "
              "score mate 2 pv 7g7f 3c2b+\n");
    EXPECT_EQ(pv_count, 2);
}

TEST_F(Report, NodesPerSecond) {
    struct Case {
        uint64_t nodes, t;
        long long nps;
    };
    const Case cases[] = {
        {500, 2000, 250},
        {1000, 3000, 333},                // truncated
        {7, 0, 0},                        // no time has passed
        {5000000000, 1000, 5000000000},   // beyond 32 bits, all digits
    };
    for (const Case& c : cases) {
        startClock(0);
        NodeCnt = c.nodes;
        const std::string out = at(c.t, SHOW);
        EXPECT_EQ(field(out, "nodes"), (long long)c.nodes) << out;
        EXPECT_EQ(field(out, "nps"), c.nps) << out;
    }
}

// hashfull is the share of slots in use by the current problem, read from
// the table: slots of earlier problems are free to be replaced and do not count.
TEST_F(Report, HashfullCountsTheSlotsOfThisProblem) {
    const uint8_t now = ttGeneration, before = uint8_t((now - 1) & kGenerationMask);
    EXPECT_EQ(field(at(0, SHOW), "hashfull"), 0);
    useSlots(0, 100, 1000, now);
    useSlots(1, 100, 500, now);
    useSlots(1, 600, 500, before);
    EXPECT_EQ(field(at(0, SHOW), "hashfull"), 750);
    useSlots(1, 100, 1000, now);
    EXPECT_EQ(field(at(0, SHOW), "hashfull"), 1000);  // a full table shows as full
    ttNewGeneration();
    EXPECT_EQ(field(at(0, SHOW), "hashfull"), 0);  // the next problem starts empty
    useSlots(0, 0, 100, ttGeneration);  // the first slots take fewer keys than the rest: not sampled
    useSlots(0, 1100, 100, ttGeneration);
    EXPECT_EQ(field(at(0, SHOW), "hashfull"), 0);
    ttblsize = 50;  // a table smaller than the sample: all of it
    useSlots(0, 100, 25, ttGeneration);
    EXPECT_EQ(field(at(0, SHOW), "hashfull"), 250);
}

TEST_F(Report, StopRequestIsTakenWhateverIsPrinted) {
    stopRequest = 1;
    startClock(0);
    EXPECT_EQ(stopCause, kRunOn);  // starting the clocks only starts them
    EXPECT_EQ(at(50), "");
    EXPECT_EQ(stopCause, kStopRequested);
    stopCause = kRunOn;
    EXPECT_NE(at(60, SHOW), "");
    EXPECT_EQ(stopCause, kStopRequested);
}

TEST_F(Report, TimeLimitCountsFromItsStart) {
    my_tsumeLimitTime = 500;
    startClock(0);
    fakeNow = 1000;
    startTimeLimit();
    at(1500);
    EXPECT_EQ(stopCause, kRunOn);  // exactly the limit is still in time
    at(1501);
    EXPECT_EQ(stopCause, kStopRequested);

    stopCause = kRunOn;
    my_tsumeLimitTime = 0;  // no limit
    at(1000000);
    EXPECT_EQ(stopCause, kRunOn);
}
