/*
 * Drives one device's firmware upgrade through DeviceSettingsClient. RunFirmwareUpdate refuses a
 * file of another family or a device without a usable port, then calls UploadFirmware.
 * UploadFirmware reads the running version, uploads the whole file and polls the settings page
 * until the device reports the file's version, a different version after it went away, or the
 * restart time-out passes. Cancelling the context aborts the request in progress, and each Aborted
 * reply or interrupted Sleep is returned as Cancelled.
 */
#include "batch/FirmwareUpdate.h"

#include <algorithm>
#include <cstdio>

#include "batch/QuickSetup.h"

namespace orvane {

// Binary units with truncation below a megabyte: 1536 gives "1 KB", 1572864 gives "1.5 MB".
std::string ByteSizeText(std::size_t bytes)
{
    char text[32];
    if (bytes >= std::size_t{1024} * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else if (bytes >= 1024)
        std::snprintf(text, sizeof text, "%zu KB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%zu bytes", bytes);
    return text;
}

DeviceJobResult RunFirmwareUpdate(const SetupDeviceInfo& device, const FirmwareFile& file,
                                  const FirmwareUpdateOptions& options, DeviceJobContext& context)
{
    // Both checks come before any request, so a refused file or device never gets a connection.
    if (!file.FitsFamily(device.modelType))
        return DeviceJobResult::Failure("This firmware is for " + file.Family() + " devices; nothing was sent.");
    DeviceLogin login;
    if (!LoginOf(device, login))
        return DeviceJobResult::Failure("The device has no web port; nothing was sent.");
    return UploadFirmware(login, file, DeviceSettingsClient::UploadTarget::Upgrade, options, context);
}

DeviceJobResult UploadFirmware(const DeviceLogin& login, const FirmwareFile& file,
                               DeviceSettingsClient::UploadTarget target, const FirmwareUpdateOptions& options,
                               DeviceJobContext& context)
{
    const bool recovery = target == DeviceSettingsClient::UploadTarget::Recovery;
    DeviceSettingsClient client(login, options.requestTimeoutMs);
    // The callback captures the client by reference; abortScope is declared after the client, so
    // it is destroyed first and cannot reach a destroyed client.
    const auto abortScope = context.OnCancel([&client] { client.Abort(); });
    DeviceJobResult stopped{DeviceJobState::Cancelled, "Stopped; the device keeps its firmware."};

    // A normal upgrade starts only on a device that answers with this login; the
    // boot loader of a device in need of recovery may have no settings page.
    context.Progress(5, "Reading the running version");
    const DeviceReply before = client.ReadSettings();
    if (before.kind == DeviceReplyKind::Aborted)
        return stopped;
    if (!before.Ok() && !recovery)
        return DeviceJobResult::Failure(DescribeReply(before) + " Nothing was sent.");
    // After a recovery upload with no settings reply this stays empty, and the success text then
    // names only the new version.
    const std::string oldVersion = before.Ok() ? before.Value("fw_ver") : std::string();

    context.Progress(15, "Uploading " + ByteSizeText(file.Bytes().size()));
    const DeviceReply uploaded = client.UploadFirmware(file.Bytes(), target, options.uploadTimeoutMs);
    if (uploaded.kind == DeviceReplyKind::Aborted)
        return stopped;
    if (!uploaded.Ok())
        return DeviceJobResult::Failure(DescribeReply(uploaded) + " The device keeps its firmware.");

    // Wait for the device to come back with the new version. Until it went away, it
    // may still answer with the old one.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + options.restartTimeout;
    bool wentAway = false;
    DeviceReply last;
    for (;;) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Progress moves from 50 to 95 over restartTimeout: after 90 s of 180 s it is 50 + 22 =
        // 72, and it stays at 95 once the time is up.
        const int percent =
            50 + static_cast<int>(45 * std::min(1.0, std::chrono::duration<double>(elapsed) / options.restartTimeout));
        context.Progress(percent, "The device is restarting");
        // Sleeping before each poll gives the device time to begin its restart after accepting the
        // upload.
        if (!context.Sleep(options.pollInterval))
            return {DeviceJobState::Cancelled, "Stopped while the device restarts; it finishes its upgrade alone."};
        last = client.ReadSettings();
        if (last.kind == DeviceReplyKind::Aborted)
            return {DeviceJobState::Cancelled, "Stopped while the device restarts; it finishes its upgrade alone."};
        if (last.Ok() && last.Value("fw_ver") == file.Version()) {
            std::string done = "Upgraded to " + file.Version();
            if (!oldVersion.empty() && oldVersion != file.Version())
                done = "Upgraded from " + oldVersion + " to " + file.Version();
            return DeviceJobResult::Success(done + ".");
        }
        // Any failed reply marks the device as gone. An Ok reply with another version before that
        // is still the old firmware; after it, that is the version the device restarted with.
        if (!last.Ok())
            wentAway = true;
        else if (wentAway)
            return DeviceJobResult::Failure("The device restarted with version " + last.Value("fw_ver") + ".");
        // The deadline is tested after a poll, so at least one poll happens even with a zero
        // restartTimeout.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.restartTimeout).count();
    // The last reply tells whether the device answered with the wrong version or was not answering
    // at all.
    if (last.Ok())
        return DeviceJobResult::Failure("The device took the file but still reports version " + last.Value("fw_ver") +
                                        " after " + std::to_string(seconds) + " s.");
    return DeviceJobResult::Failure("The device took the file but has not come back within " + std::to_string(seconds) +
                                    " s.");
}

}  // namespace orvane
