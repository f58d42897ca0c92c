/*
 * Filter on one CustomerModelName: Accept compares the stored name with the record's, Clone copies
 * the name, and Equals checks the kind first and then the name.
 */
#include "filters/CustomerModelNameFilter.h"

namespace orvane {

CustomerModelNameFilter::CustomerModelNameFilter(std::string name)
    : IDeviceFilter(kCustomerModelName), name_(std::move(name))
{
}

bool CustomerModelNameFilter::Accept(const DeviceCommonInfo& record) const
{
    // An empty name passes every record; otherwise the match is exact, case-sensitive string
    // equality.
    return name_.empty() || name_ == record.CustomerModelName;
}

std::unique_ptr<IDeviceFilter> CustomerModelNameFilter::Clone() const
{
    return std::make_unique<CustomerModelNameFilter>(name_);
}

bool CustomerModelNameFilter::Equals(const IDeviceFilter& other) const
{
    if (other.kind() != kind())
        return false;
    const auto* same = dynamic_cast<const CustomerModelNameFilter*>(&other);
    return same != nullptr && same->name_ == name_;
}

}  // namespace orvane
