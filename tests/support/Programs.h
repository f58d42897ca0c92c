#pragma once

#include <string>

namespace orvane::test {

struct ProgramRun {
    int exitCode = -1;   // -1: it did not run, or did not exit normally
    std::string output;  // what it wrote to its standard output
};

// Runs `command` through the shell (redirections included) and waits for it.
ProgramRun RunProgram(const std::string& command);

}  // namespace orvane::test
