#include "commands/MaintenanceCommands.h"

#include <array>

#include "commands/DeviceCtrler.h"
#include "commands/ICommandPrompts.h"
#include "commands/ISearchCommands.h"
#include "search/Nexara.h"
#include "views/CommandIds.h"

namespace orvane {

namespace {

constexpr std::array<MaintenanceCommandInfo, 3> kCommands{{
    {MaintenanceKind::Restart, cmd::kRestart, cmd::kTreeRestart, kMaintenanceRestart, "Restart %d Devices",
     "Restart Device [%s]", 105,
     "The selected device will be restarted. It will take few seconds.\n\nAre you sure that you want to "
     "restart?"},
    {MaintenanceKind::Reset, cmd::kReset, cmd::kTreeReset, kMaintenanceReset, "Reset %d Devices",
     "Reset Device [%s]", 103,
     "Restore all parameters except IP Address to factory default values. It will take few seconds.\n\nAre "
     "you sure that you want to reset?"},
    {MaintenanceKind::FactoryDefault, cmd::kFactoryDefault, cmd::kTreeFactoryDefault, kMaintenanceFactoryDefault,
     "Factory Default %d Devices", "Factory Default [%s]", 102,
     "Restore all parameters to factory default values. It will take few seconds.\n\nAre you sure that you "
     "want to do factory default?"},
}};

// Fills the one conversion ("%d" or "%s") of a heading. The address is device
// text, so it is inserted as it stands and never read as a format.
std::string FormatHeading(const char* format, const char* conversion, const std::string& value)
{
    std::string text = format;
    const std::size_t at = text.find(conversion);
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

bool Confirmed(MaintenanceKind kind, const std::string& heading, ICommandPrompts& prompts)
{
    return prompts.ConfirmMaintenance(heading, MaintenanceInfo(kind).question) == kButtonYes;
}

void SendOnvif(MaintenanceKind kind, const DeviceCommonInfo& device, ISearchCommands& search)
{
    const std::string service = device.ServiceURIForActiveIP();
    switch (kind) {
    case MaintenanceKind::Restart:
        search.DeviceReboot(kSearchProtocolOnvif, service, device.UserName, device.Password);
        break;
    case MaintenanceKind::Reset:
        search.DeviceReset(kSearchProtocolOnvif, service, device.UserName, device.Password);
        break;
    case MaintenanceKind::FactoryDefault:
        search.DeviceFactoryDefault(kSearchProtocolOnvif, service, device.UserName, device.Password);
        break;
    }
}

}  // namespace

const MaintenanceCommandInfo& MaintenanceInfo(MaintenanceKind kind)
{
    for (const MaintenanceCommandInfo& info : kCommands)
        if (info.kind == kind)
            return info;
    return kCommands[0];
}

std::optional<MaintenanceKind> MaintenanceKindOfCommand(int commandId)
{
    for (const MaintenanceCommandInfo& info : kCommands)
        if (info.gridCommand == commandId || info.treeCommand == commandId)
            return info.kind;
    return std::nullopt;
}

std::string MaintenanceHeading(MaintenanceKind kind, const DeviceList& devices, bool oneDeviceHeading)
{
    const MaintenanceCommandInfo& info = MaintenanceInfo(kind);
    if (oneDeviceHeading && devices.size() == 1)
        return FormatHeading(info.oneHeading, "%s", devices.front().ActiveIP());
    return FormatHeading(info.severalHeading, "%d", std::to_string(devices.size()));
}

int RunGridMaintenance(MaintenanceKind kind, const DeviceList& selected, ISearchCommands& search,
                       DeviceCtrler& ctrler, ICommandPrompts& prompts)
{
    if (selected.empty())
        return 0;
    if (!Confirmed(kind, MaintenanceHeading(kind, selected, true), prompts))
        return 0;
    const int code = MaintenanceInfo(kind).code;
    for (const DeviceCommonInfo& device : selected) {
        if (!device.IsKnownFamily() && device.ONVIFSupport != 0)
            SendOnvif(kind, device, search);
        else
            search.SetMaintenanceCmd(kSearchProtocolMaker, code, device.MAC, device.Address(DeviceCommonInfo::IP));
        ctrler.MarkUnchecked(device);
    }
    return static_cast<int>(selected.size());
}

int RunTreeMaintenance(MaintenanceKind kind, const DeviceList& entries, MaintenanceRoute route,
                       ISearchCommands& search, ICommandPrompts& prompts)
{
    if (route == MaintenanceRoute::None || entries.empty())
        return 0;
    if (!Confirmed(kind, MaintenanceHeading(kind, entries, false), prompts))
        return 0;
    const int code = MaintenanceInfo(kind).code;
    for (const DeviceCommonInfo& device : entries) {
        if (route == MaintenanceRoute::Onvif)
            SendOnvif(kind, device, search);
        else
            search.SetMaintenanceCmd(kSearchProtocolMaker, code, device.MAC, device.ActiveIP());
    }
    return static_cast<int>(entries.size());
}

}  // namespace orvane
