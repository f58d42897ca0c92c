// The checker's rounds and guards against the device simulator: the generation guard,
// the write-back rule, one worker per device, aborting blocked probes, and a bounded
// stop with many devices that never answer.

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CheckedDevices.h"
#include "RecordingObserver.h"
#include "Records.h"
#include "TestFiles.h"
#include "WaitUntil.h"
#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"
#include "core/IObserver.h"
#include "core/MorvexDeviceSpec.h"
#include "core/ThreadPool.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using devsim::DeviceSpec;
using devsim::Fault;
using devsim::FaultKind;
using test::Address;

Fault On(FaultKind kind, unsigned services, int delayMs = 0)
{
    Fault fault;
    fault.kind = kind;
    fault.services = services;
    fault.delayMs = delayMs;
    return fault;
}

std::uint64_t WebRequests(const devsim::Simulator& simulator, const std::string& mac)
{
    const auto status = simulator.Device(mac);
    return status ? status->counters.web : 0;
}

DeviceCheckerOptions Options(std::chrono::milliseconds roundPause, int workers = 0)
{
    DeviceCheckerOptions options;
    options.modelListPath = test::ModelListPath();
    options.roundPause = roundPause;
    options.workerCount = workers;
    return options;
}

TEST(DeviceChecker, StartAndStopLifecycle)
{
    DeviceInfoDB database;
    DeviceChecker checker(&database, nullptr, Options(50ms));
    EXPECT_FALSE(checker.StopChecking());  // never started
    checker.StartChecking();
    checker.StartChecking();  // already running: nothing more
    EXPECT_TRUE(checker.IsChecking());
    EXPECT_TRUE(test::WaitUntil([&] { return checker.RoundsStarted() >= 2; }, 10s));
    EXPECT_TRUE(checker.StopChecking());
    EXPECT_FALSE(checker.IsChecking());
    EXPECT_FALSE(checker.StopChecking());  // second stop
    const auto rounds = checker.RoundsStarted();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(checker.RoundsStarted(), rounds);

    checker.StartChecking();  // a later start runs again
    EXPECT_TRUE(test::WaitUntil([&] { return checker.RoundsStarted() > rounds; }, 10s));
    EXPECT_TRUE(checker.StopChecking());
}

TEST(DeviceChecker, ProbesOfARestartedCheckWriteNothing)
{
    constexpr int kBlock = 10, kDevices = 6;
    std::vector<DeviceSpec> devices;
    for (int i = 1; i <= kDevices; ++i) {
        devices.push_back(test::CheckedMaker(test::MakerMac(kBlock, i), "VekModel", Address(kBlock, i)));
        devices.back().faults = {On(FaultKind::Slow, devsim::kServiceWeb, 1200)};
    }
    auto simulator = test::StartSimulator(devices, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);

    DeviceInfoDB database;
    MorvexDeviceSpec store;
    test::RecordingObserver counter;
    database.Attach(&store);
    for (const DeviceSpec& device : devices)
        ASSERT_TRUE(database.AddDevice(test::RecordOf(device)));
    database.Attach(&counter);

    DeviceChecker checker(&database, &store, Options(10min, kDevices + 2));
    checker.StartChecking();
    // Every probe is waiting for its first answer when a refresh removes the devices and
    // the next search finds them again, and when a command marks them Not Checked.
    ASSERT_TRUE(test::WaitUntil([&] { return checker.RunningProbeCount() == kDevices; }, 30s));
    database.Detach(&counter);
    database.RetainDevices({});
    for (const DeviceSpec& device : devices)
        ASSERT_TRUE(database.AddDevice(test::RecordOf(device)));
    database.Attach(&counter);
    EXPECT_TRUE(test::WaitUntil([&] { return checker.ChecksFinished() == kDevices; }, 60s));

    DeviceList stored;
    database.CopyAll(stored);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].CheckStatus, DeviceStatus::NotChecked);
        // The probes did run to their end: network page and configuration.
        EXPECT_EQ(WebRequests(*simulator, devices[i].mac), 2u);
    }
    EXPECT_EQ(counter.DeviceCount(WM_DEVICES_UPDATED), 0u);
    EXPECT_TRUE(checker.StopChecking());
    database.Detach(&counter);
    database.Detach(&store);
}

TEST(DeviceChecker, WriteBackTakesOnlyTheProbesFieldsIntoTheStoredRecord)
{
    constexpr int kBlock = 11;
    std::vector<DeviceSpec> devices{
        test::CheckedMaker(test::MakerMac(kBlock, 1), "VekModel", Address(kBlock, 1)),
        test::CheckedMaker(test::MakerMac(kBlock, 2), "VekModel", Address(kBlock, 2)),
        test::CheckedMaker(test::MakerMac(kBlock, 3), "VekModel", Address(kBlock, 3)),
    };
    devices[0].faults = devices[1].faults = {On(FaultKind::Slow, devsim::kServiceWeb, 800)};
    devices[2].factory.wirelessIp = Address(kBlock + 100, 3);
    auto simulator = test::StartSimulator(devices, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);

    DeviceInfoDB database;
    test::RecordingObserver counter;
    for (const DeviceSpec& device : devices)
        ASSERT_TRUE(database.AddDevice(test::RecordOf(device)));
    DeviceChecker checker(&database, nullptr, Options(10min));
    const auto storedCopy = [&](const DeviceSpec& device) {
        DeviceCommonInfo copy;
        EXPECT_TRUE(database.FindDevice(test::RecordOf(device), copy));
        return copy;
    };

    // The user renames device 1 while its check runs: the result lands on the new
    // record. Device 2 disappears meanwhile (a refresh without it): it is not re-added.
    const DeviceCommonInfo first = storedCopy(devices[0]);
    const DeviceCommonInfo second = storedCopy(devices[1]);
    auto checkFirst = std::async(std::launch::async, [&] { checker.ProbeWeb(first, 5000); });
    auto checkSecond = std::async(std::launch::async, [&] { checker.ProbeWeb(second, 5000); });
    ASSERT_TRUE(test::WaitUntil([&] { return WebRequests(*simulator, devices[0].mac) >= 1; }, 10s));
    DeviceCommonInfo renamed = first;
    renamed.HostName = "gate";
    ASSERT_TRUE(database.UpdateDevice(renamed));
    database.RetainDevices({renamed, test::RecordOf(devices[2])});
    checkFirst.get();
    checkSecond.get();

    DeviceCommonInfo stored;
    ASSERT_TRUE(database.FindDevice(first, stored));
    EXPECT_EQ(stored.CheckStatus, DeviceStatus::Connected);
    EXPECT_EQ(stored.HostName, "gate");
    EXPECT_FALSE(database.ContainsDevice(test::RecordOf(devices[1])));

    // Connected, answering now on its wireless address only: the only change is the
    // working address, which is stored (commands and the web page go there).
    DeviceCommonInfo third = test::RecordOf(devices[2]);
    third.CheckStatus = DeviceStatus::Connected;
    third.Addresses = {Address(kBlock + 50, 3), devices[2].factory.wirelessIp, ""};
    ASSERT_TRUE(database.UpdateDevice(third));
    database.Attach(&counter);
    checker.ProbeWeb(storedCopy(devices[2]), 3000);
    ASSERT_TRUE(database.FindDevice(third, stored));
    EXPECT_EQ(stored.ActiveIPIndex, DeviceCommonInfo::WirelessIP);
    EXPECT_EQ(stored.CheckStatus, DeviceStatus::Connected);
    EXPECT_EQ(counter.Calls().size(), 1u);

    // A probe of a copy taken before a command marked the device Not Checked writes
    // nothing.
    const DeviceCommonInfo before = storedCopy(devices[2]);
    const auto markUnchecked = [](const DeviceCommonInfo* current) -> std::optional<DeviceCommonInfo> {
        DeviceCommonInfo marked = *current;
        marked.CheckStatus = DeviceStatus::NotChecked;
        return marked;
    };
    ASSERT_EQ(database.MergeDevice(third, markUnchecked, CheckRestart::Yes), MergeOutcome::Updated);
    checker.ProbeWeb(before, 3000);
    ASSERT_TRUE(database.FindDevice(third, stored));
    EXPECT_EQ(stored.CheckStatus, DeviceStatus::NotChecked);
    database.Detach(&counter);
}

TEST(DeviceChecker, NoDeviceIsProbedByTwoWorkersAtOnce)
{
    constexpr int kBlock = 12;
    // Each request takes 1 s, a check (network page and configuration) 2 s; rounds
    // start every 100 ms or so.
    std::vector<DeviceSpec> devices{
        test::CheckedMaker(test::MakerMac(kBlock, 1), "VekModel", Address(kBlock, 1)),
        test::CheckedMaker(test::MakerMac(kBlock, 2), "VekModel", Address(kBlock, 2)),
    };
    for (DeviceSpec& device : devices)
        device.faults = {On(FaultKind::Slow, devsim::kServiceWeb, 1000)};
    auto simulator = test::StartSimulator(devices, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);

    DeviceInfoDB database;
    ASSERT_TRUE(database.AddDevice(test::RecordOf(devices[0])));
    // Without a hardware address the second device has no key: it is queued every round.
    DeviceCommonInfo anonymous = test::RecordOf(devices[1]);
    anonymous.MAC.clear();
    ASSERT_TRUE(database.AddDevice(anonymous));

    DeviceChecker checker(&database, nullptr, Options(100ms, 8));
    const auto started = std::chrono::steady_clock::now();
    checker.StartChecking();
    std::this_thread::sleep_for(6s);
    const auto keyed = WebRequests(*simulator, devices[0].mac);
    const auto unkeyed = WebRequests(*simulator, devices[1].mac);
    EXPECT_TRUE(checker.StopChecking());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(checker.RoundsStarted(), 5u);

    // One check at a time: at most one request per second, plus the one in flight.
    EXPECT_GE(keyed, 2u);
    EXPECT_LE(static_cast<double>(keyed), seconds + 1) << "rounds: " << checker.RoundsStarted();
    EXPECT_GT(unkeyed, keyed);
}

TEST(DeviceChecker, AbortRunningProbesReleasesBlockedProbesAtOnce)
{
    constexpr int kBlock = 13;
    std::vector<DeviceSpec> devices{
        test::CheckedMaker(test::MakerMac(kBlock, 1), "LunModel", Address(kBlock, 1)),
        test::CheckedCamera(test::MakerMac(kBlock, 2), "ACME-IPC100", Address(kBlock, 2)),
    };
    for (DeviceSpec& device : devices)
        device.faults = {On(FaultKind::Hang, devsim::kServiceAll)};
    auto simulator = test::StartSimulator(devices, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);

    DeviceInfoDB database;
    for (const DeviceSpec& device : devices)
        ASSERT_TRUE(database.AddDevice(test::RecordOf(device)));
    DeviceChecker checker(&database, nullptr, Options(10min));

    // Both would wait 10 s for an answer.
    auto web = std::async(std::launch::async,
                          [&] { checker.ProbeWeb(test::RecordOf(devices[0]), DeviceChecker::kLongTimeoutMs); });
    auto onvif = std::async(std::launch::async, [&] { checker.ProbeOnvif(test::RecordOf(devices[1])); });
    ASSERT_TRUE(test::WaitUntil([&] { return checker.RunningProbeCount() == 2; }, 10s));
    std::this_thread::sleep_for(300ms);  // let both block in their requests
    const auto aborted = std::chrono::steady_clock::now();
    checker.AbortRunningProbes();
    EXPECT_EQ(web.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(onvif.wait_for(5s), std::future_status::ready);
    const auto took = std::chrono::steady_clock::now() - aborted;
    EXPECT_LT(took, 5s);
    web.get();
    onvif.get();
    EXPECT_EQ(checker.RunningProbeCount(), 0);
}

TEST(DeviceChecker, StopReturnsPromptlyWithManyDevicesThatNeverAnswer)
{
    constexpr int kDevices = 200, kSilent = 50;
    const char* families[] = {"VekModel", "TorModel", "VekNModel", "LunModel", "VekModel2"};
    std::vector<DeviceSpec> devices;
    for (int i = 0; i < kDevices; ++i) {
        const int block = 20 + i / 200, host = 1 + i % 200;
        const bool onvif = i % 6 == 5;
        devices.push_back(onvif
                              ? test::CheckedCamera(test::MakerMac(block, host), "ACME-IPC100", Address(block, host))
                              : test::CheckedMaker(test::MakerMac(block, host), families[i % 5], Address(block, host)));
        if (i % 4 == 0 && i / 4 < kSilent)
            devices.back().faults = {On(FaultKind::Hang, devsim::kServiceAll)};
    }
    auto simulator = test::StartSimulator(devices, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);

    DeviceInfoDB database;
    MorvexDeviceSpec store;
    test::RecordingObserver counter;
    database.Attach(&store);
    for (const DeviceSpec& device : devices)
        ASSERT_TRUE(database.AddDevice(test::RecordOf(device)));
    database.Attach(&counter);

    const int workersBefore = ThreadPool::LiveWorkerThreads();
    DeviceChecker checker(&database, &store, Options(5s));
    checker.StartChecking();
    // Wait until silent devices hold workers: the first round reaches them early.
    ASSERT_TRUE(
        test::WaitUntil([&] { return checker.ChecksFinished() >= 20 && checker.RunningProbeCount() > 0; }, 60s));
    int pumped = 0;
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_TRUE(checker.StopChecking([&] { ++pumped; }));
    const auto took = std::chrono::steady_clock::now() - stopping;
    RecordProperty("stop_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    // Within the longest single time-out (10 s) plus a second.
    EXPECT_LT(took, std::chrono::milliseconds(DeviceChecker::kLongTimeoutMs) + 1s);
    EXPECT_EQ(checker.RunningProbeCount(), 0);
    EXPECT_EQ(ThreadPool::LiveWorkerThreads(), workersBefore);
    const std::size_t notifications = counter.Calls().size();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(counter.Calls().size(), notifications);        // nothing is written after the stop
    EXPECT_GT(counter.DeviceCount(WM_DEVICES_UPDATED), 0u);  // but the first checks were
    database.Detach(&counter);
    database.Detach(&store);
}

}  // namespace
}  // namespace orvane
