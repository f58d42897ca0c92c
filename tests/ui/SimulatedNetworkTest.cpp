// The whole window against a simulated network on loopback: the finder and the
// checker of the real application find and check the simulator's devices, and the
// grid and the tree show them.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "UiTestSupport.h"
#include "core/DeviceInfoDB.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DeviceTreeView.h"
#include "ui/DiscoveryService.h"
#include "ui/ReportCtrl.h"
#include "views/DetailTip.h"
#include "views/DeviceTreeModel.h"

namespace orvane::test {
namespace {

// Addresses no other test of the suite uses.
constexpr const char* kAddressBase = "127.203.17.0";
constexpr const char* kTargets = "127.203.17.0/28";

class SimulatedNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SimulatorProcess::Built()) GTEST_SKIP() << "orvane-devsim is not built";
        std::string error;
        ASSERT_TRUE(simulator.Start({"--count", "8", "--seed", "11", "--address-base", kAddressBase, "--no-faults",
                                     "--low-port-shift", "8000", "--reply-delay-ms", "0", "--search-delay-ms", "0"},
                                    folder, error))
            << error;
        devices = simulator.Ready().value("devices").toInt();
        ASSERT_GT(devices, 0);
        qputenv("ORVANE_DISCOVERY_TARGETS", kTargets);
    }
    void TearDown() override { qunsetenv("ORVANE_DISCOVERY_TARGETS"); }

    TempFolder folder;
    SimulatorProcess simulator;
    int devices = 0;
};

TEST_F(SimulatedNetworkTest, ASearchFillsGridAndTreeAndTheCheckerRatesEveryDevice) {
    const std::string modelList = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
    MainFrameOptions options;
    options.workingFolder = folder.Path();
    options.settingsFile = QString::fromStdString((folder.Path() / "settings.ini").string());
    options.makeDiscovery = [&](DeviceInfoDB& database, MorvexDeviceSpec& store) -> std::unique_ptr<IDiscoveryService> {
        DeviceFinderOptions finder;
        finder.modelListPath = modelList;
        DeviceCheckerOptions checker;
        checker.modelListPath = modelList;
        checker.roundPause = std::chrono::milliseconds(500);
        return std::make_unique<DiscoveryService>(database, store, finder, checker);
    };
    CMainFrame frame(std::move(options));
    ASSERT_TRUE(frame.Create());
    // Both protocols, so the simulator's ONVIF cameras are found as well.
    frame.SearchFilterWnd()->SetCurrentSelection(CToolSearchFilterWnd::kAllDevice);
    frame.show();

    DeviceListModel& grid = frame.ListView().Model();
    const bool found = WaitUntil([&] { return grid.RecordCount() == static_cast<std::size_t>(devices); }, 90s);
    ASSERT_TRUE(found) << grid.RecordCount() << " of " << devices << " devices in the grid";
    const bool checked = WaitUntil(
        [&] {
            DeviceList stored;
            frame.Database().CopyAll(stored);
            return std::none_of(stored.begin(), stored.end(), [](const DeviceCommonInfo& device) {
                return device.CheckStatus == DeviceStatus::NotChecked;
            });
        },
        120s);
    EXPECT_TRUE(checked) << "every device is rated by the checker";

    // Exit stops the finder and the checker, applying what they posted last.
    frame.ExitAction()->trigger();
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "config"));
    DeviceList stored;
    frame.Database().CopyAll(stored);
    int inTree = 0;
    int connected = 0;
    for (const DeviceCommonInfo& device : stored) {
        if (!device.CustomerModelName.empty() || (!device.IsKnownFamily() && device.ModelName == kUnknownOnvifModelName)) {
            ++inTree;
        }
        if (device.CheckStatus == DeviceStatus::Connected) ++connected;
    }
    const DeviceTreeModel& tree = frame.TreeView().Model();
    EXPECT_EQ(tree.AllDevicesNode()->Text(), "All Devices (" + std::to_string(inTree) + ")");
    EXPECT_GT(tree.ModelNames().size(), 0u);
    EXPECT_GT(connected, 0);
    // The rows show what the database now holds, with the details the checker read.
    int detailed = 0;
    for (int row = 0; row < frame.ListView().Grid().RowCount(); ++row) {
        const ReportDeviceRecord* record = frame.ListView().Grid().RecordOfRow(row);
        ASSERT_NE(record, nullptr);
        if (record->DetailTip() != kNoDetailTip) ++detailed;
        DeviceCommonInfo current;
        ASSERT_TRUE(frame.Database().FindDevice(record->Device(), current));
        EXPECT_EQ(record->Device().CheckStatus, current.CheckStatus) << record->Device().HostName;
    }
    EXPECT_GT(detailed, 0) << "detail tips from the devices' configuration";
}

}  // namespace
}  // namespace orvane::test
