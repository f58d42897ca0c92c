#pragma once

// A fixed set of worker threads running queued tasks in arrival order.
//
// Threads: Start, Stop, SetKeepUntilDone and SetStopGrace belong to the owner's
// thread; Submit and the counters may be called from any thread (a Submit that
// races Stop is refused). Tasks run on the workers, never under the pool's lock.
//
// Two modes. Remove-on-take (default): a task leaves the queue when a worker takes
// it. Keep-until-done (set after Start, before the first Submit): a task stays
// queued, marked taken, until it has returned, and a task whose kind and non-zero
// key equal those of a queued or running task is refused, so two tasks of one key
// never run at once.
//
// Shutdown: owners stop producing, wait for AwakeCount() to reach 0, release
// whatever a running task could block on, then call Stop. Stop discards queued
// tasks and waits for each worker up to the stop grace; a worker still stuck in a
// task then is detached, not killed: it finishes its task later on state it shares
// with nothing but the pool's own reference-counted internals, and ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvane {

class ThreadPool {
public:
    // The classic task shape: a function, a context it owns, and a key.
    using TaskFunction = void (*)(void* context, std::int32_t key);

    ThreadPool() = default;
    // Stops the pool.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Starts WorkerCountFor(processors) workers. Returns 1, or 0 when not even one
    // thread could be created. Does nothing more while already running.
    int Start();
    // Starts exactly `workerCount` workers (at least 1).
    int Start(int workerCount);
    // Twice the processors, and 2 when the count is unknown.
    static int WorkerCountFor(unsigned processors);

    void SetKeepUntilDone(bool keepUntilDone);
    bool KeepUntilDone() const;
    // How long Stop waits for each worker before detaching it (default 1000 ms).
    void SetStopGrace(std::chrono::milliseconds grace);

    // Queues a task; 1 when queued, 0 when refused (not running, or a duplicate in
    // keep-until-done mode). On 0 the caller still owns `context`. A task that is
    // discarded by Stop never runs and its context is not touched.
    int Submit(TaskFunction function, void* context, std::int32_t key);
    // The same for any callable; `kind` stands in for the function in the duplicate
    // test (tasks of one kind with equal non-zero keys are duplicates).
    int Submit(std::function<void()> task, std::int32_t key = 0, const void* kind = nullptr);

    // Discards the queue, ends the workers (see above). A second call does nothing.
    void Stop();

    // Queued tasks, plus running ones in keep-until-done mode.
    int PendingCount() const;
    // Workers not asleep; 0 means nothing is queued or running.
    int AwakeCount() const;
    int WorkerCount() const;

    // Worker threads of all pools still alive in the process, detached ones included.
    static int LiveWorkerThreads();

private:
    struct Shared;
    int Enqueue(std::function<void()> run, std::int32_t key, std::uintptr_t kind);

    std::shared_ptr<Shared> shared_;
    bool keepUntilDone_ = false;
    std::chrono::milliseconds stopGrace_{1000};
};

}  // namespace orvane
