#pragma once

#include <string>

#include "core/DeviceCommonInfo.h"

namespace orvane {

// Messages the device tree and the IP range tool window send to the main frame,
// which re-filters the grid on each. They are synchronous calls: the arguments
// live only for the duration of the call.
inline constexpr int WM_SHOW_MODEL_DEVICES = 3024;  // WM_USER + 2000
inline constexpr int WM_SHOW_ALL_DEVICES = 3025;    // WM_USER + 2001
inline constexpr int WM_SHOW_ONVIF_DEVICES = 3026;  // WM_USER + 2002
inline constexpr int WM_SHOW_GROUP_DEVICES = 3027;  // WM_USER + 2003
inline constexpr int WM_IP_FILTER_CHANGED = 3028;   // WM_USER + 2004

// Implemented by the main frame's controller. Each returns 0 when handled.
//
// Threads: user-interface thread only.
class IFrameMessages {
public:
    virtual ~IFrameMessages() = default;

    // WM_SHOW_MODEL_DEVICES: a model node was selected; its customer model name, without the count.
    virtual int OnShowModelDevices(const std::string& customerModelName) = 0;
    // WM_SHOW_ALL_DEVICES: "All Devices" was selected.
    virtual int OnShowAllDevices() = 0;
    // WM_SHOW_ONVIF_DEVICES: "ONVIF" was selected.
    virtual int OnShowOnvifDevices() = 0;
    // WM_SHOW_GROUP_DEVICES: a user group was selected: its name and copies of its devices' records
    // in tree order.
    virtual int OnShowGroupDevices(const std::string& groupName, const DeviceList& devices) = 0;
    // WM_IP_FILTER_CHANGED: the IP range tool window applied a range or switched its filter.
    virtual int OnIPFilterChanged() = 0;
};

}  // namespace orvane
