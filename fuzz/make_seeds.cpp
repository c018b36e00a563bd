// Writes the seed corpora of the fuzz targets from problem files (TSV: id,
// sfen, expected plies, solution, ...; a header line first):
//   OUT/position/ID  the position command, with the solution as its move list
//   OUT/solve/ID     the position in the byte form of position_bytes.h
//   OUT/usi/ID       a GUI's dialogue on the problem, from usi to quit, the
//                    position given after the first two moves of a known
//                    solution where there is one
// Usage: fuzz_seeds OUT FILE.tsv...
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fuzz/position_bytes.h"
#include "usi/position_command.h"

namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

bool writeFile(const std::string& path, const void* bytes, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT FILE.tsv...\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    for (const char* dir : {"", "/position", "/solve", "/usi"}) mkdir((out + dir).c_str(), 0777);
    int written = 0;
    for (int a = 2; a < argc; a++) {
        std::ifstream in(argv[a]);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[a]);
            return 1;
        }
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            const std::vector<std::string> f = fields(line);
            if (f.size() < 2 || f[0].empty()) continue;
            std::string command = "position sfen " + f[1];
            const int turn = positionCommand(command.c_str());
            // Vary the options over the seeds: a quarter with the
            // alternative-solution passes, an eighth as a plain go, all with
            // the second smallest node budget so that the seeds run quickly.
            uint8_t options = uint8_t(1 << kBudgetShift);
            if (turn == kWhiteToMove) options |= kTurned;
            if (written % 4 == 3) options |= kYoTsume;
            if (written % 8 == 5) options |= kPlainGo;
            uint8_t request[kRequestBytes];
            encodeRequest(options, request);

            const std::string solution = f.size() > 3 ? f[3] : "";
            std::string dialogue = "usi\nsetoption name USI_Hash value 1\n";
            if (options & kYoTsume) dialogue += "setoption name Do_YoTsume_Search value true\n";
            dialogue += "isready\nusinewgame\n" + command;
            const size_t second = solution.find(' ', solution.find(' ') + 1);
            if (second != std::string::npos && second + 1 < solution.size())
                dialogue += " moves " + solution.substr(0, second);
            dialogue += options & kPlainGo ? "\ngo\n" : "\ngo mate 1000\n";
            dialogue += "stop\ngameover\nquit\n";

            if (!solution.empty()) command += " moves " + solution;
            if (!writeFile(out + "/position/" + f[0], command.data(), command.size()) ||
                !writeFile(out + "/solve/" + f[0], request, sizeof request) ||
                !writeFile(out + "/usi/" + f[0], dialogue.data(), dialogue.size())) {
                std::fprintf(stderr, "cannot write the seeds of %s\n", f[0].c_str());
                return 1;
            }
            written++;
        }
    }
    std::printf("%d seeds for each target in %s\n", written, out.c_str());
    return 0;
}
