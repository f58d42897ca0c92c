#pragma once

// The application's way to the multiple-device setup and the quick view: the device
// commands call IHandOffLibraries, this hands the calls to BatchoraAPI and
// Open_QuickView. The frame takes it from MakeHandOffLibraries().
//
// Threads: the Qt user-interface thread.

#include <memory>

#include "batch/BatchoraAPI.h"
#include "commands/HandOffCommands.h"

namespace orvane {

class HandOffLibraries final : public IHandOffLibraries {
public:
    explicit HandOffLibraries(BatchoraOptions options = {}) : m_batchora(options) {}

    void DoQuickSetup(const std::vector<SetupDeviceInfo>& devices) override;
    void DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices) override;
    void OpenQuickView(const QuickViewRequest& request) override;

private:
    BatchoraAPI m_batchora;
};

std::unique_ptr<IHandOffLibraries> MakeHandOffLibraries();

}  // namespace orvane
