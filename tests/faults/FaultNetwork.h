#pragma once

// Helpers of the fault tests: faults for simulated devices, the finder and the checker
// wired the way the main frame wires them, and process memory figures. The devices,
// their addresses and the waits come from the test-support library.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"
#include "devsim/DeviceSpec.h"
#include "discovery/DeviceFinder.h"

#include "AddressBlock.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "WaitUntil.h"

namespace orvane::faults {

// A fault of `kind` on `services` (devsim::ServiceBits).
devsim::Fault FaultOf(devsim::FaultKind kind, unsigned services);

// The object graph of a running application without windows: database,
// configuration store, finder and checker.
struct Application {
    explicit Application(const SearchReach& reach,
                         std::chrono::milliseconds roundPause = std::chrono::milliseconds(1000));
    ~Application();
    // A search start: new generation, observers, maker protocol, then WS-Discovery.
    void StartDiscovery(std::chrono::milliseconds pause = std::chrono::milliseconds(500));
    // A refresh: stop, forget every device, start again.
    void Refresh();
    // Exit: stop the finder, stop the checker, detach the store; how long it took.
    std::chrono::milliseconds Exit();
    std::optional<DeviceCommonInfo> Find(const std::string& mac) const;

    DeviceInfoDB database;
    MorvexDeviceSpec store;
    std::unique_ptr<DeviceFinder> finder;
    std::unique_ptr<DeviceChecker> checker;
    bool exited = false;
};

// Resident and peak resident memory of this process in KiB (/proc/self/status).
std::int64_t ResidentKiB();
std::int64_t PeakResidentKiB();

// A text of `length` characters cycling through letters (no XML specials).
std::string LongText(std::size_t length, char first = 'a');

}  // namespace orvane::faults
