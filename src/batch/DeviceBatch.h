#pragma once

// Runs one job per device on threads of its own, at most a given number at a time,
// and tells an observer how each device gets on. Cancel() stops the batch: jobs not
// yet started never start, and running ones are woken from their waits and have
// their open connections aborted.
//
// Threads: Start, Cancel and Wait belong to the owner's thread. Jobs and the observer
// run on the batch's worker threads; the observer must only hand the news to its own
// thread and must outlive the batch. The destructor cancels and waits.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

enum class DeviceJobState { Succeeded, Failed, Cancelled };

struct DeviceJobResult {
    DeviceJobState state = DeviceJobState::Failed;
    std::string text;  // for the user: what was done, or why not

    static DeviceJobResult Success(std::string text) { return {DeviceJobState::Succeeded, std::move(text)}; }
    static DeviceJobResult Failure(std::string text) { return {DeviceJobState::Failed, std::move(text)}; }
};

class IDeviceBatchObserver {
public:
    virtual ~IDeviceBatchObserver() = default;
    // percent 0 to 100 of this device's job.
    virtual void OnDeviceProgress(std::size_t index, int percent, const std::string& text) = 0;
    virtual void OnDeviceFinished(std::size_t index, const DeviceJobResult& result) = 0;
    // After the last device; called once per Start.
    virtual void OnBatchFinished() = 0;
};

class DeviceBatch;

// What a job sees of its batch.
class DeviceJobContext {
public:
    void Progress(int percent, const std::string& text);
    bool Cancelled() const;
    // Waits `duration`, or less when the batch is cancelled; false when cancelled.
    bool Sleep(std::chrono::milliseconds duration);

    // While the returned object lives, cancelling the batch calls `abort` (at most
    // once, never after the object is gone). `abort` must return at once.
    class AbortScope {
    public:
        AbortScope(const AbortScope&) = delete;
        AbortScope& operator=(const AbortScope&) = delete;
        ~AbortScope();

    private:
        friend class DeviceJobContext;
        AbortScope(DeviceJobContext& context, int id) : context_(context), id_(id) {}
        DeviceJobContext& context_;
        int id_;
    };
    std::unique_ptr<AbortScope> OnCancel(std::function<void()> abort);

private:
    friend class DeviceBatch;
    struct Shared;
    DeviceJobContext(std::shared_ptr<Shared> shared, std::size_t index) : shared_(std::move(shared)), index_(index) {}
    std::shared_ptr<Shared> shared_;
    std::size_t index_;
};

using DeviceJob = std::function<DeviceJobResult(std::size_t index, DeviceJobContext& context)>;

class DeviceBatch {
public:
    DeviceBatch() = default;
    ~DeviceBatch();
    DeviceBatch(const DeviceBatch&) = delete;
    DeviceBatch& operator=(const DeviceBatch&) = delete;

    // Runs `job` for each of `indices` in order, `concurrency` (at least 1) at a time.
    // False when a batch is still running or there is nothing to do.
    bool Start(std::vector<std::size_t> indices, int concurrency, DeviceJob job, IDeviceBatchObserver* observer);
    void Cancel();
    // Joins the workers; returns at once when none run.
    void Wait();
    bool Running() const;

private:
    std::shared_ptr<DeviceJobContext::Shared> shared_;
    std::vector<std::thread> workers_;
};

}  // namespace orvane
