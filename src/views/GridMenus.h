#pragma once

#include <optional>
#include <string_view>

#include "core/DeviceCommonInfo.h"
#include "views/Menu.h"

namespace orvane {

// The model name the finder gives a device of the maker's protocol that names none.
inline constexpr std::string_view kUnknownDeviceModelName = "Unknown Device";
// The customer whose VekNModel devices are set up and upgraded by its own tools.
inline constexpr std::string_view kVantoriqCustomer = "VANTORIQ";

// The grid's "Operations" popup with every item, before any rule removes one.
Menu FullGridOperationsMenu();

// The "Operations" popup for the selected devices (in selection order): the full
// menu, with the items the selection does not allow disabled and saying why (so a
// user sees the command exists). No menu for an empty selection. "Assign &IP...",
// the "&Maintenance" submenu and "Log In" are always enabled.
std::optional<Menu> BuildGridOperationsMenu(const DeviceList& selected);

}  // namespace orvane
