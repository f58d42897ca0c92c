/*
 * Runs the setup modules found in the build's bin folder against a simulator serving five devices
 * at loopback addresses. Each test arms a handler for the module's modal window before calling the
 * loader's Open, then reads the outcome once Open returns. The handler waits for the settings,
 * edits and applies the host name, and closes the window, and the test then checks the simulator's
 * stored settings. Other tests load a module through SharedModule to call its raw entry points
 * directly, or build loaders on a folder that holds no modules.
 */
#include "GuiTest.h"
#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "commands/CMorvexNVRSetupLoader.h"
#include "commands/CMorvexSetupLoader.h"
#include "commands/SetupModuleAbi.h"
#include "commands/SharedModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include <filesystem>
#include <vector>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;

// ORVANE_BINARY_DIR is a string literal, and adjacent literal concatenation appends "/bin" to it.
const std::string kModuleFolder = ORVANE_BINARY_DIR "/bin";

// Drives a module's window: waits for the device's settings, sets the host name (and
// whatever `more` changes), applies, waits for the device's answer and closes.
// `outcome` receives the window's final state and its words.
void ChangeHostName(const QString& name, std::function<void(QDialog*)> more, QString* outcome,
                    QString* readName = nullptr)
{
    // The handler is armed before the loader's Open shows the window, and the callers read outcome
    // only after Open returns. The lambda copies the pointers, so the strings they point to must
    // outlive the window, which they do.
    test::WhenModal<QDialog>([=](QDialog* dialog) {
        // If the window never leaves "reading", read is false and editing is skipped. The outcome
        // is still recorded and the window closed, so a stuck device cannot hang the test.
        const bool read = test::WaitUntil([&] { return dialog->property("state").toString() != "reading"; });
        if (readName != nullptr)
            *readName = test::TextOf(dialog, "hostName");
        // Only a "ready" window is edited; any other state after reading, such as a refused login,
        // goes straight to the outcome.
        if (read && dialog->property("state").toString() == "ready") {
            test::SetText(dialog, "hostName", name);
            if (more)
                more(dialog);
            test::Click(dialog, "applyButton");
            test::WaitUntil([&] { return dialog->property("state").toString() != "saving"; });
        }
        *outcome = dialog->property("state").toString() + ": " + test::TextOf(dialog, "stateLabel");
        test::Click(dialog, "closeButton");
    });
}

class SetupModules : public testing::Test {
protected:
    void SetUp() override
    {
        // Five devices, each with a fixed MAC, a model and loopback address 1 to 5 in block_. The
        // two Vek devices have plain HTTP off and HTTPS on port 8443, the TorModel device has
        // video port 9554, and the fourth is an ONVIF camera.
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:05:01", "TorModel", Loopback(block_, 1), {{"video_port", 9554}}),
                test::FamilyDevice("02:A7:F1:12:05:02", "VekModel", Loopback(block_, 2),
                                   {{"http", false}, {"https", true}, {"https_port", 8443}}),
                test::FamilyDevice("02:A7:F1:12:05:03", "LunModel", Loopback(block_, 3)),
                test::OnvifCamera("0A:4B:10:12:05:04", Loopback(block_, 4)),
                test::FamilyDevice("02:A7:F1:12:05:05", "VekNModel", Loopback(block_, 5),
                                   {{"http", false}, {"https", true}, {"https_port", 8443}}),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
    }

    // Returns the host name the simulator currently holds for the device with this MAC.
    std::string HostName(const std::string& mac) { return test::SettingsOf(*simulator_, mac).hostName; }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
};

TEST_F(SetupModules, EachCameraModuleChangesItsDevicesHostNameThroughTheLoader)
{
    struct Case {
        std::int32_t type;
        std::string address;
        std::int32_t port;
        std::int32_t useHttps;
        const char* mac;
    };
    // The ports match the simulator: the Vek device on 8443 with useHttps 1, the other two on
    // plain 8080.
    const Case cases[] = {
        {setup_abi::kTorModelType, Loopback(block_, 1), 8080, 0, "02:A7:F1:12:05:01"},
        {setup_abi::kVekModelType, Loopback(block_, 2), 8443, 1, "02:A7:F1:12:05:02"},
        {setup_abi::kLunModelType, Loopback(block_, 3), 8080, 0, "02:A7:F1:12:05:03"},
    };
    for (const Case& c : cases) {
        CMorvexSetupLoader loader(c.type, kModuleFolder);
        ASSERT_TRUE(loader.IsLoaded()) << "type " << c.type << " in " << kModuleFolder;
        ASSERT_NE(loader.Session(), 0);
        const QString name = QString("cam-type-%1").arg(c.type);
        QString outcome;
        QString readName;
        ChangeHostName(name, nullptr, &outcome, &readName);
        // Passes 9554 as the second port when the type is 1; otherwise it repeats the web port.
        EXPECT_TRUE(loader.Open(0, c.address, c.port, c.type == 1 ? 9554 : c.port, "admin", "qilto", c.useHttps));
        EXPECT_TRUE(outcome.startsWith("saved")) << c.type << ": " << outcome.toStdString();
        // The name the window read first must be the device's own "dev-" name plus its spec id,
        // taken before the change.
        EXPECT_EQ(readName.toStdString(), "dev-" + simulator_->Device(c.mac)->spec.Id())
            << "the window shows what the device holds";
        EXPECT_EQ(HostName(c.mac), name.toStdString()) << c.type;
    }
}

TEST_F(SetupModules, TheOnvifModuleWritesHostNameAndAddressThroughOnvif)
{
    CMorvexSetupLoader loader(setup_abi::kOnvifType, kModuleFolder);
    ASSERT_TRUE(loader.IsLoaded());
    QString outcome;
    // Address 44 in the block is the new address written through the window along with the host
    // name.
    const std::string moved = Loopback(block_, 44);
    ChangeHostName(
        "onvif-cam", [moved](QDialog* dialog) { test::SetText(dialog, "address", QString::fromStdString(moved)); },
        &outcome);
    // The ONVIF loader gets a full device-service URL and -1 for both ports instead of a host and
    // port numbers.
    EXPECT_TRUE(
        loader.Open(0, "http://" + Loopback(block_, 4) + ":8080/onvif/device_service", -1, -1, "admin", "qilto", 0));
    EXPECT_TRUE(outcome.startsWith("saved")) << outcome.toStdString();
    const devsim::DeviceSettings now = test::SettingsOf(*simulator_, "0A:4B:10:12:05:04");
    EXPECT_EQ(now.hostName, "onvif-cam");
    EXPECT_EQ(now.ip, moved);
}

TEST_F(SetupModules, AWrongLoginShowsTheRefusalAndChangesNothing)
{
    CMorvexSetupLoader loader(setup_abi::kLunModelType, kModuleFolder);
    QString outcome;
    ChangeHostName("never", nullptr, &outcome);
    // A wrong password leaves the window in "failed" with the refusal in its label, and the stored
    // host name must not become "never".
    EXPECT_TRUE(loader.Open(0, Loopback(block_, 3), 8080, 8080, "admin", "wrong", 0));
    EXPECT_TRUE(outcome.startsWith("failed")) << outcome.toStdString();
    EXPECT_TRUE(outcome.contains("refused the login")) << outcome.toStdString();
    EXPECT_NE(HostName("02:A7:F1:12:05:03"), "never");
}

// A recorder's module is told only the port: it finds that the port speaks HTTPS.
TEST_F(SetupModules, TheRecorderModuleFindsTheSchemeAndReportsThroughTheCallback)
{
    CMorvexNVRSetupLoader loader(kModuleFolder);
    QString outcome;
    ChangeHostName("nvr-1", nullptr, &outcome);
    // Only the host and port 8443 are given, with no HTTPS flag.
    EXPECT_TRUE(loader.Open(Loopback(block_, 5), 8443, "admin", "qilto"));
    EXPECT_TRUE(outcome.startsWith("saved")) << outcome.toStdString();
    EXPECT_EQ(HostName("02:A7:F1:12:05:05"), "nvr-1");

    // The callback hears of the window opening and closing (and of the saved change).
    SharedModule module;
    ASSERT_TRUE(module.Open(CMorvexNVRSetupLoader::ModulePath(kModuleFolder))) << module.Error();
    const auto create = module.Entry<RstCreateFunction>(setup_abi::kRstCreate);
    const auto open = module.Entry<RstOpenFunction>(setup_abi::kRstOpen);
    const auto remove = module.Entry<RstDeleteFunction>(setup_abi::kRstDelete);
    ASSERT_TRUE(create && open && remove);
    // The raw path mirrors what the loader does: create a session in kRstMode, open it with a
    // callback, then delete it.
    const std::int32_t session = create(setup_abi::kRstMode);
    ASSERT_NE(session, 0);
    // The callback is a captureless lambda turned into a function pointer, so it can reach only
    // static storage; clear() empties the list if the test runs again in the same process.
    static std::vector<std::pair<std::int32_t, std::int32_t>> events;
    events.clear();
    // The window handler must be armed again, because the raw open below shows a new window.
    ChangeHostName("nvr-2", nullptr, &outcome);
    const RstEventCallback record = [](std::int32_t, std::int32_t event, std::int32_t saved, std::int32_t, const char*,
                                       void*) -> std::int32_t {
        events.emplace_back(event, saved);
        return 1;
    };
    EXPECT_EQ(open(session, Loopback(block_, 5).c_str(), 8443, "admin", "qilto", record, 0), 1);
    // Event 1 with saved 0 comes on opening; event 2 with saved 1 comes on closing after a
    // successful save.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{1, 0}, {2, 1}};
    EXPECT_EQ(events, expected);
    remove(session);
    // The deleted session's number must now be refused, with a return of 0.
    EXPECT_EQ(open(session, Loopback(block_, 5).c_str(), 8443, "admin", "qilto", record, 0), 0)
        << "a deleted session opens nothing";
}

TEST(SetupModuleLoading, MissingModulesLeaveInertLoadersThatOpenNothing)
{
    // A folder with no modules: every camera type's loader must stay unloaded with session 0, and
    // every Open must return false.
    const std::filesystem::path empty = std::filesystem::path(test::TempPath("handoff-no-modules"));
    std::filesystem::create_directories(empty);
    for (std::int32_t type :
         {setup_abi::kTorModelType, setup_abi::kVekModelType, setup_abi::kLunModelType, setup_abi::kOnvifType}) {
        CMorvexSetupLoader loader(type, empty.string());
        EXPECT_FALSE(loader.IsLoaded());
        EXPECT_EQ(loader.Session(), 0);
        EXPECT_FALSE(loader.Open(0, "127.0.0.1", 80, 80, "admin", "x", 0));
    }
    CMorvexNVRSetupLoader nvr(empty.string());
    EXPECT_FALSE(nvr.Open("127.0.0.1", 80, "admin", "x"));
    std::filesystem::remove_all(empty);
}

TEST(SetupModuleLoading, AModuleRefusesUnknownSessionsAndAbsentDevicesWithoutAWindow)
{
    SharedModule module;
    ASSERT_TRUE(module.Open(CMorvexSetupLoader::ModulePath(setup_abi::kVekModelType, kModuleFolder))) << module.Error();
    const auto open = module.Entry<OpenDeviceSetupFunction>(setup_abi::kOpenDeviceSetup);
    const auto create = module.Entry<CreateDeviceSetupFunction>(setup_abi::kCreateDeviceSetup);
    ASSERT_TRUE(open && create);
    // The number 12345 never came from create, so it is refused. For a real session, a null
    // address or zero ports are refused too, and no window handler is armed for any of these
    // calls.
    EXPECT_EQ(open(12345, 2, 0, "127.0.0.1", 80, 80, "admin", "x", 0, 0, 0), 0);
    const std::int32_t session = create();
    EXPECT_EQ(open(session, 2, 0, nullptr, 80, 80, "admin", "x", 0, 0, 0), 0);
    EXPECT_EQ(open(session, 2, 0, "127.0.0.1", 0, 0, "admin", "x", 0, 0, 0), 0);
}

}  // namespace
}  // namespace orvane
