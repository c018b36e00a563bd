// Drives the built engine program through pipes, the way a GUI does.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class EngineProcess {
public:
    EngineProcess();   // starts the engine
    ~EngineProcess();  // kills it if it still runs

    // Writes raw bytes to the engine's standard input.
    void send(const std::string& bytes);
    // Writes one line followed by a newline.
    void sendLine(const std::string& line) { send(line + "\n"); }
    // Closes the engine's standard input.
    void closeInput();
    // Reads the next output line (without its newline); false on timeout or end of output.
    bool readLine(std::string& line, int timeoutMs = 5000);
    // Reads lines until one starts with the prefix; returns all lines read, that one last.
    std::vector<std::string> readUntil(const std::string& prefix, int timeoutMs = 5000);
    // Collects every line that arrives within the time.
    std::vector<std::string> readFor(int ms);
    // Waits for the process to end; returns its exit status, or -1 on timeout or a signal.
    int waitExit(int timeoutMs = 5000);

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string pending_;
};
