#pragma once

// How a setup module reads and writes one device's identity and network settings:
// the maker's devices through their settings page, other makers' devices through
// ONVIF (host name and the IPv4 interface).
//
// Threads: one thread at a time reads and writes; Abort() from any other thread ends
// the call in progress and every later one (the module's window is closing).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/DeviceSettingsClient.h"

namespace orvane {

struct DeviceSetupValues {
    std::vector<std::pair<std::string, std::string>> identity;  // read only: model, firmware, ...
    std::string hostName;
    std::string cameraName;
    bool dhcp = false;
    std::string address;
    std::string netmask;
    std::string gateway;

    bool operator==(const DeviceSetupValues&) const = default;
};

class IDeviceSetupBackend {
public:
    virtual ~IDeviceSetupBackend() = default;

    virtual bool Read(DeviceSetupValues& values, std::string& error) = 0;
    // Writes what differs between `before` (as read) and `after`; the address last,
    // since the device moves with it.
    virtual bool Write(const DeviceSetupValues& before, const DeviceSetupValues& after, std::string& error) = 0;
    virtual void Abort() = 0;

    // What the device lets a user set besides host name and addressing.
    virtual bool HasCameraName() const = 0;
    virtual bool HasGateway() const = 0;
};

// The maker's devices. With `tryOtherScheme` (the NVR module is told no scheme), a
// device that does not answer is tried once more with the other of HTTP and HTTPS.
std::unique_ptr<IDeviceSetupBackend> MakeMakerSetupBackend(DeviceLogin login, bool tryOtherScheme);
std::unique_ptr<IDeviceSetupBackend> MakeOnvifSetupBackend(std::string serviceUrl, std::string user,
                                                           std::string password);

// Why `values` cannot be written (empty when they can): host name letters, digits
// and inner hyphens; an IPv4 address and a contiguous mask unless DHCP; an IPv4
// gateway or none.
std::string CheckSetupValues(const DeviceSetupValues& values);

}  // namespace orvane
