/*
 * Exercises the device filters one at a time: the IP range filter, the exact customer model name
 * filter, the ONVIF filter and the match filter that recognises listed devices by identity. Each
 * filter is run through Accept on DeviceCommonInfo records built by two small helpers. All the
 * filters are then compared pairwise with Equals and checked through Clone, to show that equality
 * takes in both the filter kind and its parameters. A last test checks that Apply appends the
 * accepted records after what the output list already holds, in source order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/CustomerModelNameFilter.h"
#include "filters/DeviceIPFilter.h"
#include "filters/DeviceMatchFilter.h"
#include "filters/OnvifDeviceFilter.h"

namespace orvane {
namespace {

// A record with only the wired address set, which is the one slot DeviceIPFilter reads.
DeviceCommonInfo WithIP(const std::string& ip)
{
    DeviceCommonInfo d;
    d.Addresses[DeviceCommonInfo::IP] = ip;
    return d;
}

DeviceCommonInfo WithMac(const std::string& mac)
{
    DeviceCommonInfo d;
    d.MAC = mac;  // raw, so that letter case can differ from the stored form
    return d;
}

TEST(DeviceIPFilter, AcceptsAddressesInsideTheRangeOnly)
{
    // One range case: the two bound texts, the device address and whether Accept must pass it.
    struct Case {
        const char* from;
        const char* to;
        const char* ip;
        bool accepted;
    };
    // Empty or unparseable texts become the all-ones number, so they sit at the top of any range.
    // A pair of empty bounds instead makes the filter pass everything, but a single empty bound
    // does not.
    const Case cases[] = {
        {"192.168.0.1", "192.168.0.255", "192.168.0.37", true},
        {"192.168.0.1", "192.168.0.255", "192.168.0.1", true},  // both ends included
        {"192.168.0.1", "192.168.0.255", "192.168.0.255", true},
        {"192.168.0.1", "192.168.0.255", "192.168.1.2", false},
        {"192.168.0.1", "192.168.0.255", "192.168.0.0", false},
        {"192.168.0.1", "192.168.0.255", "", false},   // empty address is 255.255.255.255
        {"10.0.0.0", "200.0.0.0", "150.1.1.1", true},  // compared unsigned
        {"10.0.0.0", "255.255.255.255", "", true},     // ...which the top of the range holds
        {"10.0.0.0", "255.255.255.255", "not an address", true},
        {"", "", "", true},  // open range
        {"", "", "1.2.3.4", true},
        {"192.168.0.9", "192.168.0.1", "192.168.0.5", false},  // reversed range passes nothing
        {"", "192.168.0.1", "192.168.0.1", false},             // one empty text is no open range
    };
    for (const auto& c : cases) {
        DeviceIPFilter filter(c.from, c.to);
        EXPECT_EQ(filter.Accept(WithIP(c.ip)), c.accepted) << c.from << " - " << c.to << " : " << c.ip;
    }
}

TEST(DeviceIPFilter, ReadsOnlyTheWiredAddress)
{
    // Matching addresses in the wireless and zero-conf slots are not enough, even with the
    // wireless slot marked active, because only the IP slot is compared.
    DeviceIPFilter filter("10.0.0.1", "10.0.0.9");
    DeviceCommonInfo d;
    d.Addresses[DeviceCommonInfo::WirelessIP] = "10.0.0.5";
    d.Addresses[DeviceCommonInfo::ZeroConfIP] = "10.0.0.5";
    d.ActiveIPIndex = DeviceCommonInfo::WirelessIP;
    EXPECT_FALSE(filter.Accept(d));
}

TEST(CustomerModelNameFilter, ComparesExactly)
{
    // An empty name passes every record, including one with no model name. Any other name must
    // match byte for byte, letter case and spaces included.
    DeviceCommonInfo d;
    d.CustomerModelName = "CM-1";
    EXPECT_TRUE(CustomerModelNameFilter("CM-1").Accept(d));
    EXPECT_FALSE(CustomerModelNameFilter("cm-1").Accept(d));
    EXPECT_FALSE(CustomerModelNameFilter("CM-1 ").Accept(d));
    EXPECT_TRUE(CustomerModelNameFilter("").Accept(d));
    EXPECT_TRUE(CustomerModelNameFilter("").Accept(DeviceCommonInfo{}));
}

TEST(OnvifDeviceFilter, PassesDevicesFoundThroughWsDiscovery)
{
    DeviceCommonInfo d;
    // A default record does not have ONVIFSupport set and is refused; setting it to 1 is what lets
    // it pass.
    EXPECT_FALSE(OnvifDeviceFilter().Accept(d));
    d.ONVIFSupport = 1;
    EXPECT_TRUE(OnvifDeviceFilter().Accept(d));
}

TEST(DeviceMatchFilter, UsesTheIdentityTest)
{
    DeviceCommonInfo member = WithMac("0A:1B:2C:3D:4E:5F");
    member.Addresses[DeviceCommonInfo::IP] = "192.168.0.10";
    DeviceCommonInfo onvif;
    onvif.ONVIFServiceURI = "http://192.168.0.20/onvif/device_service";
    // The list holds one record known by MAC and IP and one known only by its ONVIF service
    // address; the queries below show which field decides.
    DeviceMatchFilter filter({member, onvif});

    EXPECT_TRUE(filter.Accept(WithMac("0a:1b:2c:3d:4e:5f")));  // MAC letters differ in case
    DeviceCommonInfo sameIpOtherMac = WithMac("00:00:00:00:00:01");
    sameIpOtherMac.Addresses[DeviceCommonInfo::IP] = "192.168.0.10";
    EXPECT_FALSE(filter.Accept(sameIpOtherMac));         // the MAC decides
    EXPECT_TRUE(filter.Accept(WithIP("192.168.0.10")));  // no MAC here: the address decides
    DeviceCommonInfo sameService = WithMac("00:00:00:00:00:02");
    sameService.ONVIFServiceURI = onvif.ONVIFServiceURI;
    EXPECT_TRUE(filter.Accept(sameService));
    // An empty record matches nothing, and an empty list accepts nothing.
    EXPECT_FALSE(filter.Accept(DeviceCommonInfo{}));
    EXPECT_FALSE(DeviceMatchFilter({}).Accept(member));
}

TEST(DeviceFilters, EqualsComparesKindAndParameters)
{
    DeviceCommonInfo a = WithMac("AA");
    DeviceCommonInfo b = WithMac("BB");
    // Ten filters that all differ in kind or parameters, so Equals must hold only where i == j.
    // Entries 0 and 1 differ only in their upper bound, and entries 6 and 7 only in the order of
    // their lists.
    std::vector<std::unique_ptr<IDeviceFilter>> filters;
    filters.push_back(std::make_unique<DeviceIPFilter>("1.1.1.1", "1.1.1.9"));
    filters.push_back(std::make_unique<DeviceIPFilter>("1.1.1.1", "1.1.1.8"));
    filters.push_back(std::make_unique<DeviceIPFilter>("", ""));
    filters.push_back(std::make_unique<CustomerModelNameFilter>("X"));
    filters.push_back(std::make_unique<CustomerModelNameFilter>(""));
    filters.push_back(std::make_unique<OnvifDeviceFilter>());
    filters.push_back(std::make_unique<DeviceMatchFilter>(DeviceList{a, b}));
    filters.push_back(std::make_unique<DeviceMatchFilter>(DeviceList{b, a}));  // order counts
    filters.push_back(std::make_unique<DeviceMatchFilter>(DeviceList{a}));
    filters.push_back(std::make_unique<DeviceMatchFilter>(DeviceList{}));

    for (std::size_t i = 0; i < filters.size(); ++i) {
        for (std::size_t j = 0; j < filters.size(); ++j) {
            EXPECT_EQ(filters[i]->Equals(*filters[j]), i == j) << i << " vs " << j;
        }
        // A clone has the kind and parameters of its original.
        auto clone = filters[i]->Clone();
        EXPECT_EQ(clone->kind(), filters[i]->kind());
        EXPECT_TRUE(clone->Equals(*filters[i]));
        EXPECT_TRUE(filters[i]->Equals(*clone));
    }

    // Records are compared by identity, not by content.
    DeviceCommonInfo aRenamed = WithMac("aa");
    // A lowercase MAC and a different host name still give the same identity as a, so the two
    // match filters compare equal.
    aRenamed.HostName = "renamed";
    EXPECT_TRUE(DeviceMatchFilter({a}).Equals(DeviceMatchFilter({aRenamed})));
    // The kind numbers are fixed: IP range 0, model name 3, ONVIF 4 and match 5.
    EXPECT_EQ(filters[0]->kind(), 0);
    EXPECT_EQ(filters[3]->kind(), 3);
    EXPECT_EQ(filters[5]->kind(), 4);
    EXPECT_EQ(filters[6]->kind(), 5);
}

TEST(DeviceIPFilter, CloneKeepsTheBounds)
{
    DeviceIPFilter filter("10.0.0.0", "200.0.0.0");
    auto clone = filter.Clone();
    EXPECT_TRUE(clone->Accept(WithIP("150.1.1.1")));
    EXPECT_FALSE(clone->Accept(WithIP("201.0.0.0")));
    const auto& ip = dynamic_cast<const DeviceIPFilter&>(*clone);
    EXPECT_EQ(ip.Lower(), 0x0A000000u);
    EXPECT_EQ(ip.Upper(), 0xC8000000u);
}

TEST(IDeviceFilter, ApplyAppendsTheAcceptedRecordsInOrder)
{
    DeviceList source = {WithIP("10.0.0.1"), WithIP("10.0.0.50"), WithIP("10.0.0.2")};
    DeviceList out = {WithIP("keep")};
    EXPECT_TRUE(DeviceIPFilter("10.0.0.1", "10.0.0.9").Apply(source, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].Addresses[0], "keep");
    EXPECT_EQ(out[1].Addresses[0], "10.0.0.1");
    EXPECT_EQ(out[2].Addresses[0], "10.0.0.2");
}

}  // namespace
}  // namespace orvane
