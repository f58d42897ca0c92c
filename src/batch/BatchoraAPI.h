#pragma once

// The multiple-device setup Orvane hands several devices to: quick setup (a new
// password, the time server and zone, DHCP or fixed addresses) and firmware upgrade.
// Each call shows its own modal window, with a row per device showing its progress
// and result and a retry of the failed ones, and returns when the user closes it.
//
// Threads: the Qt user-interface thread; a QApplication must exist.

#include <utility>
#include <vector>

#include "batch/FirmwareUpdate.h"
#include "batch/QuickSetup.h"
#include "commands/HandOffCommands.h"

class QWidget;

namespace orvane {

struct BatchoraOptions {
    int quickSetupConcurrency = 8;
    int firmwareConcurrency = 4;  // the upgrade window lets the user change it
    QuickSetupOptions quickSetup;
    FirmwareUpdateOptions firmware;
    QWidget* parent = nullptr;  // the windows' parent; none: the active window
};

class BatchoraAPI {
public:
    BatchoraAPI() = default;
    explicit BatchoraAPI(BatchoraOptions options) : options_(std::move(options)) {}

    void DoQuickSetup(const std::vector<SetupDeviceInfo>& devices);
    void DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices);

private:
    BatchoraOptions options_;
};

}  // namespace orvane
