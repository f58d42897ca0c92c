/*
 * Runs restart, reset and factory-default on grid selections or tree entries. A fixed table holds,
 * for each kind, its command ids, headings, maker code and question, and the lookups read from it.
 * Each run first asks for confirmation, then builds a CommandPlan with one step per device and
 * hands it to the runner. A step sends either the ONVIF call to the device's service address or
 * the maker's command, which names the device by its hardware address. Grid steps also mark the
 * stored record unchecked.
 */
#include "commands/MaintenanceCommands.h"

#include <array>

#include "commands/AssignIPCommand.h"
#include "commands/DeviceCtrler.h"
#include "commands/ICommandPrompts.h"
#include "commands/ISearchCommands.h"
#include "search/Nexara.h"
#include "views/CommandIds.h"

namespace orvane {

namespace {

// Each heading holds exactly one conversion, which FormatHeading fills. Table order is the lookup
// order, and the first entry doubles as the fallback.
constexpr std::array<MaintenanceCommandInfo, 3> kCommands{{
    {MaintenanceKind::Restart, cmd::kRestart, cmd::kTreeRestart, kMaintenanceRestart, "Restart %d Devices",
     "Restart Device [%s]", 105,
     "The selected device will be restarted. It will take few seconds.\n\nAre you sure that you want to "
     "restart?"},
    {MaintenanceKind::Reset, cmd::kReset, cmd::kTreeReset, kMaintenanceReset, "Reset %d Devices", "Reset Device [%s]",
     103,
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
    // Only the first occurrence is replaced, two characters wide, and a format without it comes
    // back unchanged. For example, "Reset %d Devices" with "3" gives "Reset 3 Devices".
    const std::size_t at = text.find(conversion);
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The devices as the confirmation lists them: model name, address, MAC.
std::vector<std::string> DeviceLines(const DeviceList& devices)
{
    std::vector<std::string> lines;
    lines.reserve(devices.size());
    for (const DeviceCommonInfo& device : devices) {
        // The customer model name is preferred, with ModelName as fallback.
        const std::string& model = device.CustomerModelName.empty() ? device.ModelName : device.CustomerModelName;
        std::string address = device.ActiveIP();
        // Without an active address, the wired one is listed.
        if (address.empty())
            address = device.Address(DeviceCommonInfo::IP);
        std::string line = model;
        line.append("  ").append(address).append("  ").append(device.MAC);
        lines.push_back(std::move(line));
    }
    return lines;
}

bool Confirmed(MaintenanceKind kind, const std::string& heading, const DeviceList& devices, ICommandPrompts& prompts)
{
    MaintenanceQuestion question;
    question.heading = heading;
    question.question = MaintenanceInfo(kind).question;
    question.devices = DeviceLines(devices);
    // Restarting one device is a plain question. Restarting two, or resetting even one, shows the
    // warning with No as the default.
    question.warning = IsDestructive(kind, devices.size());
    // Anything but Yes, including closing the dialog, counts as declined.
    return prompts.ConfirmMaintenance(question) == kButtonYes;
}

StepResult SendOnvif(MaintenanceKind kind, const DeviceCommonInfo& device, ISearchCommands& search)
{
    const std::string service = device.ServiceURIForActiveIP();
    int code = kNexaraOk;
    switch (kind) {
    case MaintenanceKind::Restart:
        code = search.DeviceReboot(kSearchProtocolOnvif, service, device.UserName, device.Password);
        break;
    case MaintenanceKind::Reset:
        code = search.DeviceReset(kSearchProtocolOnvif, service, device.UserName, device.Password);
        break;
    case MaintenanceKind::FactoryDefault:
        code = search.DeviceFactoryDefault(kSearchProtocolOnvif, service, device.UserName, device.Password);
        break;
    }
    StepResult result = SearchCallResult(code, true);
    // Changed is set only for Done, so a failed call does not mark the device as changed.
    result.changed = result.outcome == DeviceOutcome::Done;
    return result;
}

StepResult SendMaker(MaintenanceKind kind, const DeviceCommonInfo& device, const std::string& address,
                     ISearchCommands& search)
{
    // The maker's commands name the device by its hardware address: without one, no
    // device would recognise the command as its own.
    if (device.MAC.empty())
        return {DeviceOutcome::Skipped, "its hardware address is not known yet"};
    // The maintenance code comes from the kind's table entry. The caller supplies the address: the
    // grid passes the wired address, the tree the active one.
    StepResult result = SearchCallResult(
        search.SetMaintenanceCmd(kSearchProtocolMaker, MaintenanceInfo(kind).code, device.MAC, address), false);
    result.changed = result.outcome == DeviceOutcome::Done;
    return result;
}

int RunPlan(const CommandPlan& plan, ICommandRunner* runner)
{
    DirectCommandRunner direct;
    const std::vector<DeviceResult> results = (runner != nullptr ? *runner : direct).Run(plan);
    // Done and Failed steps are added together; any other outcome, such as Skipped for a device
    // without a hardware address, is not counted.
    return CountOutcome(results, DeviceOutcome::Done) + CountOutcome(results, DeviceOutcome::Failed);
}

}  // namespace

const MaintenanceCommandInfo& MaintenanceInfo(MaintenanceKind kind)
{
    for (const MaintenanceCommandInfo& info : kCommands)
        if (info.kind == kind)
            return info;
    // A kind not in the table gets the first entry, Restart.
    return kCommands[0];
}

std::optional<MaintenanceKind> MaintenanceKindOfCommand(int commandId)
{
    // The grid id and the tree id of an entry both map to its kind; an id matching neither gives
    // none.
    for (const MaintenanceCommandInfo& info : kCommands)
        if (info.gridCommand == commandId || info.treeCommand == commandId)
            return info.kind;
    return std::nullopt;
}

bool IsDestructive(MaintenanceKind kind, std::size_t deviceCount)
{
    // Only a restart of at most one device is not destructive.
    return kind != MaintenanceKind::Restart || deviceCount > 1;
}

std::string MaintenanceTitle(MaintenanceKind kind)
{
    switch (kind) {
    case MaintenanceKind::Restart: return "Restart";
    case MaintenanceKind::Reset: return "Reset";
    case MaintenanceKind::FactoryDefault: return "Factory Default";
    }
    // Reached only for a value outside the listed kinds.
    return kMaintenanceTitle;
}

std::string MaintenanceHeading(MaintenanceKind kind, const DeviceList& devices, bool oneDeviceHeading)
{
    const MaintenanceCommandInfo& info = MaintenanceInfo(kind);
    // The grid names a single device by its active address. The tree always uses the count form,
    // for example "Reset 1 Devices".
    if (oneDeviceHeading && devices.size() == 1)
        return FormatHeading(info.oneHeading, "%s", devices.front().ActiveIP());
    return FormatHeading(info.severalHeading, "%d", std::to_string(devices.size()));
}

int RunGridMaintenance(MaintenanceKind kind, const DeviceList& selected, ISearchCommands& search, DeviceCtrler& ctrler,
                       ICommandPrompts& prompts, ICommandRunner* runner)
{
    if (selected.empty())
        return 0;
    // Nothing is sent unless the user confirms.
    if (!Confirmed(kind, MaintenanceHeading(kind, selected, true), selected, prompts))
        return 0;
    CommandPlan plan;
    plan.title = MaintenanceTitle(kind);
    for (const DeviceCommonInfo& device : selected) {
        DeviceStep step;
        step.device = device;
        step.run = [kind, device, &search, &ctrler]() -> StepResult {
            // The ONVIF route is taken only for a device outside the known families that supports
            // ONVIF. Every other device, including an ONVIF-capable known-family one, gets the
            // maker's command on its wired address.
            StepResult result = !device.IsKnownFamily() && device.ONVIFSupport != 0
                                    ? SendOnvif(kind, device, search)
                                    : SendMaker(kind, device, device.Address(DeviceCommonInfo::IP), search);
            // The record is marked unchecked after every send, whatever the result, including a
            // skipped step. MarkUnchecked's false, returned when the device left the database, is
            // ignored.
            ctrler.MarkUnchecked(device);
            return result;
        };
        plan.steps.push_back(std::move(step));
    }
    return RunPlan(plan, runner);
}

int RunTreeMaintenance(MaintenanceKind kind, const DeviceList& entries, MaintenanceRoute route, ISearchCommands& search,
                       ICommandPrompts& prompts, ICommandRunner* runner)
{
    // With route None, nothing is asked or sent and 0 is returned.
    if (route == MaintenanceRoute::None || entries.empty())
        return 0;
    if (!Confirmed(kind, MaintenanceHeading(kind, entries, false), entries, prompts))
        return 0;
    CommandPlan plan;
    plan.title = MaintenanceTitle(kind);
    for (const DeviceCommonInfo& device : entries) {
        DeviceStep step;
        step.device = device;
        // The route, not the device's family, picks the protocol here. Tree steps send to the
        // active address and, unlike grid steps, mark no stored record unchecked.
        step.run = [kind, device, route, &search]() -> StepResult {
            return route == MaintenanceRoute::Onvif ? SendOnvif(kind, device, search)
                                                    : SendMaker(kind, device, device.ActiveIP(), search);
        };
        plan.steps.push_back(std::move(step));
    }
    return RunPlan(plan, runner);
}

}  // namespace orvane
