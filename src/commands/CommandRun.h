#pragma once

// A device command over several devices, one device at a time: the plan (one step per
// device, made on the user-interface thread from copies of the records), the result of
// each device (done, failed with a reason, skipped, cancelled) and the runner that
// carries a plan out.
//
// A step holds everything it needs (its device's copy, its own web client) and runs on
// whatever thread the runner picks, so no request object is shared between threads.
// Cancelling stops before the next device; the device being handled finishes.
//
// Threads: Run is called on the user-interface thread; steps run where the runner
// decides (the window's runner: one worker thread at a time; DirectCommandRunner: the
// calling thread).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane {

// Conflict: the device took the command, and another device answers at its new address.
enum class DeviceOutcome { Done, Failed, Skipped, Cancelled, Conflict };

// "done", "failed", "skipped", "cancelled", "conflict".
const char* OutcomeText(DeviceOutcome outcome);

struct StepResult {
    DeviceOutcome outcome = DeviceOutcome::Done;
    std::string reason;  // why it failed or was skipped; empty when done
    // The device took a command that changes what the list shows of it (IDeviceFollowUp),
    // and where it answers from now on (empty: where it answered before).
    bool changed = false;
    std::string newAddress;
    // The device may answer at an address nobody knows yet (it took DHCP): it is
    // followed by its hardware address.
    bool addressUnknown = false;

    static StepResult Changed(std::string address = {})
    {
        StepResult result;
        result.changed = true;
        result.newAddress = std::move(address);
        return result;
    }
};

struct DeviceResult {
    std::string name;        // model name as the grid shows it
    std::string address;     // the address the device was handled by
    std::string newAddress;  // where it answers now, when the command moved it (else empty)
    std::string mac;
    DeviceOutcome outcome = DeviceOutcome::Cancelled;
    std::string reason;
};

struct DeviceStep {
    DeviceCommonInfo device;
    // Empty: the device is skipped for `skipReason`.
    std::function<StepResult()> run;
    std::string skipReason;
};

struct CommandPlan {
    std::string title;  // "Restart", "Assign IP", ... (window titles)
    std::vector<DeviceStep> steps;
    std::chrono::milliseconds pause{0};  // between two devices that run
};

// Carries out `plan` on the calling thread: before each device it checks `cancel`
// (set: this device and every later one are "cancelled") and calls `starting` with the
// device's index. Skipped devices cost no pause.
std::vector<DeviceResult> ExecutePlan(const CommandPlan& plan, const std::atomic<bool>& cancel,
                                      const std::function<void(std::size_t index)>& starting = {});

// "old → new" for a device the command moved, else its address.
std::string ResultAddress(const DeviceResult& result);

// One line per device, tab-separated: name, address (ResultAddress), MAC, outcome,
// reason; what Copy puts on the clipboard.
std::string FormatResults(const std::vector<DeviceResult>& results);

// How many results have `outcome`.
int CountOutcome(const std::vector<DeviceResult>& results, DeviceOutcome outcome);

class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;
    // Runs every step of `plan`, in order, and returns one result per step.
    virtual std::vector<DeviceResult> Run(const CommandPlan& plan) = 0;
};

// Runs the plan right here, without progress or cancel; for tests and tools.
class DirectCommandRunner final : public ICommandRunner {
public:
    std::vector<DeviceResult> Run(const CommandPlan& plan) override;
};

}  // namespace orvane
