#pragma once

// Helpers shared by the search and discovery tests: simulated devices on private
// blocks of loopback addresses, target lists naming them, and a recorder for the
// search library's callback. Every test uses its own 127.6x.<block>.x addresses, so
// tests may run in parallel, and nothing ever leaves the loopback range.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devsim/DeviceSpec.h"
#include "devsim/Simulator.h"
#include "search/DiscoveryTargets.h"

namespace orvane::test {

// "127.<second>.<third>.<fourth>"
std::string Loopback(int second, int third, int fourth);

// A device of the maker's (answers the search protocol; optionally WS-Discovery and ONVIF).
devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& ip, bool onvif = false);
// Another maker's ONVIF camera (WS-Discovery and ONVIF only).
devsim::DeviceSpec OtherMakerDevice(const std::string& mac, const std::string& ip);

// A started simulator (fails the calling test when it cannot start). Low ports move up
// by 20000 so no root is needed.
std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>& devices, int replyDelayMs = 0);

// Every address of every device, as a target list.
std::string TargetsFor(const std::vector<devsim::DeviceSpec>& devices);

// A reach limited to `targets` (tests never search without), for the finder's options
// or Nexara_SetReach.
SearchReach ReachOf(const std::string& targets);

// Collects what the search library hands to its callback.
class ReplyRecorder {
public:
    static void Callback(std::uint32_t kind, const char* text, void* context);
    std::vector<std::pair<std::uint32_t, std::string>> Replies() const;
    std::size_t Count(std::uint32_t kind) const;
    // Waits until `count` replies of `kind` arrived or `timeout` passed.
    bool WaitFor(std::uint32_t kind, std::size_t count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::pair<std::uint32_t, std::string>> replies_;
};

}  // namespace orvane::test
