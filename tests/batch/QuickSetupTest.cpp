/*
 * Tests quick setup in two layers. CheckQuickSetup and the address and form helpers are first run
 * as plain functions of the settings and a device count. RunQuickSetup is then driven through a
 * DeviceBatch against simulated devices, and their stored settings are read back afterwards. A
 * device's batch index also serves as its offset from the first fixed address, so the indices
 * chosen for a run decide which address each device gets. The fixture rebuilds the simulator and
 * the device records in SetUp before each test, so a password changed in one test does not carry
 * into the next.
 */
#include "batch/QuickSetup.h"

#include "BatchRecorder.h"
#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;
using Addressing = QuickSetupSettings::Addressing;

// Builds settings that choose fixed addressing with the given first address, netmask and gateway,
// leaving every other choice at its default. Cases that need no gateway pass an empty string.
QuickSetupSettings Fixed(std::string first, std::string mask, std::string gateway)
{
    QuickSetupSettings settings;
    settings.addressing = Addressing::Fixed;
    settings.firstAddress = std::move(first);
    settings.netmask = std::move(mask);
    settings.gateway = std::move(gateway);
    return settings;
}

TEST(QuickSetupSettings, ChecksWhatWouldGoWrongOnTheDevices)
{
    QuickSetupSettings password;
    password.changePassword = true;
    password.newPassword = "s3cret";
    QuickSetupSettings time;
    time.setTime = true;
    time.timeServer = "pool.ntp.org";
    time.timeZone = "Europe/Berlin";
    QuickSetupSettings dhcp;
    dhcp.addressing = Addressing::Dhcp;

    struct Case {
        const char* what;
        QuickSetupSettings settings;
        std::size_t devices;
        bool ok;
    };
    // Each faulty variant copies a valid setting and changes one field, so a failing case points
    // at that field alone.
    QuickSetupSettings noPassword = password;
    noPassword.newPassword.clear();
    QuickSetupSettings controlPassword = password;
    controlPassword.newPassword = "a\nb";
    QuickSetupSettings badServer = time;
    badServer.timeServer = "pool ntp";
    QuickSetupSettings noZone = time;
    noZone.timeZone.clear();
    const Case cases[] = {
        {"nothing chosen", QuickSetupSettings{}, 3, false},
        {"password", password, 3, true},
        {"empty password", noPassword, 3, false},
        {"password with a line break", controlPassword, 3, false},
        {"time", time, 3, true},
        {"time server with a space", badServer, 3, false},
        {"no zone", noZone, 3, false},
        {"DHCP", dhcp, 3, true},
        {"fixed, fits", Fixed("192.168.1.10", "255.255.255.0", "192.168.1.1"), 3, true},
        {"fixed, runs onto the broadcast", Fixed("192.168.1.253", "255.255.255.0", ""), 3, false},
        {"fixed, ends just before the broadcast", Fixed("192.168.1.252", "255.255.255.0", ""), 3, true},
        {"fixed, starts at the network address", Fixed("192.168.1.0", "255.255.255.0", ""), 1, false},
        {"fixed, /31 has no reserved addresses", Fixed("10.0.0.0", "255.255.255.254", ""), 2, true},
        {"fixed, mask with a hole", Fixed("192.168.1.10", "255.0.255.0", ""), 1, false},
        {"fixed, gateway in another subnet", Fixed("192.168.1.10", "255.255.255.0", "192.168.2.1"), 1, false},
        {"fixed, gateway among the devices", Fixed("192.168.1.10", "255.255.255.0", "192.168.1.11"), 3, false},
        {"fixed, no address", Fixed("192.168.1", "255.255.255.0", ""), 1, false},
    };
    for (const Case& c : cases) {
        // An empty string means the settings would work. Any other text names what would go wrong.
        const std::string problem = CheckQuickSetup(c.settings, c.devices);
        EXPECT_EQ(problem.empty(), c.ok) << c.what << ": " << problem;
    }
}

TEST(QuickSetupSettings, GivesEachDeviceTheNextAddressAndSendsThePasswordLast)
{
    QuickSetupSettings settings = Fixed("10.1.2.254", "255.255.0.0", "10.1.0.1");
    settings.changePassword = true;
    settings.newPassword = "pw";
    EXPECT_EQ(QuickSetupAddress(settings, 0), "10.1.2.254");
    EXPECT_EQ(QuickSetupAddress(settings, 3), "10.1.3.1");
    // The fields are built for index 2, so net_ip is 10.1.3.0. net_dhcp is "0" for fixed
    // addressing, and pwd comes after every network field.
    const FormFields fields = QuickSetupFields(settings, 2);
    const FormFields expected{
        {"net_dhcp", "0"}, {"net_ip", "10.1.3.0"}, {"net_mask", "255.255.0.0"}, {"net_gw", "10.1.0.1"}, {"pwd", "pw"}};
    EXPECT_EQ(fields, expected);
    // The returned record replaces the old address and password with the ones the settings give
    // index 2.
    const SetupDeviceInfo after =
        AfterQuickSetup(SetupDeviceInfo{"m", "VekModel", "10.9.9.9", 80, "admin", "old", false}, settings, 2);
    EXPECT_EQ(after.address, "10.1.3.0");
    EXPECT_EQ(after.password, "pw");
}

class QuickSetupOnDevices : public testing::Test {
protected:
    void SetUp() override
    {
        // Starts four simulated devices on Loopback(block_, 1) to Loopback(block_, 4). The
        // LunModel serves only HTTPS on port 8443, and the TorModel's password is 6284. The
        // records below mirror both.
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:02:01", "VekModel", Loopback(block_, 1)),
                test::FamilyDevice("02:A7:F1:12:02:02", "LunModel", Loopback(block_, 2),
                                   {{"http", false}, {"https", true}, {"https_port", 8443}}),
                test::FamilyDevice("02:A7:F1:12:02:03", "TorModel", Loopback(block_, 3), {{"password", "6284"}}),
                test::FamilyDevice("02:A7:F1:12:02:04", "VekModel2", Loopback(block_, 4)),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
        // The records are in the same order as the simulated devices, so one batch index names
        // both. The fourth record carries the password "wrong", which its device refuses.
        devices_ = {
            {"VekModel-T", "VekModel", Loopback(block_, 1), 8080, "admin", "qilto", false},
            {"LunModel-T", "LunModel", Loopback(block_, 2), 8443, "admin", "qilto", true},
            {"TorModel-T", "TorModel", Loopback(block_, 3), 8080, "admin", "6284", false},
            {"VekModel2-T", "VekModel2", Loopback(block_, 4), 8080, "admin", "wrong", false},
        };
    }

    // Runs quick setup for the given device indices through one DeviceBatch. It waits up to two
    // minutes for the recorder to report the finish, then joins the batch. The index handed to
    // each job reaches RunQuickSetup as the device's offset for fixed addressing, and the returned
    // results are keyed by that index. Any step the recorder counts as backward fails the calling
    // test.
    std::map<std::size_t, DeviceJobResult> Run(const QuickSetupSettings& settings, std::vector<std::size_t> indices)
    {
        handoff_test::BatchRecorder recorder;
        QuickSetupOptions options;
        options.confirmFor = 5s;
        options.confirmInterval = 100ms;
        DeviceBatch batch;
        EXPECT_TRUE(batch.Start(
            std::move(indices), 2,
            [&](std::size_t index, DeviceJobContext& context) {
                return RunQuickSetup(devices_[index], settings, index, options, context);
            },
            &recorder));
        EXPECT_TRUE(recorder.WaitFinished(120s));
        batch.Wait();
        EXPECT_EQ(recorder.backwardSteps, 0);
        return recorder.results;
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
    std::vector<SetupDeviceInfo> devices_;
};

TEST_F(QuickSetupOnDevices, ChangesThePasswordAndTimeOfEveryDeviceThatTakesTheLogin)
{
    QuickSetupSettings settings;
    settings.changePassword = true;
    settings.newPassword = "N3w pass&word";
    settings.setTime = true;
    settings.timeServer = "ntp.example.org";
    settings.timeZone = "America/New_York";
    const char* macs[] = {"02:A7:F1:12:02:01", "02:A7:F1:12:02:02", "02:A7:F1:12:02:03", "02:A7:F1:12:02:04"};
    // Checking device 0 with its old login first shows the checker connected before the change.
    // The NeedLogin result after the run is measured against this.
    ASSERT_EQ(test::CheckedStatus(*simulator_, macs[0], "admin", "qilto"), DeviceStatus::Connected);
    const auto results = Run(settings, {0, 1, 2, 3});
    ASSERT_EQ(results.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results.at(i).state, DeviceJobState::Succeeded) << i << ": " << results.at(i).text;
        const devsim::DeviceSettings now = test::SettingsOf(*simulator_, macs[i]);
        EXPECT_EQ(now.password, "N3w pass&word") << i;
        EXPECT_EQ(now.timeServer, "ntp.example.org") << i;
        EXPECT_EQ(now.timeZone, "America/New_York") << i;
        // The background checker now needs the new login.
        EXPECT_EQ(test::CheckedStatus(*simulator_, macs[i], "admin", devices_[i].password), DeviceStatus::NeedLogin)
            << i;
        EXPECT_EQ(test::CheckedStatus(*simulator_, macs[i], "admin", "N3w pass&word"), DeviceStatus::Connected) << i;
    }
    // Only the fourth device's record holds a wrong password, so its job alone fails, and the
    // other three still succeed.
    EXPECT_EQ(results.at(3).state, DeviceJobState::Failed);
    EXPECT_NE(results.at(3).text.find("refused the login"), std::string::npos) << results.at(3).text;
    EXPECT_EQ(test::SettingsOf(*simulator_, macs[3]).password, "qilto") << "a failed device keeps its login";

    // The retry of the failed device, once its login is right.
    devices_[3].password = "qilto";
    // Only index 3 runs, so the returned map holds that key alone.
    const auto retried = Run(settings, {3});
    EXPECT_EQ(retried.at(3).state, DeviceJobState::Succeeded) << retried.at(3).text;
    EXPECT_EQ(test::SettingsOf(*simulator_, macs[3]).password, "N3w pass&word");
}

TEST_F(QuickSetupOnDevices, FixedAddressingMovesEachDeviceToItsOwnAddress)
{
    // Fixed addresses start at Loopback(block_, 100), so index 0 gets .100 and index 1 gets .101.
    // The second result's text names .101.
    const QuickSetupSettings settings = Fixed(Loopback(block_, 100), "255.255.255.0", Loopback(block_, 254));
    const auto results = Run(settings, {0, 1});
    EXPECT_EQ(results.at(0).state, DeviceJobState::Succeeded) << results.at(0).text;
    EXPECT_EQ(results.at(1).state, DeviceJobState::Succeeded) << results.at(1).text;
    EXPECT_NE(results.at(1).text.find(Loopback(block_, 101)), std::string::npos) << results.at(1).text;
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:02:01").ip, Loopback(block_, 100));
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:02:02").ip, Loopback(block_, 101));
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:02:02").netmask, "255.255.255.0");
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:02:02").gateway, Loopback(block_, 254));
}

TEST_F(QuickSetupOnDevices, DhcpAddressingSwitchesEveryDeviceAndKeepsItsLogin)
{
    QuickSetupSettings settings;
    settings.addressing = Addressing::Dhcp;
    // DHCP settings change no password, so each device must keep the login its record had.
    const auto results = Run(settings, {0, 1, 2});
    const char* macs[] = {"02:A7:F1:12:02:01", "02:A7:F1:12:02:02", "02:A7:F1:12:02:03"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results.at(i).state, DeviceJobState::Succeeded) << i << ": " << results.at(i).text;
        EXPECT_NE(results.at(i).text.find("DHCP"), std::string::npos) << results.at(i).text;
        const devsim::DeviceSettings now = test::SettingsOf(*simulator_, macs[i]);
        EXPECT_TRUE(now.dhcp) << i;
        EXPECT_EQ(now.password, devices_[i].password) << i;
    }
}

TEST_F(QuickSetupOnDevices, AnAddressTheDeviceCannotTakeFailsThatDeviceAlone)
{
    // The second device's new address is the fourth device's.
    const QuickSetupSettings settings = Fixed(Loopback(block_, 3), "255.255.255.0", "");
    // Index 0 would take Loopback(block_, 3) and index 1 Loopback(block_, 4). Both addresses are
    // held by other simulated devices, so both jobs fail and each device keeps its old address.
    const auto results = Run(settings, {0, 1});
    EXPECT_EQ(results.at(0).state, DeviceJobState::Failed) << "the TorModel device holds " << Loopback(block_, 3);
    EXPECT_EQ(results.at(1).state, DeviceJobState::Failed) << "the VekModel2 device holds " << Loopback(block_, 4);
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:02:01").ip, Loopback(block_, 1));
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:02:02").ip, Loopback(block_, 2));
}

}  // namespace
}  // namespace orvane
