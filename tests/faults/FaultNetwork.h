#pragma once

// Helpers of the fault tests: simulated devices on loopback blocks of their own
// (127.150.x.x and 127.151.x.x; nothing else in the tests uses them), the finder and
// the checker wired the way the main frame wires them, and process memory figures.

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
#include "devsim/Simulator.h"
#include "discovery/DeviceFinder.h"

namespace orvane::faults {

// "127.<second>.<third>.<fourth>"
std::string Loopback(int second, int third, int fourth);
// "02:A7:F1:<second>:<third>:<fourth>" in hex.
std::string MakerMac(int second, int third, int fourth);
// "0A:4B:10:<second>:<third>:<fourth>" in hex.
std::string OtherMac(int second, int third, int fourth);

// One of the maker's VekModel cameras (search protocol, plain HTTP).
devsim::DeviceSpec MakerCamera(const std::string& mac, const std::string& ip);
// Another maker's ONVIF camera (WS-Discovery and ONVIF, plain HTTP).
devsim::DeviceSpec OnvifCamera(const std::string& mac, const std::string& ip);
// A fault of `kind` on `services` (devsim::ServiceBits).
devsim::Fault FaultOf(devsim::FaultKind kind, unsigned services);

// The simulator (low ports moved up by 20000, no reply delays), null when it did not
// start; `error` then says why.
std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>& devices, std::string& error);

// A reach whose target list is every address of `devices` (nothing is ever searched
// without one).
SearchReach ReachFor(const std::vector<devsim::DeviceSpec>& devices);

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

// Polls `done` every 100 ms until it holds or `timeout` passes; its last answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Resident and peak resident memory of this process in KiB (/proc/self/status).
std::int64_t ResidentKiB();
std::int64_t PeakResidentKiB();

// A text of `length` characters cycling through letters (no XML specials).
std::string LongText(std::size_t length, char first = 'a');

}  // namespace orvane::faults
