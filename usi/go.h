// The go commands: one mate search on the current position, optionally the
// alternative-solution passes, and exactly one result line.
#pragma once

#include <cstdint>

extern uint8_t isTsumeThink;     // 1 from the start of a go command until its result line
extern uint8_t isInfinite;       // 1 when the search has no time limit
extern int64_t tsumeLimitTime;   // time limit in ms read from the go mate line

void goCommand(const char* line);
void goMateCommand(const char* line);
// Reads "infinite" or the time after " mate " into isInfinite and tsumeLimitTime.
void parseGoMate(const char* line);
