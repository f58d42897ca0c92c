#pragma once

#include "filters/IDeviceFilter.h"

namespace orvane {

// Passes devices found through WS-Discovery (ONVIFSupport non-zero).
class OnvifDeviceFilter final : public IDeviceFilter {
public:
    OnvifDeviceFilter();

    bool Accept(const DeviceCommonInfo& record) const override;
    std::unique_ptr<IDeviceFilter> Clone() const override;
    bool Equals(const IDeviceFilter& other) const override;
};

}  // namespace orvane
