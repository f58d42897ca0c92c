/*
 * Dispatches grid and tree command ids to the command functions, passing each only the services it
 * needs and returning false when the id is not handled or a required service is missing. The
 * constructor fills in the remote-setup opener and the program folder when they are not given.
 * Every plan goes through runner_, which wraps each runnable step so the follow-up hears of a
 * changed device right after its step. It then hands the plan to the configured runner or, without
 * one, runs it on the calling thread.
 */
#include "commands/DeviceCommands.h"

#include "commands/IDeviceFollowUp.h"
#include "commands/RemoteSetup.h"
#include "commands/SharedModule.h"
#include "views/CommandIds.h"
#include "core/AppFolders.h"

namespace orvane {

DeviceCommands::DeviceCommands(DeviceCommandServices services) : services_(std::move(services))
{
    if (services_.openRemoteSetup == nullptr)
        services_.openRemoteSetup = &OpenRemoteSetup;
    if (services_.programFolder.empty())
        services_.programFolder = PathToUtf8(ExecutableFolder());
}

std::vector<DeviceResult> DeviceCommands::FollowingRunner::Run(const CommandPlan& plan)
{
    // The caller's plan is copied so wrapping the steps leaves it untouched; steps without run are
    // not wrapped, so they are still skipped.
    CommandPlan following = plan;
    if (IDeviceFollowUp* followUp = services_.followUp) {
        for (DeviceStep& step : following.steps) {
            if (!step.run)
                continue;
            // The wrapper captures a copy of the device and runs wherever the runner calls the
            // step. A device that took DHCP is followed by hardware address, one with a new
            // address is asked again there, and an unchanged one is not reported.
            step.run = [run = std::move(step.run), device = step.device, followUp]() {
                StepResult result = run();
                if (result.changed && result.addressUnknown)
                    followUp->FollowByHardwareAddress(device);
                else if (result.changed)
                    followUp->AskAgain(device, result.newAddress);
                return result;
            };
        }
    }
    DirectCommandRunner direct;
    return (services_.runner != nullptr ? *services_.runner : direct).Run(following);
}

// The new address is not known here, so each device is followed by its hardware address.
void DeviceCommands::AskAgain(const DeviceList& devices) const
{
    // A setup or an upgrade may have given the device another address.
    if (services_.followUp != nullptr)
        for (const DeviceCommonInfo& device : devices)
            services_.followUp->FollowByHardwareAddress(device);
}

bool DeviceCommands::IsGridCommand(int commandId)
{
    switch (commandId) {
    case cmd::kRemoteSetup:
    case cmd::kQuickView:
    case cmd::kAssignIP:
    case cmd::kUpgradeFirmware:
    case cmd::kLogIn:
    case cmd::kOpenWebPage:
    case cmd::kEmergencyUpgrade:
    case cmd::kRestart:
    case cmd::kReset:
    case cmd::kFactoryDefault: return true;
    default: return false;
    }
}

bool DeviceCommands::IsTreeCommand(int commandId)
{
    switch (commandId) {
    case cmd::kTreeQuickSetup:
    case cmd::kTreeUpgradeFirmware:
    case cmd::kTreeRestart:
    case cmd::kTreeReset:
    case cmd::kTreeFactoryDefault: return true;
    default: return false;
    }
}

bool DeviceCommands::RunGridCommand(int commandId, const DeviceList& selected, bool showingOnvif,
                                    std::uintptr_t parentWindow)
{
    const DeviceCommandServices& s = services_;
    // Log In needs only the controller and the prompts; Assign IP and maintenance need all three.
    const bool canWrite = s.search != nullptr && s.ctrler != nullptr && s.prompts != nullptr;
    switch (commandId) {
    case cmd::kRemoteSetup:
        RemoteSetupCommand(selected, showingOnvif, parentWindow, s.libraries, s.openRemoteSetup);
        AskAgain(selected);  // a setup may have renamed or re-addressed them
        return true;
    case cmd::kQuickView: QuickViewCommand(selected, showingOnvif, s.libraries); return true;
    case cmd::kUpgradeFirmware:
        UpgradeFirmwareCommand(selected, s.libraries);
        AskAgain(selected);
        return true;
    case cmd::kOpenWebPage: OpenWebPageCommand(selected, s.shell); return true;
    case cmd::kEmergencyUpgrade: EmergencyUpgradeCommand(selected, s.programFolder, s.shell); return true;
    case cmd::kLogIn:
        if (s.ctrler == nullptr || s.prompts == nullptr)
            return false;
        LogInCommand(selected, *s.ctrler, *s.prompts, &runner_, s.checkNow);
        return true;
    case cmd::kAssignIP: {
        if (!canWrite)
            return false;
        AssignIPAddress(selected, *s.search, s.web, *s.ctrler, *s.prompts, s.assignIP, &runner_);
        return true;
    }
    default: break;
    }
    // Ids not handled above are tried as maintenance; the IsGridCommand test keeps a tree
    // maintenance id from running through the grid path.
    const std::optional<MaintenanceKind> kind = MaintenanceKindOfCommand(commandId);
    if (!kind || !IsGridCommand(commandId) || !canWrite)
        return false;
    RunGridMaintenance(*kind, selected, *s.search, *s.ctrler, *s.prompts, &runner_);
    return true;
}

bool DeviceCommands::RunTreeCommand(int commandId, const DeviceList& entries, MaintenanceRoute route)
{
    const DeviceCommandServices& s = services_;
    switch (commandId) {
    // These return true even when nothing runs for lack of entries or libraries, and the entries
    // are followed either way.
    case cmd::kTreeQuickSetup:
        if (!entries.empty() && s.libraries != nullptr)
            s.libraries->DoQuickSetup(BuildSetupDeviceInfos(entries));
        AskAgain(entries);
        return true;
    case cmd::kTreeUpgradeFirmware:
        if (!entries.empty() && s.libraries != nullptr)
            s.libraries->DoFirmwareUpdate(BuildSetupDeviceInfos(entries));
        AskAgain(entries);
        return true;
    default: break;
    }
    const std::optional<MaintenanceKind> kind = MaintenanceKindOfCommand(commandId);
    // Tree maintenance needs no controller, unlike the grid's.
    if (!kind || !IsTreeCommand(commandId) || s.search == nullptr || s.prompts == nullptr)
        return false;
    RunTreeMaintenance(*kind, entries, route, *s.search, *s.prompts, &runner_);
    return true;
}

}  // namespace orvane
