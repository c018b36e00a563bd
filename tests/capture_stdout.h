// Captures what a piece of code writes to standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Runs fn with standard output redirected into a temporary file and returns
// the bytes it wrote.
template <class Fn>
std::string captureStdout(Fn&& fn) {
    std::fflush(stdout);
    std::FILE* sink = std::tmpfile();
    if (sink == nullptr) return "<tmpfile failed>";
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    fn();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string bytes;
    std::rewind(sink);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, sink)) > 0;) bytes.append(chunk, n);
    std::fclose(sink);
    return bytes;
}
