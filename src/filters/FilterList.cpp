/*
 * Keeps owned clones of filters: copying clones each held filter, AddFilter and RemoveFilter find
 * equal filters through Equals, and PassesFilters asks the filters in list order.
 */
#include "filters/FilterList.h"

#include <algorithm>

namespace orvane {

FilterList::FilterList(const FilterList& other)
{
    filters_.reserve(other.filters_.size());
    for (const auto& filter : other.filters_)
        filters_.push_back(filter->Clone());
}

FilterList& FilterList::operator=(const FilterList& other)
{
    if (this != &other) {
        // The clones are built in a temporary first, so a Clone that throws leaves this list
        // unchanged.
        FilterList copy(other);
        filters_ = std::move(copy.filters_);
    }
    return *this;
}

void FilterList::AddFilter(const IDeviceFilter* filter)
{
    if (filter == nullptr)
        return;
    for (const auto& held : filters_) {
        // An equal filter is already held, so the list keeps only one of them.
        if (held->Equals(*filter))
            return;
    }
    filters_.push_back(filter->Clone());
}

void FilterList::RemoveFilter(const IDeviceFilter* filter)
{
    if (filter == nullptr)
        return;
    auto it =
        std::find_if(filters_.begin(), filters_.end(), [filter](const auto& held) { return held->Equals(*filter); });
    if (it != filters_.end())
        filters_.erase(it);
}

void FilterList::ClearFilters()
{
    filters_.clear();
}

bool FilterList::PassesFilters(const DeviceCommonInfo& record) const
{
    for (const auto& filter : filters_) {
        if (!filter->Accept(record))
            return false;
    }
    return true;
}

}  // namespace orvane
