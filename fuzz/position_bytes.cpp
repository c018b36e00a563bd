/*
 * Translates between request bytes and the globals board, color and Captured. Decoding accepts
 * input of any length and content; encoding writes a single form, with 0 for an empty square. A
 * position survives the round trip if its hands hold only the seven stored kinds, at most 15 of
 * each.
 */
#include "fuzz/position_bytes.h"

#include "position/board.h"

namespace {

constexpr int kHandStart = 1, kBoardStart = 8;
constexpr uint8_t kOwnerBit = 0x10, kEmptyKind = 15;

inline uint8_t byteAt(const uint8_t* data, size_t size, size_t i) { return i < size ? data[i] : 0; }

}  // namespace

uint8_t decodeRequest(const uint8_t* data, size_t size) {
    for (int s = 0; s < 2; s++)
        for (int k = 0; k < KIND_NB; k++) Captured[s][k] = 0;
    // For example, i = 9 reads the high nibble of byte 5 into Captured[1][PAWN + 2].
    for (int i = 0; i < 14; i++) {
        const uint8_t b = byteAt(data, size, kHandStart + i / 2);
        Captured[i / 7][PAWN + i % 7] = int16_t(i % 2 == 0 ? b & 15 : b >> 4);
    }
    for (int sq = 0; sq < kSquares; sq++) {
        const uint8_t b = byteAt(data, size, kBoardStart + sq);
        const int kind = b & 15;
        // The owner bit is ignored here, so an empty square never gets an owner.
        if (kind == EMPTY || kind == kEmptyKind) {
            board[sq] = EMPTY;
            color[sq] = kNoSide;
        } else {
            board[sq] = int16_t(kind);
            color[sq] = b & kOwnerBit ? 1 : 0;
        }
    }
    return byteAt(data, size, 0);
}

void encodeRequest(uint8_t options, uint8_t out[kRequestBytes]) {
    out[0] = options;
    for (int i = 0; i < 7; i++) {
        // A count of 18 is stored as 15; unclamped, its bit 4 would spill into the neighbouring
        // nibble.
        auto nibble = [](int n) { return uint8_t(n < 0 ? 0 : n > 15 ? 15 : n); };
        out[kHandStart + i] = uint8_t(nibble(Captured[(2 * i) / 7][PAWN + (2 * i) % 7]) |
                                      nibble(Captured[(2 * i + 1) / 7][PAWN + (2 * i + 1) % 7]) << 4);
    }
    for (int sq = 0; sq < kSquares; sq++) {
        out[kBoardStart + sq] = board[sq] == EMPTY ? 0 : uint8_t(board[sq] | (color[sq] == 1 ? kOwnerBit : 0));
    }
}
