#pragma once

#include <memory>
#include <vector>

#include "filters/IDeviceFilter.h"

namespace orvane {

// The ordered filter list each view embeds. It owns clones of the filters it is
// given; a device is shown only when every filter of the list accepts it.
//
// Threads: user-interface thread only, like the views that hold it.
class FilterList {
public:
    FilterList() = default;
    FilterList(const FilterList& other);
    FilterList& operator=(const FilterList& other);
    FilterList(FilterList&&) noexcept = default;
    FilterList& operator=(FilterList&&) noexcept = default;

    // Appends a clone of `filter` unless it is null or an equal filter is held
    // already. The caller keeps its own filter.
    void AddFilter(const IDeviceFilter* filter);
    // Destroys the first held filter equal to `filter`; nothing when none is.
    void RemoveFilter(const IDeviceFilter* filter);
    void ClearFilters();
    // False as soon as one filter, asked in list order, rejects the record;
    // true for an empty list.
    bool PassesFilters(const DeviceCommonInfo& record) const;

    std::size_t size() const { return filters_.size(); }
    bool empty() const { return filters_.empty(); }
    const IDeviceFilter& at(std::size_t index) const { return *filters_.at(index); }

private:
    std::vector<std::unique_ptr<IDeviceFilter>> filters_;
};

}  // namespace orvane
