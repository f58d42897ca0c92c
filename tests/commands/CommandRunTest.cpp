// One device at a time: cancel stops before the next device, skipped devices cost
// nothing, and the results copy as one line per device.

#include "commands/CommandRun.h"

#include <gtest/gtest.h>

#include "support/CommandFakes.h"

namespace orvane {
namespace {

// Builds a plan of `devices` steps. An index in `skipped` gets a skip reason and no run function;
// every other step records its index in `ran` when run, and step 1 fails. `ran` is captured by
// reference, so it must outlive the plan.
CommandPlan PlanOf(int devices, std::vector<std::string>& ran, const std::set<int>& skipped = {})
{
    CommandPlan plan;
    plan.title = "Restart";
    for (int i = 0; i < devices; ++i) {
        DeviceStep step;
        step.device = test::MakerCamera("02:A7:F1:00:00:0" + std::to_string(i + 1), "10.0.0." + std::to_string(i + 1));
        if (skipped.count(i) != 0) {
            step.skipReason = "cannot";
        } else {
            step.run = [i, &ran]() -> StepResult {
                ran.push_back(std::to_string(i));
                if (i == 1)
                    return {DeviceOutcome::Failed, "no answer from the device"};
                // A default StepResult counts as Done.
                return {};
            };
        }
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

TEST(CommandRun, CancelStopsAfterTheCurrentDeviceAndMarksTheRest)
{
    std::vector<std::string> ran;
    const CommandPlan plan = PlanOf(5, ran, {3});
    std::atomic<bool> cancel{false};
    std::vector<std::size_t> started;
    // The callback receives each index before that step runs. Setting cancel while step 1 runs
    // lets step 1 finish; steps 2 and 4 are Cancelled, and step 3 keeps its Skipped outcome.
    const std::vector<DeviceResult> results = ExecutePlan(plan, cancel, [&](std::size_t index) {
        started.push_back(index);
        if (index == 1)
            cancel = true;  // pressed while the second device is handled
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(started, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(results.size(), 5u);
    const DeviceOutcome expected[] = {DeviceOutcome::Done, DeviceOutcome::Failed, DeviceOutcome::Cancelled,
                                      DeviceOutcome::Skipped, DeviceOutcome::Cancelled};
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].outcome, expected[i]) << i;
    EXPECT_EQ(results[1].address, "10.0.0.2");
    EXPECT_EQ(results[3].reason, "cannot");
    // Each line is model, address, MAC and outcome text separated by tabs, with the reason
    // appended only when there is one.
    EXPECT_EQ(FormatResults({results[0], results[1]}),
              "VKC-1300\t10.0.0.1\t02:A7:F1:00:00:01\tdone\n"
              "VKC-1300\t10.0.0.2\t02:A7:F1:00:00:02\tfailed\tno answer from the device\n");
}

TEST(CommandRun, APendingCancelEndsThePauseBetweenDevices)
{
    std::vector<std::string> ran;
    CommandPlan plan = PlanOf(2, ran);
    // An hour-long pause: the test only ends because the cancel set at step 0 cuts the pause
    // short, and step 1 never runs.
    plan.pause = std::chrono::hours(1);
    std::atomic<bool> cancel{false};
    const std::vector<DeviceResult> results = ExecutePlan(plan, cancel, [&](std::size_t) { cancel = true; });
    EXPECT_EQ(ran, std::vector<std::string>{"0"});
    EXPECT_EQ(results.at(1).outcome, DeviceOutcome::Cancelled);
}

}  // namespace
}  // namespace orvane
