/*
 * Filter on an IPv4 range: the constructor turns both texts into numbers once through
 * AddressToNumber, Accept compares the number of the record's IP address against them, and Clone
 * and Equals work from the texts.
 */
#include "filters/DeviceIPFilter.h"

#include "filters/Ipv4Address.h"

namespace orvane {

DeviceIPFilter::DeviceIPFilter(std::string fromText, std::string toText)
    : IDeviceFilter(kIPRange), fromText_(std::move(fromText)), toText_(std::move(toText)),
      lower_(AddressToNumber(fromText_)), upper_(AddressToNumber(toText_))
{
}

bool DeviceIPFilter::Accept(const DeviceCommonInfo& record) const
{
    // The range is open only when both texts are empty; a single empty text still makes that bound
    // 0xFFFFFFFF.
    if (fromText_.empty() && toText_.empty())
        return true;
    const std::uint32_t number = AddressToNumber(record.Addresses[DeviceCommonInfo::IP]);
    return lower_ <= number && number <= upper_;
}

std::unique_ptr<IDeviceFilter> DeviceIPFilter::Clone() const
{
    // Built from the texts again, so a clone can never carry stale bounds.
    return std::make_unique<DeviceIPFilter>(fromText_, toText_);
}

bool DeviceIPFilter::Equals(const IDeviceFilter& other) const
{
    if (other.kind() != kind())
        return false;
    const auto* same = dynamic_cast<const DeviceIPFilter*>(&other);
    return same != nullptr && same->fromText_ == fromText_ && same->toText_ == toText_;
}

}  // namespace orvane
