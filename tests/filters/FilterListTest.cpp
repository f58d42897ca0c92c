/*
 * Tests FilterList, which keeps its own clones of the filters handed to it and passes a record
 * only when every held filter accepts it. Adding skips null and any filter equal to one already
 * held. Removal goes by Equals, and a copy of a list holds its own clones. A counting filter shows
 * that the check stops at the first refusal.
 */
#include "filters/FilterList.h"

#include <gtest/gtest.h>

#include "filters/CustomerModelNameFilter.h"
#include "filters/DeviceIPFilter.h"
#include "filters/OnvifDeviceFilter.h"

namespace orvane {
namespace {

// Counts how often it is asked, to show the list stops at the first refusal.
class CountingFilter final : public IDeviceFilter {
public:
    // asked points to a counter shared by all the filters of a test, so their calls add up in one
    // place.
    CountingFilter(bool answer, int* asked) : IDeviceFilter(99), answer_(answer), asked_(asked) {}
    bool Accept(const DeviceCommonInfo&) const override
    {
        ++*asked_;
        return answer_;
    }
    // The clone keeps the same counter pointer, so the clone held by the list still counts into
    // the test's variable.
    std::unique_ptr<IDeviceFilter> Clone() const override { return std::make_unique<CountingFilter>(answer_, asked_); }
    // Never equal to anything, so the list keeps both counting filters even though they have the
    // same kind.
    bool Equals(const IDeviceFilter&) const override { return false; }

private:
    bool answer_;
    int* asked_;
};

TEST(FilterList, KeepsOneCloneOfEqualFilters)
{
    FilterList list;
    DeviceIPFilter range("10.0.0.1", "10.0.0.9");
    list.AddFilter(&range);
    DeviceIPFilter sameRange("10.0.0.1", "10.0.0.9");
    list.AddFilter(&sameRange);
    list.AddFilter(nullptr);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(&list.at(0), &range);  // a clone, the caller keeps its own

    OnvifDeviceFilter onvif;
    list.AddFilter(&onvif);
    EXPECT_EQ(list.size(), 2u);

    // Removing by an equal, not identical, object removes the held clone.
    list.RemoveFilter(&sameRange);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0).kind(), IDeviceFilter::kOnvifDevice);

    CustomerModelNameFilter absent("X");
    list.RemoveFilter(&absent);
    list.RemoveFilter(nullptr);
    EXPECT_EQ(list.size(), 1u);

    list.ClearFilters();
    EXPECT_TRUE(list.empty());
}

TEST(FilterList, PassesOnlyWhatEveryFilterAccepts)
{
    DeviceCommonInfo d;
    d.ONVIFSupport = 1;
    d.CustomerModelName = "CM-1";
    FilterList list;
    EXPECT_TRUE(list.PassesFilters(d));  // an empty list passes everything

    OnvifDeviceFilter onvif;
    CustomerModelNameFilter model("CM-1");
    list.AddFilter(&onvif);
    list.AddFilter(&model);
    EXPECT_TRUE(list.PassesFilters(d));
    d.CustomerModelName = "CM-2";
    EXPECT_FALSE(list.PassesFilters(d));

    int asked = 0;
    FilterList counting;
    CountingFilter no(false, &asked);
    CountingFilter yes(true, &asked);
    counting.AddFilter(&no);
    counting.AddFilter(&yes);
    EXPECT_FALSE(counting.PassesFilters(d));
    EXPECT_EQ(asked, 1);  // the second filter is never asked
}

TEST(FilterList, CopiesHoldTheirOwnClones)
{
    FilterList list;
    CustomerModelNameFilter model("CM-1");
    list.AddFilter(&model);
    // The copy must keep a working filter after the original list is cleared, so it cannot rely on
    // the original's clones.
    FilterList copy = list;
    list.ClearFilters();
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_TRUE(copy.at(0).Equals(model));
}

}  // namespace
}  // namespace orvane
