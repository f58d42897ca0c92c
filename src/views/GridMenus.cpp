#include "views/GridMenus.h"

#include "views/CommandIds.h"

namespace orvane {

namespace {

bool IsVekN(const DeviceCommonInfo& d)
{
    return d.ModelType == family::VekNModel;
}

void RemoveAll(Menu& menu, std::initializer_list<int> ids)
{
    for (int id : ids)
        menu.RemoveCommand(id);
}

void ApplySingleDeviceRules(const DeviceCommonInfo& d, Menu& menu)
{
    if (d.CheckStatus == DeviceStatus::NeedLogin) {
        RemoveAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware});
    }
    if (d.CheckStatus == DeviceStatus::ConnectionFailed) {
        RemoveAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware, cmd::kOpenWebPage});
    }
    if (d.ModelName == kUnknownDeviceModelName) {
        RemoveAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware, cmd::kOpenWebPage});
    }
    if (!d.IsKnownFamily())
        menu.RemoveCommand(cmd::kUpgradeFirmware);
    if (d.ModelType != family::VekModel)
        menu.RemoveCommand(cmd::kEmergencyUpgrade);
    if (IsVekN(d) && d.Customer == kVantoriqCustomer) {
        RemoveAll(menu, {cmd::kRemoteSetup, cmd::kQuickView, cmd::kUpgradeFirmware});
    }
}

void ApplySeveralDevicesRules(const DeviceList& selected, Menu& menu)
{
    RemoveAll(menu, {cmd::kQuickView, cmd::kOpenWebPage, cmd::kEmergencyUpgrade});

    const DeviceCommonInfo& first = selected.front();
    bool allFailed = true;
    bool sameType = true;
    bool sameModel = true;
    for (const DeviceCommonInfo& d : selected) {
        if (d.CheckStatus == DeviceStatus::NotChecked || d.CheckStatus == DeviceStatus::Connected) {
            allFailed = false;
        }
        if (d.ModelType != first.ModelType)
            sameType = false;
        if (d.ModelName != first.ModelName)
            sameModel = false;
    }
    const std::string commonType = sameType ? first.ModelType : std::string();
    // VekNModel devices of different models are still upgraded together.
    const std::string commonModel = (sameModel || commonType == family::VekNModel) ? first.ModelName : std::string();

    if (allFailed || commonModel.empty() || commonType.empty()) {
        RemoveAll(menu, {cmd::kUpgradeFirmware, cmd::kRemoteSetup});
    }
    if (commonType == family::VekNModel) {
        menu.RemoveCommand(cmd::kRemoteSetup);
        if (first.Customer == kVantoriqCustomer)
            RemoveAll(menu, {cmd::kQuickView, cmd::kUpgradeFirmware});
    }
    if (commonType != family::VekModel)
        menu.RemoveCommand(cmd::kEmergencyUpgrade);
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
