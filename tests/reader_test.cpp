// The command queue driven without the reader thread, as a fuzz driver or a
// test feeds the command loops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture_stdout.h"
#include "search/monitor.h"
#include "usi/loop.h"
#include "usi/reader.h"

namespace {

// Passes the length explicitly, so a NUL inside the line reaches queueLine.
bool queue(const std::string& line) { return queueLine(line.data(), line.size()); }

}  // namespace

TEST(CommandQueue, KeepsOrderRaisesTheStopRequestAndReportsTheEndOnce) {
    stopRequest.store(0);
    // Any line that begins with quit is refused: it is not queued, as the first pop below gives
    // gameover, and it leaves stopRequest at 0.
    for (const char* quit : {"quit", "quitx", "quit now"}) EXPECT_FALSE(queue(quit)) << quit;

    EXPECT_TRUE(queue("gameover"));
    EXPECT_EQ(stopRequest.load(), 0) << "gameover does not stop a search";
    // The prefix stop is enough to raise the request, and the line is still queued.
    EXPECT_TRUE(queue("stopped"));
    EXPECT_EQ(stopRequest.load(), 1);
    // Longer than the queue keeps: the pop below gives its first kMaxLineLength characters.
    EXPECT_TRUE(queue(std::string(12000, 'x')));
    // The length 4 keeps the NUL and the i in the string; popped as a C string it reads "us".
    EXPECT_TRUE(queue(std::string("us\0i", 4)));
    queueEnd();

    EXPECT_STREQ(popCommand(), "gameover");
    EXPECT_STREQ(popCommand(), "stopped");
    EXPECT_EQ(std::strlen(popCommand()), kMaxLineLength);
    EXPECT_STREQ(popCommand(), "us");
    EXPECT_EQ(popCommand(), nullptr);

    // After the end the queue takes lines again.
    EXPECT_TRUE(queue("isready"));
    queueEnd();
    EXPECT_STREQ(popCommand(), "isready");
    EXPECT_EQ(popCommand(), nullptr);
    // The request is global and still 1 from "stopped", so it is cleared for later tests.
    stopRequest.store(0);
}

TEST(CommandQueue, CommandLoopsReturnAtTheEnd) {
    for (const char* line : {"usinewgame", "isready", "gameover", "isready", "usinewgame", "ponderhit"}) queue(line);
    // Queued before the loops run, as no reader thread will supply an end later.
    queueEnd();
    const std::string out = captureStdout(runCommandLoops);
    EXPECT_EQ(out,
              "readyok\n"
              "info string Sorry, Karvelo supports only TsumeShogi.  "
              "Karvelo\u306f\u6307\u3057\u5c06\u68cb\u306e\u4e88\u60f3\u624b\u306f\u975e\u5bfe\u5fdc\u3067\u3059\u3002\n");
}
