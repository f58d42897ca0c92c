#pragma once

// What the device commands ask of the platform: the system's browser for a
// device's web page, and starting a program detached, with an argument vector and
// never through a shell. When no browser can be started, the user is told so
// and shown the address to copy.
//
// Threads: user-interface thread only.

#include <functional>
#include <string>

#include "commands/HandOffCommands.h"

namespace orvane {

class QtPlatformShell final : public IPlatformShell {
public:
    // Tells the user that no browser opened `address`; default: a message box.
    using NoBrowserNotice = std::function<void(const std::string& address)>;
    explicit QtPlatformShell(NoBrowserNotice notice = {}) : notice_(std::move(notice)) {}

    bool OpenWebPage(const std::string& address) override;
    bool StartProgram(const ProgramLaunch& launch) override;

private:
    NoBrowserNotice notice_;
};

}  // namespace orvane
