// The go commands: one mate search on the current position, optionally the
// alternative-solution passes, and exactly one result line.
#pragma once

#include <cstdint>

extern uint8_t isInfinite;       // 1 when the search has no time limit
extern int64_t tsumeLimitTime;   // time limit in ms read from the go mate line

#include "solver/solve.h"

void goCommand(const char* line);
// Answers the go mate line; returns what the solve found.
Solved goMateCommand(const char* line);
// Reads "infinite" or the time after " mate " into isInfinite and tsumeLimitTime.
void parseGoMate(const char* line);
