// Size search of the table allocation and the size it reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/tt.h"

namespace {

// Fake allocator. It records the slot counts asked for (once per trial) and
// hands out one-slot buffers in place of the real arrays: the allocation
// writes nothing into them and no test looks inside. It grants the arrays of
// a trial while they fit together into a budget of bytes, as an address space
// or a memory limit would, so the second array may fail after the first was
// granted, and must then be given back.
uint64_t budget;
uint64_t trialBytes;
std::vector<uint64_t> trials;

// The arrays made ready, by their size in bytes: only the two kept, never a
// trial of the size search (the fake buffers are not that large either).
std::vector<size_t> prepared;
void fakePreparer(void*, size_t bytes) { prepared.push_back(bytes); }

void* fakeAllocator(size_t count, size_t size) {
    EXPECT_EQ(size, sizeof(TtEntry));
    if (trials.empty() || trials.back() != count) {
        trials.push_back(count);
        trialBytes = 0;
    }
    trialBytes += uint64_t(count) * size;
    if (trialBytes > budget) return nullptr;
    return std::calloc(1, sizeof(TtEntry));
}

TEST(TtAlloc, SlotsForMegabytes) {
    const struct {
        int64_t mb;
        uint64_t slots;
    } cases[] = {
        {0, 0},
        {1, 21842},
        {64, 1398098},
        {256, 5592402},
        {1024, 22369618},
        {4000, 87381330},
        {4001, 87381330},
        {-1, 87381330},  // read as unsigned: beyond the cap
        {INT64_MAX, 87381330},
    };
    for (const auto& c : cases) {
        const uint64_t n = slotsForMegabytes(c.mb);
        EXPECT_EQ(n, c.slots) << c.mb;
        // Each array with its reserve within half the megabytes, short by less than a slot.
        const uint64_t half = (c.mb < 0 || c.mb > 4000 ? 4000 : uint64_t(c.mb)) * kMegabyte / 2;
        if (half == 0) continue;
        EXPECT_LE(n * sizeof(TtEntry) + kAllocatorReserve, half) << c.mb;
        EXPECT_GT((n + 1) * sizeof(TtEntry) + kAllocatorReserve, half) << c.mb;
    }
}

struct AllocCase {
    const char* name;
    int64_t megabytes;  // USI_Hash
    uint64_t budget;    // bytes the arrays of one trial may take together
    bool ok;
    int mb;
    uint64_t slots;  // allocated per array
    std::vector<uint64_t> trials;  // checked when not empty
};

constexpr uint64_t kAll = ~uint64_t(0);
constexpr uint64_t kGiB = uint64_t(1) << 30;

const AllocCase kAllocCases[] = {
    {"ZeroGivesOneMegabyte", 0, kAll, true, 1, 21842, {21842}},
    {"OneMegabyte", 1, kAll, true, 1, 21842, {21842}},
    {"TwoHundredFiftySixMegabytes", 256, kAll, true, 256, 5592402, {5592402}},
    {"FourThousandMegabytes", 4000, kAll, true, 4000, 87381330, {87381330}},
    // What a 32-bit program may have left for the table: 3 GiB of its address space.
    {"FourThousandInThirtyTwoBitAddressSpace", 4000, 3 * kGiB, true, 3070, 67071996,
     {87381330, 43690665, 65535997, 76458663, 70997330, 68266663, 66901330, 67583996, 67242663, 67071996}},
    {"FourThousandInLessMemory", 4000, 2400000000, true, 2281, 49834664,
     {87381330, 43690665, 65535997, 54613331, 49151998, 51882664, 50517331, 49834664}},
    {"SettlesBelowFailingSize", 64, 48000000, true, 32, 699049, {1398098, 699049}},
    {"LowerBoundDropsBelowMinimum", 2, 21000 * 2 * sizeof(TtEntry), true, 0, 10921, {43688, 21844, 21843, 21842, 10921}},
    {"MinimumFailsHalfFits", 1, 20000 * 2 * sizeof(TtEntry), true, 0, 10921, {21842, 10921}},
    {"EverySizeFailsFromOneMegabyte", 1, 0, false, 0, 0, {21842, 10921, 5461, 2731, 1366, 683, 342, 171}},
    {"EverySizeFailsFromTwoHundredFiftySix", 256, 0, false, 0, 0, {}},
};

void PrintTo(const AllocCase& c, std::ostream* os) { *os << c.name; }

class TtAllocTest : public ::testing::TestWithParam<AllocCase> {
protected:
    void (*const savedPreparer)(void*, size_t) = tablePreparer;
    // Leaves a real 32768-slot table behind, as the other tests expect.
    void TearDown() override {
        tableAllocator = std::calloc;
        tablePreparer = savedPreparer;
        releaseTables();
        EXPECT_EQ(tableMegabytes(allocTables(32768)), 1);
        ASSERT_TRUE(ttable[0] && ttable[1]);
        EXPECT_EQ(ttblsize, usableSlots(32768) - 100);
    }
};

TEST_P(TtAllocTest, SizeSearch) {
    const AllocCase& c = GetParam();
    tableAllocator = fakeAllocator;
    tablePreparer = fakePreparer;
    budget = c.budget;
    trials.clear();
    prepared.clear();
    releaseTables();
    const uint64_t got = allocTables(slotsForMegabytes(c.megabytes));
    ASSERT_EQ(got != 0, c.ok);
    if (got != 0) {
        EXPECT_EQ(got, c.slots);
        EXPECT_EQ(tableMegabytes(got), c.mb);
        EXPECT_EQ(ttblsize, usableSlots(c.slots) - 100);
        EXPECT_TRUE(ttable[0] && ttable[1]);
        EXPECT_EQ(prepared, std::vector<size_t>(2, sizeof(TtEntry) * size_t(c.slots)));
        // The tags and the occupancy bits of every usable slot fit behind the slots.
        const uint64_t usable = usableSlots(c.slots);
        EXPECT_LE(sizeof(TtEntry) * usable + occupancyOffset(usable) + sizeof(uint32_t) * ((usable + 31) / 32),
                  sizeof(TtEntry) * c.slots);
        // Never more than asked for; the size reported is the megabytes of the
        // largest request whose table is no larger than this one.
        const uint64_t slots = c.slots;
        EXPECT_LE(slots, slotsForMegabytes(c.megabytes < 1 ? 1 : c.megabytes));
        EXPECT_LE(slotsForMegabytes(c.mb), slots);
        if (c.mb < 4000) {
            EXPECT_GT(slotsForMegabytes(c.mb + 1), slots);
        }
    } else {
        EXPECT_EQ(ttable[0], nullptr);
        EXPECT_EQ(ttable[1], nullptr);
        EXPECT_TRUE(prepared.empty());
    }
    if (!c.trials.empty()) {
        EXPECT_EQ(trials, c.trials);
    }
    for (uint64_t n : trials) EXPECT_LE(n, slotsForMegabytes(4000));
}

INSTANTIATE_TEST_SUITE_P(Tt, TtAllocTest, ::testing::ValuesIn(kAllocCases),
                         [](const ::testing::TestParamInfo<AllocCase>& param) { return std::string(param.param.name); });

}  // namespace
