// The whole window against a simulated network on loopback: the finder and the
// checker of the real application find and check the simulator's devices, and the
// grid and the tree show them.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "UiTestSupport.h"
#include "commands/AssignIPDialogModel.h"
#include "commands/ICommandPrompts.h"
#include "commands/IDeviceFollowUp.h"
#include "core/DeviceInfoDB.h"
#include "dialogs/CCommandProgressDlg.h"
#include "dialogs/ProgressCommandRunner.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DeviceTreeView.h"
#include "ui/DiscoveryService.h"
#include "ui/ReportCtrl.h"
#include "views/DetailTip.h"
#include "views/CommandIds.h"
#include "views/DeviceTreeModel.h"

#include "AddressBlock.h"

namespace orvane::test {
namespace {

class SimulatedNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SimulatorProcess::Built())
            GTEST_SKIP() << "orvane-devsim is not built";
        std::string error;
        ASSERT_TRUE(simulator.Start({"--count", DeviceCount(), "--seed", "11", "--address-base",
                                     QString::fromStdString(AddressBase()), "--no-faults", "--low-port-shift", "8000",
                                     "--reply-delay-ms", "0", "--search-delay-ms", "0", "--control-port", "0"},
                                    folder, error))
            << error;
        devices = simulator.Ready().value("devices").toInt();
        controlPort = simulator.Ready().value("control_port").toInt();
        ASSERT_GT(devices, 0);
    }

    virtual const char* DeviceCount() const { return "8"; }
    // The devices take the addresses of the test's block from .1 up (and the block's
    // companions for their zero-configuration and wireless addresses).
    virtual std::string AddressBase() const { return Block(0).Address(0); }
    virtual std::string Targets() const { return Block(0).Range(28); }

    // Changes a device through the simulator's control channel (as a setup would).
    bool Patch(const std::string& mac, const QByteArray& body)
    {
        QString id;
        for (char c : mac) {
            if (c != ':')
                id += QLatin1Char(c);
        }
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/devices/%2").arg(controlPort).arg(id)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = network.sendCustomRequest(request, "PATCH", body);
        const bool finished = WaitUntil([&] { return reply->isFinished(); }, 10s);
        const bool ok = finished && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }

    TempFolder folder;
    SimulatorProcess simulator;
    QNetworkAccessManager network;
    int devices = 0;
    int controlPort = 0;
};

TEST_F(SimulatedNetworkTest, ASearchFillsGridAndTreeAndTheCheckerRatesEveryDevice)
{
    const std::string modelList = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
    MainFrameOptions options;
    options.workingFolder = folder.Path();
    options.settingsFile = QString::fromStdString((folder.Path() / "settings.ini").string());
    options.makeDiscovery = [&](DeviceInfoDB& database, MorvexDeviceSpec& store) -> std::unique_ptr<IDiscoveryService> {
        DeviceFinderOptions finder;
        finder.modelListPath = modelList;
        finder.reach.targets = Targets();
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
        if (!device.CustomerModelName.empty() ||
            (!device.IsKnownFamily() && device.ModelName == kUnknownOnvifModelName)) {
            ++inTree;
        }
        if (device.CheckStatus == DeviceStatus::Connected)
            ++connected;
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
        if (record->DetailTip() != kNoDetailTip)
            ++detailed;
        DeviceCommonInfo current;
        ASSERT_TRUE(frame.Database().FindDevice(record->Device(), current));
        EXPECT_EQ(record->Device().CheckStatus, current.CheckStatus) << record->Device().HostName;
    }
    EXPECT_GT(detailed, 0) << "detail tips from the devices' configuration";
}

// Gives the selection the addresses .101 upwards of the simulator's block, outside the
// search's targets: only asking the devices again can find them there.
class RangePrompts final : public ICommandPrompts {
public:
    bool ShowAssignIPDialog(AssignIPDialogModel& dialog) override
    {
        dialog.SetStartField({127, Block(1).Second(), Block(1).Third(), 101});
        dialog.SetEndOctet(3, 110);
        return dialog.OnOK(*this);
    }
    int ConfirmMaintenance(const MaintenanceQuestion&) override { return kButtonYes; }
    bool ShowLoginDialog(std::string&, std::string&, const LoginRequest&) override { return false; }
    void ShowMessage(const std::string&) override {}
};

// A block of its own, so its moves never meet the other test's devices. Sixteen devices of seed 11 hold seven of the
// maker's that the default or the customer's login opens (.1, .2, .4, .5, .11, .15, .16), so five end " Connected" with
// room to spare; the others need a login of their own, speak only ONVIF or are models the list does not know.
class FollowingNetworkTest : public SimulatedNetworkTest {
protected:
    const char* DeviceCount() const override { return "16"; }
    std::string AddressBase() const override { return Block(1).Address(0); }
    std::string Targets() const override { return Block(1).Range(27); }
};

TEST_F(FollowingNetworkTest, RowsFollowAssignedAddressesAndARenameWithoutARefresh)
{
    const std::string modelList = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
    DiscoveryService* service = nullptr;
    MainFrameOptions options;
    options.workingFolder = folder.Path();
    options.settingsFile = QString::fromStdString((folder.Path() / "settings.ini").string());
    options.makeDiscovery = [&](DeviceInfoDB& database, MorvexDeviceSpec& store) -> std::unique_ptr<IDiscoveryService> {
        DeviceFinderOptions finder;
        finder.modelListPath = modelList;
        finder.reach.targets = Targets();
        DeviceCheckerOptions checker;
        checker.modelListPath = modelList;
        // No second round in this test: what follows the command is the follow-up's.
        checker.roundPause = std::chrono::minutes(10);
        auto made = std::make_unique<DiscoveryService>(database, store, finder, checker);
        service = made.get();
        return made;
    };
    options.makePrompts = [](QWidget*) -> std::unique_ptr<ICommandPrompts> { return std::make_unique<RangePrompts>(); };
    CMainFrame frame(std::move(options));
    ASSERT_TRUE(frame.Create());
    frame.SearchFilterWnd()->SetCurrentSelection(CToolSearchFilterWnd::kAllDevice);
    frame.show();

    // The checker starts with the search, so its first round may see few devices or
    // none, and the next one is ten minutes away: once every device is found, the
    // checker starts again and its first round takes them all.
    const bool found =
        WaitUntil([&] { return frame.ListView().Model().RecordCount() == static_cast<std::size_t>(devices); }, 90s);
    ASSERT_TRUE(found) << frame.ListView().Model().RecordCount() << " of " << devices << " devices in the grid";
    ASSERT_NE(service, nullptr);
    service->Checker().StopChecking({});
    service->Checker().StartChecking();

    ReportCtrl& grid = frame.ListView().Grid();
    auto connectedMakers = [&] {
        std::vector<int> rows;
        for (int row = 0; row < grid.RowCount(); ++row) {
            const DeviceCommonInfo& device = grid.RecordOfRow(row)->Device();
            if (device.IsKnownFamily() && device.CheckStatus == DeviceStatus::Connected)
                rows.push_back(row);
        }
        return rows;
    };
    ASSERT_TRUE(WaitUntil([&] { return connectedMakers().size() >= 5; }, 120s)) << connectedMakers().size();
    DeviceList moved;
    for (int row : connectedMakers()) {
        if (moved.size() == 5)
            break;
        grid.SelectRow(row);
        moved.push_back(grid.RecordOfRow(row)->Device());
    }
    ASSERT_EQ(frame.ListView().Model().GetSelectedDevices().size(), 5u);

    std::string resultsText;
    QTimer closeResults;
    QObject::connect(&closeResults, &QTimer::timeout, [&] {
        if (auto* window = frame.CommandRunner().Window(); window != nullptr && window->CloseButton()->isVisible()) {
            resultsText = window->ResultsText().toStdString();
            window->CloseButton()->click();
        }
    });
    closeResults.start(20);
    QElapsedTimer sinceCommand;
    sinceCommand.start();
    EXPECT_TRUE(frame.OnCommand(cmd::kAssignIP));

    // Each row shows its device at its new address, connected, with no Refresh.
    auto rowOf = [&](const DeviceCommonInfo& device) { return frame.ListView().Model().FindRecord(device); };
    const bool followed = WaitUntil(
        [&] {
            for (std::size_t i = 0; i < moved.size(); ++i) {
                const ReportDeviceRecord* row = rowOf(moved[i]);
                if (row == nullptr || row->Device().Address(DeviceCommonInfo::IP) != Block(1).Address(101 + i) ||
                    row->StatusItem().StatusText() != " Connected") {
                    return false;
                }
            }
            return true;
        },
        60s);
    EXPECT_TRUE(followed) << [&] {
        std::string rows;
        for (const DeviceCommonInfo& device : moved) {
            const ReportDeviceRecord* row = rowOf(device);
            rows += "\n" + device.MAC + " was " + device.Address(DeviceCommonInfo::IP) + ": ";
            rows += row == nullptr ? "(no row)"
                                   : row->Device().Address(DeviceCommonInfo::IP) + row->StatusItem().StatusText();
        }
        return rows + "\n" + resultsText;
    }();
    RecordProperty("rows_followed_ms", static_cast<int>(sinceCommand.elapsed()));

    // A setup renames a device; once told, its row shows the new name.
    ASSERT_TRUE(Patch(moved[0].MAC, R"({"name": "renamed-by-setup", "cam_name": "renamed-by-setup"})"));
    ASSERT_NE(frame.Discovery()->FollowUp(), nullptr);
    frame.Discovery()->FollowUp()->AskAgain(moved[0], {});
    EXPECT_TRUE(WaitUntil(
        [&] { return rowOf(moved[0]) != nullptr && rowOf(moved[0])->Device().HostName == "renamed-by-setup"; }, 60s));
    frame.ExitAction()->trigger();
}

}  // namespace
}  // namespace orvane::test
