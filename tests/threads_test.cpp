// Searches on several threads, driven through the engine program as a GUI
// drives it: the answers are those of one thread, and a stop at any moment
// ends every thread's search with an answer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

struct Problem {
    const char* id;
    const char* sfen;
    size_t plies;  // 0: no mate
};

// Mates whose length is proved within a second on one thread, and a
// position without a mate (from the bench list). In gm7-013 the silver
// dropped on 6i counts: once captured it is needed for the mate. Threads
// that found the mates after its capture in the table, proved with the
// silver, once took them for proofs of its futility and answered 3 or 5.
const Problem kProblems[] = {
    {"gm9-089", "l+Rp3k1l/2gs2g2/p2p1p3/1pGnp1NPp/6S2/1B2P1B1P/PPN1+RPK2/9/L7L b G2SN5P 167", 9},
    {"hm-003", "4k4/9/PPPPPPPPP/9/9/9/9/9/9 b B4L2rb4g4s4n9p 1", 11},
    {"zukou-092", "6kp1/8n/5R1L1/4+b2sB/6N2/9/6L2/9/9 b r4g3s2n2l17p 1", 13},
    {"zukou-018", "7n1/5+B+P1r/7k1/7+p1/6P2/7N1/7N1/8B/9 b N2Pr4g4s4l13p 1", 23},
    {"zukou-022", "3g1+P1g1/3S2Ps1/2PpPkL2/4L4/4p2G1/4S4/1B1N1N3/1NN6/B6+r1 b Lrgsl12p 1", 51},
    {"gm7-013", "ln1r3n1/4g4/p1p1p1sk1/1p1p5/P4N1G1/2PS5/1PNPPP2+l/3Gb1G2/LKb2r+p2 w 2S2Pl4p 94", 7},
    {"nmv-006", "9/9/8l/5p3/3Sg1n1+R/6p+s1/6NGR/4+B1l1p/6k1+b b S2Pgs2n2l13p 1", 0},
};

void startGame(EngineProcess& e, int threads) {
    e.sendLine("usi");
    e.readUntil("usiok");
    e.sendLine("setoption name USI_Hash value 64");
    e.sendLine("setoption name Threads value " + std::to_string(threads));
    e.sendLine("isready");
    e.readUntil("readyok", 10000);
    e.sendLine("usinewgame");
}

// The moves of a result line, or 0 for "checkmate nomate" (-1 for anything else).
long plies(const std::string& line) {
    if (line == "checkmate nomate") return 0;
    if (line.rfind("checkmate ", 0) != 0 || line == "checkmate timeout") return -1;
    long n = 0;
    for (char c : line) n += c == ' ';
    return n;
}

// Whether the info lines before the result said the length was proved.
bool lengthProved(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        if (l.find("length proved") != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Threads, AnswersDoNotDependOnTheThreadCount) {
    for (int threads : {1, 4, 8}) {
        EngineProcess e;
        startGame(e, threads);
        for (const Problem& p : kProblems) {
            e.sendLine(std::string("position sfen ") + p.sfen);
            e.sendLine("go mate 60000");
            const std::vector<std::string> lines = e.readUntil("checkmate", 120000);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(plies(lines.back()), long(p.plies)) << p.id << " on " << threads << " threads: " << lines.back();
            if (p.plies > 0) {
                EXPECT_TRUE(lengthProved(lines)) << p.id << " on " << threads << " threads";
            }
        }
    }
}

// Eight threads, stopped at random moments: every search ends at once with
// an answer, never one shorter than the truth, and the engine goes on
// answering right afterwards.
TEST(Threads, StopAtRandomMomentsEndsEverySearch) {
    EngineProcess e;
    startGame(e, 8);
    std::mt19937 random(20270104);
    for (int round = 0; round < 3; round++) {
        for (const Problem& p : kProblems) {
            e.sendLine(std::string("position sfen ") + p.sfen);
            e.sendLine("go mate infinite");
            std::vector<std::string> lines = e.readFor(int(random() % 300));
            // A stop after the answer is taken by the command loop and does nothing.
            e.sendLine("stop");
            const auto answered = [&] { return !lines.empty() && lines.back().rfind("checkmate", 0) == 0; };
            if (!answered()) {
                const std::vector<std::string> rest = e.readUntil("checkmate", 10000);
                lines.insert(lines.end(), rest.begin(), rest.end());
            }
            ASSERT_FALSE(lines.empty()) << p.id << ": no answer after stop";
            const std::string& result = lines.back();
            ASSERT_EQ(result.rfind("checkmate", 0), 0u) << p.id << ": " << result;
            const long n = plies(result);
            if (n > 0) {
                EXPECT_EQ(n % 2, 1) << p.id << ": " << result;
                EXPECT_GE(size_t(n), p.plies) << p.id << ": a mate shorter than the truth";
                if (lengthProved(lines)) {
                    EXPECT_EQ(size_t(n), p.plies) << p.id;
                }
            } else if (n == 0) {
                EXPECT_EQ(p.plies, 0u) << p.id << ": no mate answered to a mate";
            }
        }
    }
    // After all the stops the table still gives the right answers.
    for (const Problem& p : kProblems) {
        e.sendLine(std::string("position sfen ") + p.sfen);
        e.sendLine("go mate 60000");
        const std::vector<std::string> lines = e.readUntil("checkmate", 120000);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(plies(lines.back()), long(p.plies)) << p.id << ": " << lines.back();
    }
    e.sendLine("quit");
    EXPECT_EQ(e.waitExit(5000), 0);
}
