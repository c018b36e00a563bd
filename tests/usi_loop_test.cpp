// The command loops and the reader thread, driven through pipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"
#include "search/threads.h"

namespace {

// The Threads default is 4, or the cores the test may use when fewer.
const std::vector<std::string> kIdentification = {
    "id name Karvelo-" KARVELO_ABI " 1.0",
    "id author Ilwen Vandrel",
    "option name Do_YoTsume_Search type check default false",
    "option name YoTsume_Second type spin default 30 min 1 max 3600",
    "option name Threads type spin default " + std::to_string(defaultThreadCount()) + " min 1 max 64",
    "usiok",
};

const char* kSorryPonder =
    "info string Sorry, Karvelo supports only TsumeShogi.  Karvelo\u306f\u6307\u3057\u5c06\u68cb\u306e\u5148\u8aad\u307f\u306f\u975e\u5bfe\u5fdc\u3067\u3059\u3002";

// Sends the lines, then "isready" as a marker (only answered in the setup
// loop), and returns what came before the marker's answer.
std::vector<std::string> answersBefore(EngineProcess& e, const std::string& text, const char* marker = "isready") {
    e.send(text);
    e.sendLine(marker);
    std::vector<std::string> lines = e.readUntil("readyok");
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) lines.pop_back();
    return lines;
}

}  // namespace

TEST(UsiLoop, HandshakeIsExact) {
    EngineProcess e;
    e.send("usi\n");
    std::string raw;
    for (size_t i = 0; i < kIdentification.size(); i++) {
        std::string line;
        ASSERT_TRUE(e.readLine(line));
        raw += line + "\n";
    }
    std::string expected;
    for (const auto& l : kIdentification) expected += l + "\n";
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(answersBefore(e, "\n"), kIdentification) << "the empty line is a beginning of usi";
}

TEST(UsiLoop, SetupLoopMatchingRules) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"u\n", kIdentification},
        {"us\n", kIdentification},
        {"usi\r\n", {}},             // a carriage return stays part of the line
        {"usix\n", {}},              // longer than the keyword
        {"go mate 1000\n", {}},      // go is ignored in the setup loop
        {"position startpos\n", {}},
        {"stop\n", {}},              // no bestmove when idle
        {"isready\r\n", {}},
        {"setoption\n", {}},
        {"setoption name USI_Hash value 64\n", {}},
    };
    EngineProcess e;
    for (const auto& c : cases) EXPECT_EQ(answersBefore(e, c.text), c.expected) << c.text;
}

TEST(UsiLoop, LinesOfOneWriteArriveInOrder) {
    EngineProcess e;
    e.send("usi\nisready\nus\n");
    std::vector<std::string> expected = kIdentification;
    expected.push_back("readyok");
    expected.insert(expected.end(), kIdentification.begin(), kIdentification.end());
    std::vector<std::string> lines = e.readUntil("usiok");
    for (const auto& l : e.readUntil("usiok")) lines.push_back(l);
    EXPECT_EQ(lines, expected);
}

TEST(UsiLoop, GameLoopAnswersAndOptions) {
    EngineProcess e;
    e.sendLine("usinewgame");
    e.sendLine("isready");       // not answered in the game loop
    e.sendLine("usi");
    e.sendLine("usinewgame");    // a second one is ignored
    e.sendLine("go ponder");
    e.sendLine("ponderhit");
    e.sendLine("stop");
    e.sendLine("setoption name Do_YoTsume_Search value true");
    e.sendLine("setoption name Do_YoTsume_Search value true ");
    e.sendLine("setoption name YoTsume_Second value 45");
    e.sendLine("setoption name YoTsume_Second value abc");
    e.sendLine("setoption name USI_Ponder value true");
    e.sendLine("gameover");
    const std::vector<std::string> lines = answersBefore(e, "\n");
    const std::vector<std::string> expected = {
        kSorryPonder,
        "info string Sorry, Karvelo supports only TsumeShogi.  Karvelo\u306f\u6307\u3057\u5c06\u68cb\u306e\u4e88\u60f3\u624b\u306f\u975e\u5bfe\u5fdc\u3067\u3059\u3002",
        "info string doYoTsume=true",
        "info string doYoTsume=false",
        "info string YoTsume_Sec=45",
        "info string YoTsume_Sec=0",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(expected.size())), expected);
    // After gameover the empty line is answered by the setup loop again.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(expected.size()), lines.end()), kIdentification);
}

TEST(UsiLoop, LongLinesAreSplitAt9999Characters) {
    EngineProcess e;
    // 9999 characters, then "isready" arrives as a line of its own.
    EXPECT_EQ(answersBefore(e, std::string(9999, 'x') + "isready\n", "usix"), std::vector<std::string>{});
    // A 12000-character line: its second part (2001 characters) begins with quit.
    e.send(std::string(9999, 'x') + "quit" + std::string(1997, 'y') + "\n");
    EXPECT_EQ(e.waitExit(), 0);
}

TEST(UsiLoop, QuitEndsWithStatusZero) {
    for (const char* quit : {"quit", "quitx", "quit now"}) {
        EngineProcess e;
        e.sendLine("usinewgame");
        e.sendLine(quit);
        EXPECT_EQ(e.waitExit(), 0) << quit;
        std::string line;
        EXPECT_FALSE(e.readLine(line, 200)) << "nothing is printed on " << quit;
    }
}

// Every line before the end of input is carried out and answered, as if a
// quit came after the last line; then the engine exits with status 0. The
// first case is the piped form: printf '...' | karvelo.
TEST(UsiLoop, EndOfInputFinishesTheWorkFirst) {
    std::vector<std::string> handshake = kIdentification;
    handshake.push_back("readyok");
    struct Case {
        const char* input;
        std::vector<std::string> first;  // the first lines of the output
        const char* last;                // the last line, or nullptr for no output at all
    } cases[] = {
        {"usi\nisready\nusinewgame\nposition sfen 4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1\ngo mate 10000\n",
         handshake, "checkmate G*5b"},
        {"usi", kIdentification, "usiok"},  // a last line without its newline still counts
        {"usinewgame\nposition sfen 4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1\ngo\ngameover\nisready\n", {},
         "readyok"},
        {"", {}, nullptr},
    };
    for (const auto& c : cases) {
        EngineProcess e;
        e.send(c.input);
        e.closeInput();
        std::vector<std::string> lines;
        for (std::string line; e.readLine(line, 20000);) lines.push_back(line);
        EXPECT_EQ(e.waitExit(), 0) << c.input;
        if (!c.last) {
            EXPECT_TRUE(lines.empty()) << c.input;
            continue;
        }
        ASSERT_GE(lines.size(), c.first.size()) << c.input;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(c.first.size())), c.first) << c.input;
        EXPECT_EQ(lines.back(), c.last) << c.input;
    }
}
