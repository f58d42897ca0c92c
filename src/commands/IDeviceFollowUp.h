#pragma once

// After a command changed a device (a new address, a restart, a reset, a login, a
// setup or a firmware upgrade), the list should show what the device is now without
// waiting for the next search or check round. A command tells this interface; the
// window's implementation asks the device again at once (by unicast, matched by its
// hardware address) and checks it, so its row follows within seconds.
//
// Threads: any thread; the call only queues.

#include <string>

#include "core/DeviceCommonInfo.h"

namespace orvane {

class IDeviceFollowUp {
public:
    virtual ~IDeviceFollowUp() = default;

    // `device` took a command. `address`: where it answers from now on (empty: where it
    // answered before).
    virtual void AskAgain(const DeviceCommonInfo& device, const std::string& address) = 0;
    // `device` took a command after which it may answer anywhere (DHCP, a setup or an
    // upgrade that may change its address): it is looked for by its hardware address.
    virtual void FollowByHardwareAddress(const DeviceCommonInfo& device) { AskAgain(device, {}); }
};

}  // namespace orvane
