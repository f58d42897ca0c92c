// The device finder's queue, worker, generation guard and stop, on a fake search
// library: replies are handed in directly, nothing is sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/IObserver.h"
#include "devsim/WsDiscovery.h"
#include "discovery/DeviceFinder.h"
#include "support/FinderFixture.h"

#include "RecordingObserver.h"
#include "SimulatedDevices.h"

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
std::string OtherMakerAnswer(const std::string& ip, const std::string& relatesTo = {})
{
    devsim::ProbeMatchInfo info;
    info.relatesTo = relatesTo;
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
            std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void Wait()
    {
        std::unique_lock guard(lock_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return open_; });
    }
    bool WaitUntilWaiting(int count, std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return waiting_ >= count; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// Holds the thread that stored a device (a parse, or a look-up) until the gate opens,
// as a window that is slow to take what it is told would.
class GateObserver : public IObserver {
public:
    explicit GateObserver(Gate& gate) : gate_(gate) {}
    void Update(int, const DeviceList&) override { gate_.Wait(); }

private:
    Gate& gate_;
};

class DeviceFinderTest : public test::FinderFixture {
protected:
    void TearDown() override
    {
        gate.Open();
        database.Detach(&gateObserver);
        FinderFixture::TearDown();
    }

    // A finder with one pool worker, held at `gate` by the first device it stores;
    // look-ups wait at the gate too.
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
        database.Attach(&gateObserver);
        ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));
    }

    Gate gate;
    GateObserver gateObserver{gate};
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

TEST_F(DeviceFinderTest, TheHandleGoesWhereTheOptionsAndEachReconfigureSay)
{
    std::vector<SearchReach> given;
    DeviceFinderOptions options = Options();
    options.library.setReach = [&given](SearchHandle, const SearchReach& reach) {
        given.push_back(reach);
        DiscoveryTargets parsed;
        std::string error;
        return ParseDiscoveryTargets(reach.targets, parsed, error) ? kNexaraOk : kNexaraBadTargets;
    };
    options.reach = SearchReach{"127.63.250.1", 400};
    DeviceFinder configured(&database, options);
    ASSERT_EQ(given.size(), 1u) << "before any search: the views' commands use the handle too";
    EXPECT_EQ(given[0].targets, "127.63.250.1");
    EXPECT_EQ(given[0].unicastRate, 400);
    EXPECT_TRUE(configured.Reconfigure(SearchReach{"127.63.250.2", 300}, DiscoveryLogins{}));
    EXPECT_FALSE(configured.Reconfigure(SearchReach{"127.63.250.0/8", 300}, DiscoveryLogins{}));
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[1].targets, "127.63.250.2");
    EXPECT_EQ(given[1].unicastRate, 300);
}

TEST_F(DeviceFinderTest, ReplyHeardAgainWhileQueuedIsParsedOnce)
{
    UseSingleWorkerBehindGate();
    test::RecordingObserver observer;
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
    EXPECT_EQ(observer.DeviceCount(WM_DEVICES_ADDED), 2u);    // the camera, and the info record
    EXPECT_EQ(observer.DeviceCount(WM_DEVICES_UPDATED), 1u);  // the camera's hardware address, once read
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
    database.Attach(&gateObserver);
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));
    EXPECT_EQ(finder->SearchGeneration(), 1);

    // Heard during search 1: one being parsed, one still queued.
    DeviceFinder::OnSearchReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.2.1").c_str(), 0, finder.get());
    ASSERT_TRUE(gate.WaitUntilWaiting(1, 5s));
    const std::string queued = InfoReply("127.63.2.2", "02:A7:F1:63:02:02");
    DeviceFinder::OnSearchReply(kSearchProtocolMaker, queued.c_str(), 0, finder.get());
    EXPECT_EQ(finder->QueuedReplies(), 1u);

    // The user starts a new search.
    finder->StopSearch();
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolMaker));
    ASSERT_EQ(finder->SearchGeneration(), 2);
    // A reply stamped with search 1 and parsed now is dropped.
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, queued, 1));
    gate.Open();
    ASSERT_TRUE(finder->WaitUntilIdle(10s));
    // The camera was stored when heard; its look-up, asked for once the new search had
    // begun, and the queued reply are not.
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].MAC, "");

    // The same reply heard in the new search is stored.
    DeviceFinder::OnSearchReply(kSearchProtocolMaker, queued.c_str(), 0, finder.get());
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
    DeviceFinder::OnSearchReply(kSearchProtocolMaker, InfoReply("127.63.3.4", "02:A7:F1:63:03:04").c_str(), 0,
                                finder.get());
    // Only the camera heard before the stop, without a look-up asked for after it.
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

TEST_F(DeviceFinderTest, StopNeverWaitsForeverForAStuckLookUp)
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
    // The finder may go away while the stuck look-up still runs; it ends on its own later.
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

// Another maker's camera is listed as soon as it is heard, whatever its look-up takes:
// devices heard after it are stored while the look-up still waits, and what the look-up
// reads arrives as an update of the same record.
TEST_F(DeviceFinderTest, SlowLookUpDelaysNoStoreAndArrivesAsAnUpdate)
{
    finder->StopSearch();
    DeviceFinderOptions options = Options();
    options.workerCount = 1;
    options.lookupWorkerCount = 1;
    finder = std::make_unique<DeviceFinder>(&database, options);
    answer = [this](const DeviceCommonInfo& asking) -> std::optional<std::string> {
        if (asking.Address(DeviceCommonInfo::IP) == "127.63.6.1")
            gate.Wait();  // a device that takes its time
        return "0a4b1000060" + asking.Address(DeviceCommonInfo::IP).substr(9);
    };
    test::RecordingObserver observer;
    database.Attach(&observer);
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));

    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.6.1"), 1));
    ASSERT_TRUE(gate.WaitUntilWaiting(1, 5s));
    for (const char* ip : {"127.63.6.2", "127.63.6.3"})
        ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, OtherMakerAnswer(ip), 1));
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, InfoReply("127.63.6.4", "02:A7:F1:63:06:04"), 1));
    // Heard again while its look-up is still running: not asked a second time.
    ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.6.1", "urn:uuid:again"), 1));

    // Every device is stored while the first look-up still waits (the look-ups behind
    // it wait too: one look-up worker).
    const auto deadline = Clock::now() + 10s;
    while (Devices().size() < 4u && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(Devices().size(), 4u);
    EXPECT_EQ(observer.DeviceCount(WM_DEVICES_ADDED), 4u);
    EXPECT_FALSE(finder->WaitUntilIdle(0ms));  // the look-ups are not done
    const std::string firstKey = Devices()[0].EndpointReference;
    EXPECT_EQ(Devices()[0].MAC, "");

    gate.Open();
    ASSERT_TRUE(finder->WaitUntilIdle(10s));
    const DeviceList devices = Devices();
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].EndpointReference, firstKey);
    EXPECT_EQ(devices[0].MAC, "0A:4B:10:00:06:01");
    EXPECT_EQ(devices[1].MAC, "0A:4B:10:00:06:02");
    EXPECT_EQ(devices[2].MAC, "0A:4B:10:00:06:03");
    EXPECT_EQ(observer.DeviceCount(WM_DEVICES_ADDED), 4u);
    EXPECT_EQ(observer.DeviceCount(WM_DEVICES_UPDATED), 3u);  // one update per look-up, on the row already shown
    EXPECT_EQ(observer.DeviceCount(WM_DEVICES_REMOVED), 0u);
    {
        std::lock_guard guard(askedLock);
        EXPECT_EQ(asked.size(), 3u);
    }
    database.Detach(&observer);
}

// A camera on a login of its own: listed, its refused look-up leaves it one record
// without a hardware address, and it is not offered the refused logins again when heard
// again in the same search. A new search (Refresh) asks again, and once the user has
// given it the right login the look-up reads its address into the same record.
TEST_F(DeviceFinderTest, RefusedLookUpLeavesOneRecordAndIsNotRepeatedInASearch)
{
    password = "its-own";
    siteLogins = {{"admin", "site-1"}, {"admin", "site-2"}};
    answer = [](const DeviceCommonInfo&) { return std::optional<std::string>("0a4b10000701"); };
    finder->StopSearch();
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));
    const auto hear = [&](const std::string& relatesTo) {
        ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, OtherMakerAnswer("127.63.7.1", relatesTo),
                                         finder->SearchGeneration()));
        ASSERT_TRUE(finder->WaitUntilIdle(10s));
    };
    const auto askedCount = [&] {
        std::lock_guard guard(askedLock);
        return asked.size();
    };

    hear("urn:uuid:first");
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].MAC, "");
    EXPECT_EQ(askedCount(), 3u);  // its own login (the default) and the two of the site
    EXPECT_EQ(lookupsRefused.load(), 1);
    hear("urn:uuid:second");
    EXPECT_EQ(askedCount(), 3u);
    EXPECT_EQ(lookupsRefused.load(), 1);

    // Refresh: a new search hears it again.
    finder->StopSearch();
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolOnvif));
    hear("urn:uuid:third");
    EXPECT_EQ(askedCount(), 6u);
    ASSERT_EQ(Devices().size(), 1u);

    // The user logs in; the next hearing asks with that login and keeps the record.
    DeviceCommonInfo record = Devices()[0];
    record.SetPassword("its-own");
    ASSERT_TRUE(database.UpdateDevice(record));
    hear("urn:uuid:fourth");
    EXPECT_EQ(askedCount(), 7u);
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].MAC, "0A:4B:10:00:07:01");
    EXPECT_EQ(Devices()[0].EndpointReference, record.EndpointReference);
}

// A camera that answers both protocols, with an endpoint that does not carry its
// hardware address: one record whichever answer comes first, and whether its look-up
// ends before or after the maker's answer.
TEST_F(DeviceFinderTest, CameraAnsweringBothProtocolsIsOneRecord)
{
    struct Case {
        const char* name;
        bool makerFirst;
        bool lookUpFirst;  // the look-up ends before the maker's answer is stored
    };
    int host = 0;
    for (const Case& c : {Case{"maker first", true, false}, Case{"WS-Discovery first, look-up last", false, false},
                          Case{"WS-Discovery first, look-up first", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string ip = "127.63.8." + std::to_string(++host);
        const std::string mac = "02:A7:F1:63:08:0" + std::to_string(host);
        std::string reported = mac;
        std::erase(reported, ':');
        Gate lookUpGate;
        answer = [&](const DeviceCommonInfo&) {
            if (!c.lookUpFirst)
                lookUpGate.Wait();
            return std::optional<std::string>(reported);
        };
        finder->StopSearch();
        ASSERT_TRUE(finder->StartSearch(kSearchProtocolMaker));
        const std::int32_t search = finder->SearchGeneration();
        const std::string wsd = OtherMakerAnswer(ip);
        const std::string info = InfoReply(ip, mac);
        if (c.makerFirst) {
            ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, info, search));
            ASSERT_TRUE(finder->WaitUntilIdle(10s));
            ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, wsd, search));
        } else {
            ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolOnvif, wsd, search));
            if (c.lookUpFirst) {
                ASSERT_TRUE(finder->WaitUntilIdle(10s));
            } else {
                ASSERT_TRUE(lookUpGate.WaitUntilWaiting(1, 5s));
            }
            ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, info, search));
            const auto deadline = Clock::now() + 10s;
            while (!DeviceWithMac(mac) && Clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            lookUpGate.Open();
        }
        ASSERT_TRUE(finder->WaitUntilIdle(10s));
        int records = 0;
        for (const DeviceCommonInfo& record : Devices())
            if (record.Address(DeviceCommonInfo::IP) == ip) {
                ++records;
                EXPECT_TRUE(EqualsIgnoreCase(record.MAC, mac)) << record.MAC;
                EXPECT_EQ(record.ModelName, "TRN-B2120");
                EXPECT_EQ(record.ONVIFServiceURI, "http://" + ip + "/onvif/device_service");
            }
        EXPECT_EQ(records, 1);
    }
}

// A host answering with a new device in every reply makes no more records than one
// address answers for, and the user hears of it once; a recorder answering for itself
// and its 64 cameras, and every other host, are not touched.
TEST_F(DeviceFinderTest, OneAddressAnnouncesABoundedNumberOfDevices)
{
    std::mutex noticeLock;
    std::vector<std::string> notices;
    finder->StopSearch();
    DeviceFinderOptions options = Options();
    options.notice = [&](const std::string& text) {
        std::lock_guard guard(noticeLock);
        notices.push_back(text);
    };
    finder = std::make_unique<DeviceFinder>(&database, options);
    ASSERT_TRUE(finder->StartSearch(kSearchProtocolMaker));
    const std::int32_t generation = finder->SearchGeneration();

    constexpr std::uint32_t kMakerFlood = 0x7F3F0901;  // 127.63.9.1
    constexpr std::uint32_t kRecorder = 0x7F3F0902;    // 127.63.9.2
    constexpr std::uint32_t kOnvifFlood = 0x7F3F0903;  // 127.63.9.3
    constexpr int kFlood = 400;
    for (int i = 0; i < kFlood; ++i) {
        const std::string mac = test::MakerMac(0x63, i / 256, i % 256);
        ASSERT_TRUE(finder->EnqueueReply(kSearchProtocolMaker, InfoReply("127.63.9.1", mac), generation, kMakerFlood));
        // The same reply again: one device, however often it is heard.
        if (i < 10)
            finder->EnqueueReply(kSearchProtocolMaker, InfoReply("127.63.9.1", mac), generation, kMakerFlood);
        finder->EnqueueReply(kSearchProtocolOnvif,
                             OtherMakerAnswer("127.64." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1)),
                             generation, kOnvifFlood);
    }
    for (int channel = 0; channel <= 64; ++channel)
        finder->EnqueueReply(kSearchProtocolMaker,
                             InfoReply("127.63.10." + std::to_string(channel + 1), test::MakerMac(0x63, 9, channel)),
                             generation, kRecorder);
    ASSERT_TRUE(finder->WaitUntilIdle(30s));

    std::map<std::string, int> byAddress;
    for (const DeviceCommonInfo& record : Devices()) {
        const std::string& ip = record.Address(DeviceCommonInfo::IP);
        ++byAddress[ip.rfind("127.63.10.", 0) == 0 ? "recorder" : ip.rfind("127.64.", 0) == 0 ? "onvif" : ip];
    }
    const int bound = static_cast<int>(DeviceFinder::kMaxDevicesPerSource);
    EXPECT_EQ(byAddress["127.63.9.1"], bound);
    EXPECT_EQ(byAddress["onvif"], bound);
    EXPECT_EQ(byAddress["recorder"], 65);
    std::lock_guard guard(noticeLock);
    ASSERT_EQ(notices.size(), 2u);
    std::sort(notices.begin(), notices.end());
    EXPECT_NE(notices[0].find("127.63.9.1"), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("127.63.9.3"), std::string::npos) << notices[1];
}

}  // namespace
}  // namespace orvane
