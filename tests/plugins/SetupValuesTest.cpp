/*
 * Tests the device setup path in two parts. CheckSetupValues judges a DeviceSetupValues record and
 * returns an empty string when it accepts it, or a description of the problem. The maker and ONVIF
 * backends read a simulated device, write the difference between two records, and are then checked
 * against the device. The table test starts every case from one valid fixed-address record and
 * changes a single field, so a wrong result points at that field. The backend test depends on its
 * order: the maker device is read, moved and read again at its new address before a wrong-password
 * backend is aimed at that same new address.
 */
#include "DeviceSetupBackend.h"

#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace orvane {
namespace {

// What a setup module's window lets through to the device.
TEST(SetupValues, RefusesWhatTheDeviceCouldNotTakeBeforeAnythingIsSent)
{
    // This is the baseline that every case copies, and it must pass on its own, which the "as
    // read" case proves.
    DeviceSetupValues fixed;
    fixed.hostName = "gate-cam-1";
    fixed.cameraName = "Gate";
    fixed.address = "192.168.1.20";
    fixed.netmask = "255.255.255.0";
    fixed.gateway = "192.168.1.1";

    // Each case holds a label for the failure message, a change applied to a copy of the baseline,
    // and whether CheckSetupValues should accept the result; the host name cases bracket the
    // length limit, with 63 letters accepted and 64 refused.
    struct Case {
        const char* what;
        std::function<void(DeviceSetupValues&)> change;
        bool ok;
    };
    const Case cases[] = {
        {"as read", [](DeviceSetupValues&) {}, true},
        {"empty host name", [](DeviceSetupValues& v) { v.hostName.clear(); }, false},
        {"host name with a space", [](DeviceSetupValues& v) { v.hostName = "gate cam"; }, false},
        {"host name ending in a hyphen", [](DeviceSetupValues& v) { v.hostName = "gate-"; }, false},
        {"host name of 64 letters", [](DeviceSetupValues& v) { v.hostName = std::string(64, 'a'); }, false},
        {"host name of 63 letters", [](DeviceSetupValues& v) { v.hostName = std::string(63, 'a'); }, true},
        {"camera name with a line break", [](DeviceSetupValues& v) { v.cameraName = "a\nb"; }, false},
        {"camera name in UTF-8",
         [](DeviceSetupValues& v) {
             // The literal is split in two because a hex escape takes every hex digit that follows
             // it, and "d" is one; without the split the escape would swallow the letter.
             // Non-ASCII UTF-8 is accepted while a line break is not.
             v.cameraName = "Einfahrt S\xC3\xBC"
                            "d";
         },
         true},
        {"no address", [](DeviceSetupValues& v) { v.address = "192.168.1"; }, false},
        {"mask with a hole", [](DeviceSetupValues& v) { v.netmask = "255.0.255.0"; }, false},
        {"empty mask", [](DeviceSetupValues& v) { v.netmask = "0.0.0.0"; }, false},
        {"no gateway", [](DeviceSetupValues& v) { v.gateway.clear(); }, true},
        {"gateway no address", [](DeviceSetupValues& v) { v.gateway = "router"; }, false},
        {"DHCP ignores the fixed fields",
         [](DeviceSetupValues& v) {
             // With dhcp set, an address and netmask that would fail as text are still accepted,
             // so the fixed fields are only judged in fixed-address mode.
             v.dhcp = true;
             v.address = "x";
             v.netmask = "y";
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case changes its own copy, so no change leaks into the next case.
        DeviceSetupValues values = fixed;
        c.change(values);
        const std::string problem = CheckSetupValues(values);
        // Only whether the problem text is empty is compared; the text itself is printed to show
        // why a case went the other way.
        EXPECT_EQ(problem.empty(), c.ok) << c.what << ": " << problem;
    }
}

// A module's way to the device, without its window: what it writes, the device holds,
// and the next read finds the device at its new address.
TEST(SetupBackends, WriteOnlyWhatChangedAndFollowTheDeviceToItsNewAddress)
{
    // Starts at zero and is handed to test::Loopback with a host number to form each simulated
    // device's address.
    int block = 0;
    const auto simulator = test::StartSimulator(
        std::vector<devsim::DeviceSpec>{
            test::FamilyDevice("02:A7:F1:12:0B:01", "TorModel", test::Loopback(block, 1)),
            test::OnvifCamera("0A:4B:10:12:0B:02", test::Loopback(block, 2)),
        },
        test::PortsAsGiven(test::RestartingIn(300)));
    ASSERT_TRUE(simulator);
    // The new address for the maker device, in the same block but not used by either simulated
    // device.
    const std::string moved = test::Loopback(block, 11);

    // Same account as the simulator expects; the end of the test reuses the user with a wrong
    // password to provoke a refusal.
    const auto maker = MakeMakerSetupBackend({test::Loopback(block, 1), 8080, false, "admin", "qilto"}, false);
    DeviceSetupValues before;
    std::string error;
    ASSERT_TRUE(maker->Read(before, error)) << error;
    EXPECT_EQ(before.address, test::Loopback(block, 1));
    DeviceSetupValues after = before;
    after.cameraName = "Yard";
    after.address = moved;
    // Write is given both the record as read and the changed one, so it can send only the fields
    // that differ; the host name check after the reread relies on that.
    ASSERT_TRUE(maker->Write(before, after, error)) << error;
    // The device moves once it has answered; the next read may come a moment early.
    DeviceSetupValues again;
    bool read = false;
    // At most 100 attempts with 100 ms sleeps, about ten seconds, before the read at the moved
    // address counts as failed.
    for (int attempt = 0; attempt < 100 && !read; ++attempt) {
        read = maker->Read(again, error);
        if (!read)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(read) << error << " (read at the new address)";
    // The same backend object is used for the reread, so it must itself reach the device at the
    // address it just wrote.
    EXPECT_EQ(again.address, moved);
    EXPECT_EQ(again.cameraName, "Yard");
    EXPECT_EQ(again.hostName, before.hostName) << "an unchanged field is not sent";

    const auto onvif =
        MakeOnvifSetupBackend("http://" + test::Loopback(block, 2) + ":8080/onvif/device_service", "admin", "qilto");
    ASSERT_TRUE(onvif->Read(before, error)) << error;
    after = before;
    after.hostName = "onvif-yard";
    after.dhcp = true;
    ASSERT_TRUE(onvif->Write(before, after, error)) << error;
    // The host name is checked in the simulator's own settings as soon as Write returns, while the
    // DHCP switch below has to be polled for.
    EXPECT_EQ(test::SettingsOf(*simulator, "0A:4B:10:12:0B:02").hostName, "onvif-yard");
    // The device switches to DHCP once it has answered.
    bool dhcp = false;
    for (int attempt = 0; attempt < 100 && !dhcp; ++attempt) {
        dhcp = test::SettingsOf(*simulator, "0A:4B:10:12:0B:02").dhcp;
        if (!dhcp)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(dhcp);

    // Aimed at the moved address with a wrong password: Read must fail, and its error must say the
    // login was refused.
    const auto refused = MakeMakerSetupBackend({moved, 8080, false, "admin", "wrong"}, false);
    EXPECT_FALSE(refused->Read(before, error));
    EXPECT_NE(error.find("refused the login"), std::string::npos) << error;
}

}  // namespace
}  // namespace orvane
