// orvane-scan: searches the network for cameras, video servers and recorders and prints
// what it found, for scripts and for use without a window.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "CheckStage.h"
#include "PlanCommand.h"
#include "ScanCommand.h"
#include "platform/Files.h"
#include "search/DiscoveryTargets.h"

namespace {

int Run(int argc, char** argv)
{
    // The tables end their lines themselves (CSV with "\r\n"); Windows' text mode would
    // add a "\r" before every "\n" of them.
    orvane::platform::SetBinaryMode(stdout);
    orvane::platform::SetBinaryMode(stderr);
    CLI::App app{"orvane-scan: finds devices through the maker's search protocol and WS-Discovery"};
    app.set_version_flag("--version", std::string("orvane-scan ") + ORVANE_VERSION);
    orvane::scan::ScanCommand command;
    command.AddOptions(app);
    orvane::scan::CheckStage check;
    check.AddOptions(app);
    check.Register(command);
    orvane::scan::PlanCommand plan;
    plan.AddTo(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : orvane::scan::kScanUsage;
    }
    // Read once: tests and demos keep every search on loopback with it.
    if (const char* targets = std::getenv(orvane::kDiscoveryTargetsVariable)) {
        command.Options().environmentTargets = targets;
        plan.Options().environmentTargets = targets;
    }
    if (plan.Chosen())
        return plan.Run(std::cout, std::cerr);
    return command.Run(std::cout, std::cerr);
}

}  // namespace

// What the scan cannot do (no memory, no thread) ends it with a message, not an abort.
int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "orvane-scan: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "orvane-scan: stopped by an unexpected error\n";
    }
    return 1;
}
