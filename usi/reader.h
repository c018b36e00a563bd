// The input reader thread and the command queue it fills.
//
// The reader acts at once on the lines that must reach a running search or
// end the process (quit, stop, gameover) and queues every line but quit for
// the command loops of the main thread.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

extern pthread_mutex_t queueMutex;  // guards the queue and the setting of the stop flags
extern uint8_t isStopReceived;      // set by stop and gameover, cleared by the loops; read by nobody

// Body of the reader thread: reads standard input until quit or its end, then ends the process.
void* readerThread(void*);
// Blocks until a line is queued and returns the oldest one (main thread only).
std::string popCommand();
