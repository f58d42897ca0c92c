// The device finder's queue, worker, generation guard and stop, on a fake search
// library: replies are handed in directly, nothing is sent.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/IObserver.h"
#include "devsim/WsDiscovery.h"
#include "discovery/DeviceFinder.h"
#include "support/FinderFixture.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string InfoReply(const std::string& ip, const std::string& mac)
{
    return "<reply cmd=\"search\" status=\"ok\"><info ip=\"" + ip + "\" mac=\"" + mac +
           "\" model=\"TRN-B2120\" ssl=\"0\"/></reply>";
}

// An answer of another maker's camera: parsing it asks the device for its hardware address.
std::string OtherMakerAnswer(const std::string& ip)
{
    devsim::ProbeMatchInfo info;
    info.endpointAddress = devsim::EndpointFromSeed(ip);
    info.xaddrs = {"http://" + ip + "/onvif/device_service"};
    return devsim::BuildProbeMatches(info);
}

// A gate the scripted look-up waits at until the test opens it.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock guard(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_open; });
    }
    bool WaitUntilWaiting(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, timeout, [&] { return m_waiting >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

class CountingObserver : public IObserver {
public:
    void Update(int code, const DeviceList& devices) override
    {
        if (code == WM_DEVICES_ADDED)
            added += static_cast<int>(devices.size());
        if (code == WM_DEVICES_UPDATED)
            updated += static_cast<int>(devices.size());
    }
    std::atomic<int> added{0};
    std::atomic<int> updated{0};
};

class DeviceFinderTest : public test::FinderFixture {
protected:
    // A finder with one pool worker whose look-ups wait at `gate`.
    void UseSingleWorkerBehindGate()
    {
        finder->StopSearch();
        DeviceFinderOptions options = Options();
        options.workerCount = 1;
        finder = std::make_unique<DeviceFinder>(&database, options);
        answer = [this](const DeviceCommonInfo&) {
            gate.Wait();
            return std::optional<std::string>("0a4b10000001");
        };
        ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));
    }

    Gate gate;
};

TEST_F(DeviceFinderTest, WithoutLibraryNothingStarts)
{
    DeviceFinderOptions options = Options();
    options.library = FakeLibrary(0);
    DeviceFinder closed(&database, options);
    EXPECT_EQ(closed.Handle(), 0u);
    EXPECT_FALSE(closed.StartSearch(kSearchProtocolMaker));
    EXPECT_FALSE(closed.Searching());
    EXPECT_FALSE(closed.EnqueueReply(kSearchProtocolMaker, InfoReply("127.63.0.1", "02:A7:F1:63:00:01"), 1));
    EXPECT_FALSE(closed.StopSearch());
}

TEST_F(DeviceFinderTest, ReplyHeardAgainWhileQueuedIsParsedOnce)
{
    UseSingleWorkerBehindGate();
    CountingObserver observer;
    database.Attach(&observer);

    // The only pool worker is busy, so what arrives now waits in the queue.
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.1.1"), 1));
    ASSERT_TRUE(gate.WaitUntilWaiting(1, 5s));
    const std::string reply = InfoReply("127.63.1.2", "02:A7:F1:63:01:02");
    EXPECT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, reply, 1));
    EXPECT_FALSE(finder->EnqueueReply(kSearchProtocolMaker, reply, 1));
    EXPECT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, reply, 1));  // another kind is another reply
    EXPECT_EQ(finder->QueuedReplies(), 2u);

    gate.Open();
    ASSERT_TRUE(finder->WaitUntilIdle(10s));
    EXPECT_EQ(observer.added.load(), 2);  // the camera, and the info record
    EXPECT_EQ(observer.updated.load(), 1);  // the camera's hardware address, once read
    EXPECT_EQ(Devices().size(), 2u);
    database.Detach(&observer);
}

TEST_F(DeviceFinderTest, ReplyOfAnEarlierSearchChangesNothing)
{
    // A stop that gives up waiting for the stuck look-up, so a new search starts while
    // it still runs.
    finder->StopSearch();
    DeviceFinderOptions options = Options();
    options.workerCount = 1;
    options.drainTimeout = 5s;
    options.stopTimeout = 200ms;
    finder = std::make_unique<DeviceFinder>(&database, options);
    answer = [this](const DeviceCommonInfo&) {
        gate.Wait();
        return std::optional<std::string>("0a4b10000001");
    };
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));
    EXPECT_EQ(finder->SearchGeneration(), 1);

    // Heard during search 1: one being parsed, one still queued.
    DeviceFinder::OnSearchReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.2.1").c_str(), finder.get());
    ASSERT_TRUE(gate.WaitUntilWaiting(1, 5s));
    const std::string queued = InfoReply("127.63.2.2", "02:A7:F1:63:02:02");
    DeviceFinder::OnSearchReply(kSearchProtocolMaker, queued.c_str(), finder.get());
    EXPECT_EQ(finder->QueuedReplies(), 1u);

    // The user starts a new search.
    finder->StopSearch();
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolMaker));
    ASSERT_EQ(finder->SearchGeneration(), 2);
    // A reply stamped with search 1 and parsed now is dropped.
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, queued, 1));
    gate.Open();
    ASSERT_TRUE(finder->WaitUntilIdle(10s));
    // The camera was stored when heard; what its look-up read after the new search
    // began, and the queued reply, are not.
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].MAC, "");

    // The same reply heard in the new search is stored.
    DeviceFinder::OnSearchReply(kSearchProtocolMaker, queued.c_str(), finder.get());
    ASSERT_TRUE(finder->WaitUntilIdle(10s));
    ASSERT_EQ(Devices().size(), 2u);

    DeviceCommonInfo changed = Devices()[1];
    changed.FirmwareVersion = "9.9";
    EXPECT_FALSE(finder->UpdateIfCurrent(changed, 1));
    EXPECT_FALSE(finder->AddIfCurrent(changed, 1));
    EXPECT_EQ(Devices()[1].FirmwareVersion, "");
    EXPECT_TRUE(finder->UpdateIfCurrent(changed, 2));
    EXPECT_EQ(Devices()[1].FirmwareVersion, "9.9");

    // Nothing is stored once the search stopped, not even with its own stamp.
    finder->StopSearch();
    changed.FirmwareVersion = "10.0";
    EXPECT_FALSE(finder->UpdateIfCurrent(changed, 2));
}

TEST_F(DeviceFinderTest, StopDiscardsQueuedRepliesAndLateOnes)
{
    UseSingleWorkerBehindGate();
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.3.1"), 1));
    ASSERT_TRUE(gate.WaitUntilWaiting(1, 5s));
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, InfoReply("127.63.3.2", "02:A7:F1:63:03:02"), 1));

    std::thread opener([this] {
        std::this_thread::sleep_for(100ms);
        gate.Open();
    });
    EXPECT_TRUE(finder->StopSearch());
    opener.join();
    EXPECT_FALSE(finder->Searching());
    EXPECT_EQ(finder->QueuedReplies(), 0u);
    EXPECT_FALSE(finder->EnqueueReply(kSearchProtocolMaker, InfoReply("127.63.3.3", "02:A7:F1:63:03:03"), 1));
    DeviceFinder::OnSearchReply(kSearchProtocolMaker, InfoReply("127.63.3.4", "02:A7:F1:63:03:04").c_str(),
                                finder.get());
    // Only the camera heard before the stop, without what its look-up read after it.
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].MAC, "");
}

// An observer that, like a window reached by a blocking message, waits until the user
// interface thread handles what it was told.
class BlockingObserver : public IObserver {
public:
    void Update(int, const DeviceList&) override
    {
        std::unique_lock guard(lock);
        ++waiting;
        changed.notify_all();
        changed.wait(guard, [this] { return handled; });
    }
    void Drain()
    {
        ++drains;
        std::lock_guard guard(lock);
        if (waiting > 0)
            handled = true;
        changed.notify_all();
    }
    std::mutex lock;
    std::condition_variable changed;
    int waiting = 0;
    bool handled = false;
    std::atomic<int> drains{0};
};

TEST_F(DeviceFinderTest, StopKeepsNotificationsFlowingWhileItWaits)
{
    finder->StopSearch();
    DeviceFinderOptions options = Options();
    options.drainTimeout = 30s;  // without the drain hook the stop would wait for the observer
    options.stopTimeout = 60s;
    finder = std::make_unique<DeviceFinder>(&database, options);
    BlockingObserver observer;
    database.Attach(&observer);
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolMaker));
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, InfoReply("127.63.4.1", "02:A7:F1:63:04:01"), 1));
    {
        std::unique_lock guard(observer.lock);
        ASSERT_TRUE(observer.changed.wait_for(guard, 5s, [&] { return observer.waiting > 0; }));
    }
    const auto start = Clock::now();
    EXPECT_TRUE(finder->StopSearch([&] { observer.Drain(); }));
    EXPECT_LT(Clock::now() - start, 10s);
    EXPECT_GE(observer.drains.load(), 1);
    EXPECT_EQ(Devices().size(), 1u);  // the parse that was storing finished
    database.Detach(&observer);
}

TEST_F(DeviceFinderTest, StopNeverWaitsForeverForAStuckParse)
{
    finder->StopSearch();
    // The stuck look-up shares nothing with the test object, which ends before it does.
    auto stuck = std::make_shared<Gate>();
    auto left = std::make_shared<std::atomic<bool>>(false);
    DeviceFinderOptions options = Options();
    options.workerCount = 1;
    options.drainTimeout = 200ms;
    options.stopTimeout = 500ms;
    options.askHardwareAddress = [stuck, left](const DeviceCommonInfo&) {
        stuck->Wait();  // a look-up nothing aborts
        left->store(true);
        return HardwareAddressAnswer{std::string("0a4b10000001"), false, true};
    };
    finder = std::make_unique<DeviceFinder>(&database, options);
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.5.1"), 1));
    ASSERT_TRUE(stuck->WaitUntilWaiting(1, 5s));

    const auto start = Clock::now();
    EXPECT_TRUE(finder->StopSearch());
    EXPECT_LT(Clock::now() - start, 8s);
    // The finder may go away while the stuck parse still runs; it ends on its own later.
    finder.reset();
    stuck->Open();
    const auto deadline = Clock::now() + 10s;
    while (!left->load() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(left->load());
    std::this_thread::sleep_for(1500ms);  // the pool's stop grace: its worker ends too
    // The camera was stored when heard; the look-up that ended after the stop added nothing.
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].MAC, "");
}

}  // namespace
}  // namespace orvane
