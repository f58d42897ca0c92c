/*
 * Drives the emergency upgrade dialog against simulated devices, which serve the devices' web
 * login and firmware upload. The fixture starts two simulated devices on loopback addresses and
 * writes a TorModel 9.0.1 firmware file. Upload fills the dialog's fields, presses upload and
 * returns the state and state label once the run has ended, so each test can read the outcome as
 * one string. The last two tests check the dialog's default web port and that the program the
 * launch command points at exists and is executable.
 */
#include "CEmergencyUpgradeDlg.h"
#include "GuiTest.h"
#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "batch/FirmwareFile.h"
#include "commands/HandOffCommands.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;

// Each test gets its own simulator and firmware file, and TearDown deletes the file.
class EmergencyUpgrade : public testing::Test {
protected:
    void SetUp() override
    {
        // Device 1 is a TorModel with password 6284 on plain HTTP; device 2 is a LunModel with
        // HTTP off and HTTPS on port 8443, so it is reached on a different port and has a
        // different family than the firmware.
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:08:01", "TorModel", Loopback(block_, 1), {{"password", "6284"}}),
                test::FamilyDevice("02:A7:F1:12:08:02", "LunModel", Loopback(block_, 2),
                                   {{"http", false}, {"https", true}, {"https_port", 8443}}),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
        // The firmware file is built for TorModel, so device 1 accepts it and device 2, a
        // LunModel, must refuse it.
        path_ = test::TempPath("handoff-recovery.bin");
        std::ofstream out(path_, std::ios::binary);
        out << FirmwareFile::Build("TorModel", "9.0.1", std::string(32 * 1024, 't'));
    }
    // Removes the firmware file written in SetUp.
    void TearDown() override { std::remove(path_.c_str()); }

    // Fills the window, uploads and waits for the outcome: "<state>: <words>".
    static QString Upload(CEmergencyUpgradeDlg& dialog, int port, bool https, const QString& password,
                          const std::string& path)
    {
        // The widgets are found by object name, so these names must match the ones the dialog
        // gives them.
        dialog.findChild<QSpinBox*>("port")->setValue(port);
        dialog.findChild<QCheckBox*>("https")->setChecked(https);
        test::SetText(&dialog, "user", "admin");
        test::SetText(&dialog, "password", password);
        test::SetText(&dialog, "firmwarePath", QString::fromStdString(path));
        EXPECT_TRUE(test::Click(&dialog, "uploadButton"));
        // The outcome shows first; the window takes input again once the run has ended.
        auto* upload = dialog.findChild<QPushButton*>("uploadButton");
        // Waits until the state is no longer "uploading" and the button is enabled again, up to 60
        // seconds, so the next Upload starts on an idle dialog.
        test::WaitUntil([&] { return dialog.property("state").toString() != "uploading" && upload->isEnabled(); }, 60s);
        return dialog.property("state").toString() + ": " + test::TextOf(&dialog, "stateLabel");
    }

    // Polls every 100 ms and waits at most 20 s for the device to come back after its restart,
    // which keeps the tests short.
    static FirmwareUpdateOptions Fast()
    {
        FirmwareUpdateOptions options;
        options.pollInterval = 100ms;
        options.restartTimeout = 20s;
        return options;
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
    std::string path_;
};

TEST_F(EmergencyUpgrade, UploadsToTheRecoveryLoaderAndSaysWhenTheDeviceIsBack)
{
    CEmergencyUpgradeDlg dialog(QString::fromStdString(Loopback(block_, 1)), Fast());
    dialog.show();
    // A path that does not exist puts the dialog in the "choose" state without starting an upload,
    // and the file info says the file cannot be opened.
    EXPECT_EQ(Upload(dialog, 8080, false, "6284", path_ + ".none").toStdString(),
              "choose: Choose a valid firmware file first.");
    EXPECT_TRUE(test::TextOf(&dialog, "fileInfo").contains("cannot be opened"));

    // Records each value the progress bar takes during the upload, to check how it moves.
    std::vector<int> progress;
    QObject::connect(dialog.findChild<QProgressBar*>("progress"), &QProgressBar::valueChanged,
                     [&progress](int value) { progress.push_back(value); });
    const QString outcome = Upload(dialog, 8080, false, "6284", path_);
    EXPECT_EQ(outcome.toStdString(), "done: Upgraded from 1.0.0 to 9.0.1.");
    ASSERT_FALSE(progress.empty());
    // The bar must only go forward, pass through values between 0 and 100, and end at 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress never goes back";
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int value) { return value > 0 && value < 100; }))
        << "the window shows the steps on the way";
    EXPECT_EQ(progress.back(), 100);
    // The simulator now reports the new firmware, so the device came back after the restart with
    // 9.0.1 installed.
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:08:01"), "9.0.1");
    EXPECT_TRUE(test::TextOf(&dialog, "fileInfo").contains("Version 9.0.1 for TorModel devices"));
}

TEST_F(EmergencyUpgrade, ARefusalIsClearAndTheDeviceKeepsItsFirmware)
{
    CEmergencyUpgradeDlg dialog(QString::fromStdString(Loopback(block_, 2)), Fast());
    dialog.show();
    // Device 2 over HTTPS on 8443: a wrong password is refused at login.
    const QString wrongLogin = Upload(dialog, 8443, true, "nope", path_);
    EXPECT_TRUE(wrongLogin.startsWith("failed: The device refused the login.")) << wrongLogin.toStdString();
    // After a failure the bar goes back to 0.
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progress")->value(), 0) << "no half-full bar after a failure";
    // With a password device 2 accepts, the login passes and the device refuses the firmware
    // because it is for TorModel devices.
    const QString wrongFamily = Upload(dialog, 8443, true, "qilto", path_);
    EXPECT_TRUE(wrongFamily.startsWith("failed: The device refused: the firmware is for TorModel devices"))
        << wrongFamily.toStdString();
    // Neither refusal changed the device's firmware.
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:08:02"), "1.0.0");
    // Nothing listens on 8081 in this test, so the dialog reports that the device does not answer.
    const QString closedPort = Upload(dialog, 8081, false, "qilto", path_);
    EXPECT_TRUE(closedPort.startsWith("failed: The device does not answer")) << closedPort.toStdString();
}

TEST(EmergencyUpgradeProgram, StartsOnTheWebPortItIsGiven)
{
    // With no web port given the dialog starts on port 80 with HTTPS off.
    CEmergencyUpgradeDlg dialog(QStringLiteral("127.0.0.1"), FirmwareUpdateOptions{});
    EXPECT_EQ(dialog.findChild<QSpinBox*>("port")->value(), 80);
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("https")->isChecked());
    // SetWebPort sets both the port and the HTTPS box.
    dialog.SetWebPort(8443, true);
    EXPECT_EQ(dialog.findChild<QSpinBox*>("port")->value(), 8443);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("https")->isChecked());
}

TEST(EmergencyUpgradeProgram, LiesWhereTheCommandStartsIt)
{
    DeviceCommonInfo device;
    // A default device is enough: the test only checks the program path the launch gives, under
    // the build's bin folder.
    const ProgramLaunch launch = EmergencyUpgradeLaunch(device, ORVANE_BINARY_DIR "/bin");
    const std::filesystem::path program(launch.program);
    ASSERT_TRUE(std::filesystem::exists(program)) << launch.program;
    // The owner must be allowed to run the program, or the command could not start it.
    EXPECT_NE(std::filesystem::status(program).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
}

}  // namespace
}  // namespace orvane
