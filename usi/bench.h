// The bench command: a fixed list of problems solved one after another with
// a fixed table size, for comparing the engine's speed across builds and
// machines. The node counts depend only on the program, never on the clock.
#pragma once

#include <cstdint>

struct BenchProblem {
    const char* id;
    const char* sfen;
    int plies;  // length of the answer this engine gives, 0 = no mate
};

extern const BenchProblem benchProblems[];
extern const int benchProblemCount;

// Solves the first count problems of the list (all of them when count is 0
// or too large), prints one line per problem and the summary line, and
// returns the total node count. failures receives the number of answers that
// differ from the list.
uint64_t runBench(int count, int& failures);
