#pragma once

// The device commands of the grid's "Operations" menu and the tree's "Multiple
// Device Command" menu, dispatched by command id. The widget layer makes one per
// view, with the prompts of that view as parent of the dialogs, and calls Run* with
// the view's selection (the grid's GetSelectedDevices, the tree's EntriesOf).
//
// Threads: user-interface thread only.

#include <cstdint>
#include <string>

#include "commands/AssignIPCommand.h"
#include "commands/HandOffCommands.h"
#include "commands/MaintenanceCommands.h"
#include "core/DeviceCommonInfo.h"

namespace orvane {

class DeviceCtrler;
class IDeviceFollowUp;
class ICommandPrompts;
class IDeviceWebClient;
class ISearchCommands;

struct DeviceCommandServices {
    ISearchCommands* search = nullptr;       // required for Assign IP and maintenance
    DeviceCtrler* ctrler = nullptr;          // required for Assign IP, maintenance and Log In
    ICommandPrompts* prompts = nullptr;      // required for Assign IP, maintenance and Log In
    IHandOffLibraries* libraries = nullptr;  // null: quick setup, upgrade and quick view do nothing
    IPlatformShell* shell = nullptr;         // null: web page and emergency upgrade do nothing
    // The web requests of Assign IP; null: a new HttpDeviceWebClient for each run.
    IDeviceWebClient* web = nullptr;
    // Carries out the commands over many devices; null: they run on the calling thread.
    ICommandRunner* runner = nullptr;
    // Told of every device a command changed, as soon as it took the command; null: none.
    IDeviceFollowUp* followUp = nullptr;
    RemoteSetupOpener openRemoteSetup = nullptr;  // null: RemoteSetup.h's OpenRemoteSetup
    std::string programFolder;                    // empty: the executable's folder
    AssignIPOptions assignIP;
    // Log In checks each device with its new login at once; null: it only stores the login.
    CheckDeviceNow checkNow;
};

class DeviceCommands {
public:
    explicit DeviceCommands(DeviceCommandServices services);
    DeviceCommands(const DeviceCommands&) = delete;
    DeviceCommands& operator=(const DeviceCommands&) = delete;

    // Whether `commandId` is one of the grid's device commands (32772 to 32778,
    // 32784, 32788, 32814).
    static bool IsGridCommand(int commandId);
    static bool IsTreeCommand(int commandId);

    // Runs a grid command over `selected`. `showingOnvif`: the grid's filters hold an
    // ONVIF filter. `parentWindow`: the grid's native window, for the setup modules.
    // False when `commandId` is no grid command or a required service is missing.
    bool RunGridCommand(int commandId, const DeviceList& selected, bool showingOnvif, std::uintptr_t parentWindow = 0);

    // Runs a tree command (quick setup 32791, upgrade 32792, maintenance 32811, 32813,
    // 32815) over the entries of the selected node; `route` says how maintenance
    // reaches them. False when `commandId` is no tree command.
    bool RunTreeCommand(int commandId, const DeviceList& entries, MaintenanceRoute route);

private:
    // Hands every device that took a command to the follow-up (if any), then runs the plan.
    class FollowingRunner final : public ICommandRunner {
    public:
        explicit FollowingRunner(const DeviceCommandServices& services) : services_(services) {}
        std::vector<DeviceResult> Run(const CommandPlan& plan) override;

    private:
        const DeviceCommandServices& services_;
    };
    void AskAgain(const DeviceList& devices) const;

    DeviceCommandServices services_;
    FollowingRunner runner_{services_};
};

}  // namespace orvane
