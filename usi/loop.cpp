/*
 * Takes queued command lines on the main thread and answers them in two nested loops: a setup loop
 * for identification, readiness and options, and a game loop, entered by usinewgame, for positions
 * and searches. Both draw on popCommand, whose null result ends the game loop and, through its
 * false return, the setup loop too. Option values go into globals; a new thread count takes effect
 * only at the next isready or usinewgame. usiMain starts the reader thread first, since it fills
 * the queue the loops wait on.
 */
#include "usi/loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/output.h"
#include "search/monitor.h"
#include "search/threads.h"
#include "search/tt.h"
#include "usi/go.h"
#include "usi/position_command.h"
#include "usi/reader.h"

#ifndef KARVELO_ABI
#define KARVELO_ABI "x86"
#endif

bool doYoTsume = false;
int32_t yoTsumeSecond = 30;
uint64_t hashSlots = 0;
int32_t threadsOption = 0;
int16_t turnCode = kBlackToMove;
bool positionReceived = false;

namespace {

constexpr const char* kSorryPonder =
    "info string Sorry, Karvelo supports only TsumeShogi.  Karvelo\u306f\u6307\u3057\u5c06\u68cb\u306e\u5148\u8aad\u307f\u306f\u975e\u5bfe\u5fdc\u3067\u3059\u3002";
constexpr const char* kSorryPonderhit =
    "info string Sorry, Karvelo supports only TsumeShogi.  Karvelo\u306f\u6307\u3057\u5c06\u68cb\u306e\u4e88\u60f3\u624b\u306f\u975e\u5bfe\u5fdc\u3067\u3059\u3002";

constexpr const char* kYoTsumeOption = "setoption name Do_YoTsume_Search value ";
constexpr const char* kThreadsOption = "setoption name Threads value ";
constexpr const char* kYoTsumeSecondOption = "setoption name YoTsume_Second value ";

void printIdentification() {
    printLine("id name Karvelo-" KARVELO_ABI " 1.0");
    printLine("id author Ilwen Vandrel");
    printLine("option name Do_YoTsume_Search type check default false");
    printLine("option name YoTsume_Second type spin default 30 min 1 max 3600");
    lineStart();
    lineAppendf("option name Threads type spin default %d min 1 max %d", defaultThreadCount(), kMaxThreads);
    lineEnd();
    printLine("usiok");
}

// queueLine raises the request as soon as stop arrives, while the line itself waits in the queue.
// By the time gameLoop pops that line the search before it has returned, so the request is taken
// back and cannot linger into a later search.
void clearStopFlags() {
    stopRequest.store(0, std::memory_order_relaxed);
}

// The two options both loops take. Returns true if the line was one of them.
bool setAlternativeOption(const char* line, bool echo) {
    if (keywordMatch(line, kYoTsumeOption)) {
        // Only the exact text "true" switches the passes on; "True" or a trailing blank switches
        // them off.
        doYoTsume = std::strcmp(line + std::strlen(kYoTsumeOption), "true") == 0;
        if (echo) {
            lineStart();
            lineAppendf("info string doYoTsume=%s", doYoTsume ? "true" : "false");
            lineEnd();
        }
        return true;
    }
    if (keywordMatch(line, kYoTsumeSecondOption)) {
        yoTsumeSecond = int32_t(leadingInteger(line + std::strlen(kYoTsumeSecondOption)));
        if (echo) {
            lineStart();
            lineAppendf("info string YoTsume_Sec=%d", yoTsumeSecond);
            lineEnd();
        }
        return true;
    }
    return false;
}

void setupOption(const char* line) {
    constexpr const char* kHash = "setoption name USI_Hash value ";
    if (keywordMatch(line, kHash)) {
        hashSlots = slotsForMegabytes(leadingInteger(line + std::strlen(kHash)));
    } else if (keywordMatch(line, kThreadsOption)) {
        const int64_t n = leadingInteger(line + std::strlen(kThreadsOption));
        // The bounds are applied before narrowing to 32 bits, so 5000000000 becomes kMaxThreads
        // instead of wrapping; text without a number reads as 0 and becomes 1.
        threadsOption = int32_t(n < 1 ? 1 : n > kMaxThreads ? kMaxThreads : n);
    } else {
        setAlternativeOption(line, false);
    }
}

// Returns false when the input has ended.
bool gameLoop() {
    for (;;) {
        const char* line = popCommand();
        if (!line) return false;
        if (keywordMatch(line, "position")) {
            turnCode = int16_t(positionCommand(line));
            positionReceived = true;
        } else if (keywordMatch(line, "go") && !keywordMatch(line, "go ponder") && !keywordMatch(line, "go mate")) {
            goCommand(line);
        } else if (keywordMatch(line, "go ponder")) {
            printLine(kSorryPonder);
        } else if (keywordMatch(line, "go mate")) {
            goMateCommand(line);
        } else if (keywordMatch(line, "stop")) {
            clearStopFlags();
        } else if (keywordMatch(line, "ponderhit")) {
            printLine(kSorryPonderhit);
        } else if (keywordMatch(line, "gameover")) {
            return true;
        } else if (keywordMatch(line, "setoption")) {
            // During a game only the two alternative-solution options are taken; USI_Hash and
            // Threads are passed over until gameover leads back to the setup loop.
            setAlternativeOption(line, true);
        }
    }
}

}  // namespace

void runCommandLoops() {
    for (;;) {
        const char* line = popCommand();
        if (!line) return;
        if (lineLengthMatch(line, "usi")) {
            printIdentification();
        } else if (lineLengthMatch(line, "isready")) {
            setThreadCount(threadsOption);
            printLine("readyok");
        } else if (keywordMatch(line, "setoption")) {
            setupOption(line);
        } else if (lineLengthMatch(line, "usinewgame")) {
            setThreadCount(threadsOption);
            clearStopFlags();
            // popCommand reports the end of input once and then waits for new lines, so a false
            // result has to end this loop as well; another pop would block.
            if (!gameLoop()) return;
        }
    }
}

// A line longer than the keyword fails: "usinewgame" has 10 characters against the 3 of "usi" and
// so gets past that first test, while "us" is answered as "usi".
bool lineLengthMatch(const char* line, const char* keyword) {
    const size_t n = std::strlen(line);
    return n <= std::strlen(keyword) && std::strncmp(line, keyword, n) == 0;
}

bool keywordMatch(const char* line, const char* keyword) {
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

int64_t leadingInteger(const char* text) { return std::strtoll(text, nullptr, 10); }

int usiMain() {
    // Without buffering, each answer reaches a program reading through a pipe with no flush
    // needed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    threadsOption = defaultThreadCount();
    pthread_t reader;
    if (pthread_create(&reader, nullptr, readerThread, nullptr) != 0) {
        printLine("Failed to begin thread");
        return -1;
    }
    runCommandLoops();
    pthread_join(reader, nullptr);  // the loops end only after the reader has met the end of input
    return 0;
}
