/*
 * Tests the restart, reset and factory default commands. It covers the table tying each kind to
 * its grid and tree command ids, its maintenance code and its question, the confirmation headings,
 * and the grid and tree runners. RunGridMaintenance asks once, sends each device the ONVIF way or
 * the maker's way according to the device, and marks each sent device unchecked through
 * DeviceCtrler. RunTreeMaintenance takes its route from the tree node, uses active addresses and
 * marks nothing. What was sent is read back from the RecordingSearchCommands strings.
 */
#include "commands/MaintenanceCommands.h"

#include <gtest/gtest.h>

#include "commands/DeviceCtrler.h"
#include "core/DeviceInfoDB.h"
#include "support/CommandFakes.h"
#include "views/CommandIds.h"

namespace orvane {
namespace {

TEST(MaintenanceCommands, CommandIdsCodesAndTexts)
{
    struct Case {
        MaintenanceKind kind;
        int grid;
        int tree;
        int code;
        const char* several;
        const char* one;
        const char* questionEnd;
    };
    // Several devices give a count heading, and one device gives its active address in brackets.
    // Each question contains the shared sentence about a few seconds before its kind's own ending.
    const Case cases[] = {
        {MaintenanceKind::Restart, 32784, 32811, 1006, "Restart 3 Devices", "Restart Device [10.0.0.7]",
         "Are you sure that you want to restart?"},
        {MaintenanceKind::Reset, 32814, 32815, 1010, "Reset 3 Devices", "Reset Device [10.0.0.7]",
         "Are you sure that you want to reset?"},
        {MaintenanceKind::FactoryDefault, 32788, 32813, 1012, "Factory Default 3 Devices", "Factory Default [10.0.0.7]",
         "Are you sure that you want to do factory default?"},
    };
    const DeviceCommonInfo one = test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.7");
    for (const Case& c : cases) {
        const MaintenanceCommandInfo& info = MaintenanceInfo(c.kind);
        EXPECT_EQ(info.gridCommand, c.grid);
        EXPECT_EQ(info.treeCommand, c.tree);
        EXPECT_EQ(info.code, c.code);
        // Both the grid id and the tree id map back to the same kind.
        EXPECT_EQ(MaintenanceKindOfCommand(c.grid), c.kind);
        EXPECT_EQ(MaintenanceKindOfCommand(c.tree), c.kind);
        EXPECT_EQ(MaintenanceHeading(c.kind, {one, one, one}, true), c.several);
        EXPECT_EQ(MaintenanceHeading(c.kind, {one}, true), c.one);
        const std::string question = info.question;
        EXPECT_NE(question.find("It will take few seconds.\n\n"), std::string::npos);
        EXPECT_TRUE(question.ends_with(c.questionEnd)) << question;
    }
    EXPECT_EQ(std::string(MaintenanceInfo(MaintenanceKind::Restart).question),
              "The selected device will be restarted. It will take few seconds.\n\nAre you sure that you want to "
              "restart?");
    // An id outside the table gives no kind.
    EXPECT_FALSE(MaintenanceKindOfCommand(cmd::kAssignIP).has_value());
}

TEST(MaintenanceCommands, HeadingOfADeviceWithoutActiveAddress)
{
    DeviceCommonInfo device = test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.7");
    device.ActiveIPIndex = DeviceCommonInfo::NoActiveIP;
    // With no active address the brackets stay empty.
    EXPECT_EQ(MaintenanceHeading(MaintenanceKind::Restart, {device}, true), "Restart Device []");
    // Address text is never read as a format.
    device.ActiveIPIndex = DeviceCommonInfo::IP;
    device.Addresses[DeviceCommonInfo::IP] = "%s%n%d";
    EXPECT_EQ(MaintenanceHeading(MaintenanceKind::Reset, {device}, true), "Reset Device [%s%n%d]");
}

class MaintenanceTest : public ::testing::Test {
protected:
    // Adds the devices to the database and returns them as the selection, so the runners find
    // stored records.
    DeviceList Stored(std::initializer_list<DeviceCommonInfo> devices)
    {
        DeviceList list(devices);
        for (const DeviceCommonInfo& device : list)
            database.AddDevice(device);
        return list;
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
    test::ScriptedPrompts prompts;
};

TEST_F(MaintenanceTest, GridSendsEachDeviceItsOwnWayAndMarksItUnchecked)
{
    DeviceCommonInfo wireless = test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1");
    wireless.Addresses[DeviceCommonInfo::WirelessIP] = "10.9.0.1";
    wireless.ActiveIPIndex = DeviceCommonInfo::WirelessIP;
    DeviceCommonInfo plain = test::MakerCamera("02:A7:F1:00:00:03", "10.0.0.3");
    plain.ModelType.clear();  // neither a family nor ONVIF: still the maker's protocol
    const DeviceList selected = Stored({wireless, test::OnvifCamera("0A:4B:10:00:00:02", "10.0.0.2"), plain});

    // One question covers all three devices, and the return is the number of devices sent.
    EXPECT_EQ(RunGridMaintenance(MaintenanceKind::Restart, selected, search, ctrler, prompts), 3);
    ASSERT_EQ(prompts.confirmations.size(), 1u);
    EXPECT_EQ(prompts.confirmations[0].first, "Restart 3 Devices");
    EXPECT_EQ(search.calls, (std::vector<std::string>{
                                "SetMaintenanceCmd 1 1006 02:A7:F1:00:00:01 10.0.0.1",  // the wired address
                                "DeviceReboot 268435456 http://10.0.0.2/onvif/device_service root pass",
                                "SetMaintenanceCmd 1 1006 02:A7:F1:00:00:03 10.0.0.3",
                            }));
    // Every device the grid sent to is now unchecked, whichever way it was reached.
    for (const DeviceCommonInfo& device : selected)
        EXPECT_EQ(StatusOf(device), DeviceStatus::NotChecked);
}

TEST_F(MaintenanceTest, EachKindUsesItsOnvifOperationAndCode)
{
    const DeviceList selected = Stored(
        {test::OnvifCamera("0A:4B:10:00:00:02", "10.0.0.2"), test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1")});
    // Each run keeps selection order, so in both runs the ONVIF command comes before the maker's.
    RunGridMaintenance(MaintenanceKind::Reset, selected, search, ctrler, prompts);
    RunGridMaintenance(MaintenanceKind::FactoryDefault, selected, search, ctrler, prompts);
    EXPECT_EQ(search.calls, (std::vector<std::string>{
                                "DeviceReset 268435456 http://10.0.0.2/onvif/device_service root pass",
                                "SetMaintenanceCmd 1 1010 02:A7:F1:00:00:01 10.0.0.1",
                                "DeviceFactoryDefault 268435456 http://10.0.0.2/onvif/device_service root pass",
                                "SetMaintenanceCmd 1 1012 02:A7:F1:00:00:01 10.0.0.1",
                            }));
}

TEST_F(MaintenanceTest, AnsweringNoSendsNothing)
{
    const DeviceList selected = Stored({test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1")});
    prompts.confirmAnswer = kButtonNo;
    // Answering no returns 0, and the heading still names the single device by its address.
    EXPECT_EQ(RunGridMaintenance(MaintenanceKind::FactoryDefault, selected, search, ctrler, prompts), 0);
    EXPECT_EQ(prompts.confirmations.at(0).first, "Factory Default [10.0.0.1]");
    prompts.confirmAnswer = 2;  // closed with Escape
    // The tree runner also treats this answer as a refusal and sends nothing.
    EXPECT_EQ(RunTreeMaintenance(MaintenanceKind::Restart, selected, MaintenanceRoute::SearchProtocol, search, prompts),
              0);
    EXPECT_TRUE(search.calls.empty());
    // Nothing was sent, so the stored status is left as it was.
    EXPECT_EQ(StatusOf(selected[0]), DeviceStatus::Connected);
    // An empty selection returns 0 before asking, so no third question is recorded.
    EXPECT_EQ(RunGridMaintenance(MaintenanceKind::Restart, {}, search, ctrler, prompts), 0);
    EXPECT_EQ(prompts.confirmations.size(), 2u);
}

// Another maker's camera is listed before its hardware address is read: the ONVIF way
// needs none, the maker's way names the device by it and so skips the device, saying why.
TEST_F(MaintenanceTest, ADeviceWithoutAHardwareAddressIsReachedTheOnvifWayOnly)
{
    const DeviceList selected = Stored({test::OnvifCamera("", "10.0.0.2")});
    test::RecordingRunner runner;
    // The grid sends the ONVIF way, which needs no hardware address.
    EXPECT_EQ(RunGridMaintenance(MaintenanceKind::Restart, selected, search, ctrler, prompts, &runner), 1);
    // The tree's maker route needs the hardware address, so it sends nothing and returns 0.
    EXPECT_EQ(RunTreeMaintenance(MaintenanceKind::Restart, selected, MaintenanceRoute::SearchProtocol, search, prompts,
                                 &runner),
              0);
    EXPECT_EQ(search.calls, (std::vector<std::string>{
                                "DeviceReboot 268435456 http://10.0.0.2/onvif/device_service root pass",
                            }));
    // The runner holds only the tree's skip, so the grid's send added no result.
    ASSERT_EQ(runner.results.size(), 1u);
    EXPECT_EQ(runner.results[0].outcome, DeviceOutcome::Skipped);
    EXPECT_EQ(runner.results[0].reason, "its hardware address is not known yet");
}

TEST_F(MaintenanceTest, TreeRoutesByNodeUsesActiveAddressesAndMarksNothing)
{
    DeviceCommonInfo wireless = test::MakerCamera("02:A7:F1:00:00:01", "10.0.0.1");
    wireless.Addresses[DeviceCommonInfo::WirelessIP] = "10.9.0.1";
    wireless.ActiveIPIndex = DeviceCommonInfo::WirelessIP;
    const DeviceList entries = Stored({wireless});

    // The tree's maker route uses the active wireless address, unlike the grid.
    EXPECT_EQ(RunTreeMaintenance(MaintenanceKind::Restart, entries, MaintenanceRoute::SearchProtocol, search, prompts),
              1);
    EXPECT_EQ(prompts.confirmations.at(0).first, "Restart 1 Devices");
    // The ONVIF node sends the ONVIF way whatever the device's family.
    wireless.ONVIFServiceURI = "http://10.0.0.1/onvif/device_service";
    // The ONVIF route uses the service address and the device's own login from MakerCamera.
    EXPECT_EQ(RunTreeMaintenance(MaintenanceKind::Reset, {wireless}, MaintenanceRoute::Onvif, search, prompts), 1);
    EXPECT_EQ(search.calls, (std::vector<std::string>{
                                "SetMaintenanceCmd 1 1006 02:A7:F1:00:00:01 10.9.0.1",
                                "DeviceReset 268435456 http://10.9.0.1/onvif/device_service admin qilto",
                            }));
    // Neither tree run changed the stored status.
    EXPECT_EQ(StatusOf(entries[0]), DeviceStatus::Connected);

    // Another node, or none of its entries: not even a question.
    EXPECT_EQ(RunTreeMaintenance(MaintenanceKind::Restart, entries, MaintenanceRoute::None, search, prompts), 0);
    EXPECT_EQ(RunTreeMaintenance(MaintenanceKind::Restart, {}, MaintenanceRoute::Onvif, search, prompts), 0);
    // Both calls return 0 before asking, so the question count stays at two.
    EXPECT_EQ(prompts.confirmations.size(), 2u);
}

}  // namespace
}  // namespace orvane
