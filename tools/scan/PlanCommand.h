#pragma once

// orvane-scan plan FILE: searches like a scan, then applies an address plan (see
// AddressPlan.h) to the devices found, by the commands the window's Assign IP sends,
// and prints one result line per planned device. Devices at addresses of other subnets
// on the same link are reached by broadcast, by their hardware address. With --logins,
// another maker's camera whose announcement names no hardware address is asked for it
// with the site logins, as a scan does, so a camera on a password of its own is found.
//
// Exit status: 0 when every line was applied, 1 when some line was not (or the search
// could not start), 2 for options or a plan file that cannot be used.
//
// Threads: one thread; the finder works on its own threads meanwhile.

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace orvane::scan {

struct PlanOptions {
    std::string path;
    std::string targets;             // as orvane-scan --targets
    std::string environmentTargets;  // ORVANE_DISCOVERY_TARGETS as main read it at start-up
    int seconds = 10;
    std::string modelList;
    std::string loginsFile;  // as orvane-scan --logins; empty: the factory login alone
};

class PlanCommand {
public:
    // Adds the "plan" subcommand and its options to `app`.
    void AddTo(CLI::App& app);
    // True when the command line chose the subcommand.
    bool Chosen() const;
    PlanOptions& Options() { return options_; }
    int Run(std::ostream& out, std::ostream& err);

private:
    PlanOptions options_;
    CLI::App* command_ = nullptr;
};

}  // namespace orvane::scan
