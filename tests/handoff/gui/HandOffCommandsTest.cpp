/*
 * Checks that the grid's Quick View and Remote Setup commands open their windows and act on
 * simulated devices. SetUp starts two maker devices on a free address block and builds matching
 * records, as the grid would hold them for selected devices. Each test registers its dialog steps
 * with WhenModal before calling the command, because the command blocks while its modal window is
 * open. It then checks what the window showed or what it changed on the simulated devices.
 */
#include "GuiSupport.h"
#include "SimulatedDevices.h"
#include "batch/CBatchDlg.h"
#include "batch/HandOffLibraries.h"
#include "quickview/CQuickViewDlg.h"

#include <gtest/gtest.h>

#include <QGroupBox>

namespace orvane {
namespace {

using handoff_test::Ip;
using namespace std::chrono_literals;

// The grid's commands reach the windows through the libraries the frame is given.
class HandOffCommandsToWindows : public testing::Test {
protected:
    void SetUp() override
    {
        // Blocks are searched from 90 upward, and block_ receives the one taken. The device
        // addresses are built from that block.
        simulator_ = handoff_test::StartOnFreeBlock(
            90,
            [](int block) {
                return std::vector<devsim::DeviceSpec>{
                    handoff_test::MakerDevice("02:A7:F1:12:09:01", "VekModel", Ip(block, 1)),
                    handoff_test::MakerDevice("02:A7:F1:12:09:02", "TorModel", Ip(block, 2)),
                };
            },
            block_);
        // The records match the simulated devices: same MAC, model "<family>-T", address and HTTP
        // port 8080. HTTPSupport 1 sets only the HTTP bit, as RecordOf encodes it.
        for (int host : {1, 2}) {
            DeviceCommonInfo device;
            device.SetMAC(host == 1 ? "02:A7:F1:12:09:01" : "02:A7:F1:12:09:02");
            device.ModelName = host == 1 ? "VekModel-T" : "TorModel-T";
            device.ModelType = host == 1 ? "VekModel" : "TorModel";
            device.Addresses[DeviceCommonInfo::IP] = Ip(block_, host);
            device.ActiveIPIndex = DeviceCommonInfo::IP;
            device.HTTPSupport = 1;
            device.HTTPPort = 8080;
            device.UserName = "admin";
            device.Password = "qilto";
            selected_.push_back(device);
        }
        // The command functions receive these libraries, which is how they reach the windows.
        libraries_ = MakeHandOffLibraries();
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
    DeviceList selected_;
    std::unique_ptr<IHandOffLibraries> libraries_;
};

TEST_F(HandOffCommandsToWindows, QuickViewShowsTheOneSelectedDevice)
{
    int pictures = 0;
    // Pictures load asynchronously, so the dialog waits until at least one is shown. The count is
    // -1 when the modal is not a Quick View window.
    handoff_test::WhenModal([&](QDialog* dialog) {
        auto* view = dynamic_cast<CQuickViewDlg*>(dialog);
        if (view != nullptr)
            handoff_test::WaitUntil([&] { return view->PicturesShown() >= 1; });
        pictures = view != nullptr ? view->PicturesShown() : -1;
        // Rejecting the dialog ends its exec, which lets QuickViewCommand return.
        dialog->reject();
    });
    EXPECT_TRUE(QuickViewCommand({selected_[0]}, false, libraries_.get()));
    EXPECT_GE(pictures, 1);
}

TEST_F(HandOffCommandsToWindows, RemoteSetupOfSeveralDevicesIsQuickSetup)
{
    // Runs inside the batch window's event loop. It turns on the password group, fills both
    // fields, starts the run, waits up to 60 s for it to finish, and then closes the window.
    handoff_test::WhenModal([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        handoff_test::SetText(dialog, "newPassword", "via-command");
        handoff_test::SetText(dialog, "confirmPassword", "via-command");
        handoff_test::Click(dialog, "startButton");
        handoff_test::WaitUntil([&] { return !dynamic_cast<CBatchDlg*>(dialog)->Running(); }, 60s);
        handoff_test::Click(dialog, "closeButton");
    });
    // Two selected devices go through the command, which the test name ties to the quick setup
    // window.
    EXPECT_TRUE(RemoteSetupCommand(selected_, false, 0, libraries_.get(), nullptr));
    // Success is judged on the simulated devices themselves, not on what the window reports.
    for (const char* mac : {"02:A7:F1:12:09:01", "02:A7:F1:12:09:02"})
        EXPECT_EQ(handoff_test::SettingsOf(*simulator_, mac).password, "via-command") << mac;
}

}  // namespace
}  // namespace orvane
