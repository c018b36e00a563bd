/*
 * Keeps this thread's search path as an array whose entries are chained by hash bucket, so a
 * repetition check walks one chain; pushes and pops must nest, as each pop restores the bucket
 * head its push replaced.
 */
#include "search/path.h"

#include "position/keys.h"

thread_local constinit SearchPath searchPath{};

namespace {

constexpr uint64_t kBucketMask = (uint64_t(1) << kPathBucketBits) - 1;

inline uint64_t positionKey() { return hashbd ^ hashkey << 32; }
inline uint64_t bucketOf(uint64_t key) { return (key >> 32) & kBucketMask; }

}  // namespace

void pathPush(int side) {
    SearchPath& p = searchPath;
    if (p.depth < kPathSize) {
        const uint64_t key = positionKey();
        const uint64_t b = bucketOf(key);
        p.nodes[p.depth] = {key, uint32_t(capbit & kHandMask), GameCnt, int16_t(side), p.buckets[b]};
        p.buckets[b] = int16_t(p.depth + 1);
    }
    // Counted even when the array is full, so the matching pop knows to leave the buckets alone.
    p.depth++;
}

void pathPop() {
    SearchPath& p = searchPath;
    // The stored key finds the bucket, whatever the board holds by now.
    if (--p.depth < kPathSize) p.buckets[bucketOf(p.nodes[p.depth].key)] = p.nodes[p.depth].next;
}

int16_t repetitionPly(int side) {
    const SearchPath& p = searchPath;
    const uint64_t key = positionKey();
    int16_t ply = -1;
    const uint64_t hand = capbit & kHandMask;
    for (int16_t i = p.buckets[bucketOf(key)]; i != 0; i = p.nodes[i - 1].next) {
        const PathNode& n = p.nodes[i - 1];
        if (n.key != key || n.side != side) continue;
        // The earlier hand holds at least the current one: each unary field a
        // superset, at least as many pawns.
        if (n.hand < hand || (hand & ~uint64_t(n.hand) & kUnaryMask)) continue;
        // Of matches at plies 9 and 5, 5 is kept.
        if (ply < 0 || n.ply < ply) ply = n.ply;
    }
    return ply;
}
