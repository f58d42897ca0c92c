#pragma once

// "Assign &IP...": gives the selected devices fixed addresses from a range, with a
// netmask and a gateway, or switches them to DHCP.
//
// The dialog starts from the first selected device and lists what every selected
// device will become; it refuses addresses the address rules refuse (AddressRules.h).
// With a fixed address, the devices take the range's addresses in selection order:
// each is told over its web interface not to use DHCP, then re-addressed through the
// search library, each its own way (AssignsByOnvif: the maker's protocol, or ONVIF for
// another maker's camera), with the netmask and gateway when given; devices beyond the
// end of the range are left alone (listed as skipped). Once a device took its address,
// `verify` (when given) asks who answers there: another device answering too makes the
// device's result a conflict. With DHCP, every selected
// device that can take it (CanTakeDhcp) is told so over its web interface, whatever
// the range; the others are listed as skipped. Each device handled is marked as not
// checked so that the checker probes it afresh.
//
// The devices are handled one at a time through an ICommandRunner (the window's shows
// progress, offers Cancel and lists a result per device).
//
// Threads: user-interface thread; the steps run where the runner decides, each with
// copies of what it needs and a web client of the run's own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/AddressRules.h"
#include "commands/CommandRun.h"
#include "core/DeviceCommonInfo.h"

namespace orvane {

class DeviceCtrler;
class ICommandPrompts;
class IDeviceWebClient;
class ISearchCommands;

inline constexpr const char* kIPRangeOverCountText = "IP range over seleted devices counts. Some Devices do nothing.";
inline constexpr const char* kNetworkSettingPath = "/system/network.php";
inline constexpr const char* kAssignIPTitle = "Assign IP";

struct AssignIPOptions {
    std::chrono::milliseconds pause{100};  // between two devices
    std::uint32_t webTimeoutMs = 10000;
    // Every device the list knows, for the address rules; null: the selection alone.
    std::function<DeviceList()> knownDevices;
    // The laptop's adapters (netmask and gateway to start from, addresses no device may
    // take); null: none.
    std::function<std::vector<LaptopAdapter>()> adapters;
    // Who answers at a device's new address; runs on the step's thread. Null: not asked.
    std::function<AddressHolderCheck(const DeviceCommonInfo& device, const std::string& address)> verify;
};

// Runs the command over `selected` (in order). `web`: the web client of every step
// (null: a new HttpDeviceWebClient for this run). `runner`: null runs the steps here.
// Returns how many devices were sent the command (done or failed): 0 when there is
// no selection or the user cancelled the dialog.
int AssignIPAddress(const DeviceList& selected, ISearchCommands& search, IDeviceWebClient* web, DeviceCtrler& ctrler,
                    ICommandPrompts& prompts, const AssignIPOptions& options = {}, ICommandRunner* runner = nullptr);
inline int AssignIPAddress(const DeviceList& selected, ISearchCommands& search, IDeviceWebClient& web,
                           DeviceCtrler& ctrler, ICommandPrompts& prompts, const AssignIPOptions& options = {},
                           ICommandRunner* runner = nullptr)
{
    return AssignIPAddress(selected, search, &web, ctrler, prompts, options, runner);
}

// The body of the DHCP request: "app=set&net_dhcp=<0 or 1>".
std::string DhcpRequestBody(int dhcp);

// The result of a search-library call (the maker's codes, or an ONVIF operation's).
StepResult SearchCallResult(int code, bool onvif);
// A device that took `newIP`, after asking who answers there: a conflict when another
// device does too.
StepResult VerifiedResult(StepResult result, const AddressHolderCheck& check, const std::string& newIP);
// The result of a web request by its HTTP status (0: no reply).
StepResult WebRequestResult(int status);

}  // namespace orvane
