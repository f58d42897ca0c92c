/*
 * Checks the grid's Operations context menu: the fixed layout and command ids of the full menu,
 * which commands a given selection enables, the reason text on each disabled command, and that an
 * empty selection gives no menu. Each case builds devices with Dev, calls BuildGridOperationsMenu,
 * and compares the enabled ids in menu order. Disabled items must stay in the menu with a nonempty
 * reason, while enabled items carry none.
 */
#include "views/GridMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TestDevices.h"
#include "views/CommandIds.h"

namespace orvane {
namespace {

using namespace cmd;

// The test device's identity comes from model and type alone, so two Dev calls with the same model
// and type produce matching devices, as the several-device cases rely on. The customer is set
// afterwards.
DeviceCommonInfo Dev(const std::string& model, const std::string& type, DeviceStatus status,
                     const std::string& customer = "")
{
    DeviceCommonInfo d = test::Device("AA:" + model + type, model, type, status);
    d.Customer = customer;
    return d;
}

constexpr auto Ok = DeviceStatus::Connected;
constexpr auto Login = DeviceStatus::NeedLogin;
constexpr auto Failed = DeviceStatus::ConnectionFailed;
constexpr auto Unchecked = DeviceStatus::NotChecked;

TEST(GridOperationsMenu, FullMenuHasItsItemsInOrder)
{
    const Menu menu = FullGridOperationsMenu();
    EXPECT_EQ(menu.title, "Operations");
    // The first image command equals the id of the first item, Remote Setup.
    EXPECT_EQ(menu.firstImageCommand, 32772);
    ASSERT_EQ(menu.items.size(), 8u);
    EXPECT_EQ(menu.items[0].text, "&Remote Setup...");
    EXPECT_EQ(menu.items[1].text, "&Quick View...");
    EXPECT_EQ(menu.items[2].text, "Assign &IP...");
    EXPECT_EQ(menu.items[3].kind, MenuItem::Kind::Submenu);
    EXPECT_EQ(menu.items[3].text, "&Maintenance");
    ASSERT_EQ(menu.items[3].children.size(), 3u);
    EXPECT_EQ(menu.items[3].children[0].text, "Re&start");
    EXPECT_EQ(menu.items[3].children[1].text, "Rese&t");
    EXPECT_EQ(menu.items[3].children[2].text, "Factory &Default");
    EXPECT_EQ(menu.items[4].text, "&Upgrade Firmware...");
    EXPECT_EQ(menu.items[5].text, "Log In");
    EXPECT_EQ(menu.items[6].text, "Open Web Page");
    EXPECT_EQ(menu.items[7].text, "Emergency Firmware Upgrade");
    // CommandIds flattens the submenu in place, giving ten ids: the three leading items, then the
    // three maintenance children, then the last four items.
    EXPECT_EQ(menu.CommandIds(),
              (std::vector<int>{32772, 32773, 32774, 32784, 32814, 32788, 32775, 32776, 32777, 32778}));
}

struct MenuCase {
    const char* name;
    DeviceList selected;
    std::vector<int> offered;
};

TEST(GridOperationsMenu, OffersWhatTheSelectionAllows)
{
    const std::vector<int> maintenance = {kRestart, kReset, kFactoryDefault};
    // Builds an expected enabled list in menu order: the ids before the submenu, the three
    // maintenance ids, then the ids after it. Every case expects maintenance enabled.
    auto with = [&](std::vector<int> before, std::vector<int> after) {
        before.insert(before.end(), maintenance.begin(), maintenance.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // The cases expect these rules. Quick View and Open Web Page need a single device. Emergency
    // upgrade needs a single device whose type is exactly "VekModel". A login or failed status
    // removes Remote Setup and Quick View, and a failed one also loses the web page. Several
    // devices need one model for Remote Setup and one type for Upgrade Firmware. A customer
    // matching in exact case blocks VekNModel upgrades and setup.
    const MenuCase cases[] = {
        // One device.
        {"connected VekModel: everything",
         {Dev("V1", "VekModel", Ok)},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kUpgradeFirmware, kLogIn, kOpenWebPage, kEmergencyUpgrade})},
        {"connected TorModel: no emergency upgrade",
         {Dev("T1", "TorModel", Ok)},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kUpgradeFirmware, kLogIn, kOpenWebPage})},
        {"not checked TorModel",
         {Dev("T1", "TorModel", Unchecked)},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kUpgradeFirmware, kLogIn, kOpenWebPage})},
        {"need login keeps the web page",
         {Dev("V1", "VekModel", Login)},
         with({kAssignIP}, {kLogIn, kOpenWebPage, kEmergencyUpgrade})},
        {"connection failed", {Dev("V1", "VekModel", Failed)}, with({kAssignIP}, {kLogIn, kEmergencyUpgrade})},
        {"unknown device", {Dev("Unknown Device", "", Ok)}, with({kAssignIP}, {kLogIn})},
        {"other make (no family)",
         {Dev("ACME-1", "", Ok)},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kLogIn, kOpenWebPage})},
        {"family tag prefix is no family",
         {Dev("X", "VekModelX", Ok)},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kLogIn, kOpenWebPage})},
        {"VekModel2 is no VekModel",
         {Dev("X", "VekModel2", Ok)},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kUpgradeFirmware, kLogIn, kOpenWebPage})},
        {"VekNModel",
         {Dev("N1", "VekNModel", Ok)},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kUpgradeFirmware, kLogIn, kOpenWebPage})},
        {"VekNModel of VANTORIQ", {Dev("N1", "VekNModel", Ok, "VANTORIQ")}, with({kAssignIP}, {kLogIn, kOpenWebPage})},
        {"VekNModel of vantoriq (case counts)",
         {Dev("N1", "VekNModel", Ok, "vantoriq")},
         with({kRemoteSetup, kQuickView, kAssignIP}, {kUpgradeFirmware, kLogIn, kOpenWebPage})},
        // Several devices.
        {"two of one model",
         {Dev("T1", "TorModel", Ok), Dev("T1", "TorModel", Ok)},
         with({kRemoteSetup, kAssignIP}, {kUpgradeFirmware, kLogIn})},
        {"two models of one type", {Dev("T1", "TorModel", Ok), Dev("T2", "TorModel", Ok)}, with({kAssignIP}, {kLogIn})},
        {"two types", {Dev("T1", "TorModel", Ok), Dev("T1", "LunModel", Ok)}, with({kAssignIP}, {kLogIn})},
        {"all need login", {Dev("T1", "TorModel", Login), Dev("T1", "TorModel", Login)}, with({kAssignIP}, {kLogIn})},
        {"one of them reachable",
         {Dev("T1", "TorModel", Failed), Dev("T1", "TorModel", Unchecked)},
         with({kRemoteSetup, kAssignIP}, {kUpgradeFirmware, kLogIn})},
        {"VekNModel of two models",
         {Dev("N1", "VekNModel", Ok), Dev("N2", "VekNModel", Ok)},
         with({kAssignIP}, {kUpgradeFirmware, kLogIn})},
        {"VekNModel of VANTORIQ",
         {Dev("N1", "VekNModel", Ok, "VANTORIQ"), Dev("N2", "VekNModel", Ok)},
         with({kAssignIP}, {kLogIn})},
        {"VekModel: no emergency upgrade for several",
         {Dev("V1", "VekModel", Ok), Dev("V1", "VekModel", Ok)},
         with({kRemoteSetup, kAssignIP}, {kUpgradeFirmware, kLogIn})},
        {"no model type at all", {Dev("X", "", Ok), Dev("X", "", Ok)}, with({kAssignIP}, {kLogIn})},
    };
    for (const auto& c : cases) {
        const auto menu = BuildGridOperationsMenu(c.selected);
        ASSERT_TRUE(menu.has_value()) << c.name;
        // EnabledCommandIds follows the menu's order, so the expected list must be in that order,
        // not just contain the same ids.
        EXPECT_EQ(menu->EnabledCommandIds(), c.offered) << c.name;
        // What the selection cannot take is shown disabled with why, never left out.
        EXPECT_EQ(menu->CommandIds(), FullGridOperationsMenu().CommandIds()) << c.name;
        for (int id : menu->CommandIds()) {
            const bool offered = std::find(c.offered.begin(), c.offered.end(), id) != c.offered.end();
            // A reason is empty exactly when the command is offered.
            EXPECT_EQ(menu->DisabledReason(id).empty(), offered) << c.name << ", command " << id;
        }
        // The maintenance submenu stays in its place whatever goes.
        bool hasSubmenu = false;
        for (const auto& item : menu->items)
            hasSubmenu |= item.kind == MenuItem::Kind::Submenu;
        EXPECT_TRUE(hasSubmenu) << c.name;
    }
}

// Each case pairs a selection with one disabled command and the exact reason the menu gives for
// it, for single devices and for selections of several.
TEST(GridOperationsMenu, ADisabledCommandSaysWhy)
{
    const struct {
        DeviceList selected;
        int command;
        const char* reason;
    } cases[] = {
        {{Dev("V1", "VekModel", Login)}, kQuickView, "The device refuses its login: log in first."},
        {{Dev("V1", "VekModel", Failed)}, kOpenWebPage, "The device does not answer."},
        {{Dev("ACME-1", "", Ok)}, kUpgradeFirmware, "Only the maker's own models are upgraded here."},
        {{Dev("T1", "TorModel", Ok)}, kEmergencyUpgrade, "Only VekModel devices have an emergency upgrade."},
        {{Dev("T1", "TorModel", Ok), Dev("T1", "TorModel", Ok)}, kQuickView, "One device at a time."},
        {{Dev("T1", "TorModel", Ok), Dev("T2", "TorModel", Ok)}, kRemoteSetup, "The devices are of different models."},
        {{Dev("T1", "TorModel", Ok), Dev("T1", "LunModel", Ok)},
         kUpgradeFirmware,
         "The devices are of different families."},
        {{Dev("T1", "TorModel", Login), Dev("T1", "TorModel", Failed)},
         kRemoteSetup,
         "None of the devices can be reached."},
    };
    for (const auto& c : cases) {
        const auto menu = BuildGridOperationsMenu(c.selected);
        ASSERT_TRUE(menu.has_value());
        EXPECT_EQ(menu->DisabledReason(c.command), c.reason);
    }
}

TEST(GridOperationsMenu, NoSelectionNoMenu)
{
    // An empty selection yields no menu at all rather than one with everything disabled.
    EXPECT_FALSE(BuildGridOperationsMenu({}).has_value());
}

}  // namespace
}  // namespace orvane
