#pragma once

#include <string>

#include "core/DeviceCommonInfo.h"

namespace orvane::test {

// A device of the maker's protocol with a hardware address and a wired address.
inline DeviceCommonInfo Device(const std::string& mac, const std::string& model = "M-100",
                               const std::string& type = "TorModel", DeviceStatus status = DeviceStatus::Connected)
{
    DeviceCommonInfo d;
    d.SetMAC(mac);
    d.ModelName = model;
    d.CustomerModelName = model;
    d.ModelType = type;
    d.HostName = "cam-" + mac;
    d.Addresses[DeviceCommonInfo::IP] = "192.168.0." + std::to_string(mac.size() % 200 + 1);
    d.ActiveIPIndex = DeviceCommonInfo::IP;
    d.CheckStatus = status;
    return d;
}

// A device found through WS-Discovery only: no hardware address, a service address.
inline DeviceCommonInfo OnvifDevice(const std::string& host, const std::string& model = "Unknown ONVIF Device")
{
    DeviceCommonInfo d;
    d.ModelName = model;
    d.HostName = host;
    d.ONVIFSupport = 1;
    d.ONVIFServiceURI = "http://" + host + "/onvif/device_service";
    d.Addresses[DeviceCommonInfo::IP] = host;
    d.ActiveIPIndex = DeviceCommonInfo::IP;
    return d;
}

}  // namespace orvane::test
