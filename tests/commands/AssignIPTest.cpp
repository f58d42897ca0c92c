#include "commands/AssignIPCommand.h"
#include "commands/AssignIPDialogModel.h"

#include <gtest/gtest.h>

#include "commands/DeviceCtrler.h"
#include "core/DeviceInfoDB.h"
#include "search/Nexara.h"
#include "support/CommandFakes.h"

namespace orvane {
namespace {

using Octets = AssignIPDialogModel::Octets;

// --- the dialog ---

TEST(AssignIPDialog, OpensWithTheDevicesTextsAndItsAddressInBothFields)
{
    DeviceCommonInfo device = test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.20");
    device.CustomerModelName.clear();
    device.ModelName = "VKC-2000";
    const AssignIPDialogModel dialog(AssignIPDialogInput::FromDevice(device));
    EXPECT_EQ(dialog.Input().modelText, "VKC-2000");  // the model name stands in for an empty customer name
    EXPECT_EQ(dialog.Input().nameText, device.HostName);
    EXPECT_EQ(dialog.Input().macText, "02:A7:F1:00:00:01");
    EXPECT_EQ(dialog.StartField(), (Octets{192, 168, 0, 20}));
    EXPECT_EQ(dialog.EndField(), (Octets{192, 168, 0, 20}));
    EXPECT_TRUE(dialog.AddressFieldsEnabled());
}

TEST(AssignIPDialog, DhcpCanBeChosenOnlyForAConnectedDeviceOfTheMakersFamilies)
{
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
        EXPECT_EQ(dialog.DhcpCheckBoxEnabled(), c.enabled) << static_cast<int>(c.status) << c.knownFamily;
        dialog.SetDhcp(true);
        EXPECT_EQ(dialog.Dhcp(), c.enabled ? 1 : 0);
        EXPECT_EQ(dialog.AddressFieldsEnabled(), !c.enabled);
        dialog.SetDhcp(false);
        EXPECT_TRUE(dialog.AddressFieldsEnabled());
    }
}

TEST(AssignIPDialog, TheSecondFieldFollowsTheFirstFieldsLeadingNumbers)
{
    AssignIPDialogInput input;
    input.ipText = "192.168.0.20";
    AssignIPDialogModel dialog(input);
    dialog.SetEndOctet(3, 30);
    dialog.SetStartOctet(2, 7);
    EXPECT_EQ(dialog.EndField(), (Octets{192, 168, 7, 30}));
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
        AssignIPDialogModel dialog(AssignIPDialogInput{});
        dialog.SetStartField(c.start);
        dialog.SetEndField(c.end);
        test::ScriptedPrompts prompts;
        EXPECT_EQ(dialog.OnOK(prompts), c.accepted) << FormatOctets(c.start) << " " << FormatOctets(c.end);
        EXPECT_EQ(dialog.Accepted(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(prompts.messages, std::vector<std::string>{"Invalid IP range"});
            continue;
        }
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(dialog.Count(), c.count);
        EXPECT_EQ(dialog.Step(), c.step);
        EXPECT_EQ(dialog.CurrentLast(), c.start[3]);
        EXPECT_EQ(dialog.EndLast(), c.end[3]);
        EXPECT_EQ(dialog.StartText(), FormatOctets(c.start));
        EXPECT_EQ(dialog.EndText(), FormatOctets(c.end));
    }
}

// --- the command ---

class AssignIPCommandTest : public ::testing::Test {
protected:
    DeviceList Select(std::initializer_list<DeviceCommonInfo> devices)
    {
        DeviceList selected(devices);
        for (const DeviceCommonInfo& device : selected)
            database.AddDevice(device);
        return selected;
    }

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

    int Run(const DeviceList& selected)
    {
        AssignIPOptions options;
        options.pause = std::chrono::milliseconds(0);
        return AssignIPAddress(selected, search, web, ctrler, prompts, options);
    }

    DeviceStatus StatusOf(const DeviceCommonInfo& device) const
    {
        DeviceCommonInfo found;
        EXPECT_TRUE(database.FindDevice(device, found));
        return found.CheckStatus;
    }

    DeviceInfoDB database;
    DeviceCtrler ctrler{&database};
    test::RecordingSearchCommands search;
    test::RecordingWebClient web;
    test::ScriptedPrompts prompts;
};

TEST_F(AssignIPCommandTest, OneUnchangedDeviceIsToldNoDhcpAndReassignedItsOwnAddress)
{
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "192.168.0.20")});
    prompts.fillAssignDialog = [](AssignIPDialogModel&) {};  // OK as opened
    EXPECT_EQ(Run(selected), 1);

    ASSERT_EQ(web.calls.size(), 1u);
    const test::WebCall& call = web.calls[0];
    EXPECT_EQ(call.host, "192.168.0.20");
    EXPECT_EQ(call.port, 80);
    EXPECT_FALSE(call.useTls);
    EXPECT_EQ(call.path, "/system/network.php");
    EXPECT_EQ(call.body, "app=set&net_dhcp=0");
    EXPECT_EQ(call.user, "admin");
    EXPECT_EQ(call.password, "qilto");
    EXPECT_EQ(call.timeoutMs, 10000u);
    EXPECT_EQ(search.calls, std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 192.168.0.20 192.168.0.20"});
    EXPECT_EQ(StatusOf(selected[0]), DeviceStatus::NotChecked);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(prompts.shownInput.ipText, "192.168.0.20");
}

TEST_F(AssignIPCommandTest, ARangeShorterThanTheSelectionWarnsAndLeavesTheRestAlone)
{
    const DeviceList selected =
        Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2"),
                test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    Range("192.168.0.10", "192.168.0.11");
    EXPECT_EQ(Run(selected), 2);
    EXPECT_EQ(prompts.messages,
              std::vector<std::string>{"IP range over seleted devices counts. Some Devices do nothing."});
    EXPECT_EQ(search.calls, (std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.1.1.1 192.168.0.10",
                                                      "SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 192.168.0.11"}));
    EXPECT_EQ(web.calls.size(), 2u);
    EXPECT_EQ(StatusOf(selected[1]), DeviceStatus::NotChecked);
    EXPECT_EQ(StatusOf(selected[2]), DeviceStatus::Connected);
}

TEST_F(AssignIPCommandTest, ALongerRangeIsUsedOnlyAsFarAsThereAreDevices)
{
    const DeviceList selected = Select(
        {test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1"), test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2")});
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
    Range("192.168.0.20", "192.168.0.19");
    EXPECT_EQ(Run(selected), 2);
    EXPECT_EQ(search.calls, (std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.1.1.1 192.168.0.20",
                                                      "SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 192.168.0.19"}));
}

TEST_F(AssignIPCommandTest, TheFirstDeviceDecidesTheOnvifPathForTheWholeRun)
{
    DeviceCommonInfo maker = test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2");
    maker.ONVIFSupport = 1;
    maker.ONVIFServiceURI = "http://10.1.1.2:8080/onvif/device_service";
    const DeviceList selected = Select({test::OnvifCamera("0A:4B:10:00:00:01", "10.1.1.1"), maker});
    Range("10.1.1.50", "10.1.1.51");
    EXPECT_EQ(Run(selected), 2);
    EXPECT_EQ(search.calls,
              (std::vector<std::string>{
                  "DeviceAssignIP 268435456 http://10.1.1.1/onvif/device_service 10.1.1.1 10.1.1.50 root pass",
                  "DeviceAssignIP 268435456 http://10.1.1.2:8080/onvif/device_service 10.1.1.2 10.1.1.51 admin "
                  "qilto"}));

    // The other way round: a maker's first device sends every device the maker's way.
    search.calls.clear();
    const DeviceList reversed{selected[1], selected[0]};
    EXPECT_EQ(Run(reversed), 2);
    EXPECT_EQ(search.calls, (std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:02 10.1.1.2 10.1.1.50",
                                                      "SetAssignIP 1 0A:4B:10:00:00:01 10.1.1.1 10.1.1.51"}));
}

TEST_F(AssignIPCommandTest, DhcpTellsEveryDeviceThatCanTakeItAndAssignsNothing)
{
    // The first device cannot take DHCP; the box is still offered for the others.
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "10.1.1.1", DeviceStatus::NeedLogin),
                                        test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2"),
                                        test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3")});
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) {
        EXPECT_TRUE(dialog.DhcpCheckBoxEnabled());
        dialog.SetDhcp(true);
    };
    // Both fields still hold one address: the range does not limit a DHCP run.
    test::RecordingRunner runner;
    AssignIPOptions options;
    options.pause = std::chrono::milliseconds(0);
    EXPECT_EQ(AssignIPAddress(selected, search, web, ctrler, prompts, options, &runner), 2);
    ASSERT_EQ(web.calls.size(), 2u);
    EXPECT_EQ(web.calls[0].host, "10.1.1.2");
    EXPECT_EQ(web.calls[1].body, "app=set&net_dhcp=1");
    EXPECT_TRUE(search.calls.empty());
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Skipped, DeviceOutcome::Done, DeviceOutcome::Done}));
    EXPECT_EQ(StatusOf(selected[0]), DeviceStatus::NeedLogin);
    EXPECT_EQ(StatusOf(selected[2]), DeviceStatus::NotChecked);
    EXPECT_TRUE(prompts.messages.empty());

    // A device that refuses the login or does not answer fails with that reason.
    web.status = 401;
    EXPECT_EQ(AssignIPAddress({selected[1]}, search, web, ctrler, prompts, options, &runner), 1);
    EXPECT_EQ(runner.results.at(0).reason, "the device refused the login");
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
    search.result = kNexaraNoReply;
    test::RecordingRunner runner;
    EXPECT_EQ(AssignIPAddress(selected, search, web, ctrler, prompts, {std::chrono::milliseconds(0), 10000}, &runner),
              2);
    EXPECT_EQ(runner.Outcomes(),
              (std::vector<DeviceOutcome>{DeviceOutcome::Failed, DeviceOutcome::Failed, DeviceOutcome::Skipped}));
    EXPECT_EQ(runner.results[0].reason, "no answer from the device");
    EXPECT_EQ(runner.results[2].reason, "beyond the end of the address range");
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
    https.HTTPSupport = 2;
    https.HTTPSPort = 8443;
    DeviceCommonInfo none = test::MakerCamera("02:A7:F1:00:00:02", "10.1.1.2");
    none.HTTPSupport = 0;
    DeviceCommonInfo badPort = test::MakerCamera("02:A7:F1:00:00:03", "10.1.1.3");
    badPort.HTTPPort = 70000;
    const DeviceList selected = Select({https, none, badPort});
    Range("10.1.1.20", "10.1.1.22");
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
    EXPECT_EQ(Run(selected), 0);  // no fill: Cancel
    EXPECT_EQ(prompts.assignDialogs, 1);
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(prompts.assignDialogs, 1);
    EXPECT_TRUE(web.calls.empty());
    EXPECT_TRUE(search.calls.empty());
    EXPECT_EQ(StatusOf(selected[0]), DeviceStatus::Connected);
}

TEST_F(AssignIPCommandTest, AnInvalidRangeKeepsTheDialogOpenForAnotherTry)
{
    const DeviceList selected = Select({test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.5")});
    prompts.fillAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetEndField({10, 0, 1, 9}); };
    prompts.retryAssignDialog = [](AssignIPDialogModel& dialog) { dialog.SetEndField({10, 0, 0, 5}); };
    EXPECT_EQ(Run(selected), 1);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Invalid IP range"});
    EXPECT_EQ(search.calls, std::vector<std::string>{"SetAssignIP 1 02:A7:F1:00:00:01 10.0.0.5 10.0.0.5"});
}

}  // namespace
}  // namespace orvane
