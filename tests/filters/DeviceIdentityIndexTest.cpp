/*
 * Tests DeviceIdentityIndex against a plain walk over all records using DeviceCommonInfo::Matches.
 * A seeded random run inserts, erases and replaces records whose fields come from small pools of
 * values. After every step it checks that Matching returns exactly the indexes the walk finds. A
 * second test checks that devices with distinct MACs sharing one address are not visited as
 * candidates for each other.
 */
#include "core/DeviceIdentityIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Records drawn from tiny pools, so that every identity rule and every mix of
// present and missing fields occurs many times.
DeviceCommonInfo RandomRecord(std::mt19937& rng)
{
    // Picks one pool entry uniformly; repeated empty strings in a pool make a missing field
    // likelier than any single value.
    auto pick = [&](std::initializer_list<const char*> pool) {
        std::vector<const char*> v(pool);
        return std::string(v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]);
    };
    DeviceCommonInfo d;
    d.MAC = pick({"", "", "AA:01", "aa:01", "BB:02", "CC:03"});
    d.EndpointReference = pick({"", "", "", "urn:uuid:1", "urn:uuid:2"});
    d.ONVIFServiceURI = pick({"", "", "http://a/onvif", "http://b/onvif"});
    d.Addresses[DeviceCommonInfo::ZeroConfIP] = pick({"", "", "169.254.0.1", "169.254.0.2"});
    d.Addresses[DeviceCommonInfo::IP] = pick({"", "192.168.1.100", "192.168.1.100", "10.0.0.1"});
    d.Addresses[DeviceCommonInfo::WirelessIP] = pick({"", "", "10.9.9.9", "192.168.1.100"});
    return d;
}

TEST(DeviceIdentityIndex, FindsExactlyWhatAWalkFinds)
{
    // A fixed seed, so a failing step repeats on every run.
    std::mt19937 rng(12345);
    std::vector<DeviceCommonInfo> held;
    // Erased slots stay in held and are only marked dead, so every index stored in the index still
    // names the same slot.
    std::vector<bool> alive;
    DeviceIdentityIndex<std::size_t> index;
    // Matching turns the indexes it holds back into records through this callback.
    auto recordOf = [&](std::size_t i) -> const DeviceCommonInfo& { return held[i]; };

    for (int step = 0; step < 3000; ++step) {
        // Actions 0 to 4 insert (an insert is also forced while held is empty), 5 and 6 erase, 7
        // replaces, and 8 and 9 only query.
        const int action = std::uniform_int_distribution<int>(0, 9)(rng);
        if (action < 5 || held.empty()) {
            held.push_back(RandomRecord(rng));
            alive.push_back(true);
            index.Insert(held.back(), held.size() - 1);
        } else if (action < 7) {
            const std::size_t i = std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(rng);
            if (alive[i]) {
                index.Erase(held[i], i);
                alive[i] = false;
            }
        } else if (action < 8) {
            // Refresh a held record the way the views do: erase old, insert new.
            const std::size_t i = std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(rng);
            if (alive[i]) {
                index.Erase(held[i], i);
                // Erase is given the record with its old content, so the new content is written
                // only after it.
                held[i] = RandomRecord(rng);
                index.Insert(held[i], i);
            }
        }
        const DeviceCommonInfo query = RandomRecord(rng);
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (alive[i] && held[i].Matches(query, true))
                expected.push_back(i);
        }
        std::vector<std::size_t> found = index.Matching(query, recordOf);
        // The walk yields ascending indexes; sorting makes the comparison independent of the order
        // in which Matching returns them.
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << "step " << step;
    }
    // At the end the index holds one entry per live record.
    EXPECT_EQ(index.size(), static_cast<std::size_t>(std::count(alive.begin(), alive.end(), true)));
}

TEST(DeviceIdentityIndex, KeepsDevicesWithAMacOutOfSharedAddressBuckets)
{
    // A thousand factory-fresh cameras on the same address: asking for one of them
    // by MAC must not hand out the other 999.
    DeviceIdentityIndex<int> index;
    std::vector<DeviceCommonInfo> held(1000);
    for (int i = 0; i < 1000; ++i) {
        held[i].MAC = "00:00:00:00:" + std::to_string(i);
        held[i].Addresses[DeviceCommonInfo::IP] = "192.168.1.100";
        index.Insert(held[i], i);
    }
    int candidates = 0;
    // Counting candidates rather than matches shows that the 999 other records sharing the address
    // are not even visited.
    index.ForEachCandidate(held[500], [&](int) { ++candidates; });
    EXPECT_EQ(candidates, 1);
}

}  // namespace
}  // namespace orvane
