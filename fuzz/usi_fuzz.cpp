// Fuzz target: a whole USI dialogue. The input is split into lines as the
// reader thread splits standard input (at newlines, in parts of at most
// kMaxLineLength characters, a NUL byte ending the line's text); they are
// queued up to the end or the first quit and run through the command loops,
// which return at the end of the queue. Each input starts from the state of a
// fresh process; all searches of one input share one ticking-clock budget.
#include <cstdint>
#include <cstring>

#include "fuzz/fresh_state.h"
#include "fuzz/ticking_clock.h"
#include "usi/loop.h"
#include "usi/reader.h"

namespace {

constexpr uint64_t kBudget = 5000;  // progress checks for all searches of one input

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    saveFreshState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    restoreFreshState();
    startTickingClock(kBudget);
    const char* text = reinterpret_cast<const char*>(data);
    size_t p = 0;
    while (p < size) {
        size_t n = 0;
        while (p + n < size && n < kMaxLineLength && text[p + n] != '\n') n++;
        const size_t next = p + n + (p + n < size && text[p + n] == '\n' ? 1 : 0);
        const void* nul = std::memchr(text + p, '\0', n);
        if (!queueLine(text + p, nul ? size_t(static_cast<const char*>(nul) - (text + p)) : n)) break;
        p = next;
    }
    queueEnd();
    runCommandLoops();
    return 0;
}
