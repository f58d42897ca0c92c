#pragma once

// Asks a device's ONVIF service for its hardware address (GetNetworkInterfaces, the
// first interface's text as the device wrote it), for WS-Discovery answers whose
// endpoint address does not carry one.
//
// Threads: Ask may run on several threads at once; AbortAll may be called from any
// thread and makes every Ask in progress return nothing within about a second, so a
// stopping search does not wait for devices that never answer.

#include <mutex>
#include <set>
#include <string>

#include "discovery/IDiscoveryContext.h"

namespace orvane {

class COnvifManage;
class DeviceCommonInfo;

class OnvifHardwareAddress {
public:
    // Time-out of each HTTP exchange with the device.
    static constexpr int kTimeoutSeconds = 10;

    // Connects to record.ServiceURIForActiveIP() with the record's login; without
    // `passwordInClear` never as a WS-Security PasswordText.
    HardwareAddressAnswer Ask(const DeviceCommonInfo& record, bool passwordInClear);
    // Aborts every Ask in progress and makes later ones return nothing at once, until Resume.
    void AbortAll();
    void Resume();

private:
    std::mutex lock_;
    bool aborted_ = false;
    std::set<COnvifManage*> running_;
};

}  // namespace orvane
