#include "usi/reader.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>

#include "solver/state.h"

pthread_mutex_t queueMutex;
uint8_t isStopReceived;

namespace {

std::deque<std::string> commandQueue;    // lines not yet taken, oldest first
std::atomic<size_t> queuedCount{0};      // the queue's size, readable without the lock

constexpr useconds_t kIdlePause = 100000;  // 100 ms between looks at an empty queue

inline bool startsWith(const char* line, const char* keyword) {
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

}  // namespace

void* readerThread(void*) {
    static char buffer[10000];  // one line: at most 9999 characters and the terminator
    for (;;) {
        // End of input or a read error ends the engine as quit does.
        if (!std::fgets(buffer, sizeof buffer, stdin)) _exit(0);
        size_t n = std::strlen(buffer);
        if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
        // Ends at once, also during a search; the search's memory is left to the process end.
        if (startsWith(buffer, "quit")) _exit(0);
        pthread_mutex_lock(&queueMutex);
        if (startsWith(buffer, "stop")) {
            isStopReceived = 1;
            isStopReceivedVandrel.store(1, std::memory_order_relaxed);
        }
        if (startsWith(buffer, "gameover")) isStopReceived = 1;
        commandQueue.emplace_back(buffer, n);
        queuedCount.store(commandQueue.size());
        pthread_mutex_unlock(&queueMutex);
    }
}

std::string popCommand() {
    while (queuedCount.load() == 0) usleep(kIdlePause);
    pthread_mutex_lock(&queueMutex);
    std::string line = std::move(commandQueue.front());
    commandQueue.pop_front();
    queuedCount.store(commandQueue.size());
    pthread_mutex_unlock(&queueMutex);
    return line;
}
