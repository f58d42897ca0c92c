/*
 * Tests DeviceBatch, which runs one job per device index on worker threads, caps how many run at
 * once and reports each result to a recorder. Start returns false while a batch is already
 * running. Cancel makes context sleeps return early, fires registered abort callbacks and marks
 * devices not yet started as cancelled. Each test calls Wait after the recorder reports the end
 * and before checking the batch state.
 */
#include "batch/DeviceBatch.h"

#include "BatchRecorder.h"

#include <gtest/gtest.h>

#include <atomic>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(DeviceBatch, RunsEveryDeviceWithAtMostTheGivenNumberAtOnce)
{
    handoff_test::BatchRecorder recorder;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    DeviceBatch batch;
    ASSERT_TRUE(batch.Start(
        {0, 1, 2, 3, 4, 5, 6}, 3,
        [&](std::size_t index, DeviceJobContext& context) {
            // Counts the jobs in flight and raises mostRunning with a compare-exchange loop, so
            // the highest concurrency is kept even when several jobs start together; seen is
            // refreshed on each failed exchange.
            const int now = ++running;
            int seen = mostRunning;
            while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
            }
            context.Progress(50, "working");
            context.Sleep(20ms);
            --running;
            return index == 4 ? DeviceJobResult::Failure("four failed") : DeviceJobResult::Success("ok");
        },
        &recorder));
    // Started while the first batch is still in its 20 ms sleeps, so it must be refused.
    EXPECT_FALSE(batch.Start(
        {0}, 1, [](std::size_t, DeviceJobContext&) { return DeviceJobResult{}; }, &recorder))
        << "a second batch while the first runs";
    ASSERT_TRUE(recorder.WaitFinished(60s));
    batch.Wait();
    EXPECT_FALSE(batch.Running());
    EXPECT_LE(mostRunning.load(), 3);
    EXPECT_EQ(recorder.batchesFinished, 1);
    ASSERT_EQ(recorder.results.size(), 7u);
    for (const auto& [index, result] : recorder.results)
        EXPECT_EQ(result.state, index == 4 ? DeviceJobState::Failed : DeviceJobState::Succeeded) << index;
}

TEST(DeviceBatch, CancelWakesWaitsAbortsRunningWorkAndSkipsTheRest)
{
    handoff_test::BatchRecorder recorder;
    std::atomic<int> aborted{0};
    std::atomic<int> started{0};
    DeviceBatch batch;
    ASSERT_TRUE(batch.Start(
        {0, 1, 2, 3}, 2,
        [&](std::size_t, DeviceJobContext& context) {
            ++started;
            // The abort callback is tied to the returned scope, which lives across the sleep;
            // Cancel calls it once for each of the two running jobs.
            const auto scope = context.OnCancel([&] { ++aborted; });
            // Sleep returns false when the batch is cancelled, and the job turns that into a
            // Cancelled result.
            if (!context.Sleep(10min))
                return DeviceJobResult{DeviceJobState::Cancelled, "stopped"};
            return DeviceJobResult::Success("slept");
        },
        &recorder));
    // Waits until both slots are busy, so the cancel hits two running jobs and two queued ones.
    while (started < 2)
        std::this_thread::sleep_for(5ms);
    const auto start = std::chrono::steady_clock::now();
    batch.Cancel();
    ASSERT_TRUE(recorder.WaitFinished(60s));
    batch.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(started.load(), 2) << "queued devices must not start after a cancel";
    EXPECT_EQ(aborted.load(), 2);
    ASSERT_EQ(recorder.results.size(), 4u);
    // The two queued devices never ran, yet they too must be reported as Cancelled.
    for (const auto& [index, result] : recorder.results)
        EXPECT_EQ(result.state, DeviceJobState::Cancelled) << index;
}

TEST(DeviceBatch, AnAbortArmedAfterTheCancelRunsAtOnceAndAGoneScopeIsNeverCalled)
{
    handoff_test::BatchRecorder recorder;
    std::atomic<int> lateAborts{0};
    std::atomic<int> goneAborts{0};
    std::atomic<bool> armed{false};
    std::atomic<bool> cancelled{false};
    DeviceBatch batch;
    ASSERT_TRUE(batch.Start(
        {0}, 1,
        [&](std::size_t, DeviceJobContext& context) {
            // The returned scope is discarded at once, so this callback is unregistered before any
            // cancel and must never run.
            context.OnCancel([&] { ++goneAborts; });  // scope ends at once
            armed = true;
            while (!cancelled)
                std::this_thread::sleep_for(1ms);
            // Registered after Cancel has already happened, so the callback runs during this call,
            // giving exactly one late abort.
            const auto scope = context.OnCancel([&] { ++lateAborts; });
            return DeviceJobResult::Success("done");
        },
        &recorder));
    while (!armed)
        std::this_thread::sleep_for(1ms);
    batch.Cancel();
    // Set only after Cancel returns, so the job registers its second callback in an already
    // cancelled batch.
    cancelled = true;
    ASSERT_TRUE(recorder.WaitFinished(60s));
    batch.Wait();
    EXPECT_EQ(lateAborts.load(), 1);
    EXPECT_EQ(goneAborts.load(), 0);
}

}  // namespace
}  // namespace orvane
