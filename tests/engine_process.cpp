/*
 * Runs the engine as a child process with its standard input and output tied to two pipes, and
 * gives tests line-based reading with time limits. Output passes from the pipe into pending_, and
 * readLine cuts lines from there; readUntil and readFor are built on it. A descriptor or process
 * id of -1 means there is nothing to close or kill.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The monotonic clock keeps deadlines unaffected by changes of the system time.
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

EngineProcess::EngineProcess() {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child must not keep toChild[1] open, or it would hold its own input open and miss
        // the end of input after closeInput.
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execl(KARVELO_BINARY, KARVELO_BINARY, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test process.
        _exit(127);
    }
    close(toChild[0]);
    // With this write end still open in the parent, read would not report end of output after the
    // engine exits.
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // Writing to an ended engine then makes write fail, and send returns, instead of the signal
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
}

EngineProcess::~EngineProcess() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// A pipe may accept only part of the bytes, so writing resumes at done. On an error the rest is
// dropped silently.
void EngineProcess::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

void EngineProcess::closeInput() {
    if (in_ >= 0) close(in_);
    // Keeps the destructor from closing the same number again.
    in_ = -1;
}

// Buffered lines are served before the deadline is looked at, so they are returned even with no
// time left. After reading "a\nb\nc", two calls return "a" and "b"; "c" waits for its newline.
bool EngineProcess::readLine(std::string& line, int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        const size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return true;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd p{out_, POLLIN, 0};
        const int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        pending_.append(buf, size_t(n));
    }
}

// One deadline covers all lines. On timeout the last line lacks the prefix, so callers must check
// it.
std::vector<std::string> EngineProcess::readUntil(const std::string& prefix, int timeoutMs) {
    std::vector<std::string> lines;
    const long long deadline = nowMs() + timeoutMs;
    std::string line;
    while (readLine(line, int(deadline - nowMs()))) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) break;
    }
    return lines;
}

std::vector<std::string> EngineProcess::readFor(int ms) {
    std::vector<std::string> lines;
    const long long deadline = nowMs() + ms;
    std::string line;
    for (long long left = ms; left > 0; left = deadline - nowMs()) {
        if (!readLine(line, int(left))) break;
        lines.push_back(line);
    }
    return lines;
}

int EngineProcess::waitExit(int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // The process is reaped, so the destructor must not signal this id any more.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (nowMs() >= deadline) return -1;
        usleep(10000);
    }
}
