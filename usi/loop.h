// The engine's main loop: start-up, the setup loop and the game loop.
#pragma once

#include <cstdint>

// Loop state, kept for the whole process (it survives gameover and usinewgame).
extern bool doYoTsume;          // Do_YoTsume_Search: run the alternative-solution passes
extern int32_t yoTsumeSecond;   // YoTsume_Second: time budget of those passes in seconds
extern uint64_t hashSlots;      // slots of each table array that USI_Hash asks for
extern int32_t threadsOption;   // Threads: search threads in all, made at the next isready (0 before usiMain: one)
extern int16_t turnCode;        // side to move of the current position, a TurnCode
extern bool positionReceived;   // a position command has been taken since start-up

// Line-length match: the line is a beginning of the keyword (the empty line included).
bool lineLengthMatch(const char* line, const char* keyword);
// Keyword-length match: the line begins with the keyword.
bool keywordMatch(const char* line, const char* keyword);
// The decimal integer at the start of text (leading blanks and a sign allowed), 0 if none.
int64_t leadingInteger(const char* text);

// The setup loop, and the game loops it enters, until the input has ended.
void runCommandLoops();
// The whole life of the engine on the main thread: starts the reader thread
// and runs the command loops. Returns 0 at the end of input (quit ends the
// process from the reader thread), -1 if the reader thread cannot be started.
int usiMain();
