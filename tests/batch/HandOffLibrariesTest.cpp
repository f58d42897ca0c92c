/*
 * Checks that the grid's commands open the right windows through the libraries made by
 * MakeHandOffLibraries. The fixture describes two simulated devices of different families as
 * DeviceCommonInfo records reached by plain HTTP on port 8080. QuickViewCommand is given one of
 * them and RemoteSetupCommand is given both.
 */
#include "GuiTest.h"
#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "batch/CBatchDlg.h"
#include "batch/HandOffLibraries.h"
#include "quickview/CQuickViewDlg.h"

#include <gtest/gtest.h>

#include <QGroupBox>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;

// The grid's commands reach the windows through the libraries the frame is given.
class HandOffCommandsToWindows : public testing::Test {
protected:
    void SetUp() override
    {
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:09:01", "VekModel", Loopback(block_, 1)),
                test::FamilyDevice("02:A7:F1:12:09:02", "TorModel", Loopback(block_, 2)),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
        for (int host : {1, 2}) {
            DeviceCommonInfo device;
            device.SetMAC(host == 1 ? "02:A7:F1:12:09:01" : "02:A7:F1:12:09:02");
            device.ModelName = host == 1 ? "VekModel-T" : "TorModel-T";
            device.ModelType = host == 1 ? "VekModel" : "TorModel";
            // Each record's active address is its IP slot, set to the matching simulated host.
            device.Addresses[DeviceCommonInfo::IP] = Loopback(block_, host);
            device.ActiveIPIndex = DeviceCommonInfo::IP;
            device.HTTPSupport = 1;
            device.HTTPPort = 8080;
            device.UserName = "admin";
            device.Password = "qilto";
            selected_.push_back(device);
        }
        // Made after the device list and passed to each command as a raw pointer, while the
        // fixture keeps ownership.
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
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        // If the window is not a CQuickViewDlg, pictures is set to -1, so the check below fails
        // instead of the test waiting on a missing view.
        auto* view = dynamic_cast<CQuickViewDlg*>(dialog);
        if (view != nullptr)
            test::WaitUntil([&] { return view->PicturesShown() >= 1; });
        pictures = view != nullptr ? view->PicturesShown() : -1;
        // Rejecting closes the window, so QuickViewCommand can return.
        dialog->reject();
    });
    EXPECT_TRUE(QuickViewCommand({selected_[0]}, false, libraries_.get()));
    EXPECT_GE(pictures, 1);
}

TEST_F(HandOffCommandsToWindows, RemoteSetupOfSeveralDevicesIsQuickSetup)
{
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        test::SetText(dialog, "newPassword", "via-command");
        test::SetText(dialog, "confirmPassword", "via-command");
        test::Click(dialog, "startButton");
        test::WaitUntil([&] { return !dynamic_cast<CBatchDlg*>(dialog)->Running(); }, 60s);
        test::Click(dialog, "closeButton");
    });
    // With two devices selected, remote setup opens the batch window; both devices, though of
    // different families, must end with the new password.
    EXPECT_TRUE(RemoteSetupCommand(selected_, false, 0, libraries_.get(), nullptr));
    for (const char* mac : {"02:A7:F1:12:09:01", "02:A7:F1:12:09:02"})
        EXPECT_EQ(test::SettingsOf(*simulator_, mac).password, "via-command") << mac;
}

}  // namespace
}  // namespace orvane
