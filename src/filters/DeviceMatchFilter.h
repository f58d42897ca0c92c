#pragma once

#include "core/DeviceIdentityIndex.h"
#include "filters/IDeviceFilter.h"

namespace orvane {

// Passes the devices of a fixed list (a user group): a record passes when some
// record of the list is the same device (identity test).
class DeviceMatchFilter final : public IDeviceFilter {
public:
    explicit DeviceMatchFilter(DeviceList records);

    bool Accept(const DeviceCommonInfo& record) const override;
    std::unique_ptr<IDeviceFilter> Clone() const override;
    // Same number of records and the same device at every position.
    bool Equals(const IDeviceFilter& other) const override;

    const DeviceList& Records() const { return records_; }

private:
    DeviceList records_;
    // Positions in records_, so that a large group is not walked for every record.
    DeviceIdentityIndex<std::size_t> index_;
};

}  // namespace orvane
