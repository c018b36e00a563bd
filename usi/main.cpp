// Karvelo: a tsume shogi solver speaking USI. "karvelo bench [count]" solves
// the built-in bench problems instead (the first count of them, if given) on
// one thread, "karvelo bench threads N [count]" on N threads.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/threads.h"
#include "usi/bench.h"
#include "usi/loop.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        int arg = 2, threads = 1;
        if (argc >= 4 && std::strcmp(argv[2], "threads") == 0) {
            threads = std::atoi(argv[3]);
            arg = 4;
        }
        setThreadCount(threads);
        int failures = 0;
        runBench(argc > arg ? std::atoi(argv[arg]) : 0, failures);
        setThreadCount(1);
        return failures == 0 ? 0 : 1;
    }
    return usiMain();
}
