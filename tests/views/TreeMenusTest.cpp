/*
 * Checks the context menus of the device tree: the fixed multi-device and group menus with their
 * texts, order and command ids, and the model-node menu built from the devices under a node. It
 * also checks which menu, if any, a right click on each kind of node gives through
 * DeviceTreeModel. The expected ids come from the cmd constants, so these tests pin both the menu
 * layout and the id values.
 */
#include "views/TreeMenus.h"

#include <gtest/gtest.h>

#include "TestDevices.h"
#include "views/CommandIds.h"
#include "views/DeviceTreeModel.h"

namespace orvane {
namespace {

using namespace cmd;
using Ids = std::vector<int>;

// Every device gets the model name "CM-1", so in the tree they all fall under one model node. Only
// the model type and customer vary.
DeviceCommonInfo Typed(const std::string& mac, const std::string& type, const std::string& customer = "")
{
    DeviceCommonInfo d = test::Device(mac, "CM-1", type);
    d.Customer = customer;
    return d;
}

TEST(TreeMenus, MultipleDeviceMenuHasItsItemsInOrder)
{
    const Menu menu = FullMultipleDeviceMenu();
    EXPECT_EQ(menu.title, "Multiple Device Command");
    // The first image command is the id of the first item, 32791.
    EXPECT_EQ(menu.firstImageCommand, 32791);
    ASSERT_EQ(menu.items.size(), 4u);
    EXPECT_EQ(menu.items[0].text, "&Quick Setup...");
    EXPECT_EQ(menu.items[1].text, "&Upgrade Firmware...");
    EXPECT_EQ(menu.items[2].text, "Maintenance");
    EXPECT_EQ(menu.items[2].children[0].text, "Re&start");
    EXPECT_EQ(menu.items[2].children[1].text, "Rese&t");
    EXPECT_EQ(menu.items[2].children[2].text, "Factory &Default");
    EXPECT_EQ(menu.items[3].text, "Emergency Upgrade Firmware");
    // CommandIds flattens submenus in menu order, so the three Maintenance children come between
    // the upgrade items, and the ids are not ascending: 32811, 32815, 32813.
    EXPECT_EQ(menu.CommandIds(), (Ids{32791, 32792, 32811, 32815, 32813, 32793}));

    const Menu group = BuildGroupMenu();
    EXPECT_EQ(group.title, "Group Operations");
    ASSERT_EQ(group.items.size(), 5u);
    EXPECT_EQ(group.items[0].text, "Add Group");
    EXPECT_EQ(group.items[1].text, "Rename Group");
    EXPECT_EQ(group.items[2].text, "Delete Group");
    // The separator has no command, so five items give four ids.
    EXPECT_EQ(group.items[3].kind, MenuItem::Kind::Separator);
    EXPECT_EQ(group.items[4].text, "Export");
    EXPECT_EQ(group.CommandIds(), (Ids{32796, 32797, 32798, 32799}));
}

TEST(TreeMenus, ModelNodeMenuFollowsTheDevicesUnderIt)
{
    const Ids maintenance = {kTreeRestart, kTreeReset, kTreeFactoryDefault};
    struct Case {
        const char* name;
        DeviceList entries;
        // nullopt means no menu is offered at all for these entries.
        std::optional<Ids> offered;
    };
    // Mixed model types, an empty type or no entries give no menu. The two VekNModel cases differ
    // only in which entry carries customer VANTORIQ, and their menus differ, so the order of
    // entries matters.
    const Case cases[] = {
        {"one type",
         {Typed("1", "TorModel"), Typed("2", "TorModel")},
         Ids{kTreeQuickSetup, kTreeUpgradeFirmware, kTreeRestart, kTreeReset, kTreeFactoryDefault}},
        {"VekModel: still no emergency upgrade",
         {Typed("1", "VekModel")},
         Ids{kTreeQuickSetup, kTreeUpgradeFirmware, kTreeRestart, kTreeReset, kTreeFactoryDefault}},
        {"two types", {Typed("1", "TorModel"), Typed("2", "LunModel")}, std::nullopt},
        {"no type", {Typed("1", ""), Typed("2", "")}, std::nullopt},
        {"VekNModel",
         {Typed("1", "VekNModel"), Typed("2", "VekNModel", "VANTORIQ")},
         Ids{kTreeUpgradeFirmware, kTreeRestart, kTreeReset, kTreeFactoryDefault}},
        {"VekNModel of VANTORIQ", {Typed("1", "VekNModel", "VANTORIQ"), Typed("2", "VekNModel")}, maintenance},
        {"no entries", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto menu = BuildModelNodeMenu(c.entries);
        ASSERT_EQ(menu.has_value(), c.offered.has_value()) << c.name;
        if (menu) {
            EXPECT_EQ(menu->CommandIds(), *c.offered) << c.name;
        }
    }
}

// Right clicks on every kind of node, through the tree model.
TEST(TreeMenus, RightClickOffersTheMenuOfTheNodeKind)
{
    DeviceTreeModel tree;
    const Ids maintenance = {kTreeRestart, kTreeReset, kTreeFactoryDefault};
    // Turns a right-click menu into its ids, or nullopt when there is none, so that mismatches
    // print readable lists.
    auto idsAt = [&](const DeviceTreeNode* node) -> std::optional<Ids> {
        auto menu = tree.OnRightClick(node);
        if (!menu)
            return std::nullopt;
        return menu->CommandIds();
    };

    // Before any devices are added, All Devices and the empty ONVIF node offer nothing, and the
    // group root offers only Add Group.
    EXPECT_EQ(idsAt(tree.AllDevicesNode()), std::nullopt);
    EXPECT_EQ(idsAt(tree.OnvifNode()), std::nullopt);  // no entries yet
    EXPECT_EQ(idsAt(tree.GroupRoot()), (Ids{kAddGroup}));

    DeviceCommonInfo onvif = test::OnvifDevice("10.0.0.1");
    const DeviceList devices{Typed("1", "VekNModel", "VANTORIQ"), onvif};
    // The ONVIF device fills the ONVIF node and the VANTORIQ VekNModel device fills model node
    // CM-1. Both then offer only maintenance, and a device entry under a model node offers no
    // menu.
    tree.OnDevicesAdded(&devices);
    EXPECT_EQ(idsAt(tree.OnvifNode()), maintenance);
    EXPECT_EQ(idsAt(tree.ModelNode("CM-1")), maintenance);
    EXPECT_EQ(idsAt(tree.ModelNode("CM-1")->Child(0)), std::nullopt);

    // Once a group exists, the root also offers Export and the group itself offers rename and
    // delete. The new group becomes the selection.
    const DeviceTreeNode* group = tree.AddGroup();
    EXPECT_EQ(idsAt(tree.GroupRoot()), (Ids{kAddGroup, kExport}));
    EXPECT_EQ(idsAt(group), (Ids{kAddGroup, kRenameGroup, kDeleteGroup, kExport}));
    EXPECT_EQ(tree.Selected(), group);
}

}  // namespace
}  // namespace orvane
