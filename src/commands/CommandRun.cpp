/*
 * Runs a plan's steps in order on the calling thread, turning each into a result with the device's
 * display name, address and MAC, and formats those results for display and copying. ExecutePlan
 * records skipped steps as they are, puts a pause between devices that actually run, and, once the
 * cancel flag is set, marks each later runnable step as cancelled. The direct runner calls it with
 * a flag that is never set.
 */
#include "commands/CommandRun.h"

#include <algorithm>
#include <thread>

namespace orvane {

namespace {

// The pause between devices is cut into slices so that Cancel is seen at once.
constexpr std::chrono::milliseconds kPauseSlice{10};

// With a 25 ms pause it sleeps 10, 10 and 5 ms, checking cancel before each slice, so a cancel
// ends the pause within one slice.
void PauseUnlessCancelled(std::chrono::milliseconds pause, const std::atomic<bool>& cancel)
{
    while (pause.count() > 0 && !cancel.load()) {
        const auto slice = std::min(pause, kPauseSlice);
        std::this_thread::sleep_for(slice);
        pause -= slice;
    }
}

DeviceResult Describe(const DeviceCommonInfo& device)
{
    DeviceResult result;
    result.name = device.CustomerModelName.empty() ? device.ModelName : device.CustomerModelName;
    result.address = device.ActiveIP().empty() ? device.Address(DeviceCommonInfo::IP) : device.ActiveIP();
    result.mac = device.MAC;
    return result;
}

}  // namespace

const char* OutcomeText(DeviceOutcome outcome)
{
    switch (outcome) {
    case DeviceOutcome::Done: return "done";
    case DeviceOutcome::Failed: return "failed";
    case DeviceOutcome::Skipped: return "skipped";
    case DeviceOutcome::Cancelled: return "cancelled";
    case DeviceOutcome::Conflict: return "conflict";
    }
    return "";
}

std::vector<DeviceResult> ExecutePlan(const CommandPlan& plan, const std::atomic<bool>& cancel,
                                      const std::function<void(std::size_t index)>& starting)
{
    std::vector<DeviceResult> results;
    results.reserve(plan.steps.size());
    bool ranOne = false;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const DeviceStep& step = plan.steps[i];
        DeviceResult result = Describe(step.device);
        // Checked before the pause and the cancel flag, so a skipped device stays skipped even
        // after Cancel and costs no pause.
        if (!step.run) {
            result.outcome = DeviceOutcome::Skipped;
            result.reason = step.skipReason;
            results.push_back(std::move(result));
            continue;
        }
        // ranOne keeps the pause off before the first device that runs.
        if (ranOne)
            PauseUnlessCancelled(plan.pause, cancel);
        if (cancel.load()) {
            result.outcome = DeviceOutcome::Cancelled;
            results.push_back(std::move(result));
            continue;
        }
        if (starting)
            starting(i);
        const StepResult outcome = step.run();
        ranOne = true;
        result.outcome = outcome.outcome;
        result.reason = outcome.reason;
        // A step that reports the address it was handled by, or no address, leaves newAddress
        // empty, so ResultAddress shows only one address.
        if (outcome.newAddress != result.address)
            result.newAddress = outcome.newAddress;
        results.push_back(std::move(result));
    }
    return results;
}

std::string ResultAddress(const DeviceResult& result)
{
    return result.newAddress.empty() ? result.address : result.address + " \u2192 " + result.newAddress;
}

std::string FormatResults(const std::vector<DeviceResult>& results)
{
    std::string text;
    for (const DeviceResult& result : results) {
        text += result.name + '\t' + ResultAddress(result) + '\t' + result.mac + '\t' + OutcomeText(result.outcome);
        // The reason is appended only when present, so a line has four or five fields.
        if (!result.reason.empty())
            text += '\t' + result.reason;
        text += '\n';
    }
    return text;
}

int CountOutcome(const std::vector<DeviceResult>& results, DeviceOutcome outcome)
{
    int count = 0;
    for (const DeviceResult& result : results)
        count += result.outcome == outcome ? 1 : 0;
    return count;
}

std::vector<DeviceResult> DirectCommandRunner::Run(const CommandPlan& plan)
{
    const std::atomic<bool> never{false};
    return ExecutePlan(plan, never);
}

}  // namespace orvane
