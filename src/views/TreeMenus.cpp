/*
 * Builds the device tree's popup menus as data. The model-node and ONVIF menus start from the full
 * multiple-device menu and remove commands by id, so an item added there appears in both unless a
 * rule removes it. The group menus are built directly.
 */
#include "views/TreeMenus.h"

#include "views/CommandIds.h"
#include "views/GridMenus.h"

namespace orvane {

Menu FullMultipleDeviceMenu()
{
    Menu menu;
    menu.title = "Multiple Device Command";
    // firstImageCommand is carried into every menu derived from this one.
    menu.firstImageCommand = cmd::kTreeImageFirstCommand;
    menu.items = {
        MenuItem::Command(cmd::kTreeQuickSetup, "&Quick Setup..."),
        MenuItem::Command(cmd::kTreeUpgradeFirmware, "&Upgrade Firmware..."),
        MenuItem::Submenu("Maintenance",
                          {
                              MenuItem::Command(cmd::kTreeRestart, "Re&start"),
                              MenuItem::Command(cmd::kTreeReset, "Rese&t"),
                              MenuItem::Command(cmd::kTreeFactoryDefault, "Factory &Default"),
                          }),
        MenuItem::Command(cmd::kTreeEmergencyUpgrade, "Emergency Upgrade Firmware"),
    };
    return menu;
}

std::optional<Menu> BuildModelNodeMenu(const DeviceList& entries)
{
    if (entries.empty())
        return std::nullopt;
    // All entries must share one non-empty ModelType; an empty type gives no menu even when every
    // entry agrees.
    const std::string& commonType = entries.front().ModelType;
    for (const DeviceCommonInfo& d : entries) {
        if (d.ModelType != commonType)
            return std::nullopt;
    }
    if (commonType.empty())
        return std::nullopt;

    Menu menu = FullMultipleDeviceMenu();
    // Emergency upgrade is removed for every model node.
    menu.RemoveCommand(cmd::kTreeEmergencyUpgrade);
    if (commonType == family::VekNModel) {
        menu.RemoveCommand(cmd::kTreeQuickSetup);
        // Only the first entry's Customer is compared with the customer constant; entries share
        // the type but may differ in customer.
        if (entries.front().Customer == kVantoriqCustomer)
            menu.RemoveCommand(cmd::kTreeUpgradeFirmware);
    }
    // No menu is returned when the removals leave it empty.
    if (menu.Empty())
        return std::nullopt;
    return menu;
}

Menu BuildGroupRootMenu(bool hasGroups)
{
    Menu menu;
    menu.items.push_back(MenuItem::Command(cmd::kAddGroup, "Add Group"));
    // With no groups there is nothing to export, so Export is left out.
    if (hasGroups)
        menu.items.push_back(MenuItem::Command(cmd::kExport, "Export"));
    return menu;
}

Menu BuildGroupMenu()
{
    Menu menu;
    menu.title = "Group Operations";
    menu.items = {
        MenuItem::Command(cmd::kAddGroup, "Add Group"),
        MenuItem::Command(cmd::kRenameGroup, "Rename Group"),
        MenuItem::Command(cmd::kDeleteGroup, "Delete Group"),
        MenuItem::Separator(),
        MenuItem::Command(cmd::kExport, "Export"),
    };
    return menu;
}

std::optional<Menu> BuildOnvifMenu(bool hasEntries)
{
    if (!hasEntries)
        return std::nullopt;
    Menu menu = FullMultipleDeviceMenu();
    // Removes the three top-level commands, leaving only the maintenance submenu.
    menu.RemoveCommand(cmd::kTreeQuickSetup);
    menu.RemoveCommand(cmd::kTreeUpgradeFirmware);
    menu.RemoveCommand(cmd::kTreeEmergencyUpgrade);
    return menu;
}

}  // namespace orvane
