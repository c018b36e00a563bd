// Whole-line output on the unbuffered standard output.
//
// Only the main thread prints. A line is assembled in one buffer and written
// with a single call, so the interface never sees half a line.
#pragma once

#include <cstddef>

// When true, lines are assembled but not written: the bench command mutes
// the search's information lines this way.
extern bool linesMuted;

// Starts a new line, dropping anything not yet written.
void lineStart();
// Appends text (or printf-formatted text) to the line; text beyond the
// buffer's capacity is dropped.
void lineAppend(const char* text);
void lineAppendBytes(const char* bytes, size_t len);
void lineAppendf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends the newline and writes the line.
void lineEnd();
// Writes one complete line of text.
void printLine(const char* text);
