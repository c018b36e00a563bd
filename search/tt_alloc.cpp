// Allocation and release of the two table arrays.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "search/tt.h"

TtSlot* ttable[2];
uint16_t* ttTags[2];
uint32_t* ttOccupied[2];
uint64_t ttblsize;
namespace {

constexpr uint64_t kMinSlots = slotsForMegabytes(1);
constexpr uint64_t kMaxSlots = slotsForMegabytes(kMaxHashMegabytes);
constexpr uint64_t kLowerStep = slotsForMegabytes(100);
constexpr uint64_t kCloseEnough = slotsForMegabytes(50);

void freeArrays() {
    for (auto& t : ttable) {
        std::free(t);
        t = nullptr;
    }
    for (auto& t : ttTags) t = nullptr;
    for (auto& o : ttOccupied) o = nullptr;
}

// Asks the kernel to back the array with huge pages where it can: probes go
// to random slots, and with small pages nearly every one misses the TLB.
// Only whole aligned huge pages inside the array are advised; a kernel that
// will not is no error.
void adviseHugePages(void* p, size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;  // Linux 5.14; older headers lack the name
#endif

// Asks the kernel to map the whole array now. A search touches its slots at
// random, and mapping them one fault at a time as it went cost the first
// search about 2 s at 1024 MB (a fault of a huge page is slow), against
// 0.1 to 1.5 s for this. A kernel that does not know the request maps the
// pages on first use, as before. The request changes no byte, so it is
// harmless even if the array is released meanwhile.
void mapNow(void* p, size_t bytes) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
}

// What a mapping thread maps: a ring of slots, each taken by one thread and
// read by it at once, so that no allocation is needed to hand it over. A
// slot used again before its thread read it (sixteen arrays later) would
// only map another array.
struct Span {
    std::atomic<void*> p;
    std::atomic<size_t> bytes;
};
Span spans[16];
std::atomic<unsigned> nextSpan{0};

void* mapInBackground(void* arg) {
    const Span& span = *static_cast<Span*>(arg);
    mapNow(span.p, span.bytes);
    return nullptr;
}

// Makes an array of the settled size ready for the search: huge pages, and
// the mapping on a thread of its own, so that a short search does not wait
// for the whole array while a long one soon finds it mapped. Without a
// thread the pages are mapped on first use.
void prepareArray(void* p, size_t bytes) {
    adviseHugePages(p, bytes);
    Span* span = &spans[nextSpan++ % 16];
    span->p = p;
    span->bytes = bytes;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, mapInBackground, span) == 0) pthread_detach(thread);
}

// Obtains both arrays of n slots, or neither.
bool obtain(uint64_t n) {
    for (auto& t : ttable) t = static_cast<TtSlot*>(tableAllocator(size_t(n), sizeof(TtSlot)));
    if (ttable[0] && ttable[1]) return true;
    freeArrays();
    return false;
}

}  // namespace

void* (*tableAllocator)(size_t count, size_t size) = std::calloc;
void (*tablePreparer)(void* array, size_t bytes) = prepareArray;

uint64_t allocTables(uint64_t request) {
    freeArrays();
    uint64_t S = request < kMinSlots ? kMinSlots : request > kMaxSlots ? kMaxSlots : request;
    if (!obtain(S)) {
        // Bisect between the smallest size known to fail and a lower bound.
        const uint64_t smallest = uint64_t(rehash) + 4;  // a window must fit into the usable slots
        uint64_t F = S, L = kMinSlots;
        int tries = 0;
        S = F / 2;
        for (;;) {
            if (S < smallest) return 0;
            // At (or, when the minimum itself failed, below) the lower bound:
            // lower the bound, or the bisection would stall there for ever.
            if (S <= L) L = S > kLowerStep ? S - kLowerStep : 1;
            if (!obtain(S)) {
                tries++;
                F = S;
                S = (L + S) / 2;
                continue;
            }
            if (tries > 8 || F - S < kCloseEnough || S - L < kCloseEnough) break;
            freeArrays();
            tries++;
            L = S;
            S = (S + F) / 2;
        }
    }
    for (TtSlot* t : ttable) tablePreparer(t, size_t(S) * sizeof(TtSlot));
    const uint64_t usable = usableSlots(S);
    for (int side = 0; side < 2; side++) {
        ttTags[side] = reinterpret_cast<uint16_t*>(ttable[side] + usable);
        ttOccupied[side] = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(ttTags[side]) + occupancyOffset(usable));
    }
    ttblsize = usable - uint64_t(rehash);
    return S;
}

int tableMegabytes(uint64_t slots) {
    return int((sizeof(TtSlot) * (slots + 1) + kAllocatorReserve - 1) / (kMegabyte / 2));
}

void releaseTables() {
    freeArrays();
    ttblsize = 0;
}

bool tablesAllocated() { return ttable[0] && ttable[1]; }
