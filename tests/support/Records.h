#pragma once

// Device records as the application holds them, for tests that seed a database or
// compare with what discovery and the checker stored.

#include <string>

#include "core/DeviceCommonInfo.h"
#include "devsim/DeviceSpec.h"
#include "devsim/Simulator.h"

namespace orvane::test {

// The record discovery stores for the simulated `device` with `settings` (its factory
// settings by default): addresses, hardware address, family, ports and web schemes
// from the search reply (maker) or the WS-Discovery answer (ONVIF), ActiveIPIndex 0,
// CheckStatus NotChecked and the default login.
DeviceCommonInfo RecordOf(const devsim::DeviceSpec& device);
DeviceCommonInfo RecordOf(const devsim::DeviceSpec& device, const devsim::DeviceSettings& settings);
// The record the application holds for the simulated device `mac` as it is now
// (current address and ports), checked as connected with the login `user`/`password`.
DeviceCommonInfo RecordOf(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                          const std::string& password);

// "http://<ip>:<port>/onvif/device_service" (https when `tls`).
std::string ServiceUri(const std::string& ip, int port, bool tls = false);

// A record of the maker's families, numbered: MAC 02:A7:F1:00:<n>, address 10.0.x.y,
// host name cam-<n>, firmware 2.1.<n>, plain HTTP on port 80.
DeviceCommonInfo MakeDevice(int n, const std::string& model = "TRN-B2120", const std::string& type = "TorModel",
                            DeviceStatus status = DeviceStatus::Connected);

}  // namespace orvane::test
