/*
 * Prepares movement tables and keys, then stops before touching limits, position or counters if no
 * transposition table exists.
 */
#include "solver/problem.h"

#include "position/keys.h"
#include "position/movement.h"
#include "search/tt.h"
#include "search/state.h"

bool initProblem() {
    ensureMovementTables();
    ensureKeys();
    if (!tablesAllocated()) return false;
    MaxSearchDepth = kNoDepthLimit;
    depthLimitOn = 0;
    setupPosition();
    GameCnt = 0;
    GamePly = 1;
    return true;
}
