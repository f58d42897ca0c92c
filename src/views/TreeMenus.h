#pragma once

#include <optional>
#include <string_view>

#include "core/DeviceCommonInfo.h"
#include "views/Menu.h"

namespace orvane {

// Popup menus of the device tree, as data.

// "Multiple Device Command" with every item, before any rule removes one.
Menu FullMultipleDeviceMenu();

// The menu of a model node for the records of its entries (tree order): none when
// the node has no entries or its devices are not all of one ModelType. Emergency
// upgrade is never offered; VekNModel devices get no quick setup, and VekNModel
// devices of customer "VANTORIQ" no upgrade either.
std::optional<Menu> BuildModelNodeMenu(const DeviceList& entries);

// The "Group" root: "Add Group", and "Export" once a group exists.
Menu BuildGroupRootMenu(bool hasGroups);

// A group node: "Group Operations".
Menu BuildGroupMenu();

// "ONVIF": only the maintenance submenu, and only while it has entries.
std::optional<Menu> BuildOnvifMenu(bool hasEntries);

}  // namespace orvane
