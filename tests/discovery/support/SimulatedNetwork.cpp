/*
 * Builds simulated device specs, starts a simulator over them, turns their addresses into a
 * comma-separated target list and a reach, and records what the search library's callback
 * delivers. ReplyRecorder keeps its replies under `lock_` and signals `changed_` after each one is
 * appended, so a thread blocked in WaitFor wakes and counts again. Count and WaitFor count the
 * same way, by matching the reply's kind.
 */
#include "support/SimulatedNetwork.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "devsim/Scenario.h"
#include "search/DiscoveryTargets.h"

namespace orvane::test {

std::string Loopback(int second, int third, int fourth)
{
    return "127." + std::to_string(second) + "." + std::to_string(third) + "." + std::to_string(fourth);
}

devsim::DeviceSpec MakerDevice(const std::string& mac, const std::string& ip, bool onvif)
{
    devsim::DeviceSpec spec;
    spec.mac = mac;
    spec.kind = devsim::DeviceKind::Maker;
    spec.family = "VekModel";
    spec.model = "VKC-1300";
    spec.cameraType = "Dome";
    spec.manufacturer = "Morvex";
    spec.firmware = "3.4.19";
    spec.factory.ip = ip;
    // Expects the "aa:bb:cc:dd:ee:ff" form and takes its last three bytes, so "00:11:22:33:44:55"
    // gives "cam-334455"; a MAC shorter than 15 characters makes substr throw.
    spec.factory.hostName = "cam-" + mac.substr(9, 2) + mac.substr(12, 2) + mac.substr(15, 2);
    spec.search = true;
    spec.wsd = onvif;
    spec.onvif = onvif;
    return spec;
}

devsim::DeviceSpec OtherMakerDevice(const std::string& mac, const std::string& ip)
{
    devsim::DeviceSpec spec;
    spec.mac = mac;
    spec.kind = devsim::DeviceKind::Onvif;
    spec.model = "KO-IPC210";
    spec.manufacturer = "Kestrel Optics";
    spec.firmware = "V1.2.3";
    spec.factory.ip = ip;
    spec.factory.hostName = "ipc";
    spec.search = false;
    spec.wsd = true;
    spec.onvif = true;
    return spec;
}

std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>& devices, int replyDelayMs)
{
    // Works on the caller's own vector, so the caller's specs are the ones the simulator starts
    // with.
    devsim::ShiftLowPorts(devices, 20000);
    devsim::SimulatorOptions options;
    options.replyDelayMs = replyDelayMs;
    options.searchDelayMs = 0;
    auto simulator = std::make_unique<devsim::Simulator>(options);
    std::string error;
    // EXPECT rather than ASSERT: a failed start marks the test failed but the simulator is still
    // returned.
    EXPECT_TRUE(simulator->Start(devices, error)) << error;
    return simulator;
}

std::string TargetsFor(const std::vector<devsim::DeviceSpec>& devices)
{
    std::string targets;
    // Per device, in order: factory, zero-conf, then wireless address, skipping empty ones; the
    // comma goes only between entries, so two devices with one address each give "a,b", and no
    // addresses give "".
    for (const devsim::DeviceSpec& spec : devices)
        for (const std::string* address : {&spec.factory.ip, &spec.factory.zeroConfIp, &spec.factory.wirelessIp})
            if (!address->empty())
                targets += (targets.empty() ? "" : ",") + *address;
    return targets;
}

SearchReach ReachOf(const std::string& targets)
{
    SearchReach reach;
    reach.targets = targets;
    return reach;
}

void ReplyRecorder::Callback(std::uint32_t kind, const char* text, void* context)
{
    // `context` must be the ReplyRecorder registered with the start call.
    auto* recorder = static_cast<ReplyRecorder*>(context);
    {
        std::lock_guard guard(recorder->lock_);
        recorder->replies_.emplace_back(kind, text);
    }
    // Notified after the lock is released, so a woken WaitFor can take it at once.
    recorder->changed_.notify_all();
}

std::vector<std::pair<std::uint32_t, std::string>> ReplyRecorder::Replies() const
{
    std::lock_guard guard(lock_);
    return replies_;
}

std::size_t ReplyRecorder::Count(std::uint32_t kind) const
{
    std::lock_guard guard(lock_);
    std::size_t count = 0;
    for (const auto& reply : replies_)
        count += reply.first == kind ? 1 : 0;
    return count;
}

bool ReplyRecorder::WaitFor(std::uint32_t kind, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(lock_);
    // The predicate runs before any wait and after each wake, so enough replies already present
    // return true at once; false means the timeout passed with fewer than `count`.
    return changed_.wait_for(guard, timeout, [&] {
        std::size_t have = 0;
        for (const auto& reply : replies_)
            have += reply.first == kind ? 1 : 0;
        return have >= count;
    });
}

}  // namespace orvane::test
