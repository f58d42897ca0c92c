/*
 * Runs a shell command, gathers its standard output and turns the wait status into an exit code.
 */
#include "Programs.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace orvane::test {

ProgramRun RunProgram(const std::string& command)
{
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), count);
    const int status = pclose(pipe);
    // A command ended by a signal reports -1, as does one popen could not start.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace orvane::test
