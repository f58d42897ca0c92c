/*
 * Builds the grid's "Operations" popup from one fixed full menu, then disables items, each with a
 * reason, according to the selected devices. A single device goes through per-device rules on its
 * check status, model name, family and customer. Several devices go through rules on what the
 * whole selection shares, with the first device as the reference. The rules only call
 * DisableCommand, so several of them may name the same command.
 */
#include "views/GridMenus.h"

#include "views/CommandIds.h"

namespace orvane {

namespace {

bool IsVekN(const DeviceCommonInfo& d)
{
    return d.ModelType == family::VekNModel;
}

void DisableAll(Menu& menu, std::initializer_list<int> ids, const std::string& reason)
{
    for (int id : ids)
        menu.DisableCommand(id, reason);
}

// The rules are separate checks, not an else chain: a NeedLogin device of an unknown model has the
// same commands disabled by both, with two reasons.
void ApplySingleDeviceRules(const DeviceCommonInfo& d, Menu& menu)
{
    if (d.CheckStatus == DeviceStatus::NeedLogin) {
        DisableAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware},
                   "The device refuses its login: log in first.");
    }
    if (d.CheckStatus == DeviceStatus::ConnectionFailed) {
        DisableAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware, cmd::kOpenWebPage},
                   "The device does not answer.");
    }
    if (d.ModelName == kUnknownDeviceModelName) {
        DisableAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware, cmd::kOpenWebPage},
                   "The device's model is unknown.");
    }
    if (!d.IsKnownFamily())
        menu.DisableCommand(cmd::kUpgradeFirmware, "Only the maker's own models are upgraded here.");
    if (d.ModelType != family::VekModel)
        menu.DisableCommand(cmd::kEmergencyUpgrade, "Only VekModel devices have an emergency upgrade.");
    // Both conditions must hold: a VekNModel device of another customer keeps these commands.
    if (IsVekN(d) && d.Customer == kVantoriqCustomer) {
        DisableAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware},
                   "VANTORIQ's devices are set up with VANTORIQ's own tools.");
    }
}

// Requires a non-empty list, since front() is read; BuildGridOperationsMenu calls it only with two
// or more devices.
void ApplySeveralDevicesRules(const DeviceList& selected, Menu& menu)
{
    DisableAll(menu, {cmd::kQuickView, cmd::kOpenWebPage, cmd::kEmergencyUpgrade}, "One device at a time.");

    const DeviceCommonInfo& first = selected.front();
    bool allFailed = true;
    bool sameType = true;
    bool sameModel = true;
    for (const DeviceCommonInfo& d : selected) {
        // The selection counts as all failed only when no device is NotChecked or Connected; one
        // Connected device among failed ones keeps Upgrade Firmware and Remote Setup clear of this
        // rule.
        if (d.CheckStatus == DeviceStatus::NotChecked || d.CheckStatus == DeviceStatus::Connected) {
            allFailed = false;
        }
        if (d.ModelType != first.ModelType)
            sameType = false;
        if (d.ModelName != first.ModelName)
            sameModel = false;
    }
    // An empty common type covers two cases: the types differ, or every device has the same empty
    // ModelType; the reason given below tells the two apart.
    const std::string commonType = sameType ? first.ModelType : std::string();
    // VekNModel devices of different models are still upgraded together.
    const std::string commonModel = (sameModel || commonType == family::VekNModel) ? first.ModelName : std::string();

    if (allFailed)
        DisableAll(menu, {cmd::kUpgradeFirmware, cmd::kRemoteSetup}, "None of the devices can be reached.");
    if (commonType.empty()) {
        DisableAll(menu, {cmd::kUpgradeFirmware, cmd::kRemoteSetup},
                   sameType ? "Only the maker's own models are set up together."
                            : "The devices are of different families.");
    }
    if (commonModel.empty())
        DisableAll(menu, {cmd::kUpgradeFirmware, cmd::kRemoteSetup}, "The devices are of different models.");
    if (commonType == family::VekNModel) {
        menu.DisableCommand(cmd::kRemoteSetup, "VekNModel devices are set up one at a time.");
        // Only the first device's Customer is checked, which stands for the whole selection here.
        if (first.Customer == kVantoriqCustomer) {
            DisableAll(menu, {cmd::kQuickView, cmd::kUpgradeFirmware},
                       "VANTORIQ's devices are set up with VANTORIQ's own tools.");
        }
    }
}

}  // namespace

Menu FullGridOperationsMenu()
{
    Menu menu;
    menu.title = "Operations";
    menu.firstImageCommand = cmd::kGridImageFirstCommand;
    menu.items = {
        MenuItem::Command(cmd::kRemoteSetup, "&Remote Setup..."),
        MenuItem::Command(cmd::kQuickView, "&Quick View..."),
        MenuItem::Command(cmd::kAssignIP, "Assign &IP..."),
        MenuItem::Submenu("&Maintenance",
                          {
                              MenuItem::Command(cmd::kRestart, "Re&start"),
                              MenuItem::Command(cmd::kReset, "Rese&t"),
                              MenuItem::Command(cmd::kFactoryDefault, "Factory &Default"),
                          }),
        MenuItem::Command(cmd::kUpgradeFirmware, "&Upgrade Firmware..."),
        MenuItem::Command(cmd::kLogIn, "Log In"),
        MenuItem::Command(cmd::kOpenWebPage, "Open Web Page"),
        MenuItem::Command(cmd::kEmergencyUpgrade, "Emergency Firmware Upgrade"),
    };
    return menu;
}

std::optional<Menu> BuildGridOperationsMenu(const DeviceList& selected)
{
    // An empty selection gets no menu at all, which also keeps ApplySeveralDevicesRules from
    // reading front() of an empty list.
    if (selected.empty())
        return std::nullopt;
    Menu menu = FullGridOperationsMenu();
    if (selected.size() == 1) {
        ApplySingleDeviceRules(selected.front(), menu);
    } else {
        ApplySeveralDevicesRules(selected, menu);
    }
    return menu;
}

}  // namespace orvane
