#pragma once

// Uploading a firmware file to one device and waiting until it is back with the new
// version. The device checks the file before it writes anything, so a device whose
// upload failed keeps running its old firmware; nothing else is sent to it then.

#include <chrono>
#include <cstdint>
#include <string>

#include "batch/DeviceBatch.h"
#include "batch/DeviceSettingsClient.h"
#include "batch/FirmwareFile.h"
#include "commands/HandOffCommands.h"

namespace orvane {

struct FirmwareUpdateOptions {
    std::uint32_t requestTimeoutMs = DeviceSettingsClient::kDefaultTimeoutMs;
    std::uint32_t uploadTimeoutMs = 120000;
    // How long a device may take to restart and answer with its new version.
    std::chrono::milliseconds restartTimeout{std::chrono::minutes(3)};
    std::chrono::milliseconds pollInterval{std::chrono::seconds(2)};
};

// "&Upgrade Firmware..." for one device of the list: refuses a file of another
// family, reads the running version, uploads and waits for the new one.
DeviceJobResult RunFirmwareUpdate(const SetupDeviceInfo& device, const FirmwareFile& file,
                                  const FirmwareUpdateOptions& options, DeviceJobContext& context);

// The upload and the wait, to the device's upgrade page or its boot loader's
// recovery page (the emergency upgrade: the device's family is not known, the device
// itself refuses a file of another family).
DeviceJobResult UploadFirmware(const DeviceLogin& login, const FirmwareFile& file,
                               DeviceSettingsClient::UploadTarget target, const FirmwareUpdateOptions& options,
                               DeviceJobContext& context);

// "1.5 MB", "800 KB" for the progress texts.
std::string ByteSizeText(std::size_t bytes);

}  // namespace orvane
