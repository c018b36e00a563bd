// Fuzz target: a solve of any position. The bytes give the board, the hands
// and the options (see position_bytes.h); the request goes through the go
// commands, as a GUI's would, so positions the engine refuses to search are
// answered without a solve. The ticking clock makes the node budget, and so
// every run, repeatable.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/check.h"
#include "fuzz/fresh_state.h"
#include "fuzz/position_bytes.h"
#include "fuzz/ticking_clock.h"
#include "position/board.h"
#include "solver/state.h"
#include "usi/go.h"
#include "usi/loop.h"
#include "usi/position_command.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    saveFreshState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each input is the first problem of a fresh process, on the smallest table.
    restoreFreshState();
    const uint8_t options = decodeRequest(data, size);
    int16_t board0[kSquares], color0[kSquares], captured0[2][KIND_NB];
    std::memcpy(board0, board, sizeof board);
    std::memcpy(color0, color, sizeof color);
    std::memcpy(captured0, Captured, sizeof Captured);

    positionReceived = true;
    turnCode = options & kTurned ? kWhiteToMove : kBlackToMove;
    doYoTsume = options & kYoTsume;
    yoTsumeSecond = 1;  // 1000 progress checks for all the alternative-solution passes
    startTickingClock(requestBudget(options));

    if (options & kPlainGo) {
        goCommand("go");
    } else {
        char line[32] = "go mate infinite";
        if (const uint32_t ms = requestTime(options)) std::snprintf(line, sizeof line, "go mate %u", ms);
        const Solved outcome = goMateCommand(line);
        // A mate is the attacker's move, then pairs of replies and moves.
        if (outcome == kMate && !doYoTsume) {
            int n = 1;
            while (n < kPathSize && PrVar[n] > 0) n++;
            check(n < kPathSize && PrVar[n] == kLineEnd && (n - 1) % 2 == 1,
                  "the mate line is not a whole number of moves and replies");
        }
    }
    // Every search takes back all the moves it made.
    check(std::memcmp(board0, board, sizeof board) == 0 && std::memcmp(color0, color, sizeof color) == 0 &&
          std::memcmp(captured0, Captured, sizeof Captured) == 0,
          "the position differs after the search");
    return 0;
}
