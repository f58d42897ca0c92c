/*
 * Tests for ThreadPool covering worker sizing, refusal when not running, submission order,
 * duplicate refusal under keep-until-done, lost wakes, concurrent producers, task exceptions, Stop
 * discarding queued work, detaching a stuck worker, and restart. Gate holds a task inside a worker
 * so a test can observe the pool while that task is running. Eventually polls a condition instead
 * of asserting timings, so a slow machine only delays a test and does not fail it. Most tests use
 * Start, then Submit, then either poll counters or block on a promise.
 */
#include "core/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "WaitUntil.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Waits for a condition with a generous bound (no timing assertions on a loaded machine).
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = 20s)
{
    // The 20 s default only caps a hang; the call returns as soon as the condition holds.
    return test::WaitUntil(condition, bound, 1ms);
}

// A latch a task can block on until the test opens it.
class Gate {
public:
    void Open()
    {
        {
            // The flag is set under the lock so a waiter checking its predicate cannot miss it;
            // the notify follows once the lock is released.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate form returns at once if Open already ran, and it absorbs spurious wakeups.
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(ThreadPool, WorkerCountIsTwiceTheProcessors)
{
    // The count is twice the processor count, with 2 as the minimum: both 1 and 0 give 2, and 8
    // gives 16.
    EXPECT_EQ(ThreadPool::WorkerCountFor(1), 2);
    EXPECT_EQ(ThreadPool::WorkerCountFor(0), 2);
    EXPECT_EQ(ThreadPool::WorkerCountFor(8), 16);
    ThreadPool pool;
    // No workers exist before Start.
    EXPECT_EQ(pool.WorkerCount(), 0);
    // Start with no argument succeeds (returns 1) and sizes itself from hardware_concurrency.
    ASSERT_EQ(pool.Start(), 1);
    EXPECT_EQ(pool.WorkerCount(), ThreadPool::WorkerCountFor(std::thread::hardware_concurrency()));
}

TEST(ThreadPool, RefusesWhenNotRunningAndStopsTwice)
{
    ThreadPool pool;
    int ran = 0;
    // Submit returns 0 and drops the task both before Start and after Stop, so ran stays 0.
    EXPECT_EQ(pool.Submit([&] { ++ran; }), 0);
    pool.Start(2);
    pool.Stop();
    EXPECT_EQ(pool.Submit([&] { ++ran; }), 0);
    EXPECT_EQ(pool.Submit(nullptr, nullptr, 0), 0);
    // A second Stop is accepted and leaves both counts at zero.
    pool.Stop();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(pool.WorkerCount(), 0);
    EXPECT_EQ(pool.AwakeCount(), 0);
    // The destructor after Stop does nothing more.
}

TEST(ThreadPool, TakesTasksInSubmissionOrder)
{
    // Runs once without and once with keep-until-done. With keep, each task gets its own key i so
    // that none is refused as a duplicate.
    for (bool keep : {false, true}) {
        ThreadPool pool;
        // A single worker runs tasks one after another, so the execution order shows the order in
        // which tasks are taken.
        pool.Start(1);
        pool.SetKeepUntilDone(keep);
        std::mutex mutex;
        std::vector<int> order;
        for (int i = 1; i <= 200; ++i) {
            ASSERT_EQ(pool.Submit(
                          [&, i] {
                              std::lock_guard lock(mutex);
                              order.push_back(i);
                          },
                          keep ? i : 0),
                      1);
        }
        // No pending tasks and no awake workers means all 200 ran and the worker went back to
        // sleep.
        ASSERT_TRUE(Eventually([&] { return pool.PendingCount() == 0 && pool.AwakeCount() == 0; }));
        std::lock_guard lock(mutex);
        ASSERT_EQ(order.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(order[static_cast<std::size_t>(i)], i + 1) << "keep=" << keep;
    }
}

// Passed through the void* argument of plain-function tasks.
struct Context {
    Gate* gate;
    std::atomic<int>* runs;
};

// The function-pointer task form receives the context and the key. It blocks on the gate and then
// counts its run.
void GatedTask(void* context, std::int32_t)
{
    auto* c = static_cast<Context*>(context);
    c->gate->Wait();
    ++*c->runs;
}

void OtherTask(void* context, std::int32_t)
{
    ++*static_cast<Context*>(context)->runs;
}

TEST(ThreadPool, KeepUntilDoneRefusesDuplicatesWhileQueuedOrRunning)
{
    ThreadPool pool;
    pool.Start(2);
    pool.SetKeepUntilDone(true);
    Gate gate;
    std::atomic<int> runs{0};
    Context context{&gate, &runs};

    ASSERT_EQ(pool.Submit(GatedTask, &context, 7), 1);
    // Wait until a worker has taken key 7, so the following duplicate check sees it as running
    // rather than queued.
    ASSERT_TRUE(Eventually([&] { return pool.AwakeCount() >= 1; }));
    EXPECT_EQ(pool.Submit(GatedTask, &context, 7), 0);  // same function and key
    EXPECT_EQ(pool.Submit(OtherTask, &context, 7), 1);  // another function, same key
    EXPECT_EQ(pool.Submit(GatedTask, &context, 8), 1);  // same function, another key
    // Key 0 opts out of duplicate checks, so both submissions are accepted.
    EXPECT_EQ(pool.Submit(GatedTask, &context, 0), 1);  // key 0 is never a duplicate
    EXPECT_EQ(pool.Submit(GatedTask, &context, 0), 1);
    // The address of kind serves as the identity of these callables, alongside key 7.
    static int kind;
    EXPECT_EQ(pool.Submit([] {}, 7, &kind), 1);
    EXPECT_EQ(pool.Submit([] {}, 7, &kind), 0);  // callables: same kind and key

    // The gated task is running and still counts as pending.
    ASSERT_TRUE(Eventually([&] { return runs.load() >= 1 || pool.PendingCount() >= 1; }));
    // Under keep-until-done the gated task still counts as pending while it runs.
    EXPECT_GE(pool.PendingCount(), 1);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return pool.PendingCount() == 0; }));
    // Five runs: gated key 7, OtherTask key 7, gated key 8 and two gated key 0. The callables do
    // not touch runs.
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(pool.Submit(GatedTask, &context, 7), 1);  // finished: accepted again
    ASSERT_TRUE(Eventually([&] { return runs.load() == 6; }));
}

// Without keep-until-done a task leaves the pending set when taken, so the same function and key
// can be queued again while the first is still running.
TEST(ThreadPool, RemoveOnTakeAllowsRepeatsAndDropsRunningFromPending)
{
    ThreadPool pool;
    pool.Start(1);
    Gate gate;
    std::atomic<int> runs{0};
    Context context{&gate, &runs};
    ASSERT_EQ(pool.Submit(GatedTask, &context, 7), 1);
    ASSERT_TRUE(Eventually([&] { return pool.PendingCount() == 0; }));  // taken: gone from the queue
    EXPECT_EQ(pool.Submit(GatedTask, &context, 7), 1);
    // The single worker is blocked in the first task, so the resubmission stays queued.
    EXPECT_EQ(pool.PendingCount(), 1);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return runs.load() == 2; }));
}

TEST(ThreadPool, NoSubmissionIsLeftWaitingForAWake)
{
    // One task at a time, each submitted just as the workers go back to sleep:
    // every one must run without a later submission to push it along.
    ThreadPool pool;
    pool.Start(2);
    // Each task is awaited before the next is submitted, so every submission meets workers that
    // are just going idle; 3000 rounds make a missed wake likely to show up as a timeout.
    for (int i = 0; i < 3000; ++i) {
        std::promise<void> done;
        auto future = done.get_future();
        ASSERT_EQ(pool.Submit([&done] { done.set_value(); }), 1);
        ASSERT_EQ(future.wait_for(20s), std::future_status::ready) << "task " << i << " never ran";
    }
    ASSERT_TRUE(Eventually([&] { return pool.AwakeCount() == 0; }));
}

TEST(ThreadPool, ManyProducersEveryTaskRunsOnce)
{
    ThreadPool pool;
    pool.Start(4);
    std::atomic<int> runs{0};
    std::vector<std::thread> producers;
    // Four producers submit 2000 tasks each: 8000 runs in all, each expected exactly once.
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                EXPECT_EQ(pool.Submit([&] { ++runs; }), 1);
        });
    }
    for (auto& t : producers)
        t.join();
    ASSERT_TRUE(Eventually([&] { return runs.load() == 8000; }));
    ASSERT_TRUE(Eventually([&] { return pool.AwakeCount() == 0; }));
    EXPECT_EQ(pool.PendingCount(), 0);
}

TEST(ThreadPool, ThrowingTaskDoesNotEndTheWorker)
{
    ThreadPool pool;
    pool.Start(1);
    // The single worker must survive the exception for the next task to run.
    pool.Submit([] { throw std::runtime_error("task failure"); });
    std::promise<void> done;
    pool.Submit([&] { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
}

TEST(ThreadPool, StopDiscardsQueuedTasksAndReleasesTheirState)
{
    ThreadPool pool;
    pool.Start(1);
    Gate gate;
    // Occupies the only worker so that the next task stays queued.
    pool.Submit([&] { gate.Wait(); });
    ASSERT_TRUE(Eventually([&] { return pool.PendingCount() == 0; }));
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watch = state;
    bool queuedRan = false;
    // The lambda owns the only reference to state, so an expired watch shows the queued task was
    // destroyed without running.
    pool.Submit([state = std::move(state), &queuedRan] { queuedRan = true; });
    // Stop is called while the worker is blocked; the gate opens 50 ms later so the worker can
    // finish.
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.Open();
    });
    pool.Stop();
    opener.join();
    EXPECT_FALSE(queuedRan);
    EXPECT_TRUE(watch.expired());
}

TEST(ThreadPool, StuckWorkerIsDetachedAndOutlivesThePool)
{
    // A process-wide count, so the worker stuck after this pool is gone can still be observed.
    const int before = ThreadPool::LiveWorkerThreads();
    // Held by shared_ptr and captured by value, so the gate lives as long as the stuck worker
    // needs it.
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    {
        ThreadPool pool;
        pool.Start(2);
        pool.SetKeepUntilDone(true);  // after its task the worker touches the queue again
        // Stop waits up to this grace and then leaves the still-running worker behind.
        pool.SetStopGrace(200ms);
        pool.Submit(
            [gate, &started, &finished] {
                started = true;
                gate->Wait();
                finished = true;
            },
            1);
        ASSERT_TRUE(Eventually([&] { return started.load(); }));
        EXPECT_EQ(pool.PendingCount(), 1);  // running, kept until done
        auto start = std::chrono::steady_clock::now();
        pool.Stop();
        // The 15 s limit only shows that Stop returned rather than waiting for the gate.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);  // bounded, not hung
        EXPECT_FALSE(finished.load());
    }  // the pool is gone; its stuck worker is not
    // The detached worker is still alive after the pool is destroyed; it ends once the gate opens.
    EXPECT_EQ(ThreadPool::LiveWorkerThreads(), before + 1);
    gate->Open();
    ASSERT_TRUE(Eventually([&] { return ThreadPool::LiveWorkerThreads() == before; }));
    EXPECT_TRUE(finished.load());
}

TEST(ThreadPool, RestartsAfterStop)
{
    ThreadPool pool;
    pool.Start(2);
    pool.Stop();
    // A stopped pool can be started again and accepts work.
    ASSERT_EQ(pool.Start(2), 1);
    std::promise<void> done;
    EXPECT_EQ(pool.Submit([&] { done.set_value(); }), 1);
    EXPECT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
}

}  // namespace
}  // namespace orvane
