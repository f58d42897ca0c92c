/*
 * Drives the batch windows that BatchoraAPI opens against simulated devices: quick setup of
 * passwords, time and fixed addresses, firmware upgrade, and closing during a run. DoQuickSetup
 * and DoFirmwareUpdate show a modal window, so each test registers a WhenModal handler before the
 * call. The handler fills fields, clicks buttons, waits for runs and records texts, which the test
 * checks after the call returns. The fixture starts four devices on a free address block: two
 * plain VekModel devices (one reached over HTTPS on port 8443), a LunModel device, and a VekModel
 * device with a different password.
 */
#include "GuiSupport.h"
#include "SimulatedDevices.h"
#include "batch/BatchoraAPI.h"
#include "batch/CBatchDlg.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QRadioButton>

#include <cstdio>
#include <fstream>

namespace orvane {
namespace {

using handoff_test::Ip;
using namespace std::chrono_literals;

// Shortens the confirm period, the poll intervals and the restart timeout, so that runs finish
// well inside the tests' 120 s waits.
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
    // If the cast yields null because the modal window is not a CBatchDlg, the condition stays
    // false until the 120 s limit runs out.
    auto* batch = dynamic_cast<CBatchDlg*>(dialog);
    handoff_test::WaitUntil([&] { return batch != nullptr && !batch->Running(); }, 120s);
    return handoff_test::TextOf(dialog, "statusLabel");
}

class BatchWindows : public testing::Test {
protected:
    void SetUp() override
    {
        // The device specs are built from the block the helper picks, and that block also ends up
        // in block_ for building devices_.
        simulator_ = handoff_test::StartOnFreeBlock(
            60,
            [](int block) {
                return std::vector<devsim::DeviceSpec>{
                    handoff_test::MakerDevice("02:A7:F1:12:06:01", "VekModel", Ip(block, 1)),
                    handoff_test::MakerDevice("02:A7:F1:12:06:02", "VekModel", Ip(block, 2),
                                              {{"http", false}, {"https", true}, {"https_port", 8443}}),
                    handoff_test::MakerDevice("02:A7:F1:12:06:03", "LunModel", Ip(block, 3)),
                    handoff_test::MakerDevice("02:A7:F1:12:06:04", "VekModel", Ip(block, 4),
                                              {{"password", "elsewise"}}),
                };
            },
            block_);
        // The setup records mirror the simulated devices in the same order. All of them use the
        // login admin/qilto, which the fourth device refuses because its password differs.
        devices_ = {
            {"VekModel-T", "VekModel", Ip(block_, 1), 8080, "admin", "qilto", false},
            {"VekModel-T", "VekModel", Ip(block_, 2), 8443, "admin", "qilto", true},
            {"LunModel-T", "LunModel", Ip(block_, 3), 8080, "admin", "qilto", false},
            {"VekModel-T", "VekModel", Ip(block_, 4), 8080, "admin", "qilto", false},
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
    // The handler runs once the window opens inside DoQuickSetup below, so all window actions
    // happen before that call returns.
    handoff_test::WhenModal([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        handoff_test::SetText(dialog, "newPassword", "Fresh#2024");
        // The confirmation differs, so the first start is refused and only the status text
        // changes.
        handoff_test::SetText(dialog, "confirmPassword", "Fresh#2023");
        handoff_test::Click(dialog, "startButton");
        mismatch = handoff_test::TextOf(dialog, "statusLabel");

        handoff_test::SetText(dialog, "confirmPassword", "Fresh#2024");
        handoff_test::Click(dialog, "startButton");
        summary = WaitForRun(dialog);
        const auto& table = dynamic_cast<CBatchDlg*>(dialog)->Table();
        for (int row = 0; row < table.rowCount(); ++row)
            progress.push_back(table.ProgressOf(row));
        // Row 3 is the device with the other password, the one expected to fail.
        failedRow = table.ResultText(3);
        // Retry reruns only the failed row; its login still fails, so the summary stays the same
        // and the device receives a second web request.
        handoff_test::Click(dialog, "retryButton");
        retried = WaitForRun(dialog);
        handoff_test::Click(dialog, "closeButton");
    });
    BatchoraAPI(FastOptions()).DoQuickSetup(devices_);

    EXPECT_TRUE(mismatch.contains("differ")) << mismatch.toStdString();
    EXPECT_EQ(summary.toStdString(), "3 of 4 devices done, 1 failed.");
    EXPECT_EQ(progress, (std::vector<int>{100, 100, 100, 10})) << "the failed row keeps where it stopped";
    EXPECT_TRUE(failedRow.contains("refused the login")) << failedRow.toStdString();
    EXPECT_EQ(retried.toStdString(), "3 of 4 devices done, 1 failed.") << "the retry ran the failed device alone";
    for (const char* mac : {"02:A7:F1:12:06:01", "02:A7:F1:12:06:02", "02:A7:F1:12:06:03"}) {
        EXPECT_EQ(handoff_test::SettingsOf(*simulator_, mac).password, "Fresh#2024") << mac;
        // The background checker now needs the new login.
        EXPECT_EQ(handoff_test::CheckedStatus(*simulator_, mac, "admin", "qilto"), DeviceStatus::NeedLogin) << mac;
        EXPECT_EQ(handoff_test::CheckedStatus(*simulator_, mac, "admin", "Fresh#2024"), DeviceStatus::Connected) << mac;
    }
    EXPECT_EQ(handoff_test::SettingsOf(*simulator_, "02:A7:F1:12:06:04").password, "elsewise");
    // counters.web is expected to be 2: one for the first run and one for the retry.
    EXPECT_EQ(simulator_->Device("02:A7:F1:12:06:04")->counters.web, 2u) << "one try and one retry";
}

// Time and consecutive fixed addresses from the window; a second run from the same
// window reaches each device at its new address.
TEST_F(BatchWindows, QuickSetupSetsTimeAndFixedAddressesAndALaterRunFollowsTheDevices)
{
    // Only the first three devices, all with the matching password, so every row can succeed.
    devices_.resize(3);
    QString first;
    QString firstRow;
    QString second;
    handoff_test::WhenModal([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("timeGroup")->setChecked(true);
        handoff_test::SetText(dialog, "timeServer", "ntp.site.example");
        handoff_test::SetText(dialog, "timeZone", "Europe/Vienna");
        dialog->findChild<QRadioButton*>("addressingFixed")->setChecked(true);
        // Fixed addressing gives consecutive addresses starting at firstAddress: device i gets
        // host 101 + i in the block, so row 1 shows 102.
        handoff_test::SetText(dialog, "firstAddress", QString::fromStdString(Ip(block_, 101)));
        handoff_test::SetText(dialog, "netmask", "255.255.255.0");
        handoff_test::SetText(dialog, "gateway", QString::fromStdString(Ip(block_, 254)));
        handoff_test::Click(dialog, "startButton");
        first = WaitForRun(dialog);
        firstRow = dynamic_cast<CBatchDlg*>(dialog)->Table().ResultText(1);

        // Second run with time off, addresses kept and a new password; it succeeds only if each
        // device is reached at the address the first run gave it.
        dialog->findChild<QGroupBox*>("timeGroup")->setChecked(false);
        dialog->findChild<QRadioButton*>("addressingKeep")->setChecked(true);
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        handoff_test::SetText(dialog, "newPassword", "after-move");
        handoff_test::SetText(dialog, "confirmPassword", "after-move");
        handoff_test::Click(dialog, "startButton");
        second = WaitForRun(dialog);
        handoff_test::Click(dialog, "closeButton");
    });
    BatchoraAPI(FastOptions()).DoQuickSetup(devices_);

    EXPECT_EQ(first.toStdString(), "3 of 3 devices done.");
    EXPECT_TRUE(firstRow.contains(QString::fromStdString(Ip(block_, 102)))) << firstRow.toStdString();
    EXPECT_EQ(second.toStdString(), "3 of 3 devices done.");
    const char* macs[] = {"02:A7:F1:12:06:01", "02:A7:F1:12:06:02", "02:A7:F1:12:06:03"};
    for (int i = 0; i < 3; ++i) {
        const devsim::DeviceSettings now = handoff_test::SettingsOf(*simulator_, macs[i]);
        EXPECT_EQ(now.ip, Ip(block_, 101 + i)) << macs[i];
        EXPECT_EQ(now.gateway, Ip(block_, 254)) << macs[i];
        EXPECT_EQ(now.timeServer, "ntp.site.example") << macs[i];
        EXPECT_EQ(now.timeZone, "Europe/Vienna") << macs[i];
        EXPECT_EQ(now.password, "after-move") << macs[i];
    }
}

TEST_F(BatchWindows, FirmwareUpgradeChangesTheVersionOfEveryFittingDevice)
{
    const std::string path = handoff_test::TempPath("handoff-window-firmware.bin");
    {
        std::ofstream out(path, std::ios::binary);
        out << FirmwareFile::Build("VekModel", "4.2.0", std::string(100 * 1024, 'v'));
    }
    // The fourth record carries that device's own password, so this device logs in and takes the
    // upgrade.
    devices_[3].password = "elsewise";
    QString fileInfo;
    QString badFile;
    QString summary;
    QString lunRow;
    handoff_test::WhenModal([&](QDialog* dialog) {
        // A path that does not exist, so that the file info reports it and the start click is
        // refused.
        handoff_test::SetText(dialog, "firmwarePath", QString::fromStdString(path + ".missing"));
        badFile = handoff_test::TextOf(dialog, "fileInfo");
        handoff_test::Click(dialog, "startButton");  // refused: no valid file
        handoff_test::SetText(dialog, "firmwarePath", QString::fromStdString(path));
        fileInfo = handoff_test::TextOf(dialog, "fileInfo");
        handoff_test::Click(dialog, "startButton");
        summary = WaitForRun(dialog);
        // Row 2 is the LunModel device, which the VekModel file does not fit; its result names the
        // model the file is for.
        lunRow = dynamic_cast<CBatchDlg*>(dialog)->Table().ResultText(2);
        handoff_test::Click(dialog, "closeButton");
    });
    BatchoraAPI(FastOptions()).DoFirmwareUpdate(devices_);
    std::remove(path.c_str());

    EXPECT_TRUE(badFile.contains("cannot be opened")) << badFile.toStdString();
    EXPECT_TRUE(fileInfo.contains("Version 4.2.0 for VekModel devices")) << fileInfo.toStdString();
    EXPECT_TRUE(fileInfo.contains("fits 3 of the 4")) << fileInfo.toStdString();
    EXPECT_EQ(summary.toStdString(), "3 of 4 devices done, 1 failed.");
    EXPECT_TRUE(lunRow.contains("for VekModel devices")) << lunRow.toStdString();
    for (const char* mac : {"02:A7:F1:12:06:01", "02:A7:F1:12:06:02", "02:A7:F1:12:06:04"})
        EXPECT_EQ(handoff_test::FirmwareOf(*simulator_, mac), "4.2.0") << mac;
    // The device the file does not fit keeps its starting version.
    EXPECT_EQ(handoff_test::FirmwareOf(*simulator_, "02:A7:F1:12:06:03"), "1.0.0");
}

TEST_F(BatchWindows, ClosingDuringARunStopsItFirst)
{
    devices_.resize(1);
    // A hang fault on the web service keeps the device from answering, so the run is still going
    // when close is clicked.
    ASSERT_TRUE(simulator_->ModifyDevice("02:A7:F1:12:06:01",
                                         nlohmann::json{{"faults", {{{"kind", "hang"}, {"on", {"web"}}}}}}, error_));
    bool wasRunning = false;
    handoff_test::WhenModal([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        handoff_test::SetText(dialog, "newPassword", "x");
        handoff_test::SetText(dialog, "confirmPassword", "x");
        handoff_test::Click(dialog, "startButton");
        wasRunning = dynamic_cast<CBatchDlg*>(dialog)->Running();
        handoff_test::Click(dialog, "closeButton");
    });
    const auto start = std::chrono::steady_clock::now();
    BatchoraAPI(FastOptions()).DoQuickSetup(devices_);
    EXPECT_TRUE(wasRunning);
    // Closing must stop the run, aborting the hung request, before DoQuickSetup returns; the 20 s
    // limit shows that the call did not wait the request out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "the hung request was aborted";
    // The password is unchanged because the device never completed the request.
    EXPECT_EQ(handoff_test::SettingsOf(*simulator_, "02:A7:F1:12:06:01").password, "qilto");
}

}  // namespace
}  // namespace orvane
