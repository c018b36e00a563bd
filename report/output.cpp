/*
 * Builds each line in one static buffer: appends copy at lineLength and clamp to the space left,
 * and lineEnd flushes and resets it.
 */
#include "report/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Large enough for a mate line of 2000 moves with its info header.
constexpr size_t kLineCapacity = 32768;
char lineText[kLineCapacity];
size_t lineLength;

}  // namespace

bool linesMuted;

void lineStart() { lineLength = 0; }

void lineAppendBytes(const char* bytes, size_t len) {
    const size_t room = kLineCapacity - 1 - lineLength;  // one byte kept for the newline
    if (len > room) len = room;
    std::memcpy(lineText + lineLength, bytes, len);
    lineLength += len;
}

void lineAppend(const char* text) { lineAppendBytes(text, std::strlen(text)); }

void lineAppendf(const char* format, ...) {
    char piece[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf reports the length it wanted, not what it wrote: a 600-character result is cut to
    // the 511 that piece holds, and a negative result appends nothing.
    if (n < 0) return;
    lineAppendBytes(piece, size_t(n) < sizeof piece ? size_t(n) : sizeof piece - 1);
}

void lineEnd() {
    // Always fits, since appends stop one byte short of the capacity.
    lineText[lineLength++] = '\n';
    if (!linesMuted) std::fwrite(lineText, 1, lineLength, stdout);
    lineLength = 0;
}

void printLine(const char* text) {
    lineStart();
    lineAppend(text);
    lineEnd();
}
