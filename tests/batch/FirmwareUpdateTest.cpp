/*
 * Runs RunFirmwareUpdate and UploadFirmware inside a DeviceBatch against six simulated devices. It
 * checks both the result each job reports and the device state afterwards. The fixture parses one
 * VekModel 3.1.0 image with a 64 KiB payload. Devices 1 to 3 fit and log in, device 4 is another
 * family, device 5 has a different password, and device 6 takes 6 s to restart. Results are looked
 * up by device index in the recorder, not by finishing order.
 */
#include "batch/FirmwareUpdate.h"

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

class FirmwareUpdateOnDevices : public testing::Test {
protected:
    void SetUp() override
    {
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:03:01", "VekModel", Loopback(block_, 1)),
                test::FamilyDevice("02:A7:F1:12:03:02", "VekModel", Loopback(block_, 2),
                                   {{"http", false}, {"https", true}, {"https_port", 8443}}),
                test::FamilyDevice("02:A7:F1:12:03:03", "VekModel", Loopback(block_, 3)),
                test::FamilyDevice("02:A7:F1:12:03:04", "LunModel", Loopback(block_, 4)),
                test::FamilyDevice("02:A7:F1:12:03:05", "VekModel", Loopback(block_, 5), {{"password", "other"}}),
                test::FamilyDevice("02:A7:F1:12:03:06", "VekModel", Loopback(block_, 6), {{"restart_ms", 6000}}),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
        devices_ = {
            {"VekModel-T", "VekModel", Loopback(block_, 1), 8080, "admin", "qilto", false},
            {"VekModel-T", "VekModel", Loopback(block_, 2), 8443, "admin", "qilto", true},
            {"VekModel-T", "VekModel", Loopback(block_, 3), 8080, "admin", "qilto", false},
            {"LunModel-T", "LunModel", Loopback(block_, 4), 8080, "admin", "qilto", false},
            {"VekModel-T", "VekModel", Loopback(block_, 5), 8080, "admin", "qilto", false},
            {"VekModel-T", "VekModel", Loopback(block_, 6), 8080, "admin", "qilto", false},
        };
        std::string error;
        // Parsed in SetUp so every test shares one valid image; a parse failure stops the test
        // before any device is touched.
        ASSERT_TRUE(file_.Parse(FirmwareFile::Build("VekModel", "3.1.0", std::string(64 * 1024, '\x77')), error));
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
    std::vector<SetupDeviceInfo> devices_;
    FirmwareFile file_;
};

TEST_F(FirmwareUpdateOnDevices, UpgradesEveryFittingDeviceTwoAtATimeAndLeavesTheOthersAsTheyWere)
{
    FirmwareUpdateOptions options;
    options.pollInterval = 100ms;
    options.restartTimeout = 2s;  // the sixth device takes 6 s to restart
    handoff_test::BatchRecorder recorder;
    DeviceBatch batch;
    // Six devices, at most two at once.
    ASSERT_TRUE(batch.Start(
        {0, 1, 2, 3, 4, 5}, 2,
        [&](std::size_t index, DeviceJobContext& context) {
            return RunFirmwareUpdate(devices_[index], file_, options, context);
        },
        &recorder));
    ASSERT_TRUE(recorder.WaitFinished(120s));
    batch.Wait();
    // maxBusy shows the cap held, and a backwardSteps of 0 means no device's progress ever went
    // down.
    EXPECT_LE(recorder.maxBusy, 2);
    EXPECT_EQ(recorder.backwardSteps, 0);
    const auto& results = recorder.results;
    ASSERT_EQ(results.size(), 6u);

    // Each fitting device must report its old and new version, carry 3.1.0 and have restarted
    // exactly once.
    for (std::size_t i : {0u, 1u, 2u}) {
        EXPECT_EQ(results.at(i).state, DeviceJobState::Succeeded) << i << ": " << results.at(i).text;
        EXPECT_EQ(results.at(i).text, "Upgraded from 1.0.0 to 3.1.0.");
        const std::string mac = "02:A7:F1:12:03:0" + std::to_string(i + 1);
        EXPECT_EQ(test::FirmwareOf(*simulator_, mac), "3.1.0") << i;
        EXPECT_EQ(simulator_->Device(mac)->reboots, 1) << i;
    }
    // Another family: refused before anything is sent.
    EXPECT_EQ(results.at(3).state, DeviceJobState::Failed);
    EXPECT_NE(results.at(3).text.find("for VekModel devices"), std::string::npos) << results.at(3).text;
    // Zero web requests show the family check happens before the device is contacted.
    EXPECT_EQ(simulator_->Device("02:A7:F1:12:03:04")->counters.web, 0u);
    // Wrong login: nothing uploaded.
    EXPECT_EQ(results.at(4).state, DeviceJobState::Failed);
    EXPECT_NE(results.at(4).text.find("refused the login"), std::string::npos) << results.at(4).text;
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:03:05"), "1.0.0");
    // No reboot and the old version show the refused login stopped the job before any upload.
    EXPECT_EQ(simulator_->Device("02:A7:F1:12:03:05")->reboots, 0);
    // Took the file but was not back in time: a failure, never a success.
    EXPECT_EQ(results.at(5).state, DeviceJobState::Failed);
    // Device 6 took the file, but the 2 s restart limit ran out before it answered again.
    EXPECT_NE(results.at(5).text.find("has not come back"), std::string::npos) << results.at(5).text;
}

TEST_F(FirmwareUpdateOnDevices, StoppingWhileADeviceRestartsSaysSo)
{
    FirmwareUpdateOptions options;
    // Only the poll interval is shortened in this test.
    options.pollInterval = 100ms;
    handoff_test::BatchRecorder recorder;
    DeviceBatch batch;
    ASSERT_TRUE(batch.Start(
        {5}, 1,
        [&](std::size_t index, DeviceJobContext& context) {
            return RunFirmwareUpdate(devices_[index], file_, options, context);
        },
        &recorder));
    // Wait until the sixth device (6 s restart) has taken the file.
    for (int i = 0; i < 600 && simulator_->Device("02:A7:F1:12:03:06")->reboots == 0; ++i)
        std::this_thread::sleep_for(20ms);
    // The loop before this polls for up to 600 × 20 ms, about 12 s, for the first reboot, so the
    // cancel lands while the device is in its 6 s restart.
    batch.Cancel();
    ASSERT_TRUE(recorder.WaitFinished(60s));
    batch.Wait();
    // The result sits at index 5, the only index this batch ran; its text must mention the restart
    // the job was waiting on.
    EXPECT_EQ(recorder.results.at(5).state, DeviceJobState::Cancelled);
    EXPECT_NE(recorder.results.at(5).text.find("restarts"), std::string::npos) << recorder.results.at(5).text;
}

TEST_F(FirmwareUpdateOnDevices, TheRecoveryUploadNeedsNoSettingsPageButTheDevicesLogin)
{
    FirmwareUpdateOptions options;
    options.pollInterval = 100ms;
    // Runs one recovery upload in a fresh batch and recorder on each call and returns that single
    // result, so each attempt below is independent.
    const auto upload = [&](const DeviceLogin& login) {
        handoff_test::BatchRecorder recorder;
        DeviceBatch batch;
        EXPECT_TRUE(batch.Start(
            {0}, 1,
            [&](std::size_t, DeviceJobContext& context) {
                return UploadFirmware(login, file_, DeviceSettingsClient::UploadTarget::Recovery, options, context);
            },
            &recorder));
        EXPECT_TRUE(recorder.WaitFinished(60s));
        batch.Wait();
        return recorder.results.at(0);
    };
    // A bad password must fail and leave the version unchanged.
    const DeviceJobResult refused = upload({Loopback(block_, 3), 8080, false, "admin", "bad"});
    EXPECT_EQ(refused.state, DeviceJobState::Failed);
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:03:03"), "1.0.0");
    // The same device with the right login must then be upgraded to 3.1.0.
    const DeviceJobResult done = upload({Loopback(block_, 3), 8080, false, "admin", "qilto"});
    EXPECT_EQ(done.state, DeviceJobState::Succeeded) << done.text;
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:03:03"), "3.1.0");
    // The device checks the family itself.
    const DeviceJobResult wrongFamily = upload({Loopback(block_, 4), 8080, false, "admin", "qilto"});
    // The LunModel device must refuse the VekModel image, and the result must name the family the
    // image is for.
    EXPECT_EQ(wrongFamily.state, DeviceJobState::Failed);
    EXPECT_NE(wrongFamily.text.find("VekModel"), std::string::npos) << wrongFamily.text;
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:03:04"), "1.0.0");
}

}  // namespace
}  // namespace orvane
