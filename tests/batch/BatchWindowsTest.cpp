/*
 * Drives the batch window end to end against simulated devices. Each test registers a handler with
 * WhenModal and then calls a BatchoraAPI entry point that shows the window. While that call runs,
 * the handler fills fields, clicks buttons and reads the status label and result table. After the
 * call returns, the tests check the simulator's stored settings, firmware and request counters to
 * confirm what really reached each device. The fixture starts four devices and a matching list of
 * logins; the fourth device's password differs from the one in its login, so that device fails any
 * run that uses the list unchanged.
 */
#include "GuiTest.h"
#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "batch/BatchoraAPI.h"
#include "batch/CBatchDlg.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QRadioButton>

#include <cstdio>
#include <fstream>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;

// Shortens the confirmation and polling intervals that the runs wait on, so each run ends well
// inside the 120 s bound of WaitForRun.
BatchoraOptions FastOptions()
{
    BatchoraOptions options;
    options.quickSetup.confirmFor = 5s;
    options.quickSetup.confirmInterval = 100ms;
    options.firmware.pollInterval = 100ms;
    options.firmware.restartTimeout = 20s;
    return options;
}

// Waits for the window's run to end; returns the summary line.
QString WaitForRun(QDialog* dialog)
{
    // If the dialog is not a CBatchDlg, the cast yields null and the condition below never holds;
    // the status text is read anyway once the wait ends.
    auto* batch = dynamic_cast<CBatchDlg*>(dialog);
    test::WaitUntil([&] { return batch != nullptr && !batch->Running(); }, 120s);
    return test::TextOf(dialog, "statusLabel");
}

class BatchWindows : public testing::Test {
protected:
    void SetUp() override
    {
        // Device 2 serves only HTTPS on port 8443 and device 3 belongs to another family. Device 4
        // keeps the password "elsewise", so a login with "qilto" is refused there.
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:06:01", "VekModel", Loopback(block_, 1)),
                test::FamilyDevice("02:A7:F1:12:06:02", "VekModel", Loopback(block_, 2),
                                   {{"http", false}, {"https", true}, {"https_port", 8443}}),
                test::FamilyDevice("02:A7:F1:12:06:03", "LunModel", Loopback(block_, 3)),
                test::FamilyDevice("02:A7:F1:12:06:04", "VekModel", Loopback(block_, 4), {{"password", "elsewise"}}),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
        // One login per simulated device, in the same order, so row n of the window's table is
        // device n+1. The last field is true only where the device serves HTTPS.
        devices_ = {
            {"VekModel-T", "VekModel", Loopback(block_, 1), 8080, "admin", "qilto", false},
            {"VekModel-T", "VekModel", Loopback(block_, 2), 8443, "admin", "qilto", true},
            {"LunModel-T", "LunModel", Loopback(block_, 3), 8080, "admin", "qilto", false},
            {"VekModel-T", "VekModel", Loopback(block_, 4), 8080, "admin", "qilto", false},
        };
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
    std::vector<SetupDeviceInfo> devices_;
    std::string error_;
};

TEST_F(BatchWindows, QuickSetupGivesEveryDeviceTheNewPasswordAndRetriesTheFailedOne)
{
    QString mismatch;
    QString summary;
    QString failedRow;
    QString retried;
    std::vector<int> progress;
    // Registered before DoQuickSetup below, whose window this handler drives while that call runs.
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        test::SetText(dialog, "newPassword", "Fresh#2024");
        // The confirmation differs on purpose, so the first Start must be refused with a message
        // in the status label and no run.
        test::SetText(dialog, "confirmPassword", "Fresh#2023");
        test::Click(dialog, "startButton");
        mismatch = test::TextOf(dialog, "statusLabel");

        // With both fields equal, the same Start now launches the run over all four devices.
        test::SetText(dialog, "confirmPassword", "Fresh#2024");
        test::Click(dialog, "startButton");
        summary = WaitForRun(dialog);
        const auto& table = dynamic_cast<CBatchDlg*>(dialog)->Table();
        // Collects each row's progress right after the run; the failed fourth row is expected to
        // stay at 10 rather than reach 100.
        for (int row = 0; row < table.rowCount(); ++row)
            progress.push_back(table.ProgressOf(row));
        failedRow = table.ResultText(3);
        // Retry reruns only the failed row, so the summary again counts three done and one failed,
        // and device 4 sees exactly one more web request.
        test::Click(dialog, "retryButton");
        retried = WaitForRun(dialog);
        test::Click(dialog, "closeButton");
    });
    // Blocks until the handler closes the window, so every expectation below sees the finished
    // run.
    BatchoraAPI(FastOptions()).DoQuickSetup(devices_);

    EXPECT_TRUE(mismatch.contains("differ")) << mismatch.toStdString();
    EXPECT_EQ(summary.toStdString(), "3 of 4 devices done, 1 failed.");
    EXPECT_EQ(progress, (std::vector<int>{100, 100, 100, 10})) << "the failed row keeps where it stopped";
    EXPECT_TRUE(failedRow.contains("refused the login")) << failedRow.toStdString();
    EXPECT_EQ(retried.toStdString(), "3 of 4 devices done, 1 failed.") << "the retry ran the failed device alone";
    // Only the first three devices had a matching login, so only they carry the new password.
    for (const char* mac : {"02:A7:F1:12:06:01", "02:A7:F1:12:06:02", "02:A7:F1:12:06:03"}) {
        EXPECT_EQ(test::SettingsOf(*simulator_, mac).password, "Fresh#2024") << mac;
        // The background checker now needs the new login.
        EXPECT_EQ(test::CheckedStatus(*simulator_, mac, "admin", "qilto"), DeviceStatus::NeedLogin) << mac;
        EXPECT_EQ(test::CheckedStatus(*simulator_, mac, "admin", "Fresh#2024"), DeviceStatus::Connected) << mac;
    }
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:06:04").password, "elsewise");
    // The count 2 is one refused login in the first run plus one in the retry.
    EXPECT_EQ(simulator_->Device("02:A7:F1:12:06:04")->counters.web, 2u) << "one try and one retry";
}

// Time and consecutive fixed addresses from the window; a second run from the same
// window reaches each device at its new address.
TEST_F(BatchWindows, QuickSetupSetsTimeAndFixedAddressesAndALaterRunFollowsTheDevices)
{
    // Drops the fourth device, whose login would be refused, so all three rows can succeed.
    devices_.resize(3);
    QString first;
    QString firstRow;
    QString second;
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("timeGroup")->setChecked(true);
        test::SetText(dialog, "timeServer", "ntp.site.example");
        test::SetText(dialog, "timeZone", "Europe/Vienna");
        // Fixed addressing hands out consecutive addresses from firstAddress: host 101 goes to row
        // 0, 102 to row 1 and 103 to row 2, as checked at the end.
        dialog->findChild<QRadioButton*>("addressingFixed")->setChecked(true);
        test::SetText(dialog, "firstAddress", QString::fromStdString(Loopback(block_, 101)));
        test::SetText(dialog, "netmask", "255.255.255.0");
        test::SetText(dialog, "gateway", QString::fromStdString(Loopback(block_, 254)));
        test::Click(dialog, "startButton");
        first = WaitForRun(dialog);
        // Row 1's result text must name its new address, host 102.
        firstRow = dynamic_cast<CBatchDlg*>(dialog)->Table().ResultText(1);

        // The second run turns off time and address changes and sets only a password. It succeeds
        // only if the window reaches each device at the address the first run gave it.
        dialog->findChild<QGroupBox*>("timeGroup")->setChecked(false);
        dialog->findChild<QRadioButton*>("addressingKeep")->setChecked(true);
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        test::SetText(dialog, "newPassword", "after-move");
        test::SetText(dialog, "confirmPassword", "after-move");
        test::Click(dialog, "startButton");
        second = WaitForRun(dialog);
        test::Click(dialog, "closeButton");
    });
    BatchoraAPI(FastOptions()).DoQuickSetup(devices_);

    EXPECT_EQ(first.toStdString(), "3 of 3 devices done.");
    EXPECT_TRUE(firstRow.contains(QString::fromStdString(Loopback(block_, 102)))) << firstRow.toStdString();
    EXPECT_EQ(second.toStdString(), "3 of 3 devices done.");
    const char* macs[] = {"02:A7:F1:12:06:01", "02:A7:F1:12:06:02", "02:A7:F1:12:06:03"};
    // Device i must hold host 101+i, the shared gateway and time settings from run one, and the
    // password from run two, which shows both runs reached it.
    for (int i = 0; i < 3; ++i) {
        const devsim::DeviceSettings now = test::SettingsOf(*simulator_, macs[i]);
        EXPECT_EQ(now.ip, Loopback(block_, 101 + i)) << macs[i];
        EXPECT_EQ(now.gateway, Loopback(block_, 254)) << macs[i];
        EXPECT_EQ(now.timeServer, "ntp.site.example") << macs[i];
        EXPECT_EQ(now.timeZone, "Europe/Vienna") << macs[i];
        EXPECT_EQ(now.password, "after-move") << macs[i];
    }
}

TEST_F(BatchWindows, FirmwareUpgradeChangesTheVersionOfEveryFittingDevice)
{
    const std::string path = test::TempPath("handoff-window-firmware.bin");
    {
        std::ofstream out(path, std::ios::binary);
        // A valid VekModel image with a 100 KiB payload, written to a temporary file for the
        // window to load.
        out << FirmwareFile::Build("VekModel", "4.2.0", std::string(100 * 1024, 'v'));
    }
    // With device 4's real password in place, the only expected failure is the LunModel device in
    // row 2.
    devices_[3].password = "elsewise";
    QString fileInfo;
    QString badFile;
    QString summary;
    QString lunRow;
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        // A path that does not exist must make the file info report the open failure, and the
        // Start clicked next must not begin a run.
        test::SetText(dialog, "firmwarePath", QString::fromStdString(path + ".missing"));
        badFile = test::TextOf(dialog, "fileInfo");
        test::Click(dialog, "startButton");  // refused: no valid file
        test::SetText(dialog, "firmwarePath", QString::fromStdString(path));
        // Once a valid file is set, the info line names the version and family and counts how many
        // listed devices the file fits, 3 of the 4 here.
        fileInfo = test::TextOf(dialog, "fileInfo");
        test::Click(dialog, "startButton");
        summary = WaitForRun(dialog);
        // Row 2 is the LunModel device; its text must name the family the file is meant for.
        lunRow = dynamic_cast<CBatchDlg*>(dialog)->Table().ResultText(2);
        test::Click(dialog, "closeButton");
    });
    BatchoraAPI(FastOptions()).DoFirmwareUpdate(devices_);
    // Removes the temporary file once the call has returned, whatever the outcome of the run.
    std::remove(path.c_str());

    EXPECT_TRUE(badFile.contains("cannot be opened")) << badFile.toStdString();
    EXPECT_TRUE(fileInfo.contains("Version 4.2.0 for VekModel devices")) << fileInfo.toStdString();
    EXPECT_TRUE(fileInfo.contains("fits 3 of the 4")) << fileInfo.toStdString();
    EXPECT_EQ(summary.toStdString(), "3 of 4 devices done, 1 failed.");
    EXPECT_TRUE(lunRow.contains("for VekModel devices")) << lunRow.toStdString();
    for (const char* mac : {"02:A7:F1:12:06:01", "02:A7:F1:12:06:02", "02:A7:F1:12:06:04"})
        EXPECT_EQ(test::FirmwareOf(*simulator_, mac), "4.2.0") << mac;
    // The LunModel device keeps its starting version.
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:06:03"), "1.0.0");
}

TEST_F(BatchWindows, ClosingDuringARunStopsItFirst)
{
    // One device is enough; its web requests are made to hang, so the run cannot finish by itself.
    devices_.resize(1);
    ASSERT_TRUE(simulator_->ModifyDevice("02:A7:F1:12:06:01",
                                         nlohmann::json{{"faults", {{{"kind", "hang"}, {"on", {"web"}}}}}}, error_));
    bool wasRunning = false;
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        test::SetText(dialog, "newPassword", "x");
        test::SetText(dialog, "confirmPassword", "x");
        test::Click(dialog, "startButton");
        // Read right after Start, the window must already report a run in progress.
        wasRunning = dynamic_cast<CBatchDlg*>(dialog)->Running();
        // Closing while the run is blocked on the hung request must stop the run before the window
        // goes away.
        test::Click(dialog, "closeButton");
    });
    const auto start = std::chrono::steady_clock::now();
    BatchoraAPI(FastOptions()).DoQuickSetup(devices_);
    EXPECT_TRUE(wasRunning);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "the hung request was aborted";
    // The password keeps its starting value, so the stopped run wrote nothing to the device.
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:06:01").password, "qilto");
}

}  // namespace
}  // namespace orvane
