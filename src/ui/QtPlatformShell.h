#pragma once

// What the device commands ask of the platform: the system's browser for a
// device's web page, and starting a program detached, with an argument vector and
// never through a shell.
//
// Threads: user-interface thread only.

#include "commands/HandOffCommands.h"

namespace orvane {

class QtPlatformShell final : public IPlatformShell {
public:
    bool OpenWebPage(const std::string& address) override;
    bool StartProgram(const ProgramLaunch& launch) override;
};

}  // namespace orvane
