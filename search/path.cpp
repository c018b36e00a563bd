#include "search/path.h"

#include "position/keys.h"

namespace {

// A path position; positions of one bucket are chained from the newest.
struct PathNode {
    uint64_t key;   // board key and index key
    uint32_t hand;  // the attacker's hand
    int16_t ply;    // GameCnt of the position
    int16_t side;   // side to move
    int16_t next;   // the bucket's previous position + 1, 0 for none
};

constexpr int kBucketBits = 10;
constexpr uint64_t kBucketMask = (uint64_t(1) << kBucketBits) - 1;

PathNode nodes[kPathSize];
int depth;  // positions on the path; those beyond kPathSize, deeper than any search goes, are not kept
int16_t buckets[uint64_t(1) << kBucketBits];  // newest position of each bucket + 1, 0 for none

inline uint64_t positionKey() { return hashbd ^ hashkey << 32; }
inline uint64_t bucketOf(uint64_t key) { return (key >> 32) & kBucketMask; }

}  // namespace

void pathPush(int side) {
    if (depth < kPathSize) {
        const uint64_t key = positionKey();
        const uint64_t b = bucketOf(key);
        nodes[depth] = {key, uint32_t(capbit & kHandMask), GameCnt, int16_t(side), buckets[b]};
        buckets[b] = int16_t(depth + 1);
    }
    depth++;
}

void pathPop() {
    if (--depth < kPathSize) buckets[bucketOf(nodes[depth].key)] = nodes[depth].next;
}

int16_t repetitionPly(int side) {
    const uint64_t key = positionKey();
    int16_t ply = -1;
    const uint64_t hand = capbit & kHandMask;
    for (int16_t i = buckets[bucketOf(key)]; i != 0; i = nodes[i - 1].next) {
        const PathNode& n = nodes[i - 1];
        if (n.key != key || n.side != side) continue;
        // The earlier hand holds at least the current one: each unary field a
        // superset, at least as many pawns.
        if (n.hand < hand || (hand & ~uint64_t(n.hand) & kUnaryMask)) continue;
        if (ply < 0 || n.ply < ply) ply = n.ply;
    }
    return ply;
}

void pathClear() {
    while (depth > 0) pathPop();
}
