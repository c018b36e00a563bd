// Fuzz target: one position command line, with or without a move list,
// applied to the empty board the engine starts with. Whatever the line, every
// square must hold a kind and an owner the engine knows, a square must be
// empty exactly when it has no owner, and no hand count may be negative.
#include <cstdint>
#include <cstring>
#include <string>

#include "position/board.h"
#include "usi/position_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A line as the reader delivers it: up to the first newline or NUL byte,
    // at most 9999 characters.
    size_t n = 0;
    while (n < size && n < 9999 && data[n] != '\n' && data[n] != '\0') n++;
    const std::string line(reinterpret_cast<const char*>(data), n);

    for (int sq = 0; sq < kSquares; sq++) {
        board[sq] = EMPTY;
        color[sq] = kNoSide;
    }
    std::memset(Captured, 0, sizeof Captured);
    const int turn = positionCommand(line.c_str());

    bool ok = turn == 16 || turn == 32;
    for (int sq = 0; sq < kSquares; sq++) {
        ok = ok && board[sq] >= EMPTY && board[sq] < KIND_NB && color[sq] >= 0 && color[sq] <= kNoSide;
        ok = ok && (board[sq] == EMPTY) == (color[sq] == kNoSide);
    }
    for (const auto& side : Captured)
        for (int16_t count : side) ok = ok && count >= 0;
    if (!ok) __builtin_trap();
    return 0;
}
