/*
 * Tests the dialog model that collects an address range, netmask, gateway or DHCP choice for
 * selected devices, and the AssignIPAddress command that turns an accepted dialog into per-device
 * requests. The dialog tests build AssignIPDialogModel from a raw input, from one device or from a
 * selection with other known devices and laptop adapters, then drive its setters and OnOK with
 * scripted prompts. The command tests fill the dialog through the prompts' fill callback and run
 * AssignIPAddress against recording fakes for the search library and the web client. They then
 * compare the recorded call strings, the runner's per-device outcomes and reasons, and the status
 * stored in the device database.
 */
#include "commands/AssignIPCommand.h"
#include "commands/AssignIPDialogModel.h"

#include <gtest/gtest.h>

#include "commands/DeviceCtrler.h"
#include "core/DeviceInfoDB.h"
#include "search/DiscoveryTargets.h"
#include "search/Nexara.h"
#include "support/CommandFakes.h"

namespace orvane {
namespace {

using Octets = AssignIPDialogModel::Octets;

// --- the dialog ---

TEST(AssignIPDialog, OpensWithTheDevicesTextsAndItsAddressInBothFields)
{
    // Clearing CustomerModelName makes the dialog fall back to ModelName for its model text, which
    // the first expectation checks.
    DeviceCommonInfo device = test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.20");
    device.CustomerModelName.clear();
    device.ModelName = "VKC-2000";
    const AssignIPDialogModel dialog(AssignIPDialogInput::FromDevice(device));
    EXPECT_EQ(dialog.Input().modelText, "VKC-2000");  // the model name stands in for an empty customer name
    EXPECT_EQ(dialog.Input().nameText, device.HostName);
    EXPECT_EQ(dialog.Input().macText, "02:A7:F1:00:00:01");
    // Both fields open on the device's own address, so an untouched dialog describes a range of
    // exactly one address.
    EXPECT_EQ(dialog.StartField(), (Octets{192, 168, 0, 20}));
    EXPECT_EQ(dialog.EndField(), (Octets{192, 168, 0, 20}));
    EXPECT_TRUE(dialog.AddressFieldsEnabled());
}

TEST(AssignIPDialog, DhcpCanBeChosenOnlyForAConnectedDeviceOfTheMakersFamilies)
{
    // Each case pairs a check status and a family flag with the expected DHCP box state; of these
    // five, only Connected with a known family enables the box.
    struct Case {
        DeviceStatus status;
        bool knownFamily;
        bool enabled;
    };
    for (const Case& c :
         {Case{DeviceStatus::Connected, true, true}, Case{DeviceStatus::NeedLogin, true, false},
          Case{DeviceStatus::NotChecked, true, false}, Case{DeviceStatus::ConnectionFailed, true, false},
          Case{DeviceStatus::Connected, false, false}}) {
        AssignIPDialogInput input;
        input.ipText = "10.0.0.1";
        input.checkStatus = c.status;
        input.knownFamily = c.knownFamily;
        AssignIPDialogModel dialog(input);
        // The streamed status and family flag identify the failing case inside the loop.
        EXPECT_EQ(dialog.DhcpCheckBoxEnabled(), c.enabled) << static_cast<int>(c.status) << c.knownFamily;
        // SetDhcp(true) only takes effect while the box is enabled: otherwise Dhcp() stays 0 and
        // the address fields stay editable.
        dialog.SetDhcp(true);
        EXPECT_EQ(dialog.Dhcp(), c.enabled ? 1 : 0);
        EXPECT_EQ(dialog.AddressFieldsEnabled(), !c.enabled);
        // Turning DHCP off makes the address fields editable again in every case, enabled box or
        // not.
        dialog.SetDhcp(false);
        EXPECT_TRUE(dialog.AddressFieldsEnabled());
    }
}

TEST(AssignIPDialog, TheSecondFieldFollowsTheFirstFieldsLeadingNumbers)
{
    AssignIPDialogInput input;
    input.ipText = "192.168.0.20";
    AssignIPDialogModel dialog(input);
    // Octet index 3 is the last number. Setting the end's last number first shows that later edits
    // of the start's leading numbers keep it.
    dialog.SetEndOctet(3, 30);
    // Changing the start's third octet to 7 is copied into the end field, giving 192.168.7.30.
    dialog.SetStartOctet(2, 7);
    EXPECT_EQ(dialog.EndField(), (Octets{192, 168, 7, 30}));
    // Replacing the whole start field copies its first three octets into the end field; the end
    // keeps its own last number, 30.
    dialog.SetStartField({10, 1, 2, 3});
    EXPECT_EQ(dialog.EndField(), (Octets{10, 1, 2, 30}));
    dialog.SetStartOctet(3, 99);  // its own last number stays
    EXPECT_EQ(dialog.EndField(), (Octets{10, 1, 2, 30}));
}

TEST(AssignIPDialog, OkComputesCountAndDirectionOrRefusesARangeAcrossNetworks)
{
    struct Case {
        Octets start;
        Octets end;
        bool accepted;
        int count;
        int step;
    };
    const Case cases[] = {
        {{192, 168, 0, 20}, {192, 168, 0, 20}, true, 1, -1},  // one address
        {{192, 168, 0, 10}, {192, 168, 0, 15}, true, 6, 1},
        {{192, 168, 0, 20}, {192, 168, 0, 10}, true, 11, -1},  // downwards
        {{192, 168, 0, 0}, {192, 168, 0, 255}, true, 256, 1},
        {{10, 0, 0, 5}, {10, 0, 1, 9}, false, 0, 0},
        {{10, 0, 0, 5}, {11, 0, 0, 9}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A default input; both fields are then set directly rather than taken from a device.
        AssignIPDialogModel dialog(AssignIPDialogInput{});
        dialog.SetStartField(c.start);
        dialog.SetEndField(c.end);
        test::ScriptedPrompts prompts;
        // OnOK returns acceptance and reports a refusal through the prompts; the streamed texts
        // name the failing range.
        EXPECT_EQ(dialog.OnOK(prompts), c.accepted) << FormatOctets(c.start) << " " << FormatOctets(c.end);
        EXPECT_EQ(dialog.Accepted(), c.accepted);
        if (!c.accepted) {
            // A refused range produces exactly one message, and Count and Step are not checked for
            // it.
            EXPECT_EQ(prompts.messages, std::vector<std::string>{"Invalid IP range"});
            continue;
        }
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(dialog.Count(), c.count);
        EXPECT_EQ(dialog.Step(), c.step);
        // CurrentLast and EndLast hold only the last octets, the part that varies within an
        // accepted range.
        EXPECT_EQ(dialog.CurrentLast(), c.start[3]);
        EXPECT_EQ(dialog.EndLast(), c.end[3]);
        EXPECT_EQ(dialog.StartText(), FormatOctets(c.start));
        EXPECT_EQ(dialog.EndText(), FormatOctets(c.end));
    }
}

// The netmask comes from the laptop's adapter that reaches the device; the gateway is
// the device's own only where it lies in that subnet.
TEST(AssignIPDialog, NetmaskAndGatewayStartFromTheAdapterThatReachesTheDevice)
{
    // Converts dotted text into the numeric form that the LaptopAdapter entries take.
    const auto ip = [](const char* text) {
        std::uint32_t address = 0;
        ParseIpv4Address(text, address);
        return address;
    };
    const std::vector<LaptopAdapter> adapters{{ip("127.0.0.1"), ip("255.0.0.0")},
                                              {ip("10.99.255.254"), ip("255.255.0.0")}};
    struct Case {
        const char* device;
        const char* deviceGateway;
        const char* netmask;
        const char* gateway;
    };
    const Case cases[] = {
        {"10.99.3.4", "10.99.255.1", "255.255.0.0", "10.99.255.1"},  // on the laptop's subnet
        {"192.168.0.64", "192.168.0.1", "255.255.0.0", ""},          // at a factory address, reached by broadcast
        {"127.10.0.5", "127.10.255.254", "255.0.0.0", "127.10.255.254"},
    };
    for (const Case& c : cases) {
        DeviceCommonInfo device = test::MakerCamera("02:A7:F1:00:00:01", c.device);
        device.Details.Gateway = c.deviceGateway;
        // FromSelection takes the selected devices, the other known devices (none here) and the
        // laptop's adapters.
        const AssignIPDialogModel dialog(AssignIPDialogInput::FromSelection({device}, {}, adapters));
        EXPECT_EQ(dialog.NetmaskText(), c.netmask) << c.device;
        EXPECT_EQ(dialog.GatewayText(), c.gateway) << c.device;
    }
    // No adapter: both blank, the device keeps its own.
    const AssignIPDialogModel bare(
        AssignIPDialogInput::FromSelection({test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1")}));
    // Without adapters neither field is prefilled, even though the device has addresses of its
    // own.
    EXPECT_EQ(bare.NetmaskText(), "");
    EXPECT_EQ(bare.GatewayText(), "");
}

TEST(AssignIPDialog, ThePreviewListsEverySelectedDeviceOldAndNew)
{
    DeviceCommonInfo first = test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.64");
    first.Details.SubnetMask = "255.255.255.0";
    first.Details.Gateway = "192.168.0.1";
    DeviceCommonInfo noMac = test::MakerCamera("02:A7:F1:00:00:02", "192.168.0.65");
    // A maker's camera with an empty MAC cannot be addressed and is listed with a skip reason.
    noMac.SetMAC("");
    const DeviceList selected{first, noMac, test::OnvifCamera("0A:4B:10:00:00:03", "192.168.0.66"),
                              test::MakerCamera("02:A7:F1:00:00:04", "192.168.0.67")};
    AssignIPDialogModel dialog(AssignIPDialogInput::FromSelection(selected));
    dialog.SetStartField({10, 99, 200, 1});
    // With the start at .1, an end last number of 2 makes a two-address range for four devices, so
    // the last device falls beyond it.
    dialog.SetEndOctet(3, 2);
    dialog.SetNetmaskText("255.255.0.0");
    dialog.SetGatewayText("10.99.255.1");
    const std::vector<AssignIPPreviewRow> rows = dialog.Preview();
    ASSERT_EQ(rows.size(), 4u);
    // The device column joins the model name and the MAC with a space.
    EXPECT_EQ(rows[0].device, "VKC-1300 02:A7:F1:00:00:01");
    EXPECT_EQ(rows[0].oldAddress, "192.168.0.64");
    EXPECT_EQ(rows[0].oldNetmask, "255.255.255.0");
    EXPECT_EQ(rows[0].oldGateway, "192.168.0.1");
    EXPECT_EQ(rows[0].newAddress, "10.99.200.1");
    EXPECT_EQ(rows[0].newNetmask, "255.255.0.0");
    EXPECT_EQ(rows[0].newGateway, "10.99.255.1");
    // The skipped second device consumes no address, so the third device still gets .2.
    EXPECT_EQ(rows[1].skipReason, "its hardware address is not known yet");
    EXPECT_EQ(rows[2].newAddress, "10.99.200.2");  // the ONVIF camera takes the next one
    EXPECT_EQ(rows[3].skipReason, "beyond the end of the address range");
    // The summary counts every selected row and splits it into assigned and skipped.
    EXPECT_EQ(dialog.PreviewSummary(), "4 devices selected: 2 get new addresses, 2 left alone.");
}

// OK refuses, field by field, what would lose a device; the reason stays until the
// field changes.
TEST(AssignIPDialog, OkRefusesWhatWouldLoseADeviceFieldByField)
{
    DeviceCommonInfo other = test::MakerCamera("02:A7:F1:00:00:09", "10.99.0.9");
    const DeviceList selected{test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.64"),
                              test::MakerCamera("02:A7:F1:00:00:02", "192.168.0.65")};
    std::uint32_t laptop = 0;
    ParseIpv4Address("10.99.255.254", laptop);
    AssignIPDialogModel dialog(AssignIPDialogInput::FromSelection(selected, {other}, {{laptop, 0xFFFF0000u}}));
    EXPECT_EQ(dialog.NetmaskText(), "255.255.0.0");
    test::ScriptedPrompts prompts;

    // With .8 to .9 for two devices, the second device would land on .9.
    dialog.SetStartField({10, 99, 0, 8});  // the second device would take .9, which another device holds
    dialog.SetEndOctet(3, 9);
    dialog.SetGatewayText("192.168.0.1");
    EXPECT_FALSE(dialog.OnOK(prompts));
    EXPECT_EQ(dialog.FieldProblem(AddressField::Address), "10.99.0.9 is held by another device");
    EXPECT_EQ(dialog.FieldProblem(AddressField::Netmask), "");
    EXPECT_EQ(dialog.FieldProblem(AddressField::Gateway),
              "the gateway 192.168.0.1 is outside the device's subnet 10.99.0.0/16");
    // Field problems stay on the fields; unlike an invalid range, they send no prompt message.
    EXPECT_TRUE(prompts.messages.empty());

    // Editing the gateway clears only the gateway's problem; the address problem stays until the
    // address fields change.
    dialog.SetGatewayText("10.99.255.1");
    EXPECT_EQ(dialog.FieldProblem(AddressField::Gateway), "");
    EXPECT_EQ(dialog.FieldProblem(AddressField::Address), "10.99.0.9 is held by another device");
    // .254 to .255 includes the laptop's own address, which is refused with its own reason.
    dialog.SetStartField({10, 99, 255, 254});  // the laptop's own
    dialog.SetEndOctet(3, 255);
    EXPECT_FALSE(dialog.OnOK(prompts));
    EXPECT_EQ(dialog.FieldProblem(AddressField::Address), "10.99.255.254 is this computer's own address");
    dialog.SetNetmaskText("255.255..");
    dialog.SetStartField({10, 99, 200, 1});
    dialog.SetEndOctet(3, 2);
    EXPECT_FALSE(dialog.OnOK(prompts));
    EXPECT_EQ(dialog.FieldProblem(AddressField::Netmask), "255.255.. is not a netmask");
    dialog.SetNetmaskText("255.255.0.0");
    // With all three fields valid OK accepts, and Netmask and Gateway return the accepted texts.
    EXPECT_TRUE(dialog.OnOK(prompts));
    EXPECT_EQ(dialog.Netmask(), "255.255.0.0");
    EXPECT_EQ(dialog.Gateway(), "10.99.255.1");
}

// --- the command ---

class AssignIPCommandTest : public ::testing::Test {
protected:
    // Each selected device is also stored in the database, so the command can update its status
    // and StatusOf can read it back.
    DeviceList Select(std::initializer_list<DeviceCommonInfo> devices)
    {
        DeviceList selected(devices);
        for (const DeviceCommonInfo& device : selected)
            database.AddDevice(device);
        return selected;
    }

    // Range turns each text into octets through a throwaway dialog's StartField. The texts are
    // captured by value because the callback runs later, inside Run.
    void Range(const std::string& from, const std::string& to)
    {
        prompts.fillAssignDialog = [from, to](AssignIPDialogModel& dialog) {
            AssignIPDialogInput input;
            input.ipText = from;
            dialog.SetStartField(AssignIPDialogModel(input).StartField());
            input.ipText = to;
            dialog.SetEndField(AssignIPDialogModel(input).StartField());
        };
    }

    // A zero pause keeps the tests from waiting between devices; no runner is passed.
    int Run(const DeviceList& selected)
    {
        AssignIPOptions options;
        options.pause = std::chrono::milliseconds(0);
        return AssignIPAddress(selected, search, web, ctrler, prompts, options);
    }

    // Reads the status stored for the device; a device missing from the database fails the test.
    DeviceStatus StatusOf(const DeviceCommonInfo& device) const
    {
        DeviceCommonInfo found;
        EXPECT_TRUE(database.FindDevice(device, found));
        return found.CheckStatus;
    }

    // Declared before ctrler, which takes its address; members are initialized in declaration
    // order.
    DeviceInfoDB database;
    DeviceCtrler ctrler{&database};
    test::RecordingSearchCommands search;
    test::RecordingWebClient web;
    test::ScriptedPrompts prompts;
};

TEST_F(AssignIPCommandTest, OneUnchangedDeviceIsToldNoDhcpAndReassignedItsOwnAddress)
{
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.20")});
    // An empty fill accepts the dialog as opened; compare the cancel case, where no fill callback
    // is set at all.
    prompts.fillAssignDialog = [](AssignIPDialogModel&) {};  // OK as opened
    EXPECT_EQ(Run(selected), 1);

    ASSERT_EQ(web.calls.size(), 1u);
    const test::WebCall& call = web.calls[0];
    EXPECT_EQ(call.host, "192.168.0.20");
    EXPECT_EQ(call.port, 80);
    EXPECT_FALSE(call.useTls);
    EXPECT_EQ(call.path, "/system/network.php");
    // DHCP is switched off even when the address stays the same.
    EXPECT_EQ(call.body, "app=set&net_dhcp=0");
    EXPECT_EQ(call.user, "admin");
    EXPECT_EQ(call.password, "qilto");
    EXPECT_EQ(call.timeoutMs, 10000u);
    // The search call names the device by MAC and carries its old and new address, here identical.
    EXPECT_EQ(search.calls, std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 192.168.0.20 192.168.0.20"});
    // After an assignment the stored status drops from Connected to NotChecked.
    EXPECT_EQ(StatusOf(selected[0]), DeviceStatus::NotChecked);
    EXPECT_TRUE(prompts.messages.empty());
    // shownInput records what the dialog opened with: the single device's own address.
    EXPECT_EQ(prompts.shownInput.ipText, "192.168.0.20");
}

TEST_F(AssignIPCommandTest, ARangeShorterThanTheSelectionWarnsAndLeavesTheRestAlone)
{
    const DeviceList selected =
        Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2"),
                test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    // Two addresses for three devices: the warning is shown once and the third device is left
    // alone.
    Range("192.168.0.10", "192.168.0.11");
    EXPECT_EQ(Run(selected), 2);
    EXPECT_EQ(prompts.messages,
              std::vector<std::string>{"IP range over seleted devices counts. Some Devices do nothing."});
    EXPECT_EQ(search.calls, (std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.1.1.1 192.168.0.10",
                                                      "SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 192.168.0.11"}));
    EXPECT_EQ(web.calls.size(), 2u);
    EXPECT_EQ(StatusOf(selected[1]), DeviceStatus::NotChecked);
    // The third device got no request, so it keeps its Connected status.
    EXPECT_EQ(StatusOf(selected[2]), DeviceStatus::Connected);
}

TEST_F(AssignIPCommandTest, ALongerRangeIsUsedOnlyAsFarAsThereAreDevices)
{
    const DeviceList selected = Select(
        {test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2")});
    // Six addresses for two devices: no warning, and only the first two addresses are used.
    Range("192.168.0.10", "192.168.0.15");
    EXPECT_EQ(Run(selected), 2);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(search.calls, (std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.1.1.1 192.168.0.10",
                                                      "SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 192.168.0.11"}));
}

TEST_F(AssignIPCommandTest, ADownwardRangeHandsOutDescendingAddresses)
{
    const DeviceList selected =
        Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2"),
                test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    // A downward range hands out .20, then .19; the third device falls beyond it.
    Range("192.168.0.20", "192.168.0.19");
    EXPECT_EQ(Run(selected), 2);
    EXPECT_EQ(search.calls, (std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.1.1.1 192.168.0.20",
                                                      "SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 192.168.0.19"}));
}

// Each device goes its own way: the maker's cameras over the maker's protocol, other
// makers' ONVIF cameras over ONVIF, whichever comes first in the selection.
TEST_F(AssignIPCommandTest, AMixedSelectionSendsEachDeviceItsOwnKindOfCommand)
{
    DeviceCommonInfo maker = test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2");
    // Although it supports ONVIF and has a service URI, this camera still gets the maker's
    // SetAssignIP.
    maker.ONVIFSupport = 1;  // the maker's family decides
    maker.ONVIFServiceURI = "http://10.1.1.2:8080/onvif/device_service";
    const DeviceList selected = Select({test::OnvifCamera("0A:4B:10:00:00:01", "10.1.1.1"), maker,
                                        test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3"),
                                        test::OnvifCamera("0A:4B:10:00:00:04", "10.1.1.4")});
    // Four addresses .50 to .53 for four devices, handed out in selection order.
    Range("10.1.1.50", "10.1.1.53");
    EXPECT_EQ(Run(selected), 4);
    // ONVIF calls carry a service URI built from the device's address and the device's login; the
    // maker camera's own ONVIF URI is not used.
    EXPECT_EQ(
        search.calls,
        (std::vector<std::string>{
            "DeviceAssignIP 268435456 http://10.1.1.1/onvif/device_service 10.1.1.1 10.1.1.50 root pass",
            "SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 10.1.1.51", "SetAssignIP 1 02:A7:F1:00:00:03 10.1.1.3 10.1.1.52",
            "DeviceAssignIP 268435456 http://10.1.1.4/onvif/device_service 10.1.1.4 10.1.1.53 root pass"}));

    // The other way round, the same: the first device decides nothing for the others.
    search.calls.clear();
    // Reversing the selection reverses the addresses; each device still gets its own kind of
    // command.
    const DeviceList reversed{selected[3], selected[2], selected[1], selected[0]};
    EXPECT_EQ(Run(reversed), 4);
    EXPECT_EQ(
        search.calls,
        (std::vector<std::string>{
            "DeviceAssignIP 268435456 http://10.1.1.4/onvif/device_service 10.1.1.4 10.1.1.50 root pass",
            "SetAssignIP 1 02:A7:F1:00:00:03 10.1.1.3 10.1.1.51", "SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 10.1.1.52",
            "DeviceAssignIP 268435456 http://10.1.1.1/onvif/device_service 10.1.1.1 10.1.1.53 root pass"}));
}

// The netmask and gateway of the dialog go with every new address, over both protocols,
// and the results say where each device went.
TEST_F(AssignIPCommandTest, TheNetmaskAndGatewayGoOverBothProtocols)
{
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.64"),
                                        test::OnvifCamera("0A:4B:10:00:00:02", "192.168.0.65")});
    // With a netmask and gateway filled in, both protocols use the Network calls that carry them,
    // where the tests that leave both blank see the IP calls.
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) {
        dialog.SetStartField({10, 99, 200, 1});
        dialog.SetEndOctet(3, 2);
        dialog.SetNetmaskText("255.255.0.0");
        dialog.SetGatewayText("10.99.255.1");
    };
    // The runner records one result per device, with the old and new address.
    test::RecordingRunner runner;
    AssignIPOptions options;
    options.pause = std::chrono::milliseconds(0);
    EXPECT_EQ(AssignIPAddress(selected, search, web, ctrler, prompts, options, &runner), 2);
    EXPECT_EQ(search.calls,
              (std::vector<std::string>{"SetAssignNetwork 1 02:A7:F1:00:00:01 192.168.0.64 10.99.200.1 255.255.0.0 "
                                        "10.99.255.1",
                                        "DeviceAssignNetwork 268435456 http://192.168.0.65/onvif/device_service "
                                        "192.168.0.65 10.99.200.2 255.255.0.0 10.99.255.1 root pass"}));
    ASSERT_EQ(runner.results.size(), 2u);
    EXPECT_EQ(runner.results[0].address, "192.168.0.64");
    EXPECT_EQ(runner.results[0].newAddress, "10.99.200.1");
    // ResultAddress joins the old and the new address with an arrow.
    EXPECT_EQ(ResultAddress(runner.results[1]), "192.168.0.65 \u2192 10.99.200.2");
}

// After a device took its address, whoever answers there is asked: the device alone is
// done; another device answering too is a conflict, reported as such.
TEST_F(AssignIPCommandTest, AnotherDeviceAnsweringAtTheNewAddressIsAConflict)
{
    const DeviceList selected =
        Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2"),
                test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    Range("10.1.1.50", "10.1.1.52");
    test::RecordingRunner runner;
    AssignIPOptions options;
    options.pause = std::chrono::milliseconds(0);
    std::vector<std::string> asked;
    // The verify callback replaces the check after each assignment. It records the address asked
    // about, builds the list of devices heard there and lets JudgeAnswers decide the outcome.
    options.verify = [&](const DeviceCommonInfo& device, const std::string& address) {
        asked.push_back(address);
        DeviceList heard;
        if (device.MAC != "02:A7:F1:00:00:03")  // the third is still restarting
            heard.push_back(device);
        // At .51 an unknown second device answers besides the assigned one, which JudgeAnswers
        // reports as a conflict.
        if (address == "10.1.1.51") {
            heard.emplace_back();
            heard.back().SetMAC("0A:4B:10:77:77:77");  // a device no search had found
        }
        return JudgeAnswers(device, heard);
    };
    // The return value is 3 even though one outcome is a conflict.
    EXPECT_EQ(AssignIPAddress(selected, search, web, ctrler, prompts, options, &runner), 3);
    EXPECT_EQ(asked, (std::vector<std::string>{"10.1.1.50", "10.1.1.51", "10.1.1.52"}));
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Done, DeviceOutcome::Conflict, DeviceOutcome::Done}));
    EXPECT_EQ(runner.results[1].reason, "another device (0A:4B:10:77:77:77) answers at 10.1.1.51 too");
    // A device that is not heard yet still ends Done, with a reason saying so.
    EXPECT_EQ(runner.results[2].reason, "no answer at 10.1.1.52 yet");
    EXPECT_EQ(std::string(OutcomeText(DeviceOutcome::Conflict)), "conflict");
}

TEST_F(AssignIPCommandTest, DhcpTellsEveryDeviceThatCanTakeItAndAssignsNothing)
{
    // The first device cannot take DHCP; the box is still offered for the others.
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1", DeviceStatus::NeedLogin),
                                        test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2"),
                                        test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    // The box is enabled although the first device needs a login.
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) {
        EXPECT_TRUE(dialog.DhcpCheckBoxEnabled());
        dialog.SetDhcp(true);
    };
    // Both fields still hold one address: the range does not limit a DHCP run.
    test::RecordingRunner runner;
    AssignIPOptions options;
    options.pause = std::chrono::milliseconds(0);
    // Two handled devices, and no search call at all: DHCP assigns no address.
    EXPECT_EQ(AssignIPAddress(selected, search, web, ctrler, prompts, options, &runner), 2);
    ASSERT_EQ(web.calls.size(), 2u);
    // The first web call goes to the second device, because the first was skipped.
    EXPECT_EQ(web.calls[0].host, "10.1.1.2");
    EXPECT_EQ(web.calls[1].body, "app=set&net_dhcp=1");
    EXPECT_TRUE(search.calls.empty());
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Skipped, DeviceOutcome::Done, DeviceOutcome::Done}));
    // The skipped device keeps NeedLogin; each handled device drops to NotChecked.
    EXPECT_EQ(StatusOf(selected[0]), DeviceStatus::NeedLogin);
    EXPECT_EQ(StatusOf(selected[2]), DeviceStatus::NotChecked);
    EXPECT_TRUE(prompts.messages.empty());

    // A device that refuses the login or does not answer fails with that reason.
    web.status = 401;
    EXPECT_EQ(AssignIPAddress({selected[1]}, search, web, ctrler, prompts, options, &runner), 1);
    EXPECT_EQ(runner.results.at(0).reason, "the device refused the login");
    // With web.answers false the fake does not answer; each run replaces the runner's results, so
    // at(0) is this run's only device.
    web.answers = false;
    AssignIPAddress({selected[1]}, search, web, ctrler, prompts, options, &runner);
    EXPECT_EQ(runner.results.at(0).reason, "no answer from the device's web interface");
}

TEST_F(AssignIPCommandTest, DevicesBeyondTheRangeAreListedAsSkippedAndFailuresCarryTheLibrarysReason)
{
    const DeviceList selected =
        Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2"),
                test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    Range("10.1.1.10", "10.1.1.11");
    // Every search call fails with no reply, so both in-range devices fail with the library's
    // reason.
    search.result = kNexaraNoReply;
    test::RecordingRunner runner;
    EXPECT_EQ(AssignIPAddress(selected, search, web, ctrler, prompts, {std::chrono::milliseconds(0), 10000}, &runner),
              2);
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Failed, DeviceOutcome::Failed, DeviceOutcome::Skipped}));
    EXPECT_EQ(runner.results[0].reason, "no answer from the device");
    EXPECT_EQ(runner.results[2].reason, "beyond the end of the address range");
    // kIPRangeOverCountText is the same warning text as the literal in the shorter-range test.
    EXPECT_EQ(prompts.messages, std::vector<std::string>{kIPRangeOverCountText});
}

// The maker's assignment names the device by its hardware address: a device of the
// maker's family whose address is not known is skipped, saying why, and the next device
// still gets the next address of the range.
TEST_F(AssignIPCommandTest, ADeviceWithoutAHardwareAddressIsSkippedTheMakersWay)
{
    DeviceCommonInfo unread = test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2");
    unread.SetMAC("");
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), unread,
                                        test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    // Three addresses, but the skipped device consumes none, so the third device gets .11 and .12
    // goes unused.
    Range("10.1.1.10", "10.1.1.12");
    test::RecordingRunner runner;
    AssignIPAddress(selected, search, web, ctrler, prompts, {std::chrono::milliseconds(0), 10000}, &runner);
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Done, DeviceOutcome::Skipped, DeviceOutcome::Done}));
    EXPECT_EQ(runner.results[1].reason, "its hardware address is not known yet");
    EXPECT_EQ(search.calls, (std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.1.1.1 10.1.1.10",
                                                      "SetAssignIP 1 02:A7:F1:00:00:03 10.1.1.3 10.1.1.11"}));
}

TEST_F(AssignIPCommandTest, TheWebRequestFollowsTheDevicesProtocols)
{
    DeviceCommonInfo https = test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1");
    // HTTPSupport 2 sends the request with TLS to the HTTPS port.
    https.HTTPSupport = 2;
    https.HTTPSPort = 8443;
    DeviceCommonInfo none = test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2");
    // HTTPSupport 0: no web request is made for this device.
    none.HTTPSupport = 0;
    DeviceCommonInfo badPort = test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3");
    // 70000 is beyond the 16-bit port range, so this device gets no web request either.
    badPort.HTTPPort = 70000;
    const DeviceList selected = Select({https, none, badPort});
    Range("10.1.1.20", "10.1.1.22");
    // All three still count, because each device gets its search call.
    EXPECT_EQ(Run(selected), 3);
    ASSERT_EQ(web.calls.size(), 1u);
    EXPECT_EQ(web.calls[0].port, 8443);
    EXPECT_TRUE(web.calls[0].useTls);
    // Without a usable web port the device is still re-addressed.
    EXPECT_EQ(search.calls.size(), 3u);
}

TEST_F(AssignIPCommandTest, CancelOrAnEmptySelectionDoesNothing)
{
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1")});
    // With no fill callback the prompts cancel the dialog, and nothing is sent.
    EXPECT_EQ(Run(selected), 0);  // no fill: Cancel
    EXPECT_EQ(prompts.assignDialogs, 1);
    // An empty selection does not even open the dialog: the count of dialogs stays at 1.
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(prompts.assignDialogs, 1);
    EXPECT_TRUE(web.calls.empty());
    EXPECT_TRUE(search.calls.empty());
    EXPECT_EQ(StatusOf(selected[0]), DeviceStatus::Connected);
}

TEST_F(AssignIPCommandTest, AnInvalidRangeKeepsTheDialogOpenForAnotherTry)
{
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.5")});
    // The first end differs in its third octet and is refused. The retry sets the end equal to the
    // start, a one-address range.
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetEndField({10, 0, 1, 9}); };
    prompts.retryAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetEndField({10, 0, 0, 5}); };
    EXPECT_EQ(Run(selected), 1);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Invalid IP range"});
    EXPECT_EQ(search.calls, std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.0.0.5 10.0.0.5"});
}

}  // namespace
}  // namespace orvane
