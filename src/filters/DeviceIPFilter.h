#pragma once

#include <cstdint>
#include <string>

#include "filters/IDeviceFilter.h"

namespace orvane {

// Passes devices whose wired address lies in [from, to], both ends included,
// compared as unsigned numbers. Two empty texts make an open range that passes
// every device. Texts that are empty or not addresses count as 255.255.255.255
// (see AddressToNumber), so a device without an address passes only a range
// that reaches the top of the address space.
class DeviceIPFilter final : public IDeviceFilter {
public:
    DeviceIPFilter(std::string fromText, std::string toText);

    bool Accept(const DeviceCommonInfo& record) const override;
    std::unique_ptr<IDeviceFilter> Clone() const override;
    // Equal texts (case-sensitive); the bounds follow from them.
    bool Equals(const IDeviceFilter& other) const override;

    const std::string& FromText() const { return fromText_; }
    const std::string& ToText() const { return toText_; }
    std::uint32_t Lower() const { return lower_; }
    std::uint32_t Upper() const { return upper_; }

private:
    std::string fromText_;
    std::string toText_;
    std::uint32_t lower_;
    std::uint32_t upper_;
};

}  // namespace orvane
