/*
 * Holds the shared Apply step, which runs a derived filter's Accept over a whole list.
 */
#include "filters/IDeviceFilter.h"

namespace orvane {

bool IDeviceFilter::Apply(const DeviceList& source, DeviceList& out) const
{
    for (const DeviceCommonInfo& record : source) {
        if (Accept(record))
            out.push_back(record);
    }
    return true;
}

}  // namespace orvane
