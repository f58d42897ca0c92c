/*
 * Filter without parameters that passes records whose ONVIFSupport is non-zero; any two of these
 * filters are equal, so Equals compares only the kind.
 */
#include "filters/OnvifDeviceFilter.h"

namespace orvane {

OnvifDeviceFilter::OnvifDeviceFilter() : IDeviceFilter(kOnvifDevice) {}

bool OnvifDeviceFilter::Accept(const DeviceCommonInfo& record) const
{
    return record.ONVIFSupport != 0;
}

std::unique_ptr<IDeviceFilter> OnvifDeviceFilter::Clone() const
{
    return std::make_unique<OnvifDeviceFilter>();
}

bool OnvifDeviceFilter::Equals(const IDeviceFilter& other) const
{
    return other.kind() == kind();
}

}  // namespace orvane
