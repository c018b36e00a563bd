#include "solver/problem.h"

#include "position/keys.h"
#include "position/movement.h"
#include "search/tt.h"
#include "solver/state.h"

bool initProblem() {
    ensureMovementTables();
    ensureKeys();
    if (!tablesAllocated()) return false;
    if (MaxSearchDepth != 0) {
        flag.depthLimit = 1;
    } else {
        MaxSearchDepth = kNoDepthLimit;
        flag.depthLimit = 0;
    }
    MaxSearchPN = kPnMax;
    setupPosition();
    GameCnt = 0;
    GamePly = 1;
    return true;
}
