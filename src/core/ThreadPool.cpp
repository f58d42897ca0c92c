#include "core/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ThreadName.h"

namespace orvane {

namespace {

std::atomic<int> g_liveWorkers{0};

// An auto-reset event: one Signal releases one Wait, and a Signal that comes
// before the Wait is not lost.
class WakeEvent {
public:
    void Signal()
    {
        {
            std::lock_guard lock(mutex_);
            signaled_ = true;
        }
        cv_.notify_one();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return signaled_; });
        signaled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signaled_ = false;
};

}  // namespace

struct ThreadPool::Shared {
    struct Task {
        std::uint64_t id = 0;
        std::function<void()> run;
        std::uintptr_t kind = 0;
        std::int32_t key = 0;
        bool taken = false;
    };

    struct Worker {
        WakeEvent wake;
        std::atomic<int> awake{0};  // 1 once a submitter picked this worker to wake
        bool finished = false;      // under Shared::lock
        std::thread thread;
    };

    // Everything below is guarded by `lock` except the atomics and the workers'
    // own events.
    std::mutex lock;
    std::condition_variable workerFinished;
    std::list<Task> queue;
    std::uint64_t nextId = 1;
    std::atomic<bool> running{false};  // written under `lock`; read without it by the counters
    bool stopped = false;
    bool keepUntilDone = false;
    std::atomic<int> awakeCount{0};
    int workerCount = 0;
    std::vector<std::unique_ptr<Worker>> workers;

    // Caller holds `lock`. Wakes at most one sleeping worker.
    void WakeOne()
    {
        if (awakeCount.load() >= workerCount)
            return;
        for (auto& worker : workers) {
            if (worker->awake.load() == 0) {
                worker->awake.store(1);
                ++awakeCount;
                worker->wake.Signal();
                return;
            }
        }
    }

    static void Run(std::shared_ptr<Shared> shared, Worker* worker);
};

void ThreadPool::Shared::Run(std::shared_ptr<Shared> shared, Worker* worker)
{
    platform::NameThisThread("ThreadPool");
    for (;;) {
        Task task;
        bool taken = false;
        {
            std::lock_guard lock(shared->lock);
            if (!shared->running)
                break;
            auto it = std::find_if(shared->queue.begin(), shared->queue.end(), [](const Task& t) { return !t.taken; });
            if (it != shared->queue.end()) {
                it->taken = true;
                taken = true;
                if (shared->keepUntilDone) {
                    task = *it;
                } else {
                    task = std::move(*it);
                    shared->queue.erase(it);
                }
            } else {
                // Going to sleep is decided under the same lock as Submit's wake,
                // so a task queued from now on finds this worker marked asleep and
                // signals it; the event keeps the signal until we wait.
                --shared->awakeCount;
                worker->awake.store(0);
            }
        }

        if (!taken) {
            worker->wake.Wait();
            continue;
        }

        try {
            task.run();
        } catch (...) {
            // A task's failure is its own; the worker goes on.
        }
        task.run = nullptr;  // release what the task captured before sleeping

        if (task.id != 0) {
            std::lock_guard lock(shared->lock);
            auto it = std::find_if(shared->queue.begin(), shared->queue.end(),
                                   [&](const Task& t) { return t.id == task.id; });
            if (it != shared->queue.end())
                shared->queue.erase(it);
        }
    }

    {
        std::lock_guard lock(shared->lock);
        worker->finished = true;
    }
    shared->workerFinished.notify_all();
    shared.reset();  // a detached worker may hold the last reference
    --g_liveWorkers;
}

ThreadPool::~ThreadPool()
{
    Stop();
}

int ThreadPool::WorkerCountFor(unsigned processors)
{
    return 2 * static_cast<int>(std::max(processors, 1u));
}

int ThreadPool::Start()
{
    return Start(WorkerCountFor(std::thread::hardware_concurrency()));
}

int ThreadPool::Start(int workerCount)
{
    if (shared_) {
        std::lock_guard lock(shared_->lock);
        if (!shared_->stopped)
            return 1;
    }
    auto shared = std::make_shared<Shared>();
    shared->keepUntilDone = keepUntilDone_;
    shared->running = true;
    workerCount = std::max(workerCount, 1);
    for (int i = 0; i < workerCount; ++i)
        shared->workers.push_back(std::make_unique<Shared::Worker>());
    // Every worker counts as awake until it first finds the queue empty.
    shared->workerCount = workerCount;
    shared->awakeCount.store(workerCount);

    int started = 0;
    for (auto& worker : shared->workers) {
        try {
            ++g_liveWorkers;
            worker->thread = std::thread(&Shared::Run, shared, worker.get());
            ++started;
        } catch (...) {
            --g_liveWorkers;
            break;
        }
    }
    if (started < workerCount) {
        // Run with the threads we got; the others never existed.
        std::lock_guard lock(shared->lock);
        shared->workers.resize(static_cast<std::size_t>(started));
        shared->workerCount = started;
        shared->awakeCount -= workerCount - started;
    }
    shared_ = std::move(shared);
    if (started == 0) {
        Stop();
        return 0;
    }
    return 1;
}

void ThreadPool::SetKeepUntilDone(bool keepUntilDone)
{
    keepUntilDone_ = keepUntilDone;
    if (shared_) {
        std::lock_guard lock(shared_->lock);
        shared_->keepUntilDone = keepUntilDone;
    }
}

bool ThreadPool::KeepUntilDone() const
{
    return keepUntilDone_;
}

void ThreadPool::SetStopGrace(std::chrono::milliseconds grace)
{
    stopGrace_ = grace;
}

int ThreadPool::Submit(TaskFunction function, void* context, std::int32_t key)
{
    if (!function)
        return 0;
    return Enqueue([function, context, key] { function(context, key); }, key,
                   reinterpret_cast<std::uintptr_t>(function));
}

int ThreadPool::Submit(std::function<void()> task, std::int32_t key, const void* kind)
{
    if (!task)
        return 0;
    return Enqueue(std::move(task), key, reinterpret_cast<std::uintptr_t>(kind));
}

int ThreadPool::Enqueue(std::function<void()> run, std::int32_t key, std::uintptr_t kind)
{
    std::shared_ptr<Shared> shared = shared_;
    if (!shared)
        return 0;
    std::lock_guard lock(shared->lock);
    if (!shared->running)
        return 0;
    // The wake comes before the duplicate test: a refused task may wake a worker,
    // which finds nothing and sleeps again.
    shared->WakeOne();
    Shared::Task task;
    if (shared->keepUntilDone) {
        if (key != 0) {
            bool duplicate = std::any_of(shared->queue.begin(), shared->queue.end(),
                                         [&](const Shared::Task& t) { return t.key == key && t.kind == kind; });
            if (duplicate)
                return 0;
        }
        task.id = shared->nextId++;
    }
    task.run = std::move(run);
    task.kind = kind;
    task.key = key;
    shared->queue.push_back(std::move(task));
    return 1;
}

void ThreadPool::Stop()
{
    // shared_ itself stays: a Submit racing this call reads it and is refused.
    std::shared_ptr<Shared> shared = shared_;
    if (!shared)
        return;

    std::list<Shared::Task> discarded;
    {
        std::lock_guard lock(shared->lock);
        if (shared->stopped)
            return;
        shared->stopped = true;
        discarded.swap(shared->queue);
        shared->running = false;
    }
    discarded.clear();  // destroy captured state outside the lock

    for (auto& worker : shared->workers)
        worker->wake.Signal();

    for (auto& worker : shared->workers) {
        bool finished;
        {
            std::unique_lock lock(shared->lock);
            finished = shared->workerFinished.wait_for(lock, stopGrace_, [&] { return worker->finished; });
        }
        if (finished)
            worker->thread.join();
        else
            worker->thread.detach();  // it holds its own reference to `shared`
    }
}

int ThreadPool::PendingCount() const
{
    std::shared_ptr<Shared> shared = shared_;
    if (!shared)
        return 0;
    std::lock_guard lock(shared->lock);
    return static_cast<int>(shared->queue.size());
}

int ThreadPool::AwakeCount() const
{
    std::shared_ptr<Shared> shared = shared_;
    return shared && shared->running.load() ? shared->awakeCount.load() : 0;
}

int ThreadPool::WorkerCount() const
{
    std::shared_ptr<Shared> shared = shared_;
    if (!shared)
        return 0;
    std::lock_guard lock(shared->lock);
    return shared->stopped ? 0 : shared->workerCount;
}

int ThreadPool::LiveWorkerThreads()
{
    return g_liveWorkers.load();
}

}  // namespace orvane
