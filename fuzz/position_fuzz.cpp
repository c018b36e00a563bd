// Fuzz target: one position command line, with or without a move list,
// applied to the position the engine starts with. Whatever the line, every
// square must hold a kind and an owner the engine knows, a square must be
// empty exactly when it has no owner, and no hand count may be negative.
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "fuzz/fresh_state.h"
#include "position/board.h"
#include "usi/position_command.h"
#include "usi/reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    saveFreshState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A line as the reader delivers it: up to the first newline or NUL byte,
    // at most kMaxLineLength characters.
    size_t n = 0;
    while (n < size && n < kMaxLineLength && data[n] != '\n' && data[n] != '\0') n++;
    const std::string line(reinterpret_cast<const char*>(data), n);

    restoreFreshState();
    const int turn = positionCommand(line.c_str());

    check(turn == 16 || turn == 32, "the side to move is neither black nor white");
    for (int sq = 0; sq < kSquares; sq++) {
        check(board[sq] >= EMPTY && board[sq] < KIND_NB && color[sq] >= 0 && color[sq] <= kNoSide,
              "a square holds an unknown kind or owner");
        check((board[sq] == EMPTY) == (color[sq] == kNoSide), "a square is empty with an owner, or owned and empty");
    }
    for (const auto& side : Captured)
        for (int16_t count : side) check(count >= 0, "a hand count is negative");
    return 0;
}
