#include "search/threads.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>

#include "position/keys.h"
#include "search/monitor.h"
#include "search/path.h"
#include "search/search.h"
#include "search/state.h"

namespace {

// Expansions of the first turn of a root search (docs/tuning.md has the
// measurements behind it).
constexpr int64_t kFirstTurnExpansions = 200000;

// The turns of one thread's root search; a thread of odd parity begins
// towards a disproof.
int16_t searchInTurns(int parity, PnDn& pn, PnDn& dn, uint64_t& hand) {
    int16_t result = 0;
    int64_t budget = kFirstTurnExpansions;
    for (int turn = 0;; turn++) {
        muda_piece = 0;
        disproofFirst = uint8_t((turn + parity) & 1);
        expansionLimit = NodeExp + budget;
        result = searchAttacker(kPnMax, kPnMax, pn, dn, hand);
        expansionLimit = 0;
        disproofFirst = 0;
        pollMonitor();
        if (stopCause != kBudgetSpent) return result;
        stopCause = kRunOn;
        if (turn & 1) budget += budget / 2;
    }
}

// What a helper takes over from the main thread when a search begins: the
// position, the path from the root and the limits of the search.
struct SearchStart {
    int16_t board[kSquares], color[kSquares], PieceList[2][kSquares], PieceCnt[2], Pindex[kSquares];
    int16_t PawnCnt[2][9], Captured[2][KIND_NB];
    GameRecord GameList[kPathSize];
    int16_t GameCnt, GamePly;
    uint8_t sougyoku, symmetry;
    uint64_t hashkey, hashbd, hashbd2, hashseq, capbit;
    SearchPath path;
    int16_t MaxSearchDepth;
    uint8_t depthLimitOn, InHenbetsu, global_domi;
};

SearchStart start;  // written by the main thread before it wakes the helpers

void saveStart() {
    std::memcpy(start.board, board, sizeof board);
    std::memcpy(start.color, color, sizeof color);
    std::memcpy(start.PieceList, PieceList, sizeof PieceList);
    std::memcpy(start.PieceCnt, PieceCnt, sizeof PieceCnt);
    std::memcpy(start.Pindex, Pindex, sizeof Pindex);
    std::memcpy(start.PawnCnt, PawnCnt, sizeof PawnCnt);
    std::memcpy(start.Captured, Captured, sizeof Captured);
    std::memcpy(start.GameList, GameList, sizeof(GameRecord) * size_t(GameCnt + 1));
    start.GameCnt = GameCnt;
    start.GamePly = GamePly;
    start.sougyoku = sougyoku;
    start.symmetry = symmetry;
    start.hashkey = hashkey;
    start.hashbd = hashbd;
    start.hashbd2 = hashbd2;
    start.hashseq = hashseq;
    start.capbit = capbit;
    start.path = searchPath;
    start.MaxSearchDepth = MaxSearchDepth;
    start.depthLimitOn = depthLimitOn;
    start.InHenbetsu = InHenbetsu;
    start.global_domi = global_domi;
}

void takeOverStart() {
    std::memcpy(board, start.board, sizeof board);
    std::memcpy(color, start.color, sizeof color);
    std::memcpy(PieceList, start.PieceList, sizeof PieceList);
    std::memcpy(PieceCnt, start.PieceCnt, sizeof PieceCnt);
    std::memcpy(Pindex, start.Pindex, sizeof Pindex);
    std::memcpy(PawnCnt, start.PawnCnt, sizeof PawnCnt);
    std::memcpy(Captured, start.Captured, sizeof Captured);
    std::memcpy(GameList, start.GameList, sizeof(GameRecord) * size_t(start.GameCnt + 1));
    GameCnt = start.GameCnt;
    GamePly = start.GamePly;
    sougyoku = start.sougyoku;
    symmetry = start.symmetry;
    hashkey = start.hashkey;
    hashbd = start.hashbd;
    hashbd2 = start.hashbd2;
    hashseq = start.hashseq;
    capbit = start.capbit;
    searchPath = start.path;
    MaxSearchDepth = start.MaxSearchDepth;
    depthLimitOn = start.depthLimitOn;
    InHenbetsu = start.InHenbetsu;
    global_domi = start.global_domi;
    master = 0;
    lineWalk = 0;
    stopCause = kRunOn;
    TrPnt[GamePly] = 0;
}

struct Helper {
    pthread_t thread;
    int id;                       // 1 .. helperCount
    std::atomic<uint64_t> nodes;  // the helper's NodeCnt, as it last showed it
    uint64_t base;                // nodes at the last resetHelperNodes
};

Helper helpers[kMaxThreads];
int helperCount;

pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wake = PTHREAD_COND_INITIALIZER;  // a search to join, or the end
pthread_cond_t idle = PTHREAD_COND_INITIALIZER;  // the last helper has left its search
uint64_t jobs;                    // jobs begun so far (guarded by mutex)
int working;                      // helpers at the current job (guarded by mutex)
bool ending;                      // the helpers are to end (guarded by mutex)
void (*jobPart)(int i, int n);    // the job: a part of some work, or null for a search

// Gives the helpers a job and wakes them.
void startJob(void (*part)(int, int)) {
    pthread_mutex_lock(&mutex);
    jobPart = part;
    jobs++;
    working = helperCount;
    pthread_cond_broadcast(&wake);
    pthread_mutex_unlock(&mutex);
}

// Waits until every helper has left the current job.
void waitForHelpers() {
    pthread_mutex_lock(&mutex);
    while (working > 0) pthread_cond_wait(&idle, &mutex);
    pthread_mutex_unlock(&mutex);
}

// The margins of the helpers' chosen children over their second-best
// siblings: a half, an eighth, a third, ... of it (the main thread: a quarter).
constexpr int16_t kDivisors[] = {2, 8, 3, 6, 4, 16, 5, 12};

void* helperMain(void* arg) {
    Helper& h = *static_cast<Helper*>(arg);
    helperThread = true;
    nodeSink = &h.nodes;
    siblingDivisor = kDivisors[(h.id - 1) % int(sizeof kDivisors / sizeof kDivisors[0])];
    uint64_t seen = 0;
    pthread_mutex_lock(&mutex);
    for (;;) {
        while (!ending && jobs == seen) pthread_cond_wait(&wake, &mutex);
        if (ending) break;
        seen = jobs;
        void (*const part)(int, int) = jobPart;
        pthread_mutex_unlock(&mutex);
        if (part) {
            part(h.id, helperCount + 1);
        } else {
            takeOverStart();
            PnDn pn = 1, dn = 1;
            uint64_t hand = 0;
            searchInTurns(h.id & 1, pn, dn, hand);
            if (stopCause == kRunOn && (pn == 0 || dn == 0)) rootSettled.store(true, std::memory_order_relaxed);
            nodeSink->store(NodeCnt, std::memory_order_relaxed);
        }
        pthread_mutex_lock(&mutex);
        if (--working == 0) pthread_cond_signal(&idle);
    }
    pthread_mutex_unlock(&mutex);
    return nullptr;
}

void endHelpers() {
    pthread_mutex_lock(&mutex);
    ending = true;
    pthread_cond_broadcast(&wake);
    pthread_mutex_unlock(&mutex);
    for (int i = 0; i < helperCount; i++) pthread_join(helpers[i].thread, nullptr);
    helperCount = 0;
    ending = false;
}

}  // namespace

int defaultThreadCount() {
    cpu_set_t cpus;
    int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    if (n < 1) n = 1;
    return n < 4 ? n : 4;
}

void setThreadCount(int n) {
    if (n < 1) n = 1;
    if (n > kMaxThreads) n = kMaxThreads;
    if (n - 1 == helperCount) return;
    endHelpers();
    // A search may go 1600 plies deep: the main thread's stack, not the
    // C library's smaller default for new threads.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(8) << 20);
    for (int i = 0; i < n - 1; i++) {
        Helper& h = helpers[helperCount];
        h.id = helperCount + 1;
        h.nodes.store(0, std::memory_order_relaxed);
        h.base = 0;
        if (pthread_create(&h.thread, &attr, helperMain, &h) != 0) break;
        helperCount++;
    }
    pthread_attr_destroy(&attr);
}

int threadCount() { return helperCount + 1; }

int16_t searchRoot(PnDn& pn, PnDn& dn, uint64_t& hand) {
    if (helperCount > 0) {
        saveStart();
        searchAbort.store(false, std::memory_order_relaxed);
        rootSettled.store(false, std::memory_order_relaxed);
        startJob(nullptr);
    }
    int16_t result;
    for (;;) {
        result = searchInTurns(0, pn, dn, hand);
        if (stopCause != kAbandoned) break;
        // A helper settled the root: its answer is in the table.
        stopCause = kRunOn;
        rootSettled.store(false, std::memory_order_relaxed);
    }
    if (helperCount > 0) {
        searchAbort.store(true, std::memory_order_relaxed);
        waitForHelpers();
        searchAbort.store(false, std::memory_order_relaxed);
        rootSettled.store(false, std::memory_order_relaxed);
    }
    return result;
}

void onEveryThread(void (*part)(int i, int n)) {
    if (helperCount > 0) startJob(part);
    part(0, helperCount + 1);
    if (helperCount > 0) waitForHelpers();
}

uint64_t helperNodes() {
    uint64_t n = 0;
    for (int i = 0; i < helperCount; i++) n += helpers[i].nodes.load(std::memory_order_relaxed) - helpers[i].base;
    return n;
}

void resetHelperNodes() {
    for (int i = 0; i < helperCount; i++) helpers[i].base = helpers[i].nodes.load(std::memory_order_relaxed);
}
