// The device commands end to end against the device simulator, on loopback addresses only.
// Every test sets a discovery target list first: without one the search library would
// broadcast its commands, which tests never do.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "checking/DeviceChecker.h"
#include "commands/AssignIPCommand.h"
#include "commands/DeviceCtrler.h"
#include "commands/DeviceWebClient.h"
#include "commands/MaintenanceCommands.h"
#include "commands/NexaraSearchCommands.h"
#include "core/DeviceInfoDB.h"
#include "devsim/Scenario.h"
#include "devsim/Simulator.h"
#include "http/CHTTPRequest.h"
#include "search/DiscoveryTargets.h"
#include "search/Nexara.h"
#include "support/CommandFakes.h"
#include "views/DeviceListModel.h"
#include "views/DeviceMessageQueue.h"
#include "views/MemoryReportGrid.h"

#include "AddressBlock.h"
#include "SimulatedDevices.h"
#include "WaitUntil.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using test::Loopback;

// Each test passes its own block number, so the simulated devices of different tests sit on
// different loopback addresses.
std::string Address(int block, int host)
{
    return Loopback(block, host);
}

// The maker's camera and another maker's ONVIF camera (WS-Discovery off) of the test's
// block `block`, restarting quickly.
devsim::DeviceSpec MakerSpec(int block, int host)
{
    // restart_ms gives these devices a short restart time.
    return test::MakerDevice(test::MakerMac(0x93, block, host), Address(block, host),
                             {{"name", "cam-" + std::to_string(host)}, {"restart_ms", 1500}});
}

devsim::DeviceSpec OnvifSpec(int block, int host)
{
    // WS-Discovery is off and ONVIF is on.
    return test::OnvifDevice(test::OtherMac(0x93, block, host), Address(block, host),
                             {{"wsd", false}, {"onvif", true}, {"restart_ms", 1500}});
}

// The record discovery would have stored (web ports after the simulator's shift).
DeviceCommonInfo RecordOf(const devsim::DeviceSpec& spec)
{
    // Mirrors the spec's factory settings into a record marked Connected; only ONVIF devices get a
    // service URI, built from the factory IP and HTTP port.
    DeviceCommonInfo d;
    d.SetMAC(spec.mac);
    d.ModelName = spec.model;
    d.CustomerModelName = spec.model;
    d.ModelType = spec.family;
    d.HostName = spec.factory.hostName;
    d.Addresses[DeviceCommonInfo::IP] = spec.factory.ip;
    d.ActiveIPIndex = DeviceCommonInfo::IP;
    d.HTTPSupport = 1;
    d.HTTPPort = spec.factory.httpPort;
    d.HTTPSPort = spec.factory.httpsPort;
    d.UserName = spec.factory.user;
    d.Password = spec.factory.password;
    if (spec.kind == devsim::DeviceKind::Onvif) {
        d.ONVIFSupport = 1;
        d.ONVIFServiceURI =
            "http://" + spec.factory.ip + ":" + std::to_string(spec.factory.httpPort) + "/onvif/device_service";
    }
    d.CheckStatus = DeviceStatus::Connected;
    return d;
}

class CommandsSimulatorTest : public ::testing::Test {
protected:
    // Starts the simulator and builds a comma-separated list of every spec's factory IP as the
    // only discovery targets. It also stores each device's record in the database and loads the
    // records into the grid.
    void Start(std::vector<devsim::DeviceSpec> specs)
    {
        test::SimulatorSetup setup;
        setup.options.controlPort = 0;
        simulator = test::StartSimulator(specs, setup);
        ASSERT_TRUE(simulator);
        std::string targets;
        for (const devsim::DeviceSpec& spec : specs) {
            targets += (targets.empty() ? "" : ",") + spec.factory.ip;
            records.push_back(RecordOf(spec));
            database.AddDevice(records.back());
        }
        handle = Nexara_Initialize();
        ASSERT_NE(handle, 0u);
        // The commands' handle never broadcasts: only the simulated devices are reached.
        ASSERT_EQ(Nexara_SetReach(handle, targets.c_str(), 0), kNexaraOk);
        search = std::make_unique<NexaraSearchCommands>(handle);
        // With the observer attached, database changes post messages to the queue, which
        // GridStatus drains.
        database.Attach(&gridObserver);
        grid.ReloadDevices(records);
    }

    void TearDown() override
    {
        // Detaches first, then releases the search handle and stops the simulator.
        database.Detach(&gridObserver);
        if (handle != 0)
            Nexara_Destroy(handle);
        if (simulator)
            simulator->Stop();
    }

    // A device as the simulator's control channel reports it.
    json Control(const std::string& mac)
    {
        // The control channel names a device by its MAC without colons.
        std::string id;
        for (char c : mac)
            if (c != ':')
                id += c;
        CHTTPRequest request;
        // A GET on the control port with a 5000 ms timeout. A failed request or any status other
        // than 200 yields an empty object, so the callers' value() defaults apply.
        if (!request.SendRequest("/devices/" + id, nullptr, "127.0.0.1", simulator->ControlPort(), 0,
                                 CHTTPRequest::kGet, nullptr, nullptr, false, 5000) ||
            request.StatusCode() != 200)
            return json::object();
        // Parsing with exceptions disabled returns a discarded value for a malformed body instead
        // of throwing.
        return json::parse(request.BodyView(), nullptr, false);
    }

    // The grid after the window layer handled the posted notifications.
    std::string GridStatus(const DeviceCommonInfo& device)
    {
        // Delivers the queued notifications to the grid, as the window layer would, before reading
        // the row.
        for (DeviceMessage& message : queue.TakeAll())
            grid.OnDeviceMessage(message.code, &message.devices);
        const ReportDeviceRecord* record = grid.FindRecord(device);
        return record == nullptr ? "(no row)" : record->StatusItem().StatusText();
    }

    DeviceStatus StoredStatus(const DeviceCommonInfo& device) const
    {
        DeviceCommonInfo found;
        EXPECT_TRUE(database.FindDevice(device, found));
        return found.CheckStatus;
    }

    std::unique_ptr<devsim::Simulator> simulator;
    SearchHandle handle = 0;
    std::unique_ptr<NexaraSearchCommands> search;
    DeviceList records;
    DeviceInfoDB database;
    DeviceCtrler ctrler{&database};
    HttpDeviceWebClient web;
    test::ScriptedPrompts prompts;
    MemoryReportGrid reportGrid;
    DeviceListModel grid{reportGrid, nullptr};
    DeviceMessageQueue queue;
    DeviceViewObserver gridObserver{queue, [] {}};
};

TEST_F(CommandsSimulatorTest, ARangeMovesFiveDevicesThatStayUncheckedUntilTheCheckerSeesThem)
{
    std::vector<devsim::DeviceSpec> specs;
    for (int host = 1; host <= 5; ++host)
        specs.push_back(MakerSpec(1, host));
    Start(specs);
    for (const DeviceCommonInfo& record : records)
        EXPECT_EQ(GridStatus(record), " Connected");

    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) {
        // A range of ten addresses, .101 to .110, inside block 1 for five devices; no warning is
        // expected.
        dialog.SetStartField({127, test::Block(1).Second(), test::Block(1).Third(), 101});
        dialog.SetEndOctet(3, 110);
    };
    EXPECT_EQ(AssignIPAddress(records, *search, web, ctrler, prompts), 5);
    EXPECT_TRUE(prompts.messages.empty());

    for (int i = 0; i < 5; ++i) {
        const std::string moved = Address(1, 101 + i);
        // Devices move asynchronously after the command returns, so the control channel is polled
        // until the new address shows.
        EXPECT_TRUE(test::WaitUntil([&] { return Control(records[i].MAC).value("ip", "") == moved; }))
            << records[i].MAC << " " << Control(records[i].MAC).dump();
        // The assignment also left DHCP off on each device.
        EXPECT_EQ(Control(records[i].MAC).value("dhcp", true), false);
        EXPECT_EQ(StoredStatus(records[i]), DeviceStatus::NotChecked);
        EXPECT_EQ(GridStatus(records[i]), " Not Checked");
    }

    // A new search would store the new addresses; the checker then finds each device
    // answering there again.
    DeviceCheckerOptions options;
    // The checker reads its model list from the source tree.
    options.modelListPath = ORVANE_SOURCE_DIR "/data/ModelList.xml";
    DeviceChecker checker(&database, nullptr, options);
    for (int i = 0; i < 5; ++i) {
        DeviceCommonInfo found;
        ASSERT_TRUE(database.FindDevice(records[i], found));
        // Stores the new address as a search would. The status stays NotChecked until RunCheck
        // reaches the device there.
        found.Addresses[DeviceCommonInfo::IP] = Address(1, 101 + i);
        database.UpdateDevice(found);
        EXPECT_EQ(GridStatus(records[i]), " Not Checked");
        checker.RunCheck(found);
        EXPECT_EQ(StoredStatus(records[i]), DeviceStatus::Connected);
        EXPECT_EQ(GridStatus(records[i]), " Connected");
    }
}

TEST_F(CommandsSimulatorTest, DhcpRequestsReachTheDevicesWebInterface)
{
    Start({MakerSpec(2, 1), MakerSpec(2, 2)});
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) {
        dialog.SetDhcp(true);
        // The start stays on the first device's address .1.
        dialog.SetEndOctet(3, 2);  // .1 to .2: both devices
    };
    EXPECT_EQ(AssignIPAddress(records, *search, web, ctrler, prompts), 2);
    for (const DeviceCommonInfo& record : records) {
        const json device = Control(record.MAC);
        EXPECT_EQ(device.value("dhcp", false), true) << device.dump();
        // Each device keeps its factory address: DHCP was switched on, and no address was
        // assigned.
        EXPECT_EQ(device.value("ip", ""), record.Addresses[DeviceCommonInfo::IP]);  // no address was assigned
        EXPECT_EQ(StoredStatus(record), DeviceStatus::NotChecked);
    }
    // Request() exposes the last web request, which holds the device's reply.
    EXPECT_EQ(web.Request().StatusCode(), 200);
    EXPECT_EQ(web.Request().BodyView(), "res=ok\n");

    // Switching back sends net_dhcp=0 with the device's login.
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetEndOctet(3, 2); };
    const DeviceList first{records[0]};
    EXPECT_EQ(AssignIPAddress(first, *search, web, ctrler, prompts), 1);
    EXPECT_EQ(Control(records[0].MAC).value("dhcp", true), false);
    EXPECT_EQ(Control(records[1].MAC).value("dhcp", false), true);
}

TEST_F(CommandsSimulatorTest, RestartTakesADeviceOfflineAndBack)
{
    // Long enough offline to be seen offline on a busy machine.
    std::vector<devsim::DeviceSpec> specs{MakerSpec(3, 1), OnvifSpec(3, 2)};
    // A 6000 ms restart keeps each device in its restarting state long enough to be observed.
    for (devsim::DeviceSpec& spec : specs)
        spec.restartMs = 6000;
    Start(specs);
    for (const DeviceCommonInfo& record : records)
        EXPECT_EQ(Control(record.MAC).value("state", ""), "online");
    EXPECT_EQ(RunGridMaintenance(MaintenanceKind::Restart, records, *search, ctrler, prompts), 2);
    // The confirmation title counts the devices.
    EXPECT_EQ(prompts.confirmations.at(0).first, "Restart 2 Devices");
    for (const DeviceCommonInfo& record : records) {
        EXPECT_TRUE(test::WaitUntil([&] { return Control(record.MAC).value("reboots", 0) == 1; })) << record.MAC;
        EXPECT_EQ(Control(record.MAC).value("state", ""), "restarting") << record.MAC;
    }
    for (const DeviceCommonInfo& record : records) {
        EXPECT_TRUE(test::WaitUntil([&] { return Control(record.MAC).value("state", "") == "online"; }, 20s))
            << record.MAC;
        // After a restart the stored status is NotChecked.
        EXPECT_EQ(StoredStatus(record), DeviceStatus::NotChecked);
        EXPECT_EQ(GridStatus(record), " Not Checked");
    }
    // The ONVIF camera was reached over ONVIF, the maker's over its search protocol.
    EXPECT_GT(Control(records[1].MAC)["counters"].value("onvif", 0), 0);
    EXPECT_EQ(Control(records[0].MAC)["counters"].value("onvif", 0), 0);
}

TEST_F(CommandsSimulatorTest, OnvifDevicesAreResetAndReaddressedOverOnvif)
{
    Start({OnvifSpec(4, 1), OnvifSpec(4, 2)});
    // A reset from the tree, routed over ONVIF; unlike the grid commands, it leaves the stored
    // status unchanged.
    EXPECT_EQ(RunTreeMaintenance(MaintenanceKind::Reset, {records[0]}, MaintenanceRoute::Onvif, *search, prompts), 1);
    EXPECT_TRUE(test::WaitUntil([&] { return Control(records[0].MAC).value("resets", 0) == 1; }));
    EXPECT_EQ(StoredStatus(records[0]), DeviceStatus::Connected);  // the tree marks nothing

    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) {
        // Start and end .50 to .51 for one selected device, so only .50 is used.
        dialog.SetStartOctet(3, 50);
        dialog.SetEndOctet(3, 51);
    };
    const DeviceList second{records[1]};
    EXPECT_EQ(AssignIPAddress(second, *search, web, ctrler, prompts), 1);
    EXPECT_TRUE(test::WaitUntil([&] { return Control(records[1].MAC).value("ip", "") == Address(4, 50); }))
        << Control(records[1].MAC).dump();
    EXPECT_EQ(StoredStatus(records[1]), DeviceStatus::NotChecked);
}

TEST_F(CommandsSimulatorTest, DhcpSwitchesEverySelectedDeviceThatCanTakeItAndSkipsTheRest)
{
    // 20 selected: 16 connected cameras of the maker, 2 that still need a login and 2
    // ONVIF cameras of another maker. The dialog shows a camera that cannot take DHCP.
    std::vector<devsim::DeviceSpec> specs;
    for (int host = 1; host <= 18; ++host)
        specs.push_back(MakerSpec(5, host));
    specs.push_back(OnvifSpec(8, 1));
    specs.push_back(OnvifSpec(8, 2));
    // After the swap, index 0 is an ONVIF camera and index 19 is the maker's first camera.
    std::swap(specs.front(), specs.back());
    Start(specs);
    const std::set<int> needLogin{3, 9};
    DeviceList selected = records;
    // Only the selection is marked NeedLogin; the database keeps Connected.
    for (int i : needLogin)
        selected[static_cast<std::size_t>(i)].CheckStatus = DeviceStatus::NeedLogin;

    bool boxEnabled = false;
    prompts.fillAssignDialog = [&](AssignIPDialogModel& dialog) {
        boxEnabled = dialog.DhcpCheckBoxEnabled();
        dialog.SetDhcp(true);  // the range stays one address: it plays no part with DHCP
    };
    test::RecordingRunner runner;
    // Sixteen devices take DHCP: 18 maker cameras minus the 2 marked NeedLogin.
    EXPECT_EQ(AssignIPAddress(selected, *search, &web, ctrler, prompts, {std::chrono::milliseconds(0), 5000}, &runner),
              16);
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(prompts.messages.empty()) << "no range warning with DHCP";
    ASSERT_EQ(runner.results.size(), 20u);
    for (std::size_t i = 0; i < selected.size(); ++i) {
        // The default !takes makes a device missing from the control channel fail the comparison.
        const bool takes = selected[i].IsKnownFamily() && selected[i].CheckStatus == DeviceStatus::Connected;
        const json device = Control(selected[i].MAC);
        EXPECT_EQ(device.value("dhcp", !takes), takes) << i << " " << device.dump();
        EXPECT_EQ(runner.results[i].outcome, takes ? DeviceOutcome::Done : DeviceOutcome::Skipped) << i;
        EXPECT_EQ(runner.results[i].mac, selected[i].MAC);
        if (!takes) {
            // Every skip reason mentions DHCP.
            EXPECT_NE(runner.results[i].reason.find("DHCP"), std::string::npos);
        }
    }
}

TEST_F(CommandsSimulatorTest, EachDeviceGetsItsOwnOutcome)
{
    // Responsive, silent and refusing devices in one restart.
    devsim::DeviceSpec silent = MakerSpec(6, 2);
    silent.faults.push_back(devsim::Fault{});  // silent on every service
    devsim::DeviceSpec refusing = OnvifSpec(6, 3);
    Start({MakerSpec(6, 1), silent, refusing});
    DeviceList selected = records;
    // A wrong password in the selection makes the ONVIF device refuse the login.
    selected[2].Password = "wrong";

    test::RecordingRunner runner;
    EXPECT_EQ(RunGridMaintenance(MaintenanceKind::Restart, selected, *search, ctrler, prompts, &runner), 3);
    EXPECT_TRUE(prompts.lastQuestion.warning) << "a restart of several devices warns";
    EXPECT_EQ(prompts.lastQuestion.devices.size(), 3u);
    EXPECT_EQ(runner.plans, std::vector<std::string>{"Restart"});
    ASSERT_EQ(runner.results.size(), 3u);
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Done, DeviceOutcome::Failed, DeviceOutcome::Failed}));
    EXPECT_EQ(runner.results[1].reason, "no answer from the device");
    EXPECT_EQ(runner.results[2].reason, "the device refused the login");
    EXPECT_EQ(runner.results[1].address, Address(6, 2));
    EXPECT_TRUE(test::WaitUntil([&] { return Control(records[0].MAC).value("reboots", 0) == 1; }));
    // The refusing device was never restarted.
    EXPECT_EQ(Control(records[2].MAC).value("reboots", 0), 0);

    // A refused address: the device answers with an error and stays where it is.
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetStartOctet(3, 3); };
    const DeviceList first{records[0]};
    // Each run replaces the runner's results, so the assignment's single result is at index 0.
    EXPECT_EQ(AssignIPAddress(first, *search, &web, ctrler, prompts, {}, &runner), 1);
    ASSERT_EQ(runner.results.size(), 1u);
    EXPECT_EQ(runner.results[0].outcome, DeviceOutcome::Failed);
    EXPECT_EQ(runner.results[0].reason, "the device refused the command");
    EXPECT_EQ(Control(records[0].MAC).value("ip", ""), Address(6, 1));
}

TEST_F(CommandsSimulatorTest, CancelLeavesTheDevicesNotYetReachedUntouched)
{
    std::vector<devsim::DeviceSpec> specs;
    for (int host = 1; host <= 5; ++host)
        specs.push_back(MakerSpec(7, host));
    Start(specs);
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) {
        dialog.SetStartOctet(3, 101);
        dialog.SetEndOctet(3, 105);
    };
    test::RecordingRunner runner;
    // The runner cancels after two devices, leaving three unreached.
    runner.cancelAfter = 2;
    EXPECT_EQ(AssignIPAddress(records, *search, &web, ctrler, prompts, {}, &runner), 2);
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Done, DeviceOutcome::Done, DeviceOutcome::Cancelled,
                                          DeviceOutcome::Cancelled, DeviceOutcome::Cancelled}));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const json device = Control(records[i].MAC);
        if (i < 2) {
            EXPECT_TRUE(test::WaitUntil(
                [&] { return Control(records[i].MAC).value("ip", "") == Address(7, 101 + static_cast<int>(i)); }));
        } else {
            // The unreached devices keep their factory address, were never moved, got no web
            // request and keep their Connected status.
            EXPECT_EQ(device.value("ip", ""), Address(7, static_cast<int>(i) + 1)) << device.dump();
            EXPECT_EQ(device.value("moves", -1), 0);
            EXPECT_EQ(device["counters"].value("web", -1), 0) << "not even the web request went out";
            EXPECT_EQ(StoredStatus(records[i]), DeviceStatus::Connected);
        }
    }
}

}  // namespace
}  // namespace orvane
