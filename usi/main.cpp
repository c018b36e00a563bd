// Karvelo: a tsume shogi solver speaking USI. "karvelo bench [count]" solves
// the built-in bench problems instead (the first count of them, if given).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "usi/bench.h"
#include "usi/loop.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        int failures = 0;
        runBench(argc >= 3 ? std::atoi(argv[2]) : 0, failures);
        return failures == 0 ? 0 : 1;
    }
    return usiMain();
}
