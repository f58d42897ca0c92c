/*
 * Filter on a fixed device list: the constructor indexes each record by its position, Accept asks
 * the index for candidate positions and tests them with Matches, and Equals compares the lists
 * position by position.
 */
#include "filters/DeviceMatchFilter.h"

namespace orvane {

DeviceMatchFilter::DeviceMatchFilter(DeviceList records) : IDeviceFilter(kDeviceMatch), records_(std::move(records))
{
    for (std::size_t i = 0; i < records_.size(); ++i)
        index_.Insert(records_[i], i);
}

bool DeviceMatchFilter::Accept(const DeviceCommonInfo& record) const
{
    bool found = false;
    // Once found is true it stays true; later candidates are still visited but no longer tested.
    index_.ForEachCandidate(record, [&](std::size_t i) {
        if (!found && records_[i].Matches(record, true))
            found = true;
    });
    return found;
}

std::unique_ptr<IDeviceFilter> DeviceMatchFilter::Clone() const
{
    return std::make_unique<DeviceMatchFilter>(records_);
}

bool DeviceMatchFilter::Equals(const IDeviceFilter& other) const
{
    if (other.kind() != kind())
        return false;
    const auto* same = dynamic_cast<const DeviceMatchFilter*>(&other);
    if (same == nullptr || same->records_.size() != records_.size())
        return false;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (!records_[i].Matches(same->records_[i], true))
            return false;
    }
    return true;
}

}  // namespace orvane
