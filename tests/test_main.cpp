// Test entry: builds the engine's tables once before any test runs.
#include <gtest/gtest.h>

#include "position/keys.h"
#include "search/tt.h"

namespace {

class EngineTables : public ::testing::Environment {
public:
    void SetUp() override {
        ttblsize = 32768;
        initProblem();  // movement tables, keys and a small table
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineTables);
    return RUN_ALL_TESTS();
}
