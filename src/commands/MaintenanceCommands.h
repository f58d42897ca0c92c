#pragma once

// Restart, reset and factory default of devices, from the grid's selection or from
// a node of the device tree. Each asks for confirmation, then sends one command per
// device through the search library: the maker's maintenance code over the search
// protocol, or the matching ONVIF operation with the device's login.
//
// The devices are handled one at a time through an ICommandRunner, each with a
// result (the library's answer); a device that does not answer costs the library's
// wait and the run goes on with the next.
//
// Threads: user-interface thread; the steps run where the runner decides.

#include <optional>
#include <string>

#include "commands/CommandRun.h"
#include "core/DeviceCommonInfo.h"

namespace orvane {

class DeviceCtrler;
class ICommandPrompts;
class ISearchCommands;

enum class MaintenanceKind { Restart, Reset, FactoryDefault };

// The constants of one command.
struct MaintenanceCommandInfo {
    MaintenanceKind kind;
    int gridCommand;
    int treeCommand;
    int code;                    // the maker's maintenance code
    const char* severalHeading;  // "%d" takes the number of devices
    const char* oneHeading;      // "%s" takes the device's active address (grid only)
    int questionId;              // string table entry of the question
    const char* question;
};

inline constexpr const char* kMaintenanceTitle = "Maintenance";

const MaintenanceCommandInfo& MaintenanceInfo(MaintenanceKind kind);
// The command of a grid or tree command id; none for any other id.
std::optional<MaintenanceKind> MaintenanceKindOfCommand(int commandId);

// Reset and factory default wipe settings, a restart of several devices takes them
// all down at once: those confirmations warn and default to "No".
bool IsDestructive(MaintenanceKind kind, std::size_t deviceCount);
// "Restart", "Reset", "Factory Default": the progress window's title.
std::string MaintenanceTitle(MaintenanceKind kind);

// The heading of the confirmation: the one-device heading with the device's active
// address for exactly one device (when `oneDeviceHeading`), else the several-devices
// heading with their number.
std::string MaintenanceHeading(MaintenanceKind kind, const DeviceList& devices, bool oneDeviceHeading);

// The grid's command over its selected devices. A device of the maker's families gets
// the maintenance code with its MAC and wired address; otherwise an ONVIF device gets
// the ONVIF operation with its service address and login; any other device the
// maintenance code. Each device is then marked as not checked. Returns the number of
// devices sent to, done or failed (0 with no selection or when the user declined).
int RunGridMaintenance(MaintenanceKind kind, const DeviceList& selected, ISearchCommands& search, DeviceCtrler& ctrler,
                       ICommandPrompts& prompts, ICommandRunner* runner = nullptr);

// How the tree sends to the devices of a node: a model node over the search
// protocol, the "ONVIF" node over ONVIF, any other node not at all.
enum class MaintenanceRoute { None, SearchProtocol, Onvif };

// The tree's command over the entries of a node, in tree order: the several-devices
// heading even for one device; the search protocol passes the active address; the
// records are not marked. Nothing happens for route None or no entries.
int RunTreeMaintenance(MaintenanceKind kind, const DeviceList& entries, MaintenanceRoute route, ISearchCommands& search,
                       ICommandPrompts& prompts, ICommandRunner* runner = nullptr);

}  // namespace orvane
