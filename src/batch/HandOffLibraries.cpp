/*
 * Hands the device commands on to BatchoraAPI and Open_QuickView.
 */
#include "batch/HandOffLibraries.h"

#include "quickview/QuickView.h"

namespace orvane {

void HandOffLibraries::DoQuickSetup(const std::vector<SetupDeviceInfo>& devices)
{
    batchora_.DoQuickSetup(devices);
}

void HandOffLibraries::DoFirmwareUpdate(const std::vector<SetupDeviceInfo>& devices)
{
    batchora_.DoFirmwareUpdate(devices);
}

void HandOffLibraries::OpenQuickView(const QuickViewRequest& request)
{
    // A model list set at construction overrides the request's; the c_str pointers stay valid for
    // the duration of the call.
    const std::string& modelList = modelListFile_.empty() ? request.modelListFile : modelListFile_;
    Open_QuickView(request.address.c_str(), request.user.c_str(), request.password.c_str(), request.kind,
                   modelList.c_str());
}

std::unique_ptr<IHandOffLibraries> MakeHandOffLibraries()
{
    return std::make_unique<HandOffLibraries>();
}

}  // namespace orvane
