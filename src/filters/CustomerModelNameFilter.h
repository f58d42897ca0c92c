#pragma once

#include <string>

#include "filters/IDeviceFilter.h"

namespace orvane {

// Passes devices whose CustomerModelName equals the name exactly (case-sensitive);
// an empty name passes every device.
class CustomerModelNameFilter final : public IDeviceFilter {
public:
    explicit CustomerModelNameFilter(std::string name);

    bool Accept(const DeviceCommonInfo& record) const override;
    std::unique_ptr<IDeviceFilter> Clone() const override;
    bool Equals(const IDeviceFilter& other) const override;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace orvane
