#pragma once

// Quick setup: the settings an installer gives many devices at once (a new password
// for the device's login, the time server and zone, DHCP or consecutive fixed
// addresses), sent to each device's settings page in one request, so a device takes
// all of them or none.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "batch/DeviceBatch.h"
#include "batch/DeviceSettingsClient.h"
#include "commands/HandOffCommands.h"

namespace orvane {

struct QuickSetupSettings {
    enum class Addressing { Keep, Dhcp, Fixed };

    bool changePassword = false;
    std::string newPassword;
    bool setTime = false;
    std::string timeServer;  // host name or address
    std::string timeZone;    // "Europe/Berlin", "UTC", ...
    Addressing addressing = Addressing::Keep;
    std::string firstAddress;  // Fixed: the first device's; each next device takes the next address
    std::string netmask;
    std::string gateway;  // may be empty
};

struct QuickSetupOptions {
    std::uint32_t timeoutMs = DeviceSettingsClient::kDefaultTimeoutMs;
    // How long the device is given to answer with its new login or address.
    std::chrono::milliseconds confirmFor{std::chrono::seconds(15)};
    std::chrono::milliseconds confirmInterval{std::chrono::seconds(1)};
    // Called on the user-interface thread for each device that took a new password,
    // with its entry as it is now, so the application keeps the new login.
    std::function<void(const SetupDeviceInfo& device)> loginChanged;
};

// Why the settings cannot be given to `deviceCount` devices; empty when they can.
std::string CheckQuickSetup(const QuickSetupSettings& settings, std::size_t deviceCount);

// The fixed address of the device at `position` of the list; empty unless Fixed.
std::string QuickSetupAddress(const QuickSetupSettings& settings, std::size_t position);

// The settings page's fields for the device at `position`.
FormFields QuickSetupFields(const QuickSetupSettings& settings, std::size_t position);

// The device's entry once it has taken the settings: its new password and address.
SetupDeviceInfo AfterQuickSetup(const SetupDeviceInfo& device, const QuickSetupSettings& settings,
                                std::size_t position);

// How to reach the device's web interface; false when its port is no TCP port.
bool LoginOf(const SetupDeviceInfo& device, DeviceLogin& login);

// Sends the settings to one device and checks that it answers with them.
DeviceJobResult RunQuickSetup(const SetupDeviceInfo& device, const QuickSetupSettings& settings, std::size_t position,
                              const QuickSetupOptions& options, DeviceJobContext& context);

}  // namespace orvane
