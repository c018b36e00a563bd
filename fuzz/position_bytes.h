// The byte form of a solve request read by the solve fuzz target: options,
// both hands and every square, so that any byte string is some request
// (any board, any hands, kings missing or many).
//
//   byte 0       options, see the k* bits below
//   bytes 1..7   hands as nibbles, low nibble first: side 0 kinds 1..7,
//                then side 1 kinds 1..7
//   bytes 8..88  squares 0..80: low 4 bits the kind (0 or 15 = empty), bit 4
//                the owner
//
// Missing bytes count as 0.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kRequestBytes = 89;

constexpr uint8_t kTurned = 0x01;       // the position is turned: moves print in white's coordinates
constexpr uint8_t kYoTsume = 0x02;      // Do_YoTsume_Search on
constexpr uint8_t kPlainGo = 0x04;      // a plain go instead of go mate
constexpr int kTimeShift = 3;           // bits 3-4: go mate time, 0 = infinite
constexpr int kBudgetShift = 5;         // bits 5-7: node budget, see requestBudget

// Writes board, color and Captured from the bytes; returns the options byte.
uint8_t decodeRequest(const uint8_t* data, size_t size);
// The bytes of the current board, color and Captured with the given options.
void encodeRequest(uint8_t options, uint8_t out[kRequestBytes]);

// Progress checks (about one per node) after which the search is stopped.
inline uint32_t requestBudget(uint8_t options) { return 100u << ((options >> kBudgetShift) & 7); }
// Milliseconds of the go mate time field (0 = infinite).
inline uint32_t requestTime(uint8_t options) {
    constexpr uint32_t times[4] = {0, 20, 200, 2000};
    return times[(options >> kTimeShift) & 3];
}
