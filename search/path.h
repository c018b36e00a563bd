// The positions of the current search path, for repetitions. A position met
// again on the path, the same board with the same or a smaller attacker's
// hand, fails for the attacker (a perpetual check does not mate), and what
// rests on it holds on this path only. Each search thread keeps its own path:
// nothing of it is in the shared table.
#pragma once

#include <cstdint>

#include "position/board.h"

// A position of the path; the positions of one bucket are chained from the newest.
struct PathNode {
    uint64_t key;   // board key and index key
    uint32_t hand;  // the attacker's hand
    int16_t ply;    // GameCnt of the position
    int16_t side;   // side to move
    int16_t next;   // the bucket's previous position + 1, 0 for none
};

constexpr int kPathBucketBits = 10;

struct SearchPath {
    PathNode nodes[kPathSize];
    int depth;  // positions on the path; those beyond kPathSize, deeper than any search goes, are not kept
    int16_t buckets[1 << kPathBucketBits];  // newest position of each bucket + 1, 0 for none
};
extern thread_local constinit SearchPath searchPath;  // this thread's

// Puts the current position, with the side to move, on the path.
void pathPush(int side);
// Takes the position put on the path last off it again.
void pathPop();
// The ply (GameCnt) of the highest position of the path that the current one
// repeats with the side to move, or -1 when it repeats none.
int16_t repetitionPly(int side);

// Puts a node's position on the path for as long as it is searched.
class PathMark {
public:
    PathMark() = default;
    PathMark(const PathMark&) = delete;
    PathMark& operator=(const PathMark&) = delete;
    ~PathMark() {
        if (marked) pathPop();
    }
    void set(int side) {
        if (marked) return;
        pathPush(side);
        marked = true;
    }

private:
    bool marked = false;
};
