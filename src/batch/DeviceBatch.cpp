#include "batch/DeviceBatch.h"

#include <algorithm>
#include <deque>

namespace orvane {

struct DeviceJobContext::Shared {
    IDeviceBatchObserver* observer = nullptr;
    DeviceJob job;

    // Guards the queue, the flags and the count; never held while calling out.
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<std::size_t> queue;
    bool cancelled = false;
    int activeWorkers = 0;

    // Registered aborts. Held while an abort runs, so an AbortScope that ends
    // meanwhile waits for it: an abort never touches an object that is gone.
    std::mutex abortLock;
    std::map<int, std::function<void()>> aborts;
    int nextAbortId = 1;
};

void DeviceJobContext::Progress(int percent, const std::string& text)
{
    if (shared_->observer != nullptr)
        shared_->observer->OnDeviceProgress(index_, std::clamp(percent, 0, 100), text);
}

bool DeviceJobContext::Cancelled() const
{
    std::lock_guard lock(shared_->lock);
    return shared_->cancelled;
}

bool DeviceJobContext::Sleep(std::chrono::milliseconds duration)
{
    std::unique_lock lock(shared_->lock);
    return !shared_->wake.wait_for(lock, duration, [this] { return shared_->cancelled; });
}

std::unique_ptr<DeviceJobContext::AbortScope> DeviceJobContext::OnCancel(std::function<void()> abort)
{
    bool cancelledAlready = false;
    int id = 0;
    {
        std::lock_guard abortLock(shared_->abortLock);
        {
            std::lock_guard lock(shared_->lock);
            cancelledAlready = shared_->cancelled;
        }
        id = shared_->nextAbortId++;
        if (!cancelledAlready)
            shared_->aborts.emplace(id, std::move(abort));
    }
    // Cancelled before the job armed its abort: abort at once. (It was moved only
    // when not cancelled.)
    if (cancelledAlready && abort)  // NOLINT(bugprone-use-after-move)
        abort();
    return std::unique_ptr<AbortScope>(new AbortScope(*this, id));
}

DeviceJobContext::AbortScope::~AbortScope()
{
    std::lock_guard abortLock(context_.shared_->abortLock);
    context_.shared_->aborts.erase(id_);
}

DeviceBatch::~DeviceBatch()
{
    Cancel();
    Wait();
}

bool DeviceBatch::Start(std::vector<std::size_t> indices, int concurrency, DeviceJob job,
                        IDeviceBatchObserver* observer)
{
    if (Running() || indices.empty() || !job)
        return false;
    Wait();
    auto shared = std::make_shared<DeviceJobContext::Shared>();
    shared->observer = observer;
    shared->job = std::move(job);
    shared->queue.assign(indices.begin(), indices.end());
    const int workers = std::clamp(concurrency, 1, static_cast<int>(indices.size()));
    shared->activeWorkers = workers;
    shared_ = shared;
    for (int w = 0; w < workers; ++w) {
        workers_.emplace_back([shared] {
            for (;;) {
                std::size_t index = 0;
                bool cancelled = false;
                {
                    std::lock_guard lock(shared->lock);
                    if (shared->queue.empty())
                        break;
                    index = shared->queue.front();
                    shared->queue.pop_front();
                    cancelled = shared->cancelled;
                }
                DeviceJobResult result;
                if (cancelled) {
                    result = {DeviceJobState::Cancelled, "Stopped before it started."};
                } else {
                    DeviceJobContext context(shared, index);
                    result = shared->job(index, context);
                }
                if (shared->observer != nullptr)
                    shared->observer->OnDeviceFinished(index, result);
            }
            bool last = false;
            {
                std::lock_guard lock(shared->lock);
                last = --shared->activeWorkers == 0;
            }
            if (last && shared->observer != nullptr)
                shared->observer->OnBatchFinished();
        });
    }
    return true;
}

void DeviceBatch::Cancel()
{
    const std::shared_ptr<DeviceJobContext::Shared> shared = shared_;
    if (!shared)
        return;
    {
        // Every job that has armed an abort by now gets it, even one that wakes up and
        // ends its scope meanwhile: ending a scope waits for the abort lock.
        std::lock_guard abortLock(shared->abortLock);
        {
            std::lock_guard lock(shared->lock);
            shared->cancelled = true;
        }
        for (auto& [id, abort] : shared->aborts)
            if (abort)
                abort();
        shared->aborts.clear();
    }
    shared->wake.notify_all();
}

void DeviceBatch::Wait()
{
    for (std::thread& worker : workers_)
        if (worker.joinable())
            worker.join();
    workers_.clear();
}

bool DeviceBatch::Running() const
{
    if (!shared_)
        return false;
    std::lock_guard lock(shared_->lock);
    return shared_->activeWorkers > 0;
}

}  // namespace orvane
