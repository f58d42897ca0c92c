/*
 * Tests the functions that turn a device record into what other tools are handed (setup records,
 * quick-view requests, web page addresses and the emergency upgrade launch) and the DeviceCommands
 * dispatcher that drives them. The free functions are checked directly on records built by Camera.
 * GridCommandsTest wires DeviceCommands to recording fakes, a real DeviceInfoDB and a
 * DeviceCtrler, then reads what each fake received. In these tests HTTPSupport 1 means HTTP, 2
 * means HTTPS only and 3 means both, and where both are served the HTTP port is chosen.
 */
#include "commands/HandOffCommands.h"

#include <gtest/gtest.h>

#include "commands/DeviceCommands.h"
#include "commands/DeviceCtrler.h"
#include "commands/SharedModule.h"
#include "core/DeviceInfoDB.h"
#include "support/CommandFakes.h"
#include "views/CommandIds.h"

namespace orvane {
namespace {

DeviceCommonInfo Camera(std::uint32_t httpSupport, int httpPort = 80, int httpsPort = 443)
{
    DeviceCommonInfo d = test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.20");
    d.HTTPSupport = httpSupport;
    d.HTTPPort = httpPort;
    d.HTTPSPort = httpsPort;
    return d;
}

TEST(HandOff, SetupDeviceInfoFollowsTheWebProtocols)
{
    // Only the first device answers on its wireless address, which shows that the setup record
    // takes the active address.
    DeviceCommonInfo wireless = Camera(3, 8080, 8443);
    wireless.Addresses[DeviceCommonInfo::WirelessIP] = "10.9.0.1";
    wireless.ActiveIPIndex = DeviceCommonInfo::WirelessIP;
    const std::vector<SetupDeviceInfo> infos =
        BuildSetupDeviceInfos({wireless, Camera(2, 8080, 8443), Camera(0, 8080, 8443)});
    ASSERT_EQ(infos.size(), 3u);
    // Both protocols served: the HTTP port 8080 is used and secure is false. The HTTPS-only device
    // below gets 8443 and secure true.
    EXPECT_EQ(infos[0], (SetupDeviceInfo{"VKC-1300", "VekModel", "10.9.0.1", 8080, "admin", "qilto", false,
                                         "02:A7:F1:00:00:01"}));
    EXPECT_EQ(infos[1], (SetupDeviceInfo{"VKC-1300", "VekModel", "192.168.0.20", 8443, "admin", "qilto", true,
                                         "02:A7:F1:00:00:01"}));
    // With no web protocol the HTTP port is still given, and the record is not secure.
    EXPECT_EQ(infos[2].port, 8080);
    EXPECT_FALSE(infos[2].secure);
}

TEST(HandOff, QuickViewRequests)
{
    struct Case {
        const char* what;
        DeviceCommonInfo device;
        bool showingOnvif;
        std::string address;
        std::uint32_t kind;
    };
    // A maker camera that also offers ONVIF. In the ONVIF node its service address is used instead
    // of the maker's config file.
    DeviceCommonInfo onvifMaker = Camera(3);
    onvifMaker.ONVIFSupport = 1;
    onvifMaker.ONVIFServiceURI = "http://192.168.0.20:8000/onvif/device_service";
    // Clearing ModelType makes the device neither the maker's family nor ONVIF, so its request
    // gets no address and kind 0.
    DeviceCommonInfo plain = Camera(1);
    plain.ModelType.clear();
    DeviceCommonInfo longService = test::OnvifCamera("0A:4B:10:00:00:01", "10.0.0.2");
    // The service address is 16 plus 2000 characters long, and the request keeps only its first
    // 1022.
    longService.ONVIFServiceURI = "http://10.0.0.2/" + std::string(2000, 'a');
    // Maker cameras get kind 1 and an address ending in /config.txt, chosen HTTP first like the
    // setup records, or no address when there is no web protocol. ONVIF requests get kind
    // 0x10000000 and the service address.
    const Case cases[] = {
        {"maker, both protocols", Camera(3), false, "http://192.168.0.20:80/config.txt", 1},
        {"maker, HTTPS only", Camera(2, 80, 8443), false, "https://192.168.0.20:8443/config.txt", 1},
        {"maker, no web protocol", Camera(0), false, "", 1},
        {"maker in the ONVIF node", onvifMaker, true, "http://192.168.0.20:8000/onvif/device_service", 0x10000000},
        {"maker in the ONVIF node, no ONVIF", Camera(3), true, "", 0},
        {"other maker", test::OnvifCamera("0A:4B:10:00:00:01", "10.0.0.2"), false,
         "http://10.0.0.2/onvif/device_service", 0x10000000},
        {"unknown device", plain, false, "", 0},
        {"long service address", longService, false, longService.ONVIFServiceURI.substr(0, 1022), 0x10000000},
    };
    for (const Case& c : cases) {
        const QuickViewRequest request = BuildQuickViewRequest(c.device, c.showingOnvif);
        EXPECT_EQ(request.address, c.address) << c.what;
        EXPECT_EQ(request.kind, c.kind) << c.what;
        // In every case the login is passed through from the record unchanged.
        EXPECT_EQ(request.user, c.device.UserName) << c.what;
        EXPECT_EQ(request.password, c.device.Password) << c.what;
        EXPECT_EQ(request.modelListFile, "ModelList.xml");
    }
}

TEST(HandOff, WebPageAddressesAreBuiltOnlyFromAnAddressAndAPort)
{
    struct Case {
        std::uint32_t httpSupport;
        std::string activeIP;
        int port;
        std::optional<std::string> address;
    };
    // Only a dotted IPv4 address with every part at most 255, together with a port from 1 to
    // 65535, gives an address. Appended text, a host name, 0 and 65536 all give none.
    const Case cases[] = {
        {1, "192.168.0.20", 80, "http://192.168.0.20:80"},
        {3, "192.168.0.20", 8080, "http://192.168.0.20:8080"},
        {2, "192.168.0.20", 443, "https://192.168.0.20:443"},
        {0, "192.168.0.20", 80, std::nullopt},
        {1, "", 80, std::nullopt},
        {1, "192.168.0.20 & calc.exe", 80, std::nullopt},
        {1, "evil.example/phish?", 80, std::nullopt},
        {1, "192.168.0.256", 80, std::nullopt},
        {1, "192.168.0.20", 0, std::nullopt},
        {1, "192.168.0.20", 65536, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both ports are set to the case's port, so the expected port is the same whichever scheme
        // is chosen.
        DeviceCommonInfo device = Camera(c.httpSupport, c.port, c.port);
        device.Addresses[DeviceCommonInfo::IP] = c.activeIP;
        EXPECT_EQ(WebPageAddress(device), c.address) << c.activeIP << " " << c.port;
    }
}

TEST(HandOff, EmergencyUpgradeGetsTheWiredAddressAndTheWebPort)
{
    DeviceCommonInfo wireless = Camera(1);
    wireless.Addresses[DeviceCommonInfo::WirelessIP] = "10.9.0.1";
    wireless.ActiveIPIndex = DeviceCommonInfo::WirelessIP;
    // The program path is the folder and ProgramFileName("update") joined by a slash, and the same
    // folder becomes the working folder.
    const ProgramLaunch launch = EmergencyUpgradeLaunch(wireless, "/opt/orvane");
    EXPECT_EQ(launch.program, "/opt/orvane/" + ProgramFileName("update"));
    // The wired address is passed even though the wireless one is active, followed by the HTTP
    // port as --port=.
    EXPECT_EQ(launch.arguments, (std::vector<std::string>{"192.168.0.20", "--port=80"}));
    EXPECT_EQ(launch.workingFolder, "/opt/orvane");
    // A device that serves HTTPS only: its HTTPS port, and the window starts on HTTPS.
    EXPECT_EQ(EmergencyUpgradeLaunch(Camera(2, 80, 8443), "/opt/orvane").arguments,
              (std::vector<std::string>{"192.168.0.20", "--port=8443", "--https"}));
    // No web interface known: the address alone.
    EXPECT_EQ(EmergencyUpgradeLaunch(Camera(0), "/opt/orvane").arguments, std::vector<std::string>{"192.168.0.20"});

    // Device text stays one argument, whatever it holds.
    wireless.Addresses[DeviceCommonInfo::IP] = "1.2.3.4; rm -rf ~";
    // EmergencyUpgradeLaunch itself does not check the address. The grid command refuses such text
    // before starting anything, as SelectionRules shows.
    EXPECT_EQ(EmergencyUpgradeLaunch(wireless, "/opt/orvane").arguments.front(), "1.2.3.4; rm -rf ~");
}

// One call to the remote setup opener, as RecordOpen received it.
struct OpenCall {
    std::string address;
    std::int32_t webPort;
    std::int32_t secondPort;
    std::int32_t useHttps;
    std::string user;
    std::string password;
    bool showingOnvif;
};
// Kept at namespace scope so the plain function RecordOpen can append to it. Each GridCommandsTest
// SetUp clears it.
std::vector<OpenCall> g_opened;

// Stands in for services.openRemoteSetup. It records the record's active address and every other
// argument except the unnamed integer, and always reports success.
bool RecordOpen(const DeviceCommonInfo& record, std::uintptr_t, std::int32_t webPort, std::int32_t secondPort,
                std::int32_t useHttps, const std::string& user, const std::string& password, bool showingOnvif)
{
    g_opened.push_back({record.ActiveIP(), webPort, secondPort, useHttps, user, password, showingOnvif});
    return true;
}

class GridCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        for (const DeviceCommonInfo& device : devices)
            database.AddDevice(device);
    }

    DeviceCommands Commands()
    {
        // Wires every service to the fixture's fakes. A zero assign-IP pause lets the Assign IP
        // command run without waiting between its steps.
        DeviceCommandServices services;
        services.search = &search;
        services.ctrler = &ctrler;
        services.prompts = &prompts;
        services.libraries = &libraries;
        services.shell = &shell;
        services.web = &web;
        services.openRemoteSetup = &RecordOpen;
        services.programFolder = "/opt/orvane";
        services.assignIP.pause = std::chrono::milliseconds(0);
        services.followUp = &followUp;
        return DeviceCommands(services);
    }

    DeviceCommonInfo Stored(const DeviceCommonInfo& device) const
    {
        DeviceCommonInfo found;
        EXPECT_TRUE(database.FindDevice(device, found));
        return found;
    }

    // Three maker cameras, each added to the database in SetUp. Tests hand copies of these to the
    // commands.
    DeviceList devices{test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1"),
                       test::MakerCamera("02:A7:F1:00:00:02", "10.0.0.2"),
                       test::MakerCamera("02:A7:F1:00:00:03", "10.0.0.3")};
    DeviceInfoDB database;
    DeviceCtrler ctrler{&database};
    test::RecordingSearchCommands search;
    test::RecordingWebClient web;
    test::ScriptedPrompts prompts;
    test::RecordingLibraries libraries;
    test::RecordingShell shell;
    test::RecordingFollowUp followUp;
};

TEST_F(GridCommandsTest, RemoteSetupOpensOneDeviceOrQuickSetsUpSeveral)
{
    DeviceCommands commands = Commands();
    DeviceCommonInfo https = devices[0];
    https.HTTPSupport = 2;
    https.HTTPSPort = 8443;
    https.VideoPort = 9000;
    // One device serving HTTPS only. The opener gets its HTTPS port, its VideoPort as the second
    // port, useHttps 1 and the showingOnvif flag passed in.
    EXPECT_TRUE(commands.RunGridCommand(cmd::kRemoteSetup, {https}, true));
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].address, "10.0.0.1");
    EXPECT_EQ(g_opened[0].webPort, 8443);
    EXPECT_EQ(g_opened[0].secondPort, 9000);
    EXPECT_EQ(g_opened[0].useHttps, 1);
    EXPECT_EQ(g_opened[0].user, "admin");
    EXPECT_TRUE(g_opened[0].showingOnvif);

    DeviceCommonInfo noWeb = devices[0];
    noWeb.HTTPSupport = 0;
    // A device with no web protocol and an empty selection both open nothing and start no quick
    // setup.
    commands.RunGridCommand(cmd::kRemoteSetup, {noWeb}, false);
    commands.RunGridCommand(cmd::kRemoteSetup, {}, false);
    EXPECT_EQ(g_opened.size(), 1u);
    EXPECT_TRUE(libraries.quickSetups.empty());

    // Several devices go to the quick setup library in one call, as the records
    // BuildSetupDeviceInfos makes from them.
    commands.RunGridCommand(cmd::kRemoteSetup, devices, false);
    ASSERT_EQ(libraries.quickSetups.size(), 1u);
    EXPECT_EQ(libraries.quickSetups[0], BuildSetupDeviceInfos(devices));
}

TEST_F(GridCommandsTest, SelectionRulesOfUpgradeQuickViewWebPageAndEmergencyUpgrade)
{
    DeviceCommands commands = Commands();
    // Upgrade needs at least one device, so the empty selection adds no upgrade call.
    commands.RunGridCommand(cmd::kUpgradeFirmware, {devices[0]}, false);
    commands.RunGridCommand(cmd::kUpgradeFirmware, {}, false);
    EXPECT_EQ(libraries.upgrades.size(), 1u);

    // Quick View acts only when exactly one device is selected.
    commands.RunGridCommand(cmd::kQuickView, {devices[0], devices[1]}, false);
    EXPECT_TRUE(libraries.quickViews.empty());
    commands.RunGridCommand(cmd::kQuickView, {devices[1]}, false);
    ASSERT_EQ(libraries.quickViews.size(), 1u);
    EXPECT_EQ(libraries.quickViews[0].address, "http://10.0.0.2:80/config.txt");

    // With two devices selected, only the first one's page is opened.
    commands.RunGridCommand(cmd::kOpenWebPage, {devices[2], devices[0]}, false);
    EXPECT_EQ(shell.pages, std::vector<std::string>{"http://10.0.0.3:80"});

    // Two devices start nothing, since emergency upgrade also needs exactly one.
    commands.RunGridCommand(cmd::kEmergencyUpgrade, {devices[0], devices[1]}, false);
    EXPECT_TRUE(shell.programs.empty());
    shell.startSucceeds = false;  // nothing is reported
    commands.RunGridCommand(cmd::kEmergencyUpgrade, {devices[1]}, false);
    ASSERT_EQ(shell.programs.size(), 1u);
    ASSERT_FALSE(shell.programs[0].arguments.empty());
    // The launched program gets the device's wired address as its first argument.
    EXPECT_EQ(shell.programs[0].arguments.front(), "10.0.0.2");
    EXPECT_TRUE(prompts.messages.empty());

    // A device whose address is not an IPv4 address starts nothing (it could be an option).
    DeviceCommonInfo odd = devices[1];
    odd.Addresses[DeviceCommonInfo::IP] = "-stylesheet=/tmp/x.qss";
    commands.RunGridCommand(cmd::kEmergencyUpgrade, {odd}, false);
    EXPECT_EQ(shell.programs.size(), 1u);
}

TEST_F(GridCommandsTest, LogInStoresTheSameLoginIntoEverySelectedDevice)
{
    DeviceCommands commands = Commands();
    // Every selected device gets the answer. With several selected, the dialog opens with an empty
    // login.
    prompts.loginAnswer = std::make_pair("operator", "secret");
    commands.RunGridCommand(cmd::kLogIn, devices, false);
    EXPECT_EQ(prompts.loginShownWith.at(0), std::make_pair(std::string(), std::string()));
    for (const DeviceCommonInfo& device : devices) {
        EXPECT_EQ(Stored(device).UserName, "operator");
        EXPECT_EQ(Stored(device).Password, "secret");
    }

    // One device: the dialog shows its login; Cancel keeps it.
    prompts.loginAnswer.reset();
    commands.RunGridCommand(cmd::kLogIn, {Stored(devices[1])}, false);
    EXPECT_EQ(prompts.loginShownWith.at(1), std::make_pair(std::string("operator"), std::string("secret")));
    // An empty selection returns 0 without showing the dialog, so the number of dialogs shown
    // stays at two.
    EXPECT_EQ(LogInCommand({}, ctrler, prompts), 0);
    EXPECT_EQ(prompts.loginShownWith.size(), 2u);
}

// Log In checks each device with its new login at once: a device that refuses it is a
// refused result, not "done".
TEST_F(GridCommandsTest, LogInChecksAtOnceAndARefusedLoginIsARefusedResult)
{
    struct Case {
        std::optional<DeviceStatus> status;  // after the check; nothing: it could not be checked
        DeviceOutcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {DeviceStatus::Connected, DeviceOutcome::Done, ""},
        {DeviceStatus::NeedLogin, DeviceOutcome::Failed, "the device refused the login"},
        {DeviceStatus::ConnectionFailed, DeviceOutcome::Failed, "no answer from the device"},
        {std::nullopt, DeviceOutcome::Done, ""},  // left to the follow-up
    };
    prompts.loginAnswer = std::make_pair("operator", "wrong");
    for (const Case& c : cases) {
        std::vector<std::string> checked;
        // Runs inside LogInCommand after the login is stored, so it reads the new password from
        // the database.
        const CheckDeviceNow checkNow = [&](const DeviceCommonInfo& device) {
            checked.push_back(Stored(device).Password);  // the check sees the new login
            return c.status;
        };
        test::RecordingRunner runner;
        // The return counts devices whose outcome is Done, and a check that yields no status still
        // counts as done.
        const int done = LogInCommand({devices[0]}, ctrler, prompts, &runner, checkNow);
        EXPECT_EQ(done, c.outcome == DeviceOutcome::Done ? 1 : 0);
        EXPECT_EQ(checked, std::vector<std::string>{"wrong"});
        ASSERT_EQ(runner.results.size(), 1u);
        EXPECT_EQ(runner.results[0].outcome, c.outcome);
        EXPECT_EQ(runner.results[0].reason, c.reason);
    }
}

// Every command that may change where a device answers hands it to the follow-up: at
// its new address when the command knows it, else by its hardware address (DHCP, a
// setup, an upgrade), so its row follows without a Refresh.
TEST_F(GridCommandsTest, DevicesThatMayAnswerElsewhereAreFollowedByTheirHardwareAddress)
{
    DeviceCommands commands = Commands();
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetStartField({10, 0, 0, 21}); };
    commands.RunGridCommand(cmd::kAssignIP, {devices[0]}, false);
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetDhcp(true); };
    commands.RunGridCommand(cmd::kAssignIP, {devices[1]}, false);
    commands.RunTreeCommand(cmd::kTreeQuickSetup, {devices[2]}, MaintenanceRoute::None);
    commands.RunGridCommand(cmd::kUpgradeFirmware, {devices[0]}, false);
    // The follow-up calls appear in the order the commands ran.
    EXPECT_EQ(followUp.calls, (std::vector<std::string>{"ask 02:A7:F1:00:00:01 10.0.0.21", "anywhere 02:A7:F1:00:00:02",
                                                        "anywhere 02:A7:F1:00:00:03", "anywhere 02:A7:F1:00:00:01"}));
}

TEST_F(GridCommandsTest, DispatchCoversTheGridAndTreeCommands)
{
    DeviceCommands commands = Commands();
    // Each dispatcher returns false for ids that belong to the other dispatcher or to neither.
    EXPECT_FALSE(commands.RunGridCommand(cmd::kStartDiscovery, devices, false));
    EXPECT_FALSE(commands.RunGridCommand(cmd::kTreeRestart, devices, false));
    EXPECT_FALSE(commands.RunTreeCommand(cmd::kRestart, devices, MaintenanceRoute::SearchProtocol));

    // Reset on the grid sends the maker's maintenance code 1010 with the hardware address and
    // active address, then marks the device unchecked.
    EXPECT_TRUE(commands.RunGridCommand(cmd::kReset, {devices[0]}, false));
    EXPECT_EQ(search.calls, std::vector<std::string>{"SetMaintenanceCmd 1 1010 02:A7:F1:00:00:01 10.0.0.1"});
    EXPECT_EQ(Stored(devices[0]).CheckStatus, DeviceStatus::NotChecked);

    EXPECT_TRUE(commands.RunTreeCommand(cmd::kTreeFactoryDefault, {devices[1]}, MaintenanceRoute::SearchProtocol));
    EXPECT_EQ(search.calls.back(), "SetMaintenanceCmd 1 1012 02:A7:F1:00:00:02 10.0.0.2");
    // The tree heading counts the devices even when there is only one, unlike the grid's bracketed
    // address.
    EXPECT_EQ(prompts.confirmations.back().first, "Factory Default 1 Devices");

    EXPECT_TRUE(commands.RunTreeCommand(cmd::kTreeQuickSetup, devices, MaintenanceRoute::None));
    EXPECT_TRUE(commands.RunTreeCommand(cmd::kTreeUpgradeFirmware, devices, MaintenanceRoute::None));
    // Tree quick setup and upgrade report the id as handled even for an empty selection, which
    // reaches no library call.
    EXPECT_TRUE(commands.RunTreeCommand(cmd::kTreeUpgradeFirmware, {}, MaintenanceRoute::None));
    EXPECT_EQ(libraries.quickSetups.size(), 1u);
    EXPECT_EQ(libraries.upgrades.size(), 1u);

    prompts.fillAssignDialog = [](AssignIPDialogModel&) {};
    EXPECT_TRUE(commands.RunGridCommand(cmd::kAssignIP, {devices[2]}, false));
    EXPECT_EQ(web.calls.size(), 1u);
    EXPECT_EQ(search.calls.back(), "SetAssignIP 1 02:A7:F1:00:00:03 10.0.0.3 10.0.0.3");
}

}  // namespace
}  // namespace orvane
