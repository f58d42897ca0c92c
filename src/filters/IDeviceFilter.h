#pragma once

#include <cstdint>
#include <memory>

#include "core/DeviceCommonInfo.h"

namespace orvane {

// A device filter: a small immutable value object that accepts or rejects one
// record. Views keep their own clones (see FilterList), so the object handed to
// a view stays with its caller.
//
// Threads: filters are immutable after construction; the views use them on the
// user-interface thread only.
class IDeviceFilter {
public:
    // The kinds in use; 1 and 2 are free.
    enum Kind : std::int32_t {
        kIPRange = 0,
        kCustomerModelName = 3,
        kOnvifDevice = 4,
        kDeviceMatch = 5,
    };

    virtual ~IDeviceFilter() = default;

    // Appends a copy of every record of `source` that Accept passes to `out`, in
    // order. Always true.
    bool Apply(const DeviceList& source, DeviceList& out) const;

    virtual bool Accept(const DeviceCommonInfo& record) const = 0;
    virtual std::unique_ptr<IDeviceFilter> Clone() const = 0;
    // Same kind and same parameters.
    virtual bool Equals(const IDeviceFilter& other) const = 0;

    std::int32_t kind() const { return kind_; }

protected:
    explicit IDeviceFilter(std::int32_t kind) : kind_(kind) {}
    IDeviceFilter(const IDeviceFilter&) = default;
    IDeviceFilter& operator=(const IDeviceFilter&) = default;

private:
    std::int32_t kind_;
};

}  // namespace orvane
