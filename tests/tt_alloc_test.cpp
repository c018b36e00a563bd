// Size search and size line of the table allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "search/tt.h"

namespace {

// Fake allocator. It records the slot counts asked for (once per trial) and
// hands out one-slot buffers in place of the real arrays: the allocation
// writes nothing into them and no test looks inside. Above the limit the
// second array of a trial fails, so the first must be given back.
uint64_t grantLimit;
std::vector<uint64_t> trials;

void* fakeAllocator(size_t count, size_t size) {
    EXPECT_EQ(size, sizeof(TtEntry));
    const bool first = trials.empty() || trials.back() != count;
    if (first) trials.push_back(count);
    if (count > grantLimit && !first) return nullptr;
    return std::calloc(1, sizeof(TtEntry));
}

std::string sizeLine(int mb) {
    const std::string n = std::to_string(mb);
    // "hash memory is" and "desu." in Shift_JIS
    return "info string allocated HashMemory=" + n + "MB.  \x83\x6e\x83\x62\x83\x56\x83\x85\x83\x81\x83\x82\x83\x8a\x82\xcd " +
           n + "MB \x82\xc5\x82\xb7\x81\x42\n";
}

struct AllocCase {
    const char* name;
    uint64_t request;
    uint64_t limit;  // largest slot count granted
    bool ok;
    int mb;
    uint64_t modulus;
    std::vector<uint64_t> trials;  // checked when not empty
};

constexpr uint64_t kAll = ~uint64_t(0);

const AllocCase kAllocCases[] = {
    {"MinimumForZeroRequest", 0, kAll, true, 1, 32768 - 100, {32768}},
    {"SixtyFourMegabytes", 2097152, kAll, true, 64, 2097152 - 100, {2097152}},
    {"RequestAboveCapLowered", 200000000, kAll, true, 4000, 131072000 - 100, {131072000}},
    {"SettlesBelowFailingSize", 2097152, 1000000, true, 16, 540672 - 100, {2097152, 1048576, 540672}},
    {"SearchesUpAndDownBelowCap", 131072000, 50000000, true, 1515, 49671936 - 100,
     {131072000, 65536000, 32784384, 49160192, 57348096, 53254144, 51207168, 50183680, 49671936}},
    {"LowerBoundDropsBelowMinimum", 65536, 32767, true, 0, 16384 - 100, {65536, 32768, 16384}},
    {"MinimumFailsHalfFits", 0, 20000, true, 0, 16384 - 100, {32768, 16384}},
    {"EverySizeFailsFromMinimum", 0, 0, false, 0, 0, {}},
    {"EverySizeFailsFromSixtyFour", 2097152, 0, false, 0, 0, {}},
};

void PrintTo(const AllocCase& c, std::ostream* os) { *os << c.name; }

class TtAllocTest : public ::testing::TestWithParam<AllocCase> {
protected:
    // Leaves a real 32768-slot table behind, as the other tests expect.
    void TearDown() override {
        tableAllocator = std::calloc;
        releaseTables(32768);
        const std::string line = captureStdout([] { EXPECT_TRUE(allocTables()); });
        EXPECT_EQ(line, sizeLine(1));
        ASSERT_TRUE(ttable[0] && ttable[1]);
        EXPECT_EQ(ttblsize, 32768u - 100);
    }
};

TEST_P(TtAllocTest, SizeSearch) {
    const AllocCase& c = GetParam();
    tableAllocator = fakeAllocator;
    grantLimit = c.limit;
    trials.clear();
    releaseTables(c.request);
    bool ok = false;
    const std::string line = captureStdout([&] { ok = allocTables(); });
    ASSERT_EQ(ok, c.ok);
    if (ok) {
        EXPECT_EQ(line, sizeLine(c.mb));
        EXPECT_EQ(ttblsize, c.modulus);
        EXPECT_TRUE(ttable[0] && ttable[1]);
    } else {
        EXPECT_EQ(line, "info string The hash memory could not be allocated.\n");
        EXPECT_EQ(ttable[0], nullptr);
        EXPECT_EQ(ttable[1], nullptr);
    }
    if (!c.trials.empty()) {
        EXPECT_EQ(trials, c.trials);
    }
    for (uint64_t n : trials) EXPECT_LE(n, 131072000u);
}

INSTANTIATE_TEST_SUITE_P(Tt, TtAllocTest, ::testing::ValuesIn(kAllocCases),
                         [](const ::testing::TestParamInfo<AllocCase>& param) { return std::string(param.param.name); });

}  // namespace
