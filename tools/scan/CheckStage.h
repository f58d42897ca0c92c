#pragma once

// orvane-scan --check: after the search, the background checker runs one round over
// every device found, and the output gains three columns: "Status" (the grid's status
// text, " Connected" and so on), "ActiveIP" (the address that reached the device) and
// "Config" (yes when the device's configuration list was fetched).
//
// Threads: one thread; the checker works on its own threads meanwhile.

#include <iosfwd>
#include <memory>

#include "core/MorvexDeviceSpec.h"

namespace CLI {
class App;
}

namespace orvane {
class DeviceChecker;
class DeviceInfoDB;
}  // namespace orvane

namespace orvane::scan {

class ScanCommand;

class CheckStage {
public:
    CheckStage();
    ~CheckStage();
    // Adds --check and --check-seconds.
    void AddOptions(CLI::App& app);
    // Registers the stage with `command`, which then adds the columns as it runs; this
    // object must live as long as `command` (both live in main).
    void Register(ScanCommand& command);

private:
    bool Run(DeviceInfoDB& database, ScanCommand& command, std::ostream& err);

    bool enabled_ = false;
    int seconds_ = 120;
    MorvexDeviceSpec store_;  // read by the output's "Config" column
    // Stopped once its round is over; kept for the times of its checks.
    std::unique_ptr<DeviceChecker> checker_;
};

}  // namespace orvane::scan
