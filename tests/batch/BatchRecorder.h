/*
 * Test observer for a device batch. It records each device's result, counts progress reports that
 * go backwards, and tracks the peak number of devices between their first progress report and
 * their finish. All callbacks lock one mutex, and WaitFinished blocks on it until the batch
 * reports done.
 */
#pragma once

#include "batch/DeviceBatch.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace orvane::handoff_test {

// Records what a batch tells its observer, and how many devices were busy at once.
class BatchRecorder : public IDeviceBatchObserver {
public:
    void OnDeviceProgress(std::size_t index, int percent, const std::string&) override
    {
        std::lock_guard lock(lock_);
        // lastPercent_ starts at 0 for a new index, so only a drop below a previous report, or a
        // first report below 0, counts.
        if (percent < lastPercent_[index])
            ++backwardSteps;
        lastPercent_[index] = percent;
        // A device counts as busy from its first progress report; one that finishes without any
        // report never raises maxBusy.
        if (busy_.insert(index).second)
            maxBusy = std::max(maxBusy, static_cast<int>(busy_.size()));
    }
    void OnDeviceFinished(std::size_t index, const DeviceJobResult& result) override
    {
        std::lock_guard lock(lock_);
        busy_.erase(index);
        // A second finish for the same index overwrites the first result.
        results[index] = result;
    }
    void OnBatchFinished() override
    {
        std::lock_guard lock(lock_);
        ++batchesFinished;
        done_.notify_all();
    }
    bool WaitFinished(std::chrono::seconds timeout)
    {
        std::unique_lock lock(lock_);
        // The predicate also catches a finish that came before the wait began; false means the
        // timeout passed first.
        return done_.wait_for(lock, timeout, [this] { return batchesFinished > 0; });
    }

    // Read after the batch has finished (and been waited for).
    std::map<std::size_t, DeviceJobResult> results;
    int maxBusy = 0;
    int backwardSteps = 0;
    int batchesFinished = 0;

private:
    std::mutex lock_;
    std::condition_variable done_;
    std::set<std::size_t> busy_;
    std::map<std::size_t, int> lastPercent_;
};

}  // namespace orvane::handoff_test
