// The position command: the start position or an SFEN, optionally followed by
// moves, written into board, color and Captured. When white is to move the
// position is stored turned (rotated and colours swapped) so that the side to
// move is always side 0.
#pragma once

#include <cstddef>
#include <cstdint>

// The side to move of a position as the position command reads it.
enum TurnCode : int16_t { kBlackToMove = 16, kWhiteToMove = 32 };

// Sets up the position of a "position ..." line; returns the side to move.
int positionCommand(const char* line);

void setStartPosition();
void clearHands();
// Read board and hands from character 14 on, unturned or turned.
void parseSfenBlack(const char* line);
void parseSfenWhite(const char* line);
// Applies the moves after " moves " on the unturned board; returns the final side to move.
int applyMoveList(const char* line, size_t length, int mover);
// Applies one move of text (length characters available); returns the
// characters consumed, 0 to stop the move list.
int applyMoveText(const char* text, size_t length, int mover);
// Rotates the position by 180 degrees and swaps colours and hands.
void turnPosition();
