// Test entry: builds the engine's tables once before any test runs.
#include <gtest/gtest.h>

#include "position/keys.h"
#include "search/tt.h"
#include "solver/problem.h"

namespace {

class EngineTables : public ::testing::Environment {
public:
    void SetUp() override {
        allocTables(32768);  // a small table
        initProblem();       // movement tables and keys
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new EngineTables);
    return RUN_ALL_TESTS();
}
