// The hand-off components reached the way a user reaches them: the main window of
// the application with its own hand-off libraries, devices selected in its grid and
// the command picked from the grid's "Operations" popup. The setup modules are
// loaded from the folder of the running executable, where the build puts them
// beside "orvane".

#include "GuiTest.h"
#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "batch/CBatchDlg.h"
#include "batch/FirmwareFile.h"
#include "batch/HandOffLibraries.h"
#include "commands/DeviceCtrler.h"
#include "commands/RemoteSetup.h"
#include "quickview/CQuickViewDlg.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/IDiscoveryService.h"
#include "ui/PopupMenu.h"
#include "ui/ReportCtrl.h"
#include "views/DeviceListModel.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QMenu>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/types.h>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;

const char* const kFirst = "02:A7:F1:12:0A:01";
const char* const kSecond = "02:A7:F1:12:0A:02";

// The process ids of running programs whose command line is exactly `program` `argument`.
std::vector<pid_t> ProcessesRunning(const std::string& program, const std::string& argument)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The address first; the web port may follow it.
        if (line.rfind(program + '\0' + argument + '\0', 0) == 0)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Searches find nothing here: the test puts the devices into the database itself.
// The frame's first search still attaches the grid to the database.
class NoSearch final : public IDiscoveryService {
public:
    std::uintptr_t SearchHandle() const override { return 0; }
    bool StartSearch(std::uint32_t) override
    {
        ++starts;
        return true;
    }
    bool StopSearch(const Drain&) override { return true; }
    void StartChecking() override {}
    bool StopChecking(const Drain&) override { return true; }
    int starts = 0;
};

class DesktopMenus : public testing::Test {
protected:
    void SetUp() override
    {
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice(kFirst, "VekModel", Loopback(block_, 1)),
                test::FamilyDevice(kSecond, "VekModel", Loopback(block_, 2)),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() / ("orvane-handoff-menus-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);

        // As the application starts: the setup modules from the executable's folder.
        CreateSetupLoaders();
        MainFrameOptions options;
        options.workingFolder = folder_;
        options.settingsFile = QString::fromStdString((folder_ / "settings.ini").string());
        options.endProcess = [] {};
        options.makeDiscovery = [this](DeviceInfoDB&, MorvexDeviceSpec&) -> std::unique_ptr<IDiscoveryService> {
            auto search = std::make_unique<NoSearch>();
            search_ = search.get();
            return search;
        };
        options.makeHandOffLibraries = [] {
            BatchoraOptions fast;
            fast.quickSetup.confirmInterval = 100ms;
            fast.firmware.pollInterval = 100ms;
            return std::unique_ptr<IHandOffLibraries>(std::make_unique<HandOffLibraries>(fast));
        };
        frame_ = std::make_unique<CMainFrame>(std::move(options));
        ASSERT_TRUE(frame_->Create());
        ASSERT_TRUE(test::WaitUntil([&] { return search_ != nullptr && search_->starts > 0; }));
        for (const char* mac : {kFirst, kSecond})
            ASSERT_TRUE(frame_->Database().AddDevice(test::RecordOf(*simulator_, mac, "admin", "qilto")));
        ASSERT_TRUE(test::WaitUntil([&] { return frame_->ListView().Model().RecordCount() == 2; }));
    }

    void TearDown() override
    {
        frame_.reset();
        DestroySetupLoaders();
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    void Select(std::initializer_list<int> rows)
    {
        frame_->ListView().Grid().ClearSelection();
        for (int row : rows)
            frame_->ListView().Grid().SelectRow(row);
        test::WaitUntil([&] { return frame_->ListView().Model().GetSelectedDevices().size() == rows.size(); });
    }

    // The texts of the grid's popup for the selection.
    QStringList MenuTexts()
    {
        QStringList texts;
        if (std::unique_ptr<QMenu> popup = frame_->ListView().ContextMenuForSelection())
            for (QAction* action : PopupMenu::CommandActions(*popup))
                if (action->isEnabled())  // a command the selection cannot take is shown greyed, not offered
                    texts << action->text();
        return texts;
    }

    // Picks the popup's item with this text, as a click on it does; false when the
    // popup does not offer it.
    bool Pick(const QString& text)
    {
        std::unique_ptr<QMenu> popup = frame_->ListView().ContextMenuForSelection();
        if (!popup)
            return false;
        for (QAction* action : PopupMenu::CommandActions(*popup))
            if (action->text() == text && action->isEnabled())
                return frame_->ListView().OnCommand(PopupMenu::CommandOf(action));
        return false;
    }

    // The row of the device with this MAC address (selected on return).
    int RowOf(const std::string& mac)
    {
        for (int row = 0; row < static_cast<int>(frame_->ListView().Model().RecordCount()); ++row) {
            Select({row});
            const DeviceList selected = frame_->ListView().Model().GetSelectedDevices();
            if (selected.size() == 1 && selected.front().MAC == mac)
                return row;
        }
        return -1;
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
    std::filesystem::path folder_;
    NoSearch* search_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(DesktopMenus, OneDeviceQuickViewRemoteSetupAndEmergencyUpgrade)
{
    Select({RowOf(kFirst)});
    const QStringList texts = MenuTexts();
    for (const char* item :
         {"&Remote Setup...", "&Quick View...", "&Upgrade Firmware...", "Emergency Firmware Upgrade"})
        EXPECT_TRUE(texts.contains(item)) << item << " in " << texts.join("|").toStdString();

    // Quick view: the device's values and its picture.
    int pictures = 0;
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        if (auto* view = dynamic_cast<CQuickViewDlg*>(dialog)) {
            test::WaitUntil([&] { return view->PicturesShown() >= 1; });
            pictures = view->PicturesShown();
        }
        dialog->reject();
    });
    EXPECT_TRUE(Pick("&Quick View..."));
    EXPECT_GE(pictures, 1);

    // Remote setup of one device: its family's module changes its host name.
    QString outcome;
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        test::WaitUntil([&] { return dialog->property("state").toString() != "reading"; });
        test::SetText(dialog, "hostName", "from-the-menu");
        test::Click(dialog, "applyButton");
        test::WaitUntil([&] { return dialog->property("state").toString() != "saving"; });
        outcome = dialog->property("state").toString() + ": " + test::TextOf(dialog, "stateLabel");
        test::Click(dialog, "closeButton");
    });
    EXPECT_TRUE(Pick("&Remote Setup..."));
    EXPECT_TRUE(outcome.startsWith("saved")) << outcome.toStdString();
    EXPECT_EQ(test::SettingsOf(*simulator_, kFirst).hostName, "from-the-menu");

    // Emergency upgrade: the program beside the executable, given the device's address.
    const std::string program = ORVANE_BINARY_DIR "/bin/update";
    ASSERT_TRUE(std::filesystem::exists(program));
    EXPECT_TRUE(Pick("Emergency Firmware Upgrade"));
    std::vector<pid_t> started;
    EXPECT_TRUE(test::WaitUntil([&] {
        started = ProcessesRunning(program, Loopback(block_, 1));
        return !started.empty();
    }));
    for (pid_t pid : started)
        kill(pid, SIGTERM);
}

TEST_F(DesktopMenus, SeveralDevicesQuickSetupAndFirmwareUpgrade)
{
    Select({0, 1});
    const QStringList texts = MenuTexts();
    EXPECT_TRUE(texts.contains("&Remote Setup...")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("&Upgrade Firmware...")) << texts.join("|").toStdString();
    EXPECT_FALSE(texts.contains("&Quick View...")) << "one device at a time";

    // Remote setup of several devices is the quick setup: every device's password.
    QString summary;
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        dialog->findChild<QGroupBox*>("passwordGroup")->setChecked(true);
        test::SetText(dialog, "newPassword", "menu-pass");
        test::SetText(dialog, "confirmPassword", "menu-pass");
        test::Click(dialog, "startButton");
        test::WaitUntil([&] { return !dynamic_cast<CBatchDlg*>(dialog)->Running(); }, 120s);
        summary = test::TextOf(dialog, "statusLabel");
        test::Click(dialog, "closeButton");
    });
    EXPECT_TRUE(Pick("&Remote Setup..."));
    EXPECT_EQ(summary.toStdString(), "2 of 2 devices done.");
    for (const char* mac : {kFirst, kSecond}) {
        EXPECT_EQ(test::SettingsOf(*simulator_, mac).password, "menu-pass") << mac;
        EXPECT_EQ(test::CheckedStatus(*simulator_, mac, "admin", "qilto"), DeviceStatus::NeedLogin) << mac;
    }

    // The user logs in with the new password, then upgrades both.
    for (const char* mac : {kFirst, kSecond})
        frame_->Ctrler().LoginDevice("admin", "menu-pass", test::RecordOf(*simulator_, mac, "admin", "qilto"));
    Select({0, 1});
    EXPECT_TRUE(test::WaitUntil([&] {
        for (const DeviceCommonInfo& device : frame_->ListView().Model().GetSelectedDevices())
            if (device.Password != "menu-pass")
                return false;
        return true;
    })) << "the rows follow the stored login";
    const std::string path = (folder_ / "firmware.bin").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << FirmwareFile::Build("VekModel", "7.7.7", std::string(50 * 1024, 'm'));
    }
    test::WhenModal<QDialog>([&](QDialog* dialog) {
        test::SetText(dialog, "firmwarePath", QString::fromStdString(path));
        test::Click(dialog, "startButton");
        test::WaitUntil([&] { return !dynamic_cast<CBatchDlg*>(dialog)->Running(); }, 120s);
        summary = test::TextOf(dialog, "statusLabel");
        const auto& table = dynamic_cast<CBatchDlg*>(dialog)->Table();
        for (int row = 0; row < table.rowCount(); ++row)
            summary += " | " + table.ResultText(row);
        test::Click(dialog, "closeButton");
    });
    EXPECT_TRUE(Pick("&Upgrade Firmware..."));
    EXPECT_TRUE(summary.startsWith("2 of 2 devices done.")) << summary.toStdString();
    for (const char* mac : {kFirst, kSecond})
        EXPECT_EQ(test::FirmwareOf(*simulator_, mac), "7.7.7") << mac;
}

TEST_F(DesktopMenus, WithoutTheModulesRemoteSetupDoesNothingAndTheWindowGoesOn)
{
    const std::filesystem::path empty = folder_ / "no-modules";
    std::filesystem::create_directories(empty);
    CreateSetupLoaders(empty.string());
    Select({RowOf(kFirst)});
    bool windowShown = false;
    test::WhenModal<QDialog>(
        [&](QDialog* dialog) {
            windowShown = true;
            dialog->reject();
        },
        2s, test::Modal::Optional);
    EXPECT_TRUE(Pick("&Remote Setup..."));
    test::WaitUntil([] { return false; }, 2500ms);  // the watch above gives up
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(test::SettingsOf(*simulator_, kFirst).hostName, "dev-" + simulator_->Device(kFirst)->spec.Id());
    EXPECT_EQ(frame_->ListView().Model().RecordCount(), 2u) << "the window goes on";
}

}  // namespace
}  // namespace orvane
