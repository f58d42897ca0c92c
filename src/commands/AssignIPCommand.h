#pragma once

// "Assign &IP...": gives the selected devices fixed addresses from a range, or
// switches them to DHCP.
//
// The dialog starts from the first selected device. Every device handled is told
// over its web interface whether to use DHCP; with a fixed address it is then
// re-addressed through the search library, and its record is marked as not checked
// so that the checker probes it afresh. The devices take the range's addresses in
// selection order; devices beyond the end of the range are left alone.
//
// Threads: user-interface thread; the command blocks it for the whole run (each
// device costs up to the web request's time-out plus the search library's call).

#include <chrono>
#include <cstdint>

#include "core/DeviceCommonInfo.h"

namespace orvane {

class DeviceCtrler;
class ICommandPrompts;
class IDeviceWebClient;
class ISearchCommands;

inline constexpr const char* kIPRangeOverCountText =
    "IP range over seleted devices counts. Some Devices do nothing.";
inline constexpr const char* kNetworkSettingPath = "/system/network.php";

struct AssignIPOptions {
    std::chrono::milliseconds pause{100};  // between two devices
    std::uint32_t webTimeoutMs = 10000;
};

// Runs the command over `selected` (in order). Returns how many devices were
// handled: 0 when there is no selection or the user cancelled.
int AssignIPAddress(const DeviceList& selected, ISearchCommands& search, IDeviceWebClient& web,
                    DeviceCtrler& ctrler, ICommandPrompts& prompts, const AssignIPOptions& options = {});

// The body of the DHCP request: "app=set&net_dhcp=<0 or 1>".
std::string DhcpRequestBody(int dhcp);

}  // namespace orvane
