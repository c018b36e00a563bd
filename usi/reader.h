// The input reader thread and the command queue it fills.
//
// Every line reaches the queue through queueLine, which acts at once on the
// line that must reach a running search (stop); the reader thread
// ends the process on quit and marks the end of the queue when its input
// ends. The command loops take the lines with popCommand, which reports the
// end once every line queued before it has been taken. A driver without the
// reader thread (a test, a fuzz target) feeds the loops with queueLine and
// queueEnd in the same way.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// The longest line delivered: a longer input line arrives in parts of this size.
constexpr size_t kMaxLineLength = 9999;

extern pthread_mutex_t queueMutex;  // guards the queue

// Body of the reader thread: queues standard input line by line, ends the
// process on quit, and marks the end of the queue at the end of input or on a
// read error.
void* readerThread(void*);
// Takes one line, without its newline (text beyond kMaxLineLength is cut).
// Returns false for a line that begins with quit, which is not queued: the
// caller ends. Otherwise stop raises the stop request, and the line is
// queued; it is never dropped.
bool queueLine(const char* text, size_t length);
// Marks the end of input, after the last queued line.
void queueEnd();
// Main thread only. Waits for the oldest queued line and returns its text,
// valid until the next call; returns nullptr once the input has ended and
// every line has been taken. The end is reported once: the queue can then be
// filled again.
const char* popCommand();
