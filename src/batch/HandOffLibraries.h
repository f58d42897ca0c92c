#pragma once

// The application's way to the multiple-device setup and the quick view: the device
// commands call IHandOffLibraries, this hands the calls to BatchoraAPI and
// Open_QuickView. The frame takes it from MakeHandOffLibraries().
//
// Threads: the Qt user-interface thread.

#include <memory>
#include <string>

#include "batch/BatchoraAPI.h"
#include "commands/HandOffCommands.h"

namespace orvane {

class HandOffLibraries final : public IHandOffLibraries {
public:
    // modelListFile: the model list the quick view names models from; empty: the request's.
    explicit HandOffLibraries(BatchoraOptions options = {}, std::string modelListFile = {})
        : batchora_(std::move(options)), modelListFile_(std::move(modelListFile))
    {
    }

    void DoQuickSetup(const std::vector<SetupDeviceInfo>& devices) override;
    void DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices) override;
    void OpenQuickView(const QuickViewRequest& request) override;

private:
    BatchoraAPI batchora_;
    std::string modelListFile_;
};

std::unique_ptr<IHandOffLibraries> MakeHandOffLibraries();

}  // namespace orvane
