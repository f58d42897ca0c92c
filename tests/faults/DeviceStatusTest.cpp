// The status a device ends with once discovery found it and the checker probed it, on
// the simulated network: what the grid shows must be true of the device.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "FaultNetwork.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr int kMacBlock = 151;  // the hardware addresses\' fourth byte

// Waits until the device is stored and `done` holds for its record.
bool WaitForRecord(const faults::Application& app, const std::string& mac,
                   const std::function<bool(const DeviceCommonInfo&)>& done)
{
    return test::WaitUntil(
        [&] {
            const auto record = app.Find(mac);
            return record && done(*record);
        },
        60s);
}

TEST(DeviceStatus, HttpsOnlyMakerCameraAlsoHeardThroughWsDiscoveryIsConnected)
{
    std::vector<devsim::DeviceSpec> specs{test::MakerDevice(test::MakerMac(kMacBlock, 5, 1), test::Loopback(5, 1))};
    specs[0].factory.http = false;
    specs[0].factory.https = true;
    specs[0].wsd = specs[0].onvif = true;
    auto simulator = test::StartSimulator(specs);
    ASSERT_TRUE(simulator);
    const SearchReach targets = test::ReachOf(test::TargetsFor(specs));

    // The maker's search first, WS-Discovery after it, as the window starts them.
    faults::Application app(targets, 100ms);
    app.StartDiscovery(300ms);
    const std::string mac = specs[0].mac;
    ASSERT_TRUE(WaitForRecord(app, mac, [](const DeviceCommonInfo& r) { return r.ONVIFSupport == 1; }));
    // Two whole rounds after both protocols heard it.
    const auto checked = app.checker->ChecksFinished();
    ASSERT_TRUE(test::WaitUntil([&] { return app.checker->ChecksFinished() >= checked + 2; }, 60s));
    const auto record = app.Find(mac);
    app.Exit();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->HTTPSupport, 2u);  // HTTPS only, as its information record says
    EXPECT_EQ(record->CheckStatus, DeviceStatus::Connected);
}

TEST(DeviceStatus, OnvifCameraSwitchedOffFailsAndIsConnectedWhenBack)
{
    std::vector<devsim::DeviceSpec> specs{test::OnvifDevice(test::OtherMac(kMacBlock, 5, 2), test::Loopback(5, 2))};
    auto simulator = test::StartSimulator(specs);
    ASSERT_TRUE(simulator);
    const SearchReach targets = test::ReachOf(test::TargetsFor(specs));

    faults::Application app(targets, 100ms);
    app.StartDiscovery(0ms);
    const std::string mac = specs[0].mac;
    const auto status = [](DeviceStatus wanted) {
        return [wanted](const DeviceCommonInfo& r) { return r.CheckStatus == wanted; };
    };
    ASSERT_TRUE(WaitForRecord(app, mac, status(DeviceStatus::Connected)));

    // Switched off: the next check finds nobody there, which is not "never checked".
    std::string error;
    ASSERT_TRUE(simulator->SetOffline(specs[0].Id(), 600000, error)) << error;
    EXPECT_TRUE(WaitForRecord(app, mac, status(DeviceStatus::ConnectionFailed)));
    ASSERT_TRUE(simulator->SetOffline(specs[0].Id(), 0, error)) << error;
    EXPECT_TRUE(WaitForRecord(app, mac, status(DeviceStatus::Connected)));
    const auto record = app.Find(mac);
    app.Exit();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->CheckStatus, DeviceStatus::Connected);
}

}  // namespace
}  // namespace orvane
