/*
 * An observer that a batch calls, recording each device's result, how many devices were in
 * progress at once, and every progress report that is lower than the previous one for the same
 * device. All updates take one mutex. WaitFinished blocks on a condition variable until
 * OnBatchFinished has run at least once, or until the timeout.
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
        std::lock_guard lock(m_lock);
        // A device's first report is compared against 0, the default value of the map.
        if (percent < m_lastPercent[index])
            ++backwardSteps;
        m_lastPercent[index] = percent;
        // A device counts as busy from its first progress report until it finishes; maxBusy can
        // only rise when a new index is inserted.
        if (m_busy.insert(index).second)
            maxBusy = std::max(maxBusy, static_cast<int>(m_busy.size()));
    }
    void OnDeviceFinished(std::size_t index, const DeviceJobResult& result) override
    {
        std::lock_guard lock(m_lock);
        m_busy.erase(index);
        results[index] = result;
    }
    void OnBatchFinished() override
    {
        std::lock_guard lock(m_lock);
        ++batchesFinished;
        m_done.notify_all();
    }
    bool WaitFinished(std::chrono::seconds timeout)
    {
        std::unique_lock lock(m_lock);
        return m_done.wait_for(lock, timeout, [this] { return batchesFinished > 0; });
    }

    // Read after the batch has finished (and been waited for).
    std::map<std::size_t, DeviceJobResult> results;
    int maxBusy = 0;
    int backwardSteps = 0;
    int batchesFinished = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    std::set<std::size_t> m_busy;
    std::map<std::size_t, int> m_lastPercent;
};

}  // namespace orvane::handoff_test
