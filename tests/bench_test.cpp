// The bench command: its node count depends on nothing but the program.
#include <gtest/gtest.h>

#include <string>

#include "capture_stdout.h"
#include "position/keys.h"
#include "search/tt.h"
#include "solver/problem.h"
#include "usi/bench.h"

TEST(Bench, TwoRunsSearchTheSameNodes) {
    constexpr int kProblems = 3;
    uint64_t nodes[2];
    int failures[2];
    std::string output[2];
    for (int run = 0; run < 2; run++)
        output[run] = captureStdout([&] { nodes[run] = runBench(kProblems, failures[run]); });
    // The bench gives the table back; later tests expect a small one.
    allocTables(32768);
    initProblem();

    EXPECT_GT(nodes[0], 0u);
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(failures[0], 0) << output[0];
    EXPECT_EQ(failures[1], 0) << output[1];
    // One line per problem, then the summary with the same total.
    const std::string summary = "Nodes searched: " + std::to_string(nodes[0]) + "  Nodes/second: ";
    for (const std::string& out : output) {
        int lines = 0;
        for (char c : out) lines += c == '\n';
        EXPECT_EQ(lines, kProblems + 1) << out;
        const size_t lastLine = out.rfind('\n', out.size() - 2) + 1;
        EXPECT_EQ(out.compare(lastLine, summary.size(), summary), 0) << out;
        EXPECT_NE(out.find(std::string(benchProblems[0].id) + " "), std::string::npos) << out;
    }
}
