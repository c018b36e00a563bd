#include "usi/reader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/monitor.h"

pthread_mutex_t queueMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t queueFilled = PTHREAD_COND_INITIALIZER;

namespace {

// One queued line: the record, then its text and a terminator in the same
// block of memory. Lines form a list from the oldest to the newest.
struct QueuedLine {
    QueuedLine* next;
    size_t length;
};

// Guarded by queueMutex; queueFilled wakes the main thread waiting for a line.
QueuedLine* queueHead;  // oldest line, nullptr when the queue is empty
QueuedLine* queueTail;  // newest line
bool inputEnded;        // queueEnd was called and popCommand has not yet reported it

constexpr useconds_t kMemoryPause = 100000;  // 100 ms between tries for a line's memory

char* textOf(QueuedLine* node) { return reinterpret_cast<char*>(node + 1); }

bool startsWith(const char* text, size_t length, const char* keyword) {
    const size_t n = std::strlen(keyword);
    return length >= n && std::memcmp(text, keyword, n) == 0;
}

}  // namespace

void* readerThread(void*) {
    static char buffer[kMaxLineLength + 1];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        size_t n = std::strlen(buffer);
        if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
        // Ends at once, also during a search; the search's memory is left to the process end.
        if (!queueLine(buffer, n)) _exit(0);
    }
    queueEnd();
    return nullptr;
}

bool queueLine(const char* text, size_t length) {
    if (startsWith(text, length, "quit")) return false;
    if (length > kMaxLineLength) length = kMaxLineLength;

    // The stop request first: it must reach the search even if the line has
    // to wait for memory below.
    if (startsWith(text, length, "stop")) stopRequest.store(1, std::memory_order_relaxed);

    // Memory runs short only when the table has taken nearly all of it; the
    // line then waits until the main thread has given some back.
    QueuedLine* node;
    while (!(node = static_cast<QueuedLine*>(std::malloc(sizeof(QueuedLine) + length + 1)))) usleep(kMemoryPause);
    node->next = nullptr;
    node->length = length;
    std::memcpy(textOf(node), text, length);
    textOf(node)[length] = '\0';

    pthread_mutex_lock(&queueMutex);
    if (queueTail)
        queueTail->next = node;
    else
        queueHead = node;
    queueTail = node;
    pthread_cond_signal(&queueFilled);
    pthread_mutex_unlock(&queueMutex);
    return true;
}

void queueEnd() {
    pthread_mutex_lock(&queueMutex);
    inputEnded = true;
    pthread_cond_signal(&queueFilled);
    pthread_mutex_unlock(&queueMutex);
}

const char* popCommand() {
    static char line[kMaxLineLength + 1];
    pthread_mutex_lock(&queueMutex);
    while (!queueHead && !inputEnded) pthread_cond_wait(&queueFilled, &queueMutex);
    QueuedLine* node = queueHead;
    if (!node) {
        // The end, once every line queued before it has been taken.
        inputEnded = false;
        pthread_mutex_unlock(&queueMutex);
        return nullptr;
    }
    queueHead = node->next;
    if (!queueHead) queueTail = nullptr;
    pthread_mutex_unlock(&queueMutex);
    std::memcpy(line, textOf(node), node->length + 1);
    std::free(node);
    return line;
}
